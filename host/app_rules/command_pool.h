// The project-folder commands run on a few worker threads, never on the thread of the window: a
// 20 MB PDF, a slow synchronising folder or a library of thousands of projects would otherwise
// hold the window still until the disk answers. Each answer comes back on the main thread.
// Ordering is the page's business: its per-project queue sends a project's writes one by one.
#pragma once

#include <functional>

#include "projects/dispatch.h"

namespace tramelot::app {

using CommandJob = std::function<projects::Outcome()>;
using CommandDone = std::function<void(projects::Outcome)>;

// Runs `job` on a worker and then `done` with its outcome in the main loop (the default main
// context). Whatever `job` throws, running out of memory included, `done` gets a failed outcome
// with a message: nothing thrown reaches the bridge. Call from the main thread.
void run_command(CommandJob job, CommandDone done);

// Runs a text recognition like run_command, on workers of its own, one per core, that live for
// the whole run: each keeps its recognition engine from one page to the next, and pages waiting
// for recognition never hold up the project commands.
void run_recognition(CommandJob job, CommandDone done);

// Waits for every command already given to finish its work (their answers are no longer
// delivered). For the end of the run, so that no write is cut off halfway.
void finish_commands();

}  // namespace tramelot::app
