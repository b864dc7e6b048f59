// The text-recognition commands on the bridge: recognize_page runs on the recognition workers
// (one per core, never the window's thread), cancel_recognition is answered at once so that it
// never waits behind the pages it cancels, recognition_status runs on a command worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_rules/command_pool.h"
#include "projects/result.h"

namespace tramelot::app {

bool is_recognition_command(std::string_view command);

// The most request-body bytes `command` may carry with these arguments, read before the body
// is: a recognize_page request's pixel bytes, 0 for the others. Fails with the arguments'
// refusal.
projects::Result<std::size_t> recognition_body_limit(std::string_view command,
                                                     std::string_view args_json);

// Reads a request body into its argument, on the worker that needs it; false when the body
// cannot be read. It may stop early once past the most bytes the command takes.
using BodyReader = std::function<bool(std::vector<std::uint8_t>&)>;

// Runs a recognition command; `done` gets its outcome in the main loop (or at once).
// `read_body` gives recognize_page's pixels; empty, there are none. Call from the main thread.
void invoke_recognition(std::string command, std::string args_json, BodyReader read_body,
                        CommandDone done);

// Cancels every recognition, for the end of the run.
void cancel_all_recognitions();

}  // namespace tramelot::app
