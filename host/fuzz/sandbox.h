// A private folder for fuzz targets that run commands on the disk: made once, emptied on demand,
// removed at exit. Inside $TRAMELOT_FUZZ_TMP when set (scripts/fuzz.sh sets it and removes it
// afterwards, so a crash leaves nothing behind), else on /dev/shm where there is one, so that
// syncs cost nothing.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tramelot::fuzz {

class Sandbox {
 public:
  Sandbox() {
    const std::filesystem::path shm = "/dev/shm";
    const char* chosen = std::getenv("TRAMELOT_FUZZ_TMP");
    const auto parent = chosen && *chosen ? std::filesystem::path(chosen)
                        : std::filesystem::is_directory(shm)
                            ? shm
                            : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "tramelot-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& path() const { return path_; }

  // Removes everything inside, keeping the folder.
  void clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

 private:
  std::string path_;
};

}  // namespace tramelot::fuzz
