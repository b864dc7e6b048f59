#include "app_rules/recognition.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "ocr/commands.h"

namespace tramelot::app {

namespace {

// Each waiting recognition holds a page image: enough to keep every core busy with one page
// queued behind it, and no more.
ocr::Recognitions& recognitions() {
  static ocr::Recognitions all(std::max(3u, g_get_num_processors() + 2u));
  return all;
}

projects::Outcome failed(std::string message) {
  projects::Outcome outcome;
  outcome.error = std::move(message);
  return outcome;
}

// Leaves the registry when the recognition's job ends, however it ends.
struct Leave {
  explicit Leave(std::shared_ptr<ocr::Ticket> entered) : ticket(std::move(entered)) {}
  Leave(const Leave&) = delete;
  Leave& operator=(const Leave&) = delete;
  ~Leave() { recognitions().leave(*ticket); }
  std::shared_ptr<ocr::Ticket> ticket;
};

void recognize(std::string args_json, BodyReader read_body, CommandDone done) {
  auto request = ocr::check_page_request(args_json);
  if (!request.ok()) return done(failed(request.error()));
  // Entered before a byte is read: the pages waiting are bounded, and so is their memory.
  auto ticket = recognitions().enter(request.value().id);
  if (!ticket.ok()) return done(failed(ticket.error()));
  auto leave = std::make_shared<Leave>(std::move(ticket).value());
  run_recognition(
      [request = std::move(request).value(), read_body = std::move(read_body), leave]() mutable {
        std::vector<std::uint8_t> pixels;
        if (read_body && !read_body(pixels)) {
          return failed("recognize_page: dati della richiesta non leggibili");
        }
        read_body = nullptr;  // the request's stream goes now
        auto outcome = ocr::recognize_page(request, std::move(pixels), *leave->ticket);
        leave.reset();  // the worker is free for the next page before the answer travels
        return outcome;
      },
      std::move(done));
}

}  // namespace

bool is_recognition_command(std::string_view command) { return ocr::is_command(command); }

projects::Result<std::size_t> recognition_body_limit(std::string_view command,
                                                     std::string_view args_json) {
  if (command != "recognize_page") return std::size_t{0};
  auto request = ocr::check_page_request(args_json);
  if (!request.ok()) return projects::Failure{request.error()};
  return ocr::most_pixel_bytes(request.value());
}

void invoke_recognition(std::string command, std::string args_json, BodyReader read_body,
                        CommandDone done) {
  if (command == "recognize_page") {
    return recognize(std::move(args_json), std::move(read_body), std::move(done));
  }
  if (command == "cancel_recognition") {
    return done(ocr::cancel_recognition(recognitions(), args_json));
  }
  run_command([args = std::move(args_json)] { return ocr::recognition_status(args); },
              std::move(done));
}

void cancel_all_recognitions() { recognitions().cancel_all(); }

}  // namespace tramelot::app
