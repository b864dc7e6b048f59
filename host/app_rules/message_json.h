// The checks every parser of the bridge's JSON arguments shares (message.cpp, save_file.cpp):
// one whole object and nothing after it, its members walked in order, texts that may be null.
#pragma once

#include <simdjson.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app_rules/message.h"

namespace tramelot::app {

template <class T>
Parsed<T> fail(std::string message) {
  return {std::nullopt, std::move(message)};
}

// After the root value has been read in full, anything left is trailing garbage.
bool at_end(simdjson::ondemand::document& doc);

// Called for each member of an object in order; an error text stops the walk with it.
using MemberReader = std::function<std::optional<std::string>(std::string_view key,
                                                              simdjson::ondemand::value value)>;

// Walks the members of the JSON object `json`. Gives `not_object` when `json` is not an object,
// a member cannot be read, or text follows the object; else the first error `read` gave.
std::optional<std::string> read_members(std::string_view json, std::string_view not_object,
                                        const MemberReader& read);

// A member that may be a text or null: false when it is neither; `out` is left empty for null.
bool text_or_null(simdjson::ondemand::value value, std::optional<std::string>& out);

}  // namespace tramelot::app
