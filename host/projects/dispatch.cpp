#include "projects/dispatch.h"

#include <array>
#include <exception>
#include <string>

#include "json/reader.h"
#include "json/writer.h"
#include "projects/commands.h"

namespace tramelot::projects {

namespace {

struct Signature {
  std::string_view name;
  // The named arguments, in the order they are read and checked.
  std::array<std::string_view, 4> args;
};

constexpr std::array<Signature, 8> kCommands = {{
    {"list_projects", {"root"}},
    {"create_project", {"root", "name"}},
    {"read_project", {"root", "slug"}},
    {"write_project", {"root", "slug", "json"}},
    {"delete_project", {"root", "slug"}},
    {"rename_project", {"root", "slug", "name"}},
    {"read_pdf", {"root", "slug", "file"}},
    {"write_pdf", {"root", "slug", "name", "bytes"}},
}};

const Signature* find_command(std::string_view name) {
  for (const auto& signature : kCommands) {
    if (signature.name == name) return &signature;
  }
  return nullptr;
}

Outcome failed(std::string message) {
  Outcome outcome;
  outcome.error = std::move(message);
  return outcome;
}

Outcome with_json(std::string json) {
  Outcome outcome;
  outcome.ok = true;
  outcome.json = std::move(json);
  return outcome;
}

template <typename T>
Outcome as_outcome(Result<T> result, std::string (*to_json)(const T&)) {
  if (!result.ok()) return failed(result.error());
  return with_json(to_json(result.value()));
}

std::string string_json(const std::string& text) { return json::quote(text); }
std::string null_json(const Done&) { return "null"; }

std::string summaries_json(const std::vector<ProjectSummary>& summaries) {
  json::Writer w;
  w.begin_array();
  for (const auto& s : summaries) {
    w.begin_object()
        .key("slug")
        .string_value(s.slug)
        .key("id")
        .string_value(s.id)
        .key("name")
        .string_value(s.name)
        .key("updatedAt")
        .int_value(s.updated_at)
        .key("docCount")
        .uint_value(s.doc_count)
        .key("nodeCount")
        .uint_value(s.node_count)
        .end_object();
  }
  w.end_array();
  return w.take();
}

// The checked arguments of one invocation, by position in the command's list.
struct Args {
  std::array<std::string_view, 3> text;
  std::vector<std::uint8_t> bytes_from_json;
  std::span<const std::uint8_t> bytes;
};

std::string bytes_message(std::string_view command) {
  return std::string(command) + ": l'argomento bytes deve essere una lista di interi da 0 a 255";
}

// Reads a JSON list of integers 0..255.
bool read_byte_list(simdjson::dom::element value, std::vector<std::uint8_t>& out) {
  simdjson::dom::array list;
  if (value.get_array().get(list) != simdjson::SUCCESS) return false;
  out.reserve(list.size());
  for (simdjson::dom::element item : list) {
    // Only integers written as such: 1.0 or 1e0 is refused like any other non-byte.
    const auto number = json::exact_int64(item);
    if (!number || *number < 0 || *number > 255) return false;
    out.push_back(static_cast<std::uint8_t>(*number));
  }
  return true;
}

Outcome run(const Signature& signature, const Args& a) {
  const std::string_view c = signature.name;
  if (c == "list_projects") return as_outcome(list_projects(a.text[0]), summaries_json);
  if (c == "create_project") return as_outcome(create_project(a.text[0], a.text[1]), string_json);
  if (c == "read_project") return as_outcome(read_project(a.text[0], a.text[1]), string_json);
  if (c == "write_project") {
    return as_outcome(write_project(a.text[0], a.text[1], a.text[2]), null_json);
  }
  if (c == "delete_project") return as_outcome(delete_project(a.text[0], a.text[1]), null_json);
  if (c == "rename_project") {
    return as_outcome(rename_project(a.text[0], a.text[1], a.text[2]), string_json);
  }
  if (c == "read_pdf") {
    auto result = read_pdf(a.text[0], a.text[1], a.text[2]);
    if (!result.ok()) return failed(result.error());
    Outcome outcome;
    outcome.ok = true;
    outcome.binary = true;
    outcome.bytes = std::move(result).value();
    return outcome;
  }
  return as_outcome(write_pdf(a.text[0], a.text[1], a.text[2], a.bytes), string_json);
}

Outcome invoke_checked(std::string_view command, std::string_view args_json,
                       std::optional<std::span<const std::uint8_t>> body) {
  const Signature* signature = find_command(command);
  if (signature == nullptr) return failed("Comando sconosciuto: " + std::string(command));
  const std::string cmd(command);

  simdjson::dom::parser parser;
  simdjson::dom::object object;
  simdjson::dom::element document;
  if (json::parse_unpadded(parser, args_json).get(document) != simdjson::SUCCESS ||
      document.get_object().get(object) != simdjson::SUCCESS) {
    return failed(cmd + ": argomenti non validi");
  }

  Args args;
  std::size_t next_text = 0;
  for (std::string_view name : signature->args) {
    if (name.empty()) break;
    simdjson::dom::element value;
    const bool present = object.at_key(name).get(value) == simdjson::SUCCESS;
    if (name == "bytes") {
      if (body) {
        // Raw bytes come in the body; a second copy in the arguments would be ambiguous.
        if (present) return failed(cmd + ": l'argomento bytes va dato una volta sola");
        args.bytes = *body;
        continue;
      }
      if (!present) return failed(cmd + ": argomento bytes mancante");
      if (!read_byte_list(value, args.bytes_from_json)) return failed(bytes_message(command));
      args.bytes = args.bytes_from_json;
      continue;
    }
    if (!present) return failed(cmd + ": argomento " + std::string(name) + " mancante");
    const auto text = json::string_of(value);
    if (!text) {
      return failed(cmd + ": l'argomento " + std::string(name) + " deve essere un testo");
    }
    args.text[next_text++] = *text;
  }
  return run(*signature, args);
}

}  // namespace

bool is_command(std::string_view command) { return find_command(command) != nullptr; }

Outcome invoke(std::string_view command, std::string_view args_json,
               std::optional<std::span<const std::uint8_t>> body) {
  // Nothing may cross the bridge as an exception; running out of memory is the likely one.
  try {
    return invoke_checked(command, args_json, body);
  } catch (const std::exception& e) {
    return failed(std::string(command) + ": errore imprevisto (" + e.what() + ")");
  }
}

}  // namespace tramelot::projects
