// list_projects over 200 projects of about 1 MB each, side by side with two floors:
// - a first listing (nothing remembered) against reading and validating the same files with
//   simdjson on every core: what the listing costs beyond parsing;
// - a listing again of the unchanged folder against plainly reading the same files: what
//   remembering the summaries saves (the listing then only looks at each file's identity).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <simdjson.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "projects/commands.h"
#include "projects/listing.h"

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
  // The listing reads again any file changed within the last second (its times may not show a
  // later change yet): let the new files settle, as a user's projects have.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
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

// Every file read and fully validated by simdjson's DOM parser, on as many threads as there are
// cores, each with its own parser and buffer.
void BM_SimdjsonAllCores(benchmark::State& state) {
  std::vector<std::string> paths;
  DIR* dir = ::opendir(g_root.c_str());
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') paths.push_back(g_root + "/" + e->d_name + "/project.json");
  }
  ::closedir(dir);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> valid{0};
    auto work = [&] {
      simdjson::dom::parser parser;
      for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
        auto text = simdjson::padded_string::load(paths[i]);
        if (text.error() == simdjson::SUCCESS &&
            parser.parse(text.value()).error() == simdjson::SUCCESS) {
          ++valid;
        }
      }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < cores; ++t) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    if (valid != paths.size()) state.SkipWithError("validation failed");
  }
  state.counters["threads"] = cores;
}

void BM_ListProjectsFirst(benchmark::State& state) {
  for (auto _ : state) {
    tramelot::projects::forget_listed_projects();
    auto list = tramelot::projects::list_projects(g_root);
    if (!list.ok() || list.value().size() != kProjects) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(list);
  }
}

void BM_ListProjectsAgain(benchmark::State& state) {
  tramelot::projects::list_projects(g_root);
  const auto read_before = tramelot::projects::project_files_read();
  for (auto _ : state) {
    auto list = tramelot::projects::list_projects(g_root);
    if (!list.ok() || list.value().size() != kProjects) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(list);
  }
  if (tramelot::projects::project_files_read() != read_before) {
    state.SkipWithError("unchanged files were read again");
  }
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SimdjsonAllCores)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ListProjectsFirst)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ListProjectsAgain)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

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
  auto ratio = [&](const char* what, const char* a, const char* b, const char* aim) {
    const double x = reporter.times[a], y = reporter.times[b];
    if (x > 0 && y > 0) std::printf("%-62s %6.3fx  (aim %s)\n", what, x / y, aim);
  };
  std::printf("\n%d projects of ~1 MB, side by side in this run:\n", kProjects);
  ratio("first listing / read + validate with simdjson on all cores", "BM_ListProjectsFirst",
        "BM_SimdjsonAllCores", "<= 1.2x");
  ratio("listing again, nothing changed / plain read", "BM_ListProjectsAgain", "BM_PlainRead",
        "<= 0.1x");
  ratio("first listing / plain read", "BM_ListProjectsFirst", "BM_PlainRead", "-");
  benchmark::Shutdown();
  return 0;
}
