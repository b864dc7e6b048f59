/*
 * Carries out the three recognition commands, each inside guarded so that any exception becomes a
 * failed Outcome naming the command. recognize_page expects a request already passed through
 * check_page_request: it checks the pixel count against it, turns the pixels grey in place, runs
 * recognize with the ticket's cancel flag, and writes the PageText as positional JSON arrays.
 * cancel_recognition and recognition_status each read one optional text member with
 * read_text_member, then answer from Recognitions or from the trained-data folder.
 */
#include "ocr/commands.h"

#include <exception>
#include <new>
#include <optional>

#include "json/reader.h"
#include "json/writer.h"
#include "ocr/engine.h"
#include "ocr/languages.h"

namespace tramelot::ocr {

namespace {

Outcome failed(std::string message) {
  Outcome outcome;
  outcome.error = std::move(message);
  return outcome;
}

// Of the two helpers, only this one sets ok.
Outcome with_json(std::string json) {
  Outcome outcome;
  outcome.ok = true;
  outcome.json = std::move(json);
  return outcome;
}

// The one optional text member `name` of an arguments object; nullopt in `value` when absent.
// False when the text is not a JSON object or the member is not a text.
bool read_text_member(std::string_view args_json, std::string_view name,
                      std::optional<std::string>& value) {
  simdjson::dom::parser parser;
  simdjson::dom::element document;
  simdjson::dom::object object;
  if (json::parse_unpadded(parser, args_json).get(document) != simdjson::SUCCESS ||
      document.get_object().get(object) != simdjson::SUCCESS) {
    return false;
  }
  for (auto field : object) {
    if (field.key != name) continue;
    const auto text = json::string_of(field.value);
    if (!text || value) return false;
    value = std::string(*text);
  }
  return true;
}

// Catches everything, so no exception leaves a command; running out of memory gets its own
// message.
template <typename F>
Outcome guarded(std::string_view command, F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return failed(std::string(command) + ": memoria insufficiente");
  } catch (...) {
    return failed(std::string(command) + ": errore imprevisto");
  }
}

// Appends x, y, w, h in that order to the array already open, so the receiver reads them by
// position.
void write_box(json::Writer& w, const Box& box) {
  w.int_value(box.x).int_value(box.y).int_value(box.w).int_value(box.h);
}

}  // namespace

bool is_command(std::string_view command) {
  return command == "recognize_page" || command == "cancel_recognition" ||
         command == "recognition_status";
}

std::string page_text_json(const PageText& text) {
  json::Writer w;
  w.begin_object().key("width").int_value(text.width).key("height").int_value(text.height);
  w.key("lines").begin_array();
  for (const auto& line : text.lines) {
    w.begin_array();
    write_box(w, line.box);
    w.int_value(line.block).end_array();
  }
  w.end_array().key("words").begin_array();
  for (const auto& word : text.words) {
    w.begin_array().string_value(word.text);
    write_box(w, word.box);
    w.int_value(word.confidence).int_value(word.line).int_value(word.block).end_array();
  }
  w.end_array().end_object();
  return w.take();
}

Outcome recognize_page(const PageRequest& request, std::vector<std::uint8_t> pixels,
                       const Ticket& ticket) {
  return guarded("recognize_page", [&] {
    // Must come before make_grey: it reads up to stride × (height − 1) + one row of bytes without
    // bounds checks, which least_pixel_bytes guarantees are present.
    if (auto size = check_pixel_bytes(request, pixels.size()); !size.ok()) {
      return failed(size.error());
    }
    make_grey(request, pixels);
    GreyPage page{std::move(pixels), request.width, request.height, request.dpi};
    auto text = recognize(std::move(page), request.langs, ticket.cancelled);
    if (!text.ok()) return failed(text.error());
    return with_json(page_text_json(text.value()));
  });
}

Outcome cancel_recognition(Recognitions& recognitions, std::string_view args_json) {
  return guarded("cancel_recognition", [&] {
    std::optional<std::string> id;
    // An absent id, a non-text id and an empty id are all refused alike.
    if (!read_text_member(args_json, "id", id) || !id || id->empty()) {
      return failed("cancel_recognition: argomento id mancante o non testuale");
    }
    // Recognitions::cancel gives false for an id it does not hold yet, and remembers that id so a
    // later request with it is refused.
    return with_json(recognitions.cancel(*id) ? "true" : "false");
  });
}

Outcome recognition_status(std::string_view args_json) {
  return guarded("recognition_status", [&] {
    std::optional<std::string> langs;
    if (!read_text_member(args_json, "langs", langs)) {
      return failed("recognition_status: l'argomento langs deve essere un testo");
    }
    // An absent langs checks the default list. With ita.traineddata missing, the answer is
    // {"available":false,"langs":"ita+eng","message":…}.
    const std::string list = langs.value_or(std::string(kDefaultLanguages));
    auto codes = parse_languages(list);
    if (!codes.ok()) return failed("recognition_status: " + codes.error());
    const std::string missing = first_missing(codes.value(), tessdata_folder());
    json::Writer w;
    w.begin_object().key("available").bool_value(missing.empty());
    w.key("langs").string_value(list).key("message");
    if (missing.empty()) {
      w.null_value();
    } else {
      w.string_value(missing_message(missing));
    }
    return with_json(w.end_object().take());
  });
}

}  // namespace tramelot::ocr
