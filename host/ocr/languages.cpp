/*
 * Finds the folder of Tesseract's trained data, checks a requested language list, and names the
 * first language whose data file is absent. The folder and the files are looked up on every call;
 * nothing is cached.
 */
#include "ocr/languages.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>

namespace tramelot::ocr {

namespace {

constexpr std::size_t kMaxCodes = 8;
constexpr std::size_t kMaxCodeLength = 32;

// Where Debian and other distributions put the trained data of Tesseract 5 (and 4).
constexpr std::array<const char*, 4> kSystemFolders = {
    "/usr/share/tesseract-ocr/5/tessdata",
    "/usr/share/tesseract-ocr/4.00/tessdata",
    "/usr/share/tessdata",
    "/usr/local/share/tessdata",
};

bool is_folder(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_code_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string tessdata_folder() {
  // A non-empty TESSDATA_PREFIX is returned without checking that it exists; the system folders
  // are tried in the order listed.
  if (const char* own = std::getenv("TESSDATA_PREFIX"); own && *own) return own;
  for (const char* folder : kSystemFolders) {
    if (is_folder(folder)) return folder;
  }
  return {};
}

Result<std::vector<std::string>> parse_languages(std::string_view list) {
  const Failure refused{"Elenco di lingue non valido: " + std::string(list.substr(0, 64))};
  std::vector<std::string> codes;
  while (true) {
    const std::size_t plus = list.find('+');
    const std::string_view code = list.substr(0, plus);
    // Checking codes.size() before adding caps the list at eight: a ninth code is refused. "ita+"
    // is refused for its empty second code.
    if (code.empty() || code.size() > kMaxCodeLength || codes.size() == kMaxCodes) return refused;
    for (char c : code) {
      if (!is_code_char(c)) return refused;
    }
    // "ita+ita" is refused here.
    for (const auto& seen : codes) {
      if (seen == code) return refused;
    }
    codes.emplace_back(code);
    if (plus == std::string_view::npos) break;
    list.remove_prefix(plus + 1);
  }
  return codes;
}

std::string first_missing(const std::vector<std::string>& codes, const std::string& folder) {
  for (const auto& code : codes) {
    const std::string path = folder + "/" + code + ".traineddata";
    struct stat st {};
    // An empty folder counts every code as missing, so the first one is reported; so does a
    // directory named like a data file.
    if (folder.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return code;
  }
  return {};
}

std::string missing_message(std::string_view code) {
  std::string language;
  // Only these two codes get a name; any other code appears as given.
  if (code == "ita") {
    language = "italiana";
  } else if (code == "eng") {
    language = "inglese";
  } else {
    language = std::string(code);
  }
  return "Riconoscimento non disponibile: manca il pacchetto della lingua " + language;
}

}  // namespace tramelot::ocr
