// The native file chooser, for the folder dialog of the bridge and the save dialog of downloads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"

namespace tramelot::app {

// Shows a chooser modal to the window and calls `done` once, with the chosen path (in the file
// system's encoding) or nothing when the user cancels. Under automation with a test-dialog file,
// the file answers instead (test_dialog.h).
// `title` and `suggested_name` may be null.
void ask_path(App& app, GtkFileChooserAction action, const char* title, const char* suggested_name,
              std::function<void(std::optional<std::string>)> done);

// A kind of file the chooser offers: its description, its media type and a name pattern.
struct FileKind {
  const char* description;
  const char* mime_type;
  const char* pattern;
};

// ask_path offering one kind of file.
void ask_path(App& app, GtkFileChooserAction action, const char* title, const char* suggested_name,
              const FileKind& kind, std::function<void(std::optional<std::string>)> done);

// A save chooser offering several kinds of file: `done` also gets the index of the kind whose
// filter was selected (0 under a test-dialog file).
void ask_save_path(App& app, const char* title, const char* suggested_name,
                   const std::vector<FileKind>& kinds,
                   std::function<void(std::optional<std::string>, std::size_t)> done);

}  // namespace tramelot::app
