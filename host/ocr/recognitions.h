// The recognitions under way or waiting, by the id the page gave each, so that the page can
// cancel one (a page scrolled past, a document closed) and the host all of them (the window
// closing). Safe to use from several threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "projects/result.h"

namespace tramelot::ocr {

using projects::Result;

struct Ticket {
  std::string id;
  std::atomic<bool> cancelled{false};
};

class Recognitions {
 public:
  // At most `max_waiting` recognitions at once, running or queued: each holds a page image.
  explicit Recognitions(std::size_t max_waiting) : max_waiting_(max_waiting) {}

  // A ticket for a new recognition. Refused while `id` is in use, when too many wait, and when
  // the page already cancelled `id` (the cancel may overtake the request it cancels).
  Result<std::shared_ptr<Ticket>> enter(std::string_view id);
  // The recognition of `ticket` is over.
  void leave(const Ticket& ticket);
  // Cancels the recognition `id`; true when it was under way or waiting.
  bool cancel(std::string_view id);
  void cancel_all();

 private:
  // Ids cancelled before their request arrived; the oldest are forgotten.
  static constexpr std::size_t kRememberedCancels = 256;

  std::mutex mutex_;
  std::size_t max_waiting_;
  std::map<std::string, std::shared_ptr<Ticket>, std::less<>> active_;
  std::deque<std::string> early_cancels_;
};

}  // namespace tramelot::ocr
