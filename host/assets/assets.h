// The interface files stored inside the program, Brotli-compressed, expanded on each request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tramelot::assets {

struct Entry {
  std::string_view path;        // served entries: "/index.html"; embedded ones: a bare name
  std::string_view media_type;  // chosen from the extension when the table was built
  const std::uint8_t* data;     // compressed bytes
  std::size_t size;             // compressed size
  std::size_t expanded_size;
};

// The entries the scheme serves, sorted by path.
std::span<const Entry> served();

// The served entry for a path such as "/vendor/pdfjs/pdf.mjs", or null.
const Entry* find(std::string_view path);

// Files the program uses itself and never serves (the bridge script), or null.
const Entry* embedded(std::string_view name);

// Expands `entry` into `out`, which must hold exactly `entry.expanded_size` bytes.
// False when the data does not expand to exactly that many bytes.
bool expand(const Entry& entry, std::span<std::uint8_t> out);

// The same, into a new string.
std::optional<std::string> expand(const Entry& entry);

}  // namespace tramelot::assets
