// Files the page saves: downloads it starts (saved where the user chooses), and the bridge's
// own save dialog, whose chosen files the page can write again without asking.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/app.h"
#include "app_rules/save_file.h"

namespace tramelot::app {

void handle_downloads(App& app);

// Shows the save dialog and calls `done` once with a handle for the chosen file (empty when no
// handle could be made), or nothing when the user cancels; for an image, also its type ("png"
// or "svg").
void ask_save_file(App& app, const SaveOptions& options,
                   std::function<void(std::optional<std::string> handle, std::string type)> done);

// The file chosen in this run's save dialog under `handle`, if any.
std::optional<std::string> saved_file(std::string_view handle);

}  // namespace tramelot::app
