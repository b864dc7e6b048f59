// Text recognition of 10 drawn A4 pages at 300 dpi, side by side with Tesseract's own
// command-line program on the same pages on this machine:
// - time: ours as the application runs it (one engine per core, the pixels as the page sends
//   them) against the program reading the pages' PNG files in one run, as a user would start it;
//   and both held to one core (ours with one engine, the program with OMP_THREAD_LIMIT=1);
// - peak memory (resident) of each process;
// - pages per minute and the character error rate against the drawn text (blanks folded).
// Each side runs as its own process, started and measured from here, so that neither the
// drawing of the pages nor the other side's memory counts. Nothing here passes or fails.
#include <fcntl.h>
#include <leptonica/allheaders.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../host/tests/ocr/drawn_page.h"
#include "json/reader.h"
#include "ocr/commands.h"

// The process environment, copied by run_processes as the base environment for each child.
extern char** environ;

namespace fs = std::filesystem;
using tramelot::ocr::testing::DrawnPage;

namespace {

constexpr int kPages = 10;
// A4 at 300 dpi: 210 mm / 25.4 × 300 ≈ 2480 px wide, and 297 mm / 25.4 × 300 ≈ 3508 px high.
constexpr int kWidth = 2480;  // A4 at 300 dpi
constexpr int kHeight = 3508;
constexpr int kDpi = 300;

// Italian prose with accents, typographic apostrophes, superscripts and a degree sign, so
// recognition meets characters beyond ASCII.
const char* const kSentences[] = {
    "L’università di Bologna, fondata nel 1088, è considerata la più antica del mondo "
    "occidentale.",
    "Nel Medioevo gli studenti si riunivano in associazioni chiamate nationes, secondo la loro "
    "provenienza.",
    "La fotosintesi clorofilliana trasforma l’energia luminosa in energia chimica, liberando "
    "ossigeno.",
    "Il diritto romano distingueva tra ius civile, riservato ai cittadini, e ius gentium.",
    "Secondo Aristotele la virtù è il giusto mezzo tra due eccessi opposti.",
    "Perché la Rivoluzione francese ebbe conseguenze così profonde sull’Europa dell’Ottocento?",
    "La cellula eucariote possiede un nucleo delimitato da una doppia membrana.",
    "Dante scrisse la Commedia in volgare fiorentino, rendendola accessibile a un pubblico più "
    "ampio.",
    "Il teorema di Pitagora vale soltanto per i triangoli rettangoli: a² + b² = c² non è sempre "
    "vero.",
    "L’economia politica studia la produzione, la distribuzione e il consumo della ricchezza.",
    "Gli enzimi abbassano l’energia di attivazione delle reazioni senza esserne consumati.",
    "Durante il Rinascimento Firenze divenne il centro della cultura e delle arti figurative.",
    "La Costituzione italiana è entrata in vigore il 1° gennaio 1948, dopo il referendum del "
    "1946.",
    "Un’onda sonora si propaga nell’aria a circa 343 metri al secondo, a temperatura ambiente.",
    "Il codice genetico è quasi universale: gli stessi codoni indicano gli stessi amminoacidi.",
    "Nell’analisi del testo poetico si considerano metro, rima, figure retoriche e lessico.",
    "La rivoluzione industriale cominciò in Inghilterra verso la metà del Settecento.",
    "Kant distingue i giudizi analitici, che non accrescono la conoscenza, da quelli sintetici.",
    "Le leggi di Keplero descrivono il moto dei pianeti attorno al Sole lungo orbite ellittiche.",
    "Il sistema immunitario riconosce gli antigeni estranei e produce anticorpi specifici.",
};

// About 4,500 characters of prose for page `n`, more than a page holds; the drawing keeps what
// fits.
std::string page_prose(int n) {
  // The seed depends only on the page number (page 0 uses 1, page 1 uses 7920), so each page's
  // prose is the same on every run.
  std::mt19937 random(static_cast<unsigned>(n) * 7919u + 1u);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kSentences) - 1);
  std::string text;
  // The limit counts UTF-8 bytes, not characters. Lines hold four sentences, and the inner test
  // can stop a line early once 4500 is reached.
  while (text.size() < 4500) {
    for (int s = 0; s < 4 && text.size() < 4500; ++s)
      text += std::string(kSentences[pick(random)]) + " ";
    text += "\n";
  }
  return text;
}

// Collapses each run of blanks to one space and drops leading and trailing blanks. For example, "
// a\n\n b " becomes "a b": the leading blanks are skipped because out is still empty, and the
// trailing one is never followed by a character.
std::string fold_blanks(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ok turns false when any command fails to start, exits with a nonzero status or does not exit
// normally.
struct Run {
  double seconds = 0;
  long peak_kb = 0;         // the largest resident size among the run's processes
  long summed_peak_kb = 0;  // their peaks added: what runs side by side holds at most
  bool ok = true;
};

// Starts every command at once and waits for all of them.
Run run_processes(const std::vector<std::vector<std::string>>& commands,
                  const std::vector<std::string>& extra_env = {}) {
  // Each child's environment is this process's own, followed by extra_env, such as
  // OMP_THREAD_LIMIT=1.
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  for (const auto& e : extra_env) env_text.push_back(e);
  std::vector<char*> env;
  // The pointers stay valid because env_text is not changed after this point.
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  Run run;
  // The clock starts before the first spawn and stops after the last wait, so the time covers all
  // the processes running side by side, start-up included.
  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> pids;
  for (const auto& command : commands) {
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both stdout and stderr go to /dev/null, so the children's output does not mix with the table
    // printed here.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH, so "tesseract" is found by name. A command that cannot start
    // marks the run failed, but the remaining commands are still started.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) {
      run.ok = false;
    } else {
      pids.push_back(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  for (pid_t pid : pids) {
    int status = 0;
    struct rusage usage {};
    // wait4 also returns the child's resource usage; on Linux, ru_maxrss is its peak resident size
    // in kilobytes.
    if (::wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      run.ok = false;
    }
    // For example, four processes each peaking at 300 MB give a peak of 300 MB but a summed peak
    // of 1200 MB.
    run.peak_kb = std::max(run.peak_kb, usage.ru_maxrss);
    run.summed_peak_kb += usage.ru_maxrss;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// The recognising side of the comparison, in its own process: `workers` threads, each with its
// engine, take the pages' raw pixels in turn, as the application's recognition workers do, and
// write each page's text beside them.
int recognise_folder(const fs::path& folder, int workers) {
  // Shared page counter: each next++ hands one page number to one thread, so every page is
  // recognised exactly once.
  std::atomic<int> next = 0;
  std::atomic<bool> failed = false;
  auto work = [&] {
    for (int n = next++; n < kPages; n = next++) {
      // The raw file holds one byte per pixel with no padding, which is why the stride equals the
      // width.
      const std::string raw = read_file(folder / ("page-" + std::to_string(n) + ".grey"));
      std::vector<std::uint8_t> pixels(raw.begin(), raw.end());
      // For page 3 this builds
      // {"id":"3","width":2480,"height":3508,"stride":2480,"format":"grey","dpi":300}.
      auto request = tramelot::ocr::check_page_request(
          "{\"id\":\"" + std::to_string(n) + "\",\"width\":" + std::to_string(kWidth) +
          ",\"height\":" + std::to_string(kHeight) + ",\"stride\":" + std::to_string(kWidth) +
          ",\"format\":\"grey\",\"dpi\":" + std::to_string(kDpi) + "}");
      tramelot::ocr::Ticket ticket;
      auto outcome = tramelot::ocr::recognize_page(request.value(), std::move(pixels), ticket);
      // A failed page is skipped and the other pages still run, but the process then exits with 1.
      if (!outcome.ok) {
        failed = true;
        continue;
      }
      simdjson::dom::parser parser;
      simdjson::dom::element answer = tramelot::json::parse_unpadded(parser, outcome.json).value();
      std::vector<std::string> words;
      std::vector<int> lines;
      // From each word entry, element 0 (its text) and element 6 (its line number) are used so
      // that text_of can join the words into lines.
      for (simdjson::dom::element w : answer["words"].get_array()) {
        words.emplace_back(std::string_view(w.at(0)));
        lines.push_back(static_cast<int>(int64_t(w.at(6))));
      }
      std::ofstream(folder / ("ours-" + std::to_string(n) + ".txt"))
          << tramelot::ocr::testing::text_of(words, lines);
    }
  };
  std::vector<std::thread> threads;
  // The calling thread only waits, so exactly `workers` threads recognise.
  for (int i = 0; i < workers; ++i) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  return failed ? 1 : 0;
}

// The pages are folded and joined with a space after each, giving one rate over all the text.
// Longer pages therefore weigh more than they would in a mean of per-page rates.
double error_rate(const std::vector<std::string>& expected, const std::vector<std::string>& got) {
  std::string all_expected, all_got;
  for (int n = 0; n < kPages; ++n) {
    all_expected += fold_blanks(expected[n]) + " ";
    all_got += fold_blanks(got[n]) + " ";
  }
  return tramelot::ocr::testing::character_error_rate(all_expected, all_got);
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode: run_processes starts this same binary with --recognise, a folder and a worker
  // count.
  if (argc == 4 && std::string(argv[1]) == "--recognise") {
    return recognise_folder(argv[2], std::atoi(argv[3]));
  }
  // The binary's own path, so the recognising side is started as a separate process of this
  // program.
  const std::string self = fs::canonical("/proc/self/exe");
  const int cores = std::max(1u, std::thread::hardware_concurrency());
  // The process id in the folder name keeps simultaneous runs apart.
  const fs::path folder =
      fs::temp_directory_path() / ("tramelot-ocr-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);

  std::printf("drawing %d A4 pages at %d dpi (%d × %d px)\n", kPages, kDpi, kWidth, kHeight);
  std::vector<std::string> expected;
  // Lists the PNG paths one per line; the tesseract program accepts such a list file as its input.
  std::ofstream list(folder / "pages.txt");
  for (int n = 0; n < kPages; ++n) {
    DrawnPage page =
        tramelot::ocr::testing::draw_paragraphs(page_prose(n), kWidth, kHeight, kDpi, 11);
    // page.text is the part of the prose that fitted on the page, so it serves as the reference
    // text.
    expected.push_back(page.text);
    const fs::path raw = folder / ("page-" + std::to_string(n) + ".grey");
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(page.grey.data()),
               static_cast<std::streamsize>(page.grey.size()));
    // Copies the grey bytes into an 8-bit Leptonica image (index y × kWidth + x), and records 300
    // dpi in it for the PNG that the tesseract program reads.
    PIX* pix = pixCreate(kWidth, kHeight, 8);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        pixSetPixel(pix, x, y, page.grey[std::size_t(y) * kWidth + x]);
    }
    pixSetResolution(pix, kDpi, kDpi);
    const fs::path png = folder / ("page-" + std::to_string(n) + ".png");
    pixWrite(png.c_str(), pix, IFF_PNG);
    pixDestroy(&pix);
    list << png.string() << "\n";
  }
  list.close();
  std::size_t chars = 0;
  for (const auto& t : expected) chars += t.size();
  // The count is of UTF-8 bytes, not characters, which is why the message says bytes.
  std::printf("%zu bytes of text on the pages\n\n", chars);

  // The texts are read right after this run because the one-engine run below writes over the same
  // ours-n.txt files.
  const Run ours = run_processes({{self, "--recognise", folder.string(), std::to_string(cores)}});
  std::vector<std::string> ours_text;
  for (int n = 0; n < kPages; ++n)
    ours_text.push_back(read_file(folder / ("ours-" + std::to_string(n) + ".txt")));
  const Run ours_one = run_processes({{self, "--recognise", folder.string(), "1"}});

  std::printf("%-58s %8s %8s %10s\n", "", "seconds", "pages/min", "peak MB");
  // Pages per minute is kPages × 60 / seconds; for example, 10 pages in 20 s gives 30.
  // Side-by-side rows pass summed so their memory column is the summed peak.
  auto row = [](const char* name, const Run& r, bool summed = false) {
    std::printf("%-58s %8.2f %8.1f %10.0f%s\n", name, r.seconds, kPages * 60.0 / r.seconds,
                (summed ? r.summed_peak_kb : r.peak_kb) / 1024.0, r.ok ? "" : "  (FAILED)");
  };
  char name[128];
  std::snprintf(name, sizeof name, "ours: %d engine(s), one per core", cores);
  row(name, ours);
  row("ours: one engine", ours_one);

  const char* cli = "tesseract";
  // Probing with --version decides whether the program is present: a failed start and a nonzero
  // exit both count as absent.
  if (run_processes({{cli, "--version"}}).ok) {
    const std::string base = (folder / "cli").string();
    const Run tess = run_processes(
        {{cli, (folder / "pages.txt").string(), base, "-l", "ita+eng", "--dpi", "300"}});
    std::string all = read_file(base + ".txt");
    std::vector<std::string> cli_text;
    std::size_t at = 0;
    for (int n = 0; n < kPages; ++n) {
      // Pages are split at form feeds. If there are fewer form feeds than pages, `at` reaches the
      // end and the remaining pages get empty text.
      const std::size_t end = all.find('\f', at);
      cli_text.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? all.size() : end + 1;
    }
    // Pages split among one program per core, each held to one thread, as ours are.
    std::vector<std::vector<std::string>> per_core;
    // Pages are dealt out round-robin: with 4 cores, page n goes to list n % 4, so lists 0 and 1
    // get three pages each and lists 2 and 3 get two.
    for (int c = 0; c < cores; ++c) {
      std::ofstream part(folder / ("list-" + std::to_string(c) + ".txt"));
      for (int n = c; n < kPages; n += cores)
        part << (folder / ("page-" + std::to_string(n) + ".png")).string() << "\n";
      per_core.push_back({cli, (folder / ("list-" + std::to_string(c) + ".txt")).string(),
                          (folder / ("part-" + std::to_string(c))).string(), "-l", "ita+eng",
                          "--dpi", "300"});
    }
    // Each program is held to one thread, as each of our engines is.
    const Run tess_cores = run_processes(per_core, {"OMP_THREAD_LIMIT=1"});
    const Run tess_one = run_processes(
        {{cli, (folder / "pages.txt").string(), base + "-one", "-l", "ita+eng", "--dpi", "300"}},
        {"OMP_THREAD_LIMIT=1"});
    row("tesseract program: one run over the pages (as installed)", tess);
    std::snprintf(name, sizeof name, "tesseract program: %d runs side by side, one thread each",
                  cores);
    row(name, tess_cores, true);
    row("tesseract program: one run, one thread", tess_one);

    // A ratio below 1 means our side took less time than the program.
    std::printf(
        "\ntime, ours with one engine per core / program as installed:   %.2f×  (aim ≤ 1.1×)\n",
        ours.seconds / tess.seconds);
    std::printf("time, ours with one engine per core / program once per core:  %.2f×\n",
                ours.seconds / tess_cores.seconds);
    std::printf("time, ours with one engine / program with one thread:         %.2f×\n",
                ours_one.seconds / tess_one.seconds);
    std::printf("peak memory, ours (%d engines) / program as installed:         %.2f×\n", cores,
                double(ours.peak_kb) / tess.peak_kb);
    std::printf("peak memory, ours (%d engines) / programs once per core:       %.2f×\n", cores,
                double(ours.peak_kb) / tess_cores.summed_peak_kb);
    std::printf("character error rate: ours %.2f %%, program %.2f %%\n",
                100 * error_rate(expected, ours_text), 100 * error_rate(expected, cli_text));
  } else {
    std::printf("\nthe tesseract program is not installed: no comparison\n");
    std::printf("character error rate: ours %.2f %%\n", 100 * error_rate(expected, ours_text));
  }
  std::printf("pages per minute, ours: %.1f\n", kPages * 60.0 / ours.seconds);
  fs::remove_all(folder);
  // The exit status reflects only our multi-engine run.
  return ours.ok ? 0 : 1;
}
