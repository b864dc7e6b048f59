/*
 * Parses the page's save requests and writes the bytes it sends to files the user picked.
 * parse_save_options checks the dialog.save arguments, SaveHandles turns each chosen path into a
 * random handle and back, and parse_save_write and parse_save_handle read a later write's
 * arguments, which name only a handle. write_text_file follows symbolic links at the chosen path,
 * writes a temporary file in the target's folder and moves it into place by rename. Base64 content
 * is checked strictly before glib decodes it.
 */
#include "app_rules/save_file.h"

#include <fcntl.h>
#include <glib.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <variant>

#include "app_rules/message_json.h"
#include "app_rules/token.h"
#include "projects/files.h"
#include "projects/os_error.h"

namespace tramelot::app {

namespace od = simdjson::ondemand;

namespace {

// Standard base64 with its padding: glib's decoder skips anything else, which would turn a
// damaged message into a damaged file.
bool is_base64(std::string_view text) {
  // The length must be a multiple of four, and '=' may stand only in the last two places, at most
  // twice, with nothing after it: "QQ==" passes, "Q===" fails at its second character, "QQ=A" at
  // its last. An empty text passes and decodes to nothing.
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      if (i + 2 < text.size() || ++padding > 2) return false;
      continue;
    }
    if (padding > 0) return false;
    if (!g_ascii_isalnum(c) && c != '+' && c != '/') return false;
  }
  return true;
}

std::string decode_base64(std::string_view text) {
  // Three bytes for every four characters is the most the text can give, and padding makes it
  // fewer: "QQ==" gets 3 bytes and keeps the 1 that g_base64_decode_step reports. One step from
  // zeroed state decodes the whole text, because is_base64 has already made sure it is complete.
  std::string bytes((text.size() / 4) * 3, '\0');
  gint state = 0;
  guint save = 0;
  const gsize n = g_base64_decode_step(text.data(), text.size(),
                                       reinterpret_cast<guchar*>(bytes.data()), &state, &save);
  bytes.resize(n);
  return bytes;
}

}  // namespace

// The extension is whatever follows the last dot, compared without regard to case, so
// "plan.v2.PNG" gives "png". A name with no dot, or ending in one, gives nothing.
std::optional<std::string> image_type_of(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view ext = path.substr(dot + 1);
  const auto is = [&](std::string_view name) {
    return ext.size() == name.size() &&
           g_ascii_strncasecmp(ext.data(), name.data(), ext.size()) == 0;
  };
  if (is("png")) return "png";
  if (is("svg")) return "svg";
  return std::nullopt;
}

// Keys other than kind, suggestedName and title are passed over, and a missing kind leaves
// project. An absent suggestedName becomes an empty name, which is allowed.
Parsed<SaveOptions> parse_save_options(std::string_view args_json) {
  SaveOptions options;
  std::optional<std::string> suggested;
  auto error =
      read_members(args_json, "dialog.save: le opzioni devono essere un oggetto",
                   [&](std::string_view key, od::value value) -> std::optional<std::string> {
                     if (key == "kind") {
                       std::string_view kind;
                       if (value.get_string().get(kind))
                         return "dialog.save: kind deve essere un testo";
                       if (kind == "project")
                         options.kind = SaveKind::project;
                       else if (kind == "canvas")
                         options.kind = SaveKind::canvas;
                       else if (kind == "image")
                         options.kind = SaveKind::image;
                       else
                         return "dialog.save: kind sconosciuto";
                       return std::nullopt;
                     }
                     if (key != "suggestedName" && key != "title") return std::nullopt;
                     if (!text_or_null(value, key == "title" ? options.title : suggested)) {
                       return "dialog.save: " + std::string(key) + " deve essere un testo";
                     }
                     return std::nullopt;
                   });
  if (error) return fail<SaveOptions>(std::move(*error));
  // The name is stored before it is checked, and a slash, a NUL, "." or ".." makes it something
  // other than a plain file name, so the whole request fails.
  const std::string& name = options.suggested_name = suggested.value_or("");
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." ||
      name == "..") {
    return fail<SaveOptions>("dialog.save: il nome proposto deve essere un nome di file");
  }
  return {std::move(options), {}};
}

// Both text and base64 fill write.text, the second after decoding. The two flags require exactly
// one of them, so {"handle":"h","text":"a","base64":"QQ=="} and {"handle":"h"} are both refused. A
// repeated key keeps its last value.
Parsed<SaveWrite> parse_save_write(std::string_view args_json) {
  SaveWrite write;
  bool has_handle = false, has_text = false, has_bytes = false;
  auto error =
      read_members(args_json, "file.write: gli argomenti devono essere un oggetto",
                   [&](std::string_view key, od::value value) -> std::optional<std::string> {
                     if (key != "handle" && key != "text" && key != "base64") return std::nullopt;
                     std::string_view text;
                     if (value.get_string().get(text))
                       return "file.write: " + std::string(key) + " deve essere un testo";
                     if (key == "base64") {
                       if (!is_base64(text)) return "file.write: base64 non valido";
                       write.text = decode_base64(text);
                       has_bytes = true;
                       return std::nullopt;
                     }
                     (key == "handle" ? write.handle : write.text) = std::string(text);
                     (key == "handle" ? has_handle : has_text) = true;
                     return std::nullopt;
                   });
  if (error) return fail<SaveWrite>(std::move(*error));
  if (!has_handle) return fail<SaveWrite>("file.write: manca handle");
  if (has_text == has_bytes) return fail<SaveWrite>("file.write: serve text oppure base64");
  return {std::move(write), {}};
}

// Only handle is read, other keys are passed over, and a repeated handle keeps its last value.
Parsed<std::string> parse_save_handle(std::string_view args_json) {
  std::optional<std::string> handle;
  auto error =
      read_members(args_json, "write_file: gli argomenti devono essere un oggetto",
                   [&](std::string_view key, od::value value) -> std::optional<std::string> {
                     if (key != "handle") return std::nullopt;
                     std::string_view text;
                     if (value.get_string().get(text))
                       return "write_file: handle deve essere un testo";
                     handle = std::string(text);
                     return std::nullopt;
                   });
  if (error) return fail<std::string>(std::move(*error));
  if (!handle) return fail<std::string>("write_file: manca handle");
  return {std::move(*handle), {}};
}

// When the random source fails, the empty handle is returned without being stored, so it never
// maps to a path.
std::string SaveHandles::remember(std::string path) {
  std::string handle = new_bridge_token();
  if (!handle.empty()) paths_[handle] = std::move(path);
  return handle;
}

// The transparent comparator of paths_ lets a string_view be looked up without building a string,
// and the path is returned as a copy.
std::optional<std::string> SaveHandles::path_of(std::string_view handle) const {
  const auto found = paths_.find(handle);
  if (found == paths_.end()) return std::nullopt;
  return found->second;
}

namespace {

// The file a path leads to: a symbolic link at the path the user chose is followed, as the
// platform's own saving (GIO) writes through it, so the link stays a link. Gives the path, or
// the errno of a link that cannot be read or loops.
std::variant<std::string, int> followed(std::string path) {
  // Each round replaces path with the target of the link found there. The walk ends at a path that
  // lstat cannot read, such as a file not yet created, or at one that is not a link. After 40
  // links it gives ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // The buffer is one byte longer than the size lstat reports, or 256 bytes when that size is
    // zero.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) return ENOENT;
    // A relative target is read from the link's own folder: a link /home/u/out.svg to ../x.svg
    // leads to /home/u/../x.svg.
    if (target.front() == '/') {
      path = std::move(target);
    } else {
      gchar* folder = g_path_get_dirname(path.c_str());
      path = std::string(folder) + "/" + target;
      g_free(folder);
    }
  }
  return ELOOP;
}

}  // namespace

// The failure sentence uses the display form of the name the user chose, so every error names that
// file and not the one reached through links.
std::optional<std::string> write_text_file(const std::string& chosen, std::string_view text) {
  gchar* shown = g_filename_display_basename(chosen.c_str());
  const std::string failure = "impossibile scrivere il file \"" + std::string(shown) + "\": ";
  g_free(shown);

  const auto target = followed(chosen);
  if (const int* error = std::get_if<int>(&target)) return failure + projects::os_detail(*error);
  const std::string& path = std::get<std::string>(target);
  // The temporary file goes in the folder of the followed path, so rename stays on the target's
  // own file system and replaces the file in one step.
  gchar* folder_text = g_path_get_dirname(path.c_str());
  const std::string folder(folder_text);
  g_free(folder_text);

  // A short temporary name beside the file: the chosen name may already be as long as a name
  // can be. Created with the usual mode, so that the umask applies to a new export.
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  projects::Fd fd;
  // A name already taken (EEXIST) moves on to the next counter value, for up to 100 tries, while
  // any other open failure ends the write. O_CREAT with O_EXCL never opens an existing file or
  // link at that name.
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    temporary = folder + "/.tramelot-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1)) + ".tmp";
    fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0 && errno != EEXIST) return failure + projects::os_detail(errno);
  }
  if (fd.get() < 0) return failure + projects::os_detail(EEXIST);
  // A replaced file keeps its permissions (and, where the system allows, its group).
  struct stat existing {};
  // The mode of a regular file being replaced is copied, and the 07777 mask keeps the set-id and
  // sticky bits along with the permissions.
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(fd.get(), existing.st_mode & 07777);
    if (::fchown(fd.get(), static_cast<uid_t>(-1), existing.st_gid) != 0) {
      // the user's own group then; the content is what matters
    }
  }
  // The first error is the one reported. Content is written and flushed to disk before the rename,
  // so the name never points at a partly written file, and a failed close also counts as a failed
  // write.
  int error = projects::write_all(fd.get(), text.data(), text.size());
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  // On any failure the temporary file is removed, and the target keeps its previous content.
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure + projects::os_detail(error);
  }
  return std::nullopt;
}

}  // namespace tramelot::app
