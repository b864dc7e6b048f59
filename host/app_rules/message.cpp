/*
 * Checks and decodes the JSON messages the page posts to the bridge, and builds the JSON answers.
 * parse_bridge_message first validates the whole text with the DOM parser, then walks its members
 * with read_members, the on-demand walker the argument parsers share. The op-specific parsers then
 * read args_json. answer_value and answer_error produce the reply text. parse_args_header decodes
 * the percent-encoded arguments of the byte route and then applies the same whole-object check.
 */
#include "app_rules/message.h"

#include <glib.h>
#include <simdjson.h>

#include "app_rules/message_json.h"
#include "app_rules/rules.h"
#include "json/writer.h"

namespace tramelot::app {

namespace od = simdjson::ondemand;

bool at_end(od::document& doc) {
  const char* location = nullptr;
  // current_location fails once the iterator has passed the last token, so a failure here means
  // nothing trails the root value.
  return doc.current_location().get(location) != simdjson::SUCCESS;
}

std::optional<std::string> read_members(std::string_view json, std::string_view not_object,
                                        const MemberReader& read) {
  od::parser parser;
  // simdjson needs padding after its input, so the text is copied into a padded buffer.
  const simdjson::padded_string padded(json);
  od::document doc;
  od::object object;
  // iterate parses lazily. A non-object root is caught by get_object, and text after the object is
  // caught by at_end once every member has been consumed.
  if (parser.iterate(padded).get(doc) || doc.get_object().get(object)) {
    return std::string(not_object);
  }
  for (auto field : object) {
    std::string_view key;
    od::value value;
    if (field.unescaped_key().get(key) || field.value().get(value)) return std::string(not_object);
    if (auto error = read(key, value)) return error;
  }
  // For example, "{} x" walks no members but fails here.
  if (!at_end(doc)) return std::string(not_object);
  return std::nullopt;
}

bool text_or_null(od::value value, std::optional<std::string>& out) {
  bool null = false;
  // A failing is_null check is not taken as null; the value is then tried as a string. For null,
  // out keeps whatever it held before.
  if (!value.is_null().get(null) && null) return true;
  std::string_view text;
  if (value.get_string().get(text)) return false;
  out = std::string(text);
  return true;
}

namespace {

const char* const kNotObject = "bridge: il messaggio non è un oggetto JSON valido";

// On-demand parsing skips what it is not asked for; the full parser checks every byte.
bool is_json_object(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  // The third argument lets parse copy the text into padded memory, since a string_view carries no
  // padding.
  return parser.parse(text.data(), text.size(), true).get_object().get(object) == simdjson::SUCCESS;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The writer needs UTF-8, and a message naming an odd file could carry anything: invalid bytes
// become U+FFFD, NUL characters stay.
std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* stop = p;
    // Validation stops at the first invalid byte or NUL, and the valid run before it is kept.
    g_utf8_validate_len(p, end - p, &stop);  // also stops at a NUL
    out.append(p, stop);
    if (stop == end) break;
    // Each stopping byte is replaced on its own and the scan resumes after it: "a\xFFb" gives "a",
    // U+FFFD, "b". A NUL is copied as it is.
    out += *stop == '\0' ? std::string_view("\0", 1) : std::string_view("\uFFFD");
    p = stop + 1;
  }
  return out;
}

}  // namespace

Parsed<BridgeMessage> parse_bridge_message(std::string_view text) {
  // Any text that is not one valid JSON object fails here, including faults in ignored members,
  // which the on-demand walk below would not inspect.
  if (!is_json_object(text)) return fail<BridgeMessage>(kNotObject);
  BridgeMessage message;
  bool has_op = false, has_cmd = false, has_args = false;
  auto error = read_members(
      text, kNotObject, [&](std::string_view key, od::value value) -> std::optional<std::string> {
        // op, cmd and token must be texts, and a repeated key keeps its last value. Other keys are
        // ignored.
        if (key == "op" || key == "cmd" || key == "token") {
          std::string_view s;
          if (value.get_string().get(s))
            return "bridge: " + std::string(key) + " deve essere un testo";
          if (key == "token") {
            message.token = s;
          } else {
            (key == "op" ? message.op : message.cmd) = s;
            (key == "op" ? has_op : has_cmd) = true;
          }
        } else if (key == "args") {
          od::object args;
          std::string_view raw;
          // raw_json gives the object's text exactly as the page wrote it, so args_json keeps its
          // spacing and escapes for the op's own parser.
          if (value.get_object().get(args) || args.raw_json().get(raw)) {
            return "bridge: args deve essere un oggetto";
          }
          message.args_json = raw;
          has_args = true;
        }
        return std::nullopt;
      });
  if (error) return fail<BridgeMessage>(std::move(*error));
  if (!has_op) return fail<BridgeMessage>("bridge: manca il campo op");
  // Only these five operations are accepted, and cmd is required only for invoke.
  if (message.op != "invoke" && message.op != "dialog.open" && message.op != "dialog.save" &&
      message.op != "file.write" && message.op != "opener.openUrl") {
    return fail<BridgeMessage>("bridge: operazione sconosciuta: " + message.op);
  }
  if (message.op == "invoke" && !has_cmd)
    return fail<BridgeMessage>("invoke: manca il nome del comando");
  // An absent args member becomes the empty object, so the later parsers always receive an object.
  if (!has_args) message.args_json = "{}";
  return {std::move(message), {}};
}

std::string answer_value(std::string_view result_json) {
  constexpr std::string_view head = "{\"value\":";
  std::string out;
  out.reserve(head.size() + result_json.size() + 1);
  out += head;
  // result_json goes in unchanged and must already be JSON: "[1]" gives {"value":[1]}.
  out += result_json;
  out += '}';
  return out;
}

std::string answer_error(std::string_view message) {
  std::string out = "{\"error\":";
  // append_string writes the cleaned message as a quoted JSON string.
  json::append_string(out, valid_utf8(message));
  out += '}';
  return out;
}

Parsed<FolderOptions> parse_folder_options(std::string_view args_json) {
  bool directory = false, multiple = false;
  FolderOptions options;
  auto error =
      read_members(args_json, "dialog.open: le opzioni devono essere un oggetto",
                   [&](std::string_view key, od::value value) -> std::optional<std::string> {
                     if (key == "directory" || key == "multiple") {
                       bool flag = false;
                       if (value.get_bool().get(flag)) {
                         return "dialog.open: " + std::string(key) + " deve essere vero o falso";
                       }
                       (key == "directory" ? directory : multiple) = flag;
                     } else if (key == "title" && !text_or_null(value, options.title)) {
                       return "dialog.open: title deve essere un testo";
                     }
                     return std::nullopt;
                   });
  if (error) return fail<FolderOptions>(std::move(*error));
  // directory defaults to false, so "{}" is refused. Only directory true, with multiple false or
  // absent, passes.
  if (!directory || multiple) {
    return fail<FolderOptions>(
        "dialog.open: si può scegliere solo una cartella (directory: true, multiple: false)");
  }
  return {std::move(options), {}};
}

Parsed<std::string> parse_open_url(std::string_view args_json) {
  od::parser parser;
  const simdjson::padded_string padded(args_json);
  od::document doc;
  std::string_view url;
  // Only the url member is read, and a missing url fails the same way as a non-text one.
  if (parser.iterate(padded).get(doc) || doc["url"].get_string().get(url)) {
    return fail<std::string>("opener.openUrl: l'indirizzo deve essere un testo");
  }
  // browser_address gives an empty result for any address outside the allowed ones.
  auto address = browser_address(url);
  if (!address) {
    return fail<std::string>(
        "opener.openUrl: indirizzo non ammesso (si aprono solo indirizzi mailto, tel, http e "
        "https, senza spazi, caratteri di controllo, utente o password)");
  }
  return {std::move(address), {}};
}

Parsed<std::string> parse_args_header(std::string_view command, std::string_view header) {
  const std::string name(command);
  // The length is checked on the encoded header, before any decoding.
  if (header.size() > kMaxArgsHeader) return fail<std::string>(name + ": argomenti troppo lunghi");
  std::string json;
  json.reserve(header.size());
  for (std::size_t i = 0; i < header.size(); ++i) {
    // Every byte other than '%' is copied unchanged, '+' included.
    if (header[i] != '%') {
      json += header[i];
      continue;
    }
    // An escape needs two hex digits after the '%'. The i + 2 < size test makes sure both exist,
    // and any non-hex digit leaves low negative. "%7B%7D" decodes to "{}", while a trailing "%4"
    // fails.
    const int high = i + 2 < header.size() ? hex_value(header[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(header[i + 2]) : -1;
    if (low < 0) return fail<std::string>(name + ": argomenti non leggibili");
    json += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // The decoded text gets the same full validation as a bridge message.
  if (!is_json_object(json)) return fail<std::string>(name + ": argomenti non validi");
  return {std::move(json), {}};
}

}  // namespace tramelot::app
