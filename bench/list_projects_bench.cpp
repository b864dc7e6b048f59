// list_projects over 200 projects of about 1 MB each, against plainly reading the same files:
// the ratio shows what parsing and summarising costs on top of the unavoidable reads.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "projects/commands.h"

namespace fs = std::filesystem;

namespace {

constexpr int kProjects = 200;
constexpr std::size_t kTargetBytes = 1 << 20;

std::string g_root;

// A project file shaped like the real ones: many nodes with text, sources and styles.
std::string make_project(int index) {
  char buffer[1024];
  std::string text =
      R"j({"format":"tramelot","version":1,"project":{"id":"00000000-0000-4000-8000-)j";
  std::snprintf(
      buffer, sizeof buffer,
      R"j(%012d","name":"Progetto %d è già qui","createdAt":1700000000000,)j"
      R"j("updatedAt":%lld,"viewport":{"panX":-120.5,"panY":48,"zoom":0.85}},)j"
      R"j("documents":[{"id":"doc-1","name":"Dispensa.pdf","file":"Dispensa.pdf","pages":42}],)j"
      R"j("nodes":[)j",
      index, index, 1700000000000LL + index % 37);
  text += buffer;
  for (int n = 0; text.size() < kTargetBytes - 1200; ++n) {
    std::snprintf(
        buffer, sizeof buffer,
        R"j(%s{"id":"node-%06d","x":%d.25,"y":%d.5,"w":220,"h":80,)j"
        R"j("text":"• Passaggio %d: la funzione di trasferimento H(s) = N(s)/D(s) descrive il sistema;\n)j"
        R"j(i poli determinano la stabilità, gli zeri la risposta in frequenza. \"Nota\" a margine.",)j"
        R"j("source":{"docId":"doc-1","page":%d,"rects":[[72.1,140.25,451.8,12.5],[72.1,154.5,300.2,12.5]],)j"
        R"j("text":"la funzione di trasferimento descrive il sistema"},)j"
        R"j("style":{"bg":"var(--bg3)","border":"rgba(200,169,110,.55)","fontSize":14}})j",
        n == 0 ? "" : ",", n, n * 37 % 4000, n * 53 % 3000, n, n % 42 + 1);
    text += buffer;
  }
  text += R"j(],"edges":[{"id":"e1","from":"node-000000","to":"node-000001"}],"groups":[]})j";
  return text;
}

void make_projects_folder() {
  std::string pattern = (fs::temp_directory_path() / "tramelot-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  g_root = pattern;
  for (int i = 0; i < kProjects; ++i) {
    const fs::path folder = fs::path(g_root) / ("Progetto " + std::to_string(i));
    fs::create_directories(folder / "pdf");
    std::ofstream(folder / "project.json", std::ios::binary) << make_project(i);
  }
}

// The floor: list the folder and read every project.json into one reused buffer.
void BM_PlainRead(benchmark::State& state) {
  std::vector<char> buffer;
  std::int64_t all_bytes = 0;
  for (auto _ : state) {
    std::size_t total = 0;
    DIR* dir = ::opendir(g_root.c_str());
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      const std::string path = g_root + "/" + e->d_name + "/project.json";
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st {};
      ::fstat(fd, &st);
      if (buffer.size() < static_cast<std::size_t>(st.st_size) + 1) buffer.resize(st.st_size + 1);
      total += static_cast<std::size_t>(::read(fd, buffer.data(), buffer.size()));
      ::close(fd);
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(total);
    all_bytes += static_cast<std::int64_t>(total);
  }
  state.SetBytesProcessed(all_bytes);
}

void BM_ListProjects(benchmark::State& state) {
  for (auto _ : state) {
    auto list = tramelot::projects::list_projects(g_root);
    if (!list.ok() || list.value().size() != kProjects) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(list);
  }
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListProjects)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps the per-iteration time of each benchmark so main can print their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  make_projects_folder();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  fs::remove_all(g_root);
  const double plain = reporter.times["BM_PlainRead"];
  const double listed = reporter.times["BM_ListProjects"];
  if (plain > 0 && listed > 0) {
    std::printf("list_projects / plain read of %d files of ~1 MB: %.2fx\n", kProjects,
                listed / plain);
  }
  benchmark::Shutdown();
  return 0;
}
