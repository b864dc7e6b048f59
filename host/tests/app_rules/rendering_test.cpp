#include "app_rules/rendering.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder standing for /dev/dri, holding the given entries.
class DriFolder {
 public:
  explicit DriFolder(const std::vector<std::string>& entries) {
    path_ = fs::temp_directory_path() / ("tramelot-dri-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    for (const auto& name : entries) std::ofstream(path_ / name).put('\n');
  }
  ~DriFolder() { fs::remove_all(path_); }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

TEST(Rendering, SoftwareGlIsToldByTheRenderNodesAndMesasOwnSwitch) {
  struct Case {
    std::vector<std::string> entries;
    const char* forced;  // LIBGL_ALWAYS_SOFTWARE, or nullptr for unset
    bool software;
  };
  const std::vector<Case> cases = {
      {{}, nullptr, true},
      {{"card0"}, nullptr, true},
      {{"card0", "renderD128"}, nullptr, false},
      {{"renderD129"}, nullptr, false},
      {{"card0", "renderD128"}, "1", true},
      {{"card0", "renderD128"}, "true", true},
      {{"card0", "renderD128"}, "0", false},
      {{"card0", "renderD128"}, "false", false},
      {{"card0", "renderD128"}, "", false},
  };
  for (const auto& c : cases) {
    DriFolder dri(c.entries);
    if (c.forced)
      setenv("LIBGL_ALWAYS_SOFTWARE", c.forced, 1);
    else
      unsetenv("LIBGL_ALWAYS_SOFTWARE");
    EXPECT_EQ(tramelot::app::gl_is_software(dri.path()), c.software)
        << c.entries.size() << " entries, forced " << (c.forced ? c.forced : "(unset)");
  }
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
  EXPECT_TRUE(tramelot::app::gl_is_software("/nonexistent/tramelot-dri"));
}

TEST(Rendering, ProcessorPaintingIsChosenOnlyWithoutAGpuAndNeverOverridesTheUser) {
  using tramelot::app::kCpuRenderingVariable;
  using tramelot::app::paint_on_processor_without_gpu;
  unsetenv("LIBGL_ALWAYS_SOFTWARE");

  DriFolder gpu({"card0", "renderD128"});
  unsetenv(kCpuRenderingVariable);
  paint_on_processor_without_gpu(gpu.path());
  EXPECT_EQ(std::getenv(kCpuRenderingVariable), nullptr);

  DriFolder none({});
  paint_on_processor_without_gpu(none.path());
  ASSERT_NE(std::getenv(kCpuRenderingVariable), nullptr);
  EXPECT_STREQ(std::getenv(kCpuRenderingVariable), "1");

  // A value the user set stays, whatever the machine.
  setenv(kCpuRenderingVariable, "0", 1);
  paint_on_processor_without_gpu(none.path());
  EXPECT_STREQ(std::getenv(kCpuRenderingVariable), "0");
  unsetenv(kCpuRenderingVariable);
}

}  // namespace
