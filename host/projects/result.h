// The outcome of a project-folder command: its value, or the Italian text it fails with.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tramelot::projects {

struct Failure {
  std::string message;
};

// The value of commands that return nothing.
struct Done {};

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : error_(std::move(failure.message)) {}

  bool ok() const { return value_.has_value(); }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace tramelot::projects
