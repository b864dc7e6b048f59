// Build-time asset packer.
//
//   tramelot_pack compress <source> <out.br>
//       Brotli-compresses one file (quality 11). One invocation per file, so that a changed
//       source recompresses alone.
//   tramelot_pack table <list> <out.cpp> <manifest>
//       Reads the list (one line per entry: kind TAB key TAB source TAB compressed file, kind is
//       "served" or "embedded") and writes the C++ table, whose bytes come in through `.incbin`
//       (quick to compile whatever the size), and a manifest of key -> source for the tests.
#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool read_file(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  out = std::move(buffer).str();
  return true;
}

bool write_file(const fs::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  return static_cast<bool>(out);
}

// The interface needs script media types for module scripts and the module worker; fonts and
// style sheets must carry theirs too or the web view refuses them.
std::string_view media_type_for(std::string_view key) {
  const auto slash = key.rfind('/');
  const auto dot = key.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string ext(key.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "html") return "text/html";
  if (ext == "css") return "text/css";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "woff2") return "font/woff2";
  if (ext == "ttf") return "font/ttf";
  if (ext == "json") return "application/json";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "png") return "image/png";
  return "application/octet-stream";
}

int compress(const fs::path& source, const fs::path& target) {
  std::string input;
  if (!read_file(source, input)) {
    std::cerr << "tramelot_pack: cannot read " << source << "\n";
    return 1;
  }
  std::string output(BrotliEncoderMaxCompressedSize(input.size()) + 16, '\0');
  size_t size = output.size();
  if (!BrotliEncoderCompress(11, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, input.size(),
                             reinterpret_cast<const uint8_t*>(input.data()), &size,
                             reinterpret_cast<uint8_t*>(output.data()))) {
    std::cerr << "tramelot_pack: cannot compress " << source << "\n";
    return 1;
  }
  output.resize(size);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (!write_file(target, output)) {
    std::cerr << "tramelot_pack: cannot write " << target << "\n";
    return 1;
  }
  return 0;
}

struct Item {
  std::string kind;
  std::string key;
  fs::path source;
  fs::path compressed;
  std::uintmax_t size = 0;
  std::uintmax_t expanded_size = 0;
  std::uintmax_t offset = 0;
};

// Escapes text for a C++ string literal.
std::string cxx_literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A quoted file name for the assembler, itself inside a C++ string literal.
std::string incbin_line(const fs::path& file) {
  std::string quoted = "\"";
  for (char c : file.string()) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += "\"";
  return cxx_literal(".incbin " + quoted + "\n");
}

void write_entries(std::ostream& out, const char* name, const std::vector<Item>& items,
                   std::string_view kind) {
  out << "const Entry " << name << "[] = {\n";
  std::size_t count = 0;
  for (const Item& item : items) {
    if (item.kind != kind) continue;
    out << "    {" << cxx_literal(item.key) << ", " << cxx_literal(media_type_for(item.key))
        << ", tramelot_asset_blob + " << item.offset << ", " << item.size << ", "
        << item.expanded_size << "},\n";
    ++count;
  }
  if (count == 0) out << "    {},\n";  // a zero-length array is not C++
  out << "};\n";
  out << "const std::size_t " << name << "Count = " << count << ";\n\n";
}

int table(const fs::path& list, const fs::path& out_cpp, const fs::path& manifest) {
  std::ifstream in(list);
  if (!in) {
    std::cerr << "tramelot_pack: cannot read " << list << "\n";
    return 1;
  }
  std::vector<Item> items;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const auto tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() != 4 || (fields[0] != "served" && fields[0] != "embedded")) {
      std::cerr << "tramelot_pack: bad list line: " << line << "\n";
      return 1;
    }
    Item item{fields[0], fields[1], fields[2], fields[3]};
    std::error_code ec;
    item.size = fs::file_size(item.compressed, ec);
    if (!ec) item.expanded_size = fs::file_size(item.source, ec);
    if (ec) {
      std::cerr << "tramelot_pack: " << ec.message() << " for " << item.key << "\n";
      return 1;
    }
    items.push_back(std::move(item));
  }
  // Sorted by key, so that lookups can search in halves.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.key < b.key;
  });
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i].kind == items[i - 1].kind && items[i].key == items[i - 1].key) {
      std::cerr << "tramelot_pack: duplicate key " << items[i].key << "\n";
      return 1;
    }
  }
  std::uintmax_t offset = 0;
  for (Item& item : items) {
    item.offset = offset;
    offset += item.size;
  }

  std::ostringstream cpp;
  cpp << "// Generated by tramelot_pack. Do not edit.\n"
         "#include \"assets_table.h\"\n\n"
         "__asm__(\".section .rodata.tramelot_assets,\\\"a\\\",@progbits\\n\"\n"
         "        \".global tramelot_asset_blob\\n\"\n"
         "        \".hidden tramelot_asset_blob\\n\"\n"
         "        \".type tramelot_asset_blob, @object\\n\"\n"
         "        \"tramelot_asset_blob:\\n\"\n";
  for (const Item& item : items) cpp << "        " << incbin_line(item.compressed) << "\n";
  cpp << "        \".byte 0\\n\"\n"  // keeps the symbol's size non-zero with no entries
         "        \".size tramelot_asset_blob, .-tramelot_asset_blob\\n\"\n"
         "        \".previous\\n\");\n\n"
         "extern \"C\" const std::uint8_t tramelot_asset_blob[];\n\n"
         "namespace tramelot::assets::detail {\n\n";
  write_entries(cpp, "kServed", items, "served");
  write_entries(cpp, "kEmbedded", items, "embedded");
  cpp << "}  // namespace tramelot::assets::detail\n";

  std::ostringstream mf;
  for (const Item& item : items) {
    mf << item.kind << '\t' << item.key << '\t' << item.source.string() << '\n';
  }
  if (!write_file(out_cpp, cpp.str()) || !write_file(manifest, mf.str())) {
    std::cerr << "tramelot_pack: cannot write the table\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "compress") return compress(args[1], args[2]);
  if (args.size() == 4 && args[0] == "table") return table(args[1], args[2], args[3]);
  std::cerr << "usage: tramelot_pack compress <source> <out.br>\n"
               "       tramelot_pack table <list> <out.cpp> <manifest>\n";
  return 2;
}
