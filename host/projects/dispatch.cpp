/*
 * Turns a command name and its JSON arguments into a call of one of the project-folder commands,
 * and that command's result into an Outcome. The kCommands table fixes each command's argument
 * order. check parses and validates the arguments against that table and builds a Call whose text
 * views point into a shared CallStorage or into the caller's body. run then picks the command by
 * name and turns its Result into JSON text or raw bytes. Both steps run inside guarded, so
 * exceptions come back as failed Outcomes.
 */
#include "projects/dispatch.h"

#include <array>
#include <exception>
#include <new>
#include <string>

#include "json/reader.h"
#include "json/writer.h"
#include "projects/commands.h"
#include "projects/names.h"

namespace tramelot::projects {

// Holds the parser and the decoded bytes that a Call's views point into. A Call shares it, so
// every copy of the Call keeps them alive.
struct CallStorage {
  simdjson::dom::parser parser;
  std::vector<std::uint8_t> bytes_from_json;
};

namespace {

// Unused slots of args stay empty, and every loop over args stops at the first empty one; five
// slots fit copy_ocr, the longest signature.
struct Signature {
  std::string_view name;
  // The named arguments, in the order they are read and checked.
  std::array<std::string_view, 5> args;
  // The argument a request body carries instead of the arguments' text, if any.
  std::string_view body = {};
};

// The order of args sets the index in Call::text, with root always at 0; bytes takes no text slot,
// so write_pdf's root, slug and name land at 0, 1 and 2.
constexpr std::array<Signature, 12> kCommands = {{
    {"list_projects", {"root"}},
    {"create_project", {"root", "name"}},
    {"read_project", {"root", "slug"}},
    {"write_project", {"root", "slug", "json"}, "json"},
    {"delete_project", {"root", "slug"}},
    {"rename_project", {"root", "slug", "name"}},
    {"read_pdf", {"root", "slug", "file"}},
    {"write_pdf", {"root", "slug", "name", "bytes"}, "bytes"},
    // The recognised text kept beside a PDF.
    {"read_ocr", {"root", "slug", "file"}},
    {"write_ocr", {"root", "slug", "file", "json"}, "json"},
    {"delete_ocr", {"root", "slug", "file"}},
    {"copy_ocr", {"root", "slug", "file", "toSlug", "toFile"}},
}};

// A linear search over the table; nullptr for an unknown name is what is_command and takes_body
// test.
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

// A failure's message passes through unchanged; to_json decides only the JSON shape of a success.
template <typename T>
Outcome as_outcome(Result<T> result, std::string (*to_json)(const T&)) {
  if (!result.ok()) return failed(result.error());
  return with_json(to_json(result.value()));
}

// The text is quoted as a JSON string, so read_project's JSON text reaches the page as a string
// value, not embedded as an object.
std::string string_json(const std::string& text) { return json::quote(text); }
std::string null_json(const Done&) { return "null"; }
std::string bool_json(const bool& value) { return value ? "true" : "false"; }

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

Result<Call> check(std::string_view command, std::string_view args_json,
                   std::optional<std::span<const std::uint8_t>> body) {
  const Signature* signature = find_command(command);
  if (signature == nullptr) return Failure{"Comando sconosciuto: " + std::string(command)};
  const std::string cmd(command);

  auto storage = std::make_shared<CallStorage>();
  simdjson::dom::object object;
  simdjson::dom::element document;
  // The DOM parser validates the whole text, members nobody reads included.
  if (json::parse_unpadded(storage->parser, args_json).get(document) != simdjson::SUCCESS ||
      document.get_object().get(object) != simdjson::SUCCESS) {
    return Failure{cmd + ": argomenti non validi"};
  }

  // One pass over the members: an argument given twice is ambiguous, so it is refused.
  std::array<std::optional<simdjson::dom::element>, 5> given;
  // Members with names outside the signature are skipped, but the parser has already checked them.
  // Example: {"root":"/a","root":"/b"} is refused at the second root.
  for (auto field : object) {
    for (std::size_t i = 0; i < signature->args.size() && !signature->args[i].empty(); ++i) {
      if (field.key != signature->args[i]) continue;
      if (given[i]) {
        return Failure{cmd + ": argomento " + std::string(field.key) + " ripetuto"};
      }
      given[i] = field.value;
    }
  }

  Call call;
  call.command = signature->name;
  // Counts the text slots filled so far; bytes fills none, so it never advances for it.
  std::size_t next_text = 0;
  std::string_view slug, file, to_slug, to_file;
  for (std::size_t i = 0; i < signature->args.size() && !signature->args[i].empty(); ++i) {
    const std::string_view name = signature->args[i];
    // For commands without a body argument signature->body is empty, which never equals an
    // argument name, so their body is ignored.
    if (body && name == signature->body) {
      // The body carries it; a second copy in the arguments would be ambiguous.
      if (given[i]) {
        return Failure{cmd + ": l'argomento " + std::string(name) + " va dato una volta sola"};
      }
      if (name == "bytes") {
        call.bytes = *body;
        continue;
      }
      // A text in the body must be UTF-8, as every text inside the arguments is.
      const std::string_view text(reinterpret_cast<const char*>(body->data()), body->size());
      if (!json::is_valid_utf8(text)) {
        return Failure{cmd + ": l'argomento " + std::string(name) + " non è un testo UTF-8 valido"};
      }
      call.text[next_text++] = text;
      continue;
    }
    if (name == "bytes") {
      if (!given[i]) return Failure{cmd + ": argomento bytes mancante"};
      // On a refusal the partly filled buffer is dropped with storage, since the Call is never
      // returned.
      if (!read_byte_list(*given[i], storage->bytes_from_json)) {
        return Failure{bytes_message(command)};
      }
      call.bytes = storage->bytes_from_json;
      continue;
    }
    if (!given[i]) return Failure{cmd + ": argomento " + std::string(name) + " mancante"};
    const auto text = json::string_of(*given[i]);
    if (!text) return Failure{cmd + ": l'argomento " + std::string(name) + " deve essere un testo"};
    call.text[next_text++] = *text;
    if (name == "slug") slug = *text;
    if (name == "file") file = *text;
    if (name == "toSlug") to_slug = *text;
    if (name == "toFile") to_file = *text;
  }
  // The commands check their paths too; this refuses before any of them runs.
  if (auto paths = checked_root(call.text[0], {slug, file, to_slug, to_file}); !paths.ok()) {
    return Failure{paths.error()};
  }
  // Storage is handed over only on success; any earlier return frees the parser with its document.
  call.storage = std::move(storage);
  return call;
}

// Each branch reads call.text by the positions the table gave, so reordering a signature's args
// means changing the matching branch here.
Outcome run(const Call& a) {
  const std::string_view c = a.command;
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
    // The vector is moved out of the result rather than copied.
    outcome.bytes = std::move(result).value();
    return outcome;
  }
  if (c == "write_pdf") {
    return as_outcome(write_pdf(a.text[0], a.text[1], a.text[2], a.bytes), string_json);
  }
  if (c == "read_ocr") {
    auto result = read_ocr(a.text[0], a.text[1], a.text[2]);
    if (!result.ok()) return failed(result.error());
    // A missing OCR file becomes the JSON null; a present one goes back as binary bytes.
    if (!result.value()) return with_json("null");
    // Megabytes of text go back as they are, not quoted into JSON.
    Outcome outcome;
    outcome.ok = true;
    outcome.binary = true;
    outcome.bytes.assign(result.value()->begin(), result.value()->end());
    return outcome;
  }
  if (c == "write_ocr") {
    return as_outcome(write_ocr(a.text[0], a.text[1], a.text[2], a.text[3]), null_json);
  }
  if (c == "delete_ocr") return as_outcome(delete_ocr(a.text[0], a.text[1], a.text[2]), null_json);
  if (c == "copy_ocr") {
    return as_outcome(copy_ocr(a.text[0], a.text[1], a.text[2], a.text[3], a.text[4]), bool_json);
  }
  // Reached only by a Call whose command matches none of the names above.
  return failed("Comando sconosciuto: " + std::string(c));
}

// Nothing may cross the bridge as an exception; running out of memory is the likely one.
template <typename F>
Outcome guarded(std::string_view command, F&& f) {
  // bad_alloc is caught before std::exception, which it derives from, so memory exhaustion gets
  // its own message.
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return failed(std::string(command) + ": memoria insufficiente");
  } catch (const std::exception& e) {
    return failed(std::string(command) + ": errore imprevisto (" + e.what() + ")");
  } catch (...) {
    return failed(std::string(command) + ": errore imprevisto");
  }
}

}  // namespace

bool is_command(std::string_view command) { return find_command(command) != nullptr; }

bool takes_body(std::string_view command) {
  const Signature* signature = find_command(command);
  return signature != nullptr && !signature->body.empty();
}

Result<Call> check_invocation(std::string_view command, std::string_view args_json,
                              std::optional<std::span<const std::uint8_t>> body) {
  Outcome refused;
  std::optional<Call> checked;
  // On success the lambda returns an empty Outcome that is thrown away; checked is set only then,
  // so without it refused.error holds the refusal or the caught exception's message.
  refused = guarded(command, [&] {
    auto call = check(command, args_json, body);
    if (!call.ok()) return failed(call.error());
    checked = std::move(call).value();
    return Outcome{};
  });
  if (!checked) return Failure{std::move(refused.error)};
  return std::move(*checked);
}

Outcome run_call(const Call& call) {
  // Only the run is guarded here; the Call must already have passed check_invocation.
  return guarded(call.command, [&] { return run(call); });
}

Outcome invoke(std::string_view command, std::string_view args_json,
               std::optional<std::span<const std::uint8_t>> body) {
  // Check and run share one guarded call, so the Call and its storage live until the command has
  // finished.
  return guarded(command, [&] {
    auto call = check(command, args_json, body);
    if (!call.ok()) return failed(call.error());
    return run(call.value());
  });
}

}  // namespace tramelot::projects
