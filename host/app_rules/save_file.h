// Files the page saves through the bridge (the exported project): the user picks the file in a
// save dialog, the page gets an opaque handle for it, and writes go to the file of a handle only.
// The page never names a path: it can only replace a file the user chose during this run.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app_rules/message.h"

namespace tramelot::app {

// What a save dialog offers: an exported project, a JSON Canvas file, or an image (PNG or SVG).
enum class SaveKind { project, canvas, image };

struct SaveOptions {
  std::string suggested_name;  // may be empty
  std::optional<std::string> title;
  SaveKind kind = SaveKind::project;
};

// dialog.save: {"suggestedName": text, "title": text or null, "kind": "project" | "canvas" |
// "image"}. A suggested name is a file name, not a path.
Parsed<SaveOptions> parse_save_options(std::string_view args_json);

struct SaveWrite {
  std::string handle;
  std::string text;
};

// file.write: {"handle": text, "text": text} or {"handle": text, "base64": text}, the bytes of a
// binary file (an image) in base64.
Parsed<SaveWrite> parse_save_write(std::string_view args_json);

// write_file, the byte route's write: {"handle": text}, the file's bytes travelling as the
// request's body. Gives the handle.
Parsed<std::string> parse_save_handle(std::string_view args_json);

// The files chosen in save dialogs during this run, by handle. Kept in memory only: after a
// restart every export asks again.
class SaveHandles {
 public:
  // A new handle for `path` (an unguessable token; empty if the system's random source fails).
  std::string remember(std::string path);
  std::optional<std::string> path_of(std::string_view handle) const;

 private:
  std::map<std::string, std::string, std::less<>> paths_;
};

// Replaces the content of the file at `path` with `text`, through a temporary file beside it and
// a rename, so that a failed write leaves the previous content whole. A replaced file keeps its
// mode; a new one gets the umask's. A symbolic link at `path` stays: the file it leads to is
// replaced, as the platform's own saving does. Gives the failure as an Italian sentence naming
// the file.
std::optional<std::string> write_text_file(const std::string& path, std::string_view text);

// The image type of a chosen file name by its extension ("png" or "svg", any case), or nothing.
std::optional<std::string> image_type_of(std::string_view path);

}  // namespace tramelot::app
