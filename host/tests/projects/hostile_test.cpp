// Project folders travel through sync folders, zip files and e-mail: whatever one holds, every
// command either works on the real file or refuses with its own message, and nothing outside
// the projects folder is read, written or deleted.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "projects/commands.h"
#include "temp_root.h"

namespace fs = std::filesystem;

namespace tramelot::projects {
namespace {

// The order of the values must match the `names` array in `name_of`, which is indexed by each
// value's number.
enum class Command { list, create, read, write, remove, rename, read_pdf, write_pdf };
// Every command, so `check_case` can run each planted case against all of them.
constexpr Command kCommands[] = {Command::list,     Command::create,   Command::read,
                                 Command::write,    Command::remove,   Command::rename,
                                 Command::read_pdf, Command::write_pdf};

const char* name_of(Command c) {
  constexpr const char* names[] = {"list_projects", "create_project", "read_project",
                                   "write_project", "delete_project", "rename_project",
                                   "read_pdf",      "write_pdf"};
  // Indexes by the underlying value: `write` is 3 and gives `write_project`. Adding a command
  // means adding it in the same place in both lists.
  return names[static_cast<int>(c)];
}

// The texts each command may fail with.
std::vector<std::string> messages_of(Command c) {
  // The name and path refusals are shared by every command except `list`, which returns its single
  // message in place of this list.
  std::vector<std::string> m = {"Nome di file o cartella non ammesso: ", "Percorso non ammesso: "};
  switch (c) {
    case Command::list:
      return {"Impossibile leggere la cartella dei progetti: "};
    case Command::create:
      m.insert(m.end(),
               {"Impossibile creare la cartella dei progetti: ", "Impossibile creare il progetto: ",
                "Impossibile creare la cartella pdf: ", "Troppi progetti con lo stesso nome"});
      break;
    case Command::read:
      // The messages name P and `a.pdf` because `run` always works on that project and that PDF.
      m.push_back("Impossibile leggere il progetto P: ");
      break;
    case Command::write:
      m.insert(m.end(), {"Cartella del progetto non creata: ", "Scrittura non riuscita: ",
                         "Salvataggio non riuscito: "});
      break;
    case Command::remove:
      m.push_back("Progetto non eliminato: ");
      break;
    case Command::rename:
      break;
    case Command::read_pdf:
      m.push_back("Impossibile leggere il PDF a.pdf: ");
      break;
    case Command::write_pdf:
      m.insert(m.end(),
               {"Cartella pdf non creata: ", "PDF non scritto: ", "Troppi PDF con lo stesso nome"});
      break;
  }
  return m;
}

// `kProject` and one PDF form the fresh project. `kSecret` is the file outside, whose id `segreto`
// shows up in a result if a command reads through a link. `kNewText` and `kNewPdf` are what a save
// writes, so a success can be told from leftover content.
const std::string kProject = R"({"format":"tramelot","project":{"id":"p","name":"P"}})";
const std::string kSecret = R"({"format":"tramelot","project":{"id":"segreto"}})";
const std::string kNewText = R"({"format":"tramelot","project":{"id":"p","name":"Nuovo"}})";
const std::vector<std::uint8_t> kNewPdf = {'%', 'P', 'D', 'F', '!'};

// One hostile layout. `what` labels the trace, and `plant` alters the fresh project before each
// command runs.
struct Case {
  const char* what;
  std::function<void()> plant;
  // Exact outcomes ("ok:<value>" or "error:<message>") of the commands a case is about; the
  // others must only succeed or fail with one of their own messages.
  std::map<Command, std::string> expect;
  // Checks after one command ran, beyond the outside folder staying as it was.
  std::function<void(Command)> after = nullptr;
};

// Keeps a folder named `fuori` beside the projects folder, holding a secret project file and a
// PDF. Each command is run against a planted layout, and the outside folder is compared before and
// after.
class HostileFolders : public TempRoot {
 protected:
  void SetUp() override {
    // The outside folder is made once per test. `make_project` resets only the root, so the
    // outside content survives from one command to the next.
    TempRoot::SetUp();
    fs::create_directories(outside() / "cartella");
    write_outside("segreto.json", kSecret);
    write_outside("cartella/a.pdf", "%PDF segreto");
  }

  // Beside the root under `base()`, so it can be reached from the projects folder only through
  // links or `..`.
  fs::path outside() const { return base() / "fuori"; }
  fs::path secret() const { return outside() / "segreto.json"; }
  fs::path project(const std::string& relative = "") const { return at("P") / relative; }

  void write_outside(const std::string& relative, const std::string& content) const {
    // Opened as binary so the content is written byte for byte.
    std::ofstream(outside() / relative, std::ios::binary) << content;
  }

  // Every entry under the outside folder with its kind and content (or link target).
  std::map<std::string, std::string> outside_state() const {
    std::map<std::string, std::string> state;
    // `recursive_directory_iterator` does not follow directory links by default, so a link inside
    // is recorded by its target rather than walked.
    for (const auto& e : fs::recursive_directory_iterator(outside())) {
      const std::string key = e.path().lexically_relative(outside());
      // Checked before `is_regular_file`, which follows links and would report a link to a file as
      // the file.
      if (e.is_symlink()) {
        state[key] = "link:" + fs::read_symlink(e.path()).string();
      } else if (e.is_regular_file()) {
        std::ifstream in(e.path(), std::ios::binary);
        // Any new file, changed content, retargeted link or deleted entry changes this map, so
        // comparing it with an earlier snapshot catches it.
        state[key] = "file:" + std::string(std::istreambuf_iterator<char>(in), {});
      } else {
        state[key] = "other";
      }
    }
    return state;
  }

  // A fresh project P: its file and one PDF.
  void make_project() const {
    // `remove_all` removes links rather than what they point to, so links planted by the last case
    // go without touching the outside folder.
    fs::remove_all(root);
    write_file("P/project.json", kProject);
    write_file("P/pdf/a.pdf", "%PDF");
  }

  // Calls the command functions directly and flattens each result into text: `ok:<value>`, a bare
  // `ok` when the command returns nothing, or `error:<message>`.
  std::string run(Command c) const {
    auto text = [](const auto& result, auto value) {
      // `value` returns either a colon-prefixed text or an empty string, so commands that return
      // nothing give a bare `ok`.
      return result.ok() ? "ok" + value(result.value()) : "error:" + result.error();
    };
    auto nothing = [](const auto&) { return std::string(); };
    auto same = [](const std::string& s) { return ":" + s; };
    switch (c) {
      case Command::list:
        // Lists each entry as `slug=id;`, so the fresh project gives `ok:P=p;` and a skipped one
        // gives `ok:`.
        return text(list_projects(root), [](const std::vector<ProjectSummary>& list) {
          std::string out = ":";
          for (const auto& s : list) out += s.slug + "=" + s.id + ";";
          return out;
        });
      case Command::create:
        return text(create_project(root, "P"), same);
      case Command::read:
        return text(read_project(root, "P"), same);
      case Command::write:
        return text(write_project(root, "P", kNewText), nothing);
      case Command::remove:
        return text(delete_project(root, "P"), nothing);
      case Command::rename:
        return text(rename_project(root, "P", "Q"), same);
      case Command::read_pdf:
        return text(read_pdf(root, "P", "a.pdf"), [](const std::vector<std::uint8_t>& bytes) {
          return ":" + std::string(bytes.begin(), bytes.end());
        });
      case Command::write_pdf:
        // The base name `a` is given, so while `a.pdf` exists the expected result is `a (2).pdf`.
        return text(write_pdf(root, "P", "a", kNewPdf), same);
    }
    // Reached only for a value outside the enum.
    return "";
  }

  // What a success must have left: the real file, never something reached through a link.
  void check_success(Command c, const std::string& outcome) const {
    // After a successful save, `project.json` must be a regular file rather than a link, it must
    // hold `kNewText`, and no `project.json.tmp` may be left behind as a file or a link.
    if (c == Command::write && outcome == "ok") {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(project("project.json"))));
      EXPECT_EQ(read_file("P/project.json"), kNewText);
      EXPECT_FALSE(fs::exists(fs::symlink_status(project("project.json.tmp"))));
    }
    // The written name follows `ok:`. Both the `pdf` folder and the new file must be real, not
    // links, and the file must hold `kNewPdf`.
    if (c == Command::write_pdf && outcome.starts_with("ok:")) {
      const fs::path written = project("pdf") / outcome.substr(3);
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(project("pdf"))));
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
      EXPECT_EQ(read_file("P/pdf/" + outcome.substr(3)), "%PDF!");
    }
  }

  // For each command: a fresh project, the plant, a snapshot of the outside folder, one run, then
  // every check.
  void check_case(const Case& c) {
    for (Command command : kCommands) {
      SCOPED_TRACE(std::string(c.what) + ", " + name_of(command));
      make_project();
      c.plant();
      const auto before = outside_state();
      const std::string outcome = run(command);
      // Listed commands must match their outcome exactly. Any other command may succeed, or fail
      // only with a message starting with one of its own prefixes.
      if (auto it = c.expect.find(command); it != c.expect.end()) {
        EXPECT_EQ(outcome, it->second);
      } else if (!outcome.starts_with("ok")) {
        bool known = false;
        for (const auto& m : messages_of(command)) known |= outcome.starts_with("error:" + m);
        EXPECT_TRUE(known) << outcome;
      }
      // Applied even to listed outcomes, since a listed `ok` does not by itself show which file
      // was written.
      check_success(command, outcome);
      EXPECT_EQ(outside_state(), before);
      if (c.after) c.after(command);
    }
  }
};

TEST_F(HostileFolders, EveryCommandWorksOnTheRealFileOrRefuses) {
  const std::string pdf_link =
      "error:Impossibile leggere il PDF a.pdf: è un collegamento simbolico";
  const std::string project_link =
      "error:Impossibile leggere il progetto P: è un collegamento simbolico";
  // Removes what is at the path so a link, FIFO or folder can be made there in its place.
  auto replace = [](const fs::path& path) { fs::remove_all(path); };
  // Makes an empty file and grows it without writing data, so a size past the limit costs little
  // disk. `(512 << 20) + 1` is one byte over 512 MB.
  const auto sparse = [](const fs::path& path, off_t size) {
    fs::remove_all(path);
    std::ofstream(path).close();
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
  };
  const std::vector<Case> cases = {
      {"project.json is a symbolic link out of the projects folder",
       [&] {
         replace(project("project.json"));
         // `list` skips P and `read` refuses the link, while `write` succeeds. `check_success`
         // then shows that the link was replaced by a real file and the secret left as it was.
         fs::create_symlink(secret(), project("project.json"));
       },
       {{Command::list, "ok:"}, {Command::read, project_link}, {Command::write, "ok"}}},
      {"project.json links to a device",
       [&] {
         replace(project("project.json"));
         // Refused as a link before anything is read from it.
         fs::create_symlink("/dev/zero", project("project.json"));
       },
       {{Command::list, "ok:"}, {Command::read, project_link}, {Command::write, "ok"}}},
      // A hard link is the file itself under another name: it is read, and a save replaces the
      // name, never the file's content.
      {"project.json is a hard link to a file outside",
       [&] {
         replace(project("project.json"));
         // `list` and `read` see the secret through the shared file, yet the unchanged outside
         // snapshot after `write` shows that the save put in a new file under the name.
         fs::create_hard_link(secret(), project("project.json"));
       },
       {{Command::list, "ok:P=segreto;"},
        {Command::read, "ok:" + kSecret},
        {Command::write, "ok"}}},
      // A note copied from a classmate's file: JSON.parse reads all of it, simdjson none.
      {"project.json holds a lone surrogate, a number out of range and deep nesting",
       [&] {
         // 5000 levels of nesting, `1e400` and a lone surrogate: P is still listed with its id.
         write_file("P/project.json",
                    R"({"format":"tramelot","project":{"id":"p","name":"\ud83d"},"nodes":[)" +
                        std::string(5000, '[') + "1e400" + std::string(5000, ']') + "]}");
       },
       {{Command::list, "ok:P=p;"}}},
      {"project.json.tmp is a symbolic link out",
       [&] { fs::create_symlink(secret(), project("project.json.tmp")); },
       {{Command::write, "ok"}, {Command::read, "ok:" + kProject}}},
      {"project.json.tmp is a dangling symbolic link out",
       [&] { fs::create_symlink(outside() / "nuovo.json", project("project.json.tmp")); },
       {{Command::write, "ok"}}},
      {"project.json.tmp is a hard link to a file outside",
       [&] { fs::create_hard_link(secret(), project("project.json.tmp")); },
       {{Command::write, "ok"}}},
      {"pdf is a symbolic link to a folder outside",
       [&] {
         replace(project("pdf"));
         // `read_pdf` and `write_pdf` refuse the linked folder. `delete_project` succeeds, and the
         // outside snapshot shows it removed the link without emptying the folder it pointed to.
         fs::create_directory_symlink(outside() / "cartella", project("pdf"));
       },
       {{Command::read_pdf, pdf_link},
        {Command::write_pdf, "error:Cartella pdf non creata: è un collegamento simbolico"},
        {Command::remove, "ok"}}},
      {"a PDF is a symbolic link out",
       [&] {
         replace(project("pdf/a.pdf"));
         // `write_pdf` leaves the taken name alone and writes `a (2).pdf` next to the link.
         fs::create_symlink(outside() / "cartella/a.pdf", project("pdf/a.pdf"));
       },
       {{Command::read_pdf, pdf_link},
        {Command::write_pdf, "ok:a (2).pdf"},
        {Command::remove, "ok"}}},
      {"a PDF links to a device",
       [&] {
         replace(project("pdf/a.pdf"));
         fs::create_symlink("/dev/zero", project("pdf/a.pdf"));
       },
       {{Command::read_pdf, pdf_link}}},
      {"a PDF is a hard link to a file outside",
       [&] {
         replace(project("pdf/a.pdf"));
         // A hard link is the file itself, so `read_pdf` returns the outside PDF's content.
         fs::create_hard_link(outside() / "cartella/a.pdf", project("pdf/a.pdf"));
       },
       {{Command::read_pdf, "ok:%PDF segreto"}, {Command::write_pdf, "ok:a (2).pdf"}}},
      {"a PDF is a FIFO",
       [&] {
         replace(project("pdf/a.pdf"));
         // A FIFO would block a plain read, so `read_pdf` must report it as not a regular file.
         ASSERT_EQ(::mkfifo(project("pdf/a.pdf").c_str(), 0600), 0);
       },
       {{Command::read_pdf, "error:Impossibile leggere il PDF a.pdf: non è un file regolare"},
        {Command::remove, "ok"}}},
      {"project.json is a FIFO",
       [&] {
         replace(project("project.json"));
         ASSERT_EQ(::mkfifo(project("project.json").c_str(), 0600), 0);
       },
       {{Command::list, "ok:"},
        {Command::read, "error:Impossibile leggere il progetto P: non è un file regolare"},
        {Command::write, "ok"}}},
      {"project.json is a folder",
       [&] {
         replace(project("project.json"));
         // A folder with content in place of `project.json`, so the save fails with the system's
         // error text.
         fs::create_directories(project("project.json/x"));
       },
       {{Command::list, "ok:"},
        {Command::read, "error:Impossibile leggere il progetto P: non è un file regolare"},
        {Command::write, "error:Salvataggio non riuscito: Is a directory (os error 21)"}}},
      {"a PDF is a folder",
       [&] {
         replace(project("pdf/a.pdf"));
         fs::create_directories(project("pdf/a.pdf"));
       },
       {{Command::read_pdf, "error:Impossibile leggere il PDF a.pdf: non è un file regolare"},
        {Command::write_pdf, "ok:a (2).pdf"}}},
      {"project.json is an oversized sparse file",
       [&] { sparse(project("project.json"), (off_t{512} << 20) + 1); },
       {{Command::list, "ok:"},
        {Command::read,
         "error:Impossibile leggere il progetto P: il file supera il limite di 512 MB"},
        {Command::write, "ok"}}},
      {"a PDF is an oversized sparse file",
       [&] { sparse(project("pdf/a.pdf"), (off_t{2} << 30) + 1); },
       {{Command::read_pdf,
         "error:Impossibile leggere il PDF a.pdf: il file supera il limite di 2 GB"}}},
      {"the project folder is a plain file",
       [&] {
         // P is a plain file holding `kProject`. `create` moves on to `P (2)`, and `after` checks
         // that no command changed or removed the file.
         replace(project());
         write_file("P", kProject);
       },
       {{Command::list, "ok:"},
        {Command::create, "ok:P (2)"},
        {Command::read, "error:Impossibile leggere il progetto P: Not a directory (os error 20)"},
        {Command::write, "error:Cartella del progetto non creata: File exists (os error 17)"},
        {Command::remove, "error:Progetto non eliminato: non è una cartella"},
        {Command::rename, "ok:P"},
        {Command::read_pdf,
         "error:Impossibile leggere il PDF a.pdf: Not a directory (os error 20)"},
        {Command::write_pdf, "error:Cartella pdf non creata: Not a directory (os error 20)"}},
       [&](Command) { EXPECT_EQ(read_file("P"), kProject); }},
      {"the project folder is a symbolic link to a file outside",
       [&] {
         replace(project());
         // P is a link to the secret file, so reads see a file where a folder should be.
         fs::create_symlink(secret(), at("P"));
       },
       {{Command::list, "ok:"},
        {Command::read, "error:Impossibile leggere il progetto P: Not a directory (os error 20)"},
        {Command::remove, "error:Progetto non eliminato: non è una cartella"},
        {Command::rename, "ok:P"}}},
      {"pdf is a plain file",
       [&] {
         replace(project("pdf"));
         // A plain file where the `pdf` folder belongs.
         write_file("P/pdf", "%PDF");
       },
       {{Command::read_pdf,
         "error:Impossibile leggere il PDF a.pdf: Not a directory (os error 20)"},
        {Command::write_pdf, "error:Cartella pdf non creata: File exists (os error 17)"}}},
  };
  for (const Case& c : cases) check_case(c);
}

// Only root can make device nodes; elsewhere the links to /dev/zero above stand in for them.
TEST_F(HostileFolders, DevicesInPlaceOfFilesAreRefused) {
  // A real project first, so the device probe below has a folder to make its node in.
  make_project();
  fs::remove(project("pdf/a.pdf"));
  // Probes whether device nodes can be made here. `check_case` rebuilds the project and plants
  // again for each command.
  if (::mknod(project("pdf/a.pdf").c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  const Case c = {
      "a PDF and project.json are devices",
      [&] {
        // Swaps both files for device nodes on every round.
        for (const char* name : {"pdf/a.pdf", "project.json"}) {
          fs::remove(project(name));
          ASSERT_EQ(::mknod(project(name).c_str(), S_IFCHR | 0600, ::makedev(1, 5)), 0);
        }
      },
      {{Command::list, "ok:"},
       {Command::read, "error:Impossibile leggere il progetto P: non è un file regolare"},
       {Command::read_pdf, "error:Impossibile leggere il PDF a.pdf: non è un file regolare"},
       {Command::write, "ok"},
       {Command::remove, "ok"}}};
  check_case(c);
}

// Every system call stops at a NUL: before the check, a projects folder given as
// "<file outside>" + NUL + "/x" read that file as a PDF, and "<projects folder>" + NUL + "/x"
// deleted the projects folder itself.
TEST_F(HostileFolders, NamesWithNulReachNothing) {
  make_project();
  const auto before = outside_state();
  const std::string nul(1, '\0');
  // Each NUL-bearing root or slug is refused with the whole string echoed, NUL included, before
  // any path reaches a system call.
  EXPECT_EQ(read_pdf(secret().string() + nul + "/x", "P", "a.pdf").error(),
            "Percorso non ammesso: " + secret().string() + nul + "/x");
  EXPECT_EQ(delete_project(root + nul + "/x", "P").error(),
            "Percorso non ammesso: " + root + nul + "/x");
  EXPECT_EQ(write_project(outside().string() + nul, "P", "{}").error(),
            "Percorso non ammesso: " + outside().string() + nul);
  EXPECT_EQ(read_project(root, "P" + nul + "/../../fuori").error(),
            "Percorso non ammesso: P" + nul + "/../../fuori");
  // Neither the outside folder nor the project changed.
  EXPECT_EQ(outside_state(), before);
  EXPECT_EQ(read_file("P/project.json"), kProject);
}

}  // namespace
}  // namespace tramelot::projects
