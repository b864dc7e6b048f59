/*
 * Looks up the bundled files by name and expands their Brotli-compressed data on request. served
 * and find use one table, and embedded uses a second table of named files. Both searches go
 * through lower_bound, so each table must be in ascending order by path.
 */
#include "assets.h"

#include <brotli/decode.h>

#include <algorithm>

#include "assets_table.h"

namespace tramelot::assets {

namespace {

const Entry* search(std::span<const Entry> entries, std::string_view path) {
  const auto it = std::lower_bound(entries.begin(), entries.end(), path,
                                   [](const Entry& e, std::string_view p) { return e.path < p; });
  return it != entries.end() && it->path == path ? &*it : nullptr;
}

}  // namespace

std::span<const Entry> served() { return {detail::kServed, detail::kServedCount}; }

const Entry* find(std::string_view path) { return search(served(), path); }

const Entry* embedded(std::string_view name) {
  return search({detail::kEmbedded, detail::kEmbeddedCount}, name);
}

bool expand(const Entry& entry, std::span<std::uint8_t> out) {
  // The output must be exactly the expanded size. The call also fails when Brotli decodes to any
  // other size, so a damaged entry never yields short or partly filled data.
  if (out.size() != entry.expanded_size) return false;
  std::size_t size = out.size();
  // An empty file still has a one-byte stream; the decoder wants a valid pointer either way.
  std::uint8_t dummy = 0;
  std::uint8_t* target = out.empty() ? &dummy : out.data();
  return BrotliDecoderDecompress(entry.size, entry.data, &size, target) ==
             BROTLI_DECODER_RESULT_SUCCESS &&
         size == entry.expanded_size;
}

// The string is sized to expanded_size up front, and on failure it is dropped rather than returned
// partly filled.
std::optional<std::string> expand(const Entry& entry) {
  std::string text(entry.expanded_size, '\0');
  if (!expand(entry, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) {
    return std::nullopt;
  }
  return text;
}

}  // namespace tramelot::assets
