/*
 * Parses the page's arguments for the save dialog and for writing a file, keeps each chosen path
 * behind a random handle, and writes text by replacing the target file whole. The save path runs
 * as follows: parse_save_options reads the dialog's options, the path the user picks is stored
 * with SaveHandles::remember, and the handle goes to the page. A later write names that handle;
 * parse_save_write reads it, path_of turns it back into the path, and write_text_file writes it.
 * Both parsers use read_members, so the arguments must be one object with nothing after it.
 */
#include "app/save_file.h"

#include <fcntl.h>
#include <glib.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/message_json.h"
#include "app/token.h"
#include "projects/files.h"
#include "projects/os_error.h"

namespace tramelot::app {

namespace od = simdjson::ondemand;

// Members other than suggestedName and title are skipped, and either one may be null.
Parsed<SaveOptions> parse_save_options(std::string_view args_json) {
  SaveOptions options;
  std::optional<std::string> suggested;
  auto error =
      read_members(args_json, "dialog.save: le opzioni devono essere un oggetto",
                   [&](std::string_view key, od::value value) -> std::optional<std::string> {
                     if (key != "suggestedName" && key != "title") return std::nullopt;
                     if (!text_or_null(value, key == "title" ? options.title : suggested)) {
                       return "dialog.save: " + std::string(key) + " deve essere un testo";
                     }
                     return std::nullopt;
                   });
  if (error) return fail<SaveOptions>(std::move(*error));
  // An absent or null name becomes the empty text, which passes. The checks keep the name a single
  // entry inside the chosen folder: "a/b", "..", and text holding a NUL are refused.
  const std::string& name = options.suggested_name = suggested.value_or("");
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." ||
      name == "..") {
    return fail<SaveOptions>("dialog.save: il nome proposto deve essere un nome di file");
  }
  return {std::move(options), {}};
}

Parsed<SaveWrite> parse_save_write(std::string_view args_json) {
  SaveWrite write;
  bool has_handle = false, has_text = false;
  auto error =
      read_members(args_json, "file.write: gli argomenti devono essere un oggetto",
                   [&](std::string_view key, od::value value) -> std::optional<std::string> {
                     // Both members must be texts and other keys are ignored. A repeated key keeps
                     // its last value.
                     if (key != "handle" && key != "text") return std::nullopt;
                     std::string_view text;
                     if (value.get_string().get(text))
                       return "file.write: " + std::string(key) + " deve essere un testo";
                     (key == "handle" ? write.handle : write.text) = std::string(text);
                     (key == "handle" ? has_handle : has_text) = true;
                     return std::nullopt;
                   });
  if (error) return fail<SaveWrite>(std::move(*error));
  // Presence is checked only after the walk, since members may come in any order. An empty text
  // still counts as present.
  if (!has_handle) return fail<SaveWrite>("file.write: manca handle");
  if (!has_text) return fail<SaveWrite>("file.write: manca text");
  return {std::move(write), {}};
}

std::string SaveHandles::remember(std::string path) {
  // An empty token is not stored, so the caller gets an empty handle that path_of never resolves.
  std::string handle = new_bridge_token();
  if (!handle.empty()) paths_[handle] = std::move(path);
  return handle;
}

std::optional<std::string> SaveHandles::path_of(std::string_view handle) const {
  const auto found = paths_.find(handle);
  if (found == paths_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> write_text_file(const std::string& path, std::string_view text) {
  gchar* shown = g_filename_display_basename(path.c_str());
  const std::string failure = "impossibile scrivere il file \"" + std::string(shown) + "\": ";
  g_free(shown);

  gchar* folder = g_path_get_dirname(path.c_str());
  gchar* base = g_path_get_basename(path.c_str());
  // The temporary file sits in the target's own folder, hidden by the leading dot, so the final
  // rename stays on one file system. For /tmp/out/notes.txt it is /tmp/out/.notes.txt.XXXXXX, with
  // the Xs filled in by mkostemp.
  std::string temporary = std::string(folder) + "/." + base + ".XXXXXX";
  g_free(folder);
  g_free(base);

  projects::Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return failure + projects::os_detail(errno);
  // mkostemp makes the file private; an export is an ordinary document.
  ::fchmod(fd.get(), 0644);
  int error = projects::write_all(fd.get(), text.data(), text.size());
  // Each step runs only while no earlier step has failed, so error keeps the first errno. fsync
  // comes before rename so that the new name never points at data still held in memory.
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  // release() hands the descriptor to close, so Fd does not close it a second time. A failing
  // close can mean the data did not reach the file.
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  // On failure the temporary file is removed, and the target keeps its earlier content because
  // rename is the last step.
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure + projects::os_detail(error);
  }
  return std::nullopt;
}

}  // namespace tramelot::app
