/*
 * Keeps the recognitions under way under one mutex, with ids cancelled before their request
 * arrived. Each recognition takes a ticket from enter and gives it back with leave; cancel and
 * cancel_all only set a ticket's flag, which the engine reads.
 */
#include "ocr/recognitions.h"

#include <algorithm>

#include "ocr/engine.h"

namespace tramelot::ocr {

Result<std::shared_ptr<Ticket>> Recognitions::enter(std::string_view id) {
  std::lock_guard lock(mutex_);
  // Checked before duplicates and capacity. The remembered cancel is used up, so a later request
  // with the same id goes ahead.
  if (auto early = std::find(early_cancels_.begin(), early_cancels_.end(), id);
      early != early_cancels_.end()) {
    early_cancels_.erase(early);
    return projects::Failure{std::string(kCancelled)};
  }
  if (active_.contains(id)) {
    return projects::Failure{"recognize_page: riconoscimento " + std::string(id) + " già in corso"};
  }
  if (active_.size() >= max_waiting_) {
    return projects::Failure{"recognize_page: troppe pagine in attesa di riconoscimento"};
  }
  auto ticket = std::make_shared<Ticket>();
  ticket->id = std::string(id);
  active_.emplace(ticket->id, ticket);
  return ticket;
}

void Recognitions::leave(const Ticket& ticket) {
  std::lock_guard lock(mutex_);
  // Erases only when the entry is this very ticket, so leaving twice does nothing.
  if (auto found = active_.find(ticket.id);
      found != active_.end() && found->second.get() == &ticket)
    active_.erase(found);
}

bool Recognitions::cancel(std::string_view id) {
  std::lock_guard lock(mutex_);
  if (auto found = active_.find(id); found != active_.end()) {
    // The entry stays until leave; a second enter with this id is still refused meanwhile.
    found->second->cancelled = true;
    return true;
  }
  // Each absent id is remembered once; at 256 the oldest is forgotten first.
  if (std::find(early_cancels_.begin(), early_cancels_.end(), id) == early_cancels_.end()) {
    if (early_cancels_.size() == kRememberedCancels) early_cancels_.pop_front();
    early_cancels_.emplace_back(id);
  }
  return false;
}

void Recognitions::cancel_all() {
  std::lock_guard lock(mutex_);
  // Running and queued tickets are flagged alike; the remembered early cancels are left as they
  // are.
  for (auto& [id, ticket] : active_) ticket->cancelled = true;
}

}  // namespace tramelot::ocr
