/*
 * Parses the page's bridge messages and their arguments from JSON text into plain structs, each
 * parser giving either a value or an Italian error text for the page. Every parser copies its
 * input into a padded buffer, which simdjson's on-demand parser needs, reads the root object's
 * fields once, ignores keys it does not know, and rejects any text after the root value.
 * parse_bridge_message runs first. Its args_json, which is "{}" when args is absent, is then
 * handed to parse_folder_options or parse_open_url, depending on op.
 */
#include "app/message.h"

#include <simdjson.h>

#include "app/rules.h"

namespace tramelot::app {

namespace {

namespace od = simdjson::ondemand;

template <class T>
Parsed<T> fail(std::string message) {
  // The empty error text marks success in the callers' returns, so every failure must carry a
  // message.
  return {std::nullopt, std::move(message)};
}

const char* const kNotObject = "bridge: il messaggio non è un oggetto JSON valido";

// After the root value has been read in full, anything left is trailing garbage.
bool at_end(od::document& doc) {
  const char* location = nullptr;
  // current_location fails only when the iterator has passed the last token. For `{"op":"invoke"}
  // x` it succeeds, pointing at x, and the message is refused.
  return doc.current_location().get(location) != simdjson::SUCCESS;
}

}  // namespace

Parsed<BridgeMessage> parse_bridge_message(std::string_view text) {
  od::parser parser;
  const simdjson::padded_string padded(text);
  od::document doc;
  od::object object;
  // Both a parse failure and a root that is not an object, such as `[1]`, give the same message.
  if (parser.iterate(padded).get(doc) || doc.get_object().get(object)) {
    return fail<BridgeMessage>(kNotObject);
  }
  BridgeMessage message;
  bool has_op = false, has_cmd = false, has_args = false;
  // When a key repeats, the later value overwrites the earlier one. An unknown key is skipped
  // without being read.
  for (auto field : object) {
    std::string_view key;
    od::value value;
    if (field.unescaped_key().get(key) || field.value().get(value)) {
      return fail<BridgeMessage>(kNotObject);
    }
    if (key == "op" || key == "cmd") {
      std::string_view s;
      // For example, `{"op":1}` fails with "bridge: op deve essere un testo".
      if (value.get_string().get(s))
        return fail<BridgeMessage>("bridge: " + std::string(key) + " deve essere un testo");
      (key == "op" ? message.op : message.cmd) = s;
      (key == "op" ? has_op : has_cmd) = true;
    } else if (key == "args") {
      od::object args;
      std::string_view raw;
      // raw_json gives the args object as written in the page's text. Assigning it to the
      // std::string copies it out of the local buffer, which would otherwise die with this call.
      if (value.get_object().get(args) || args.raw_json().get(raw)) {
        return fail<BridgeMessage>("bridge: args deve essere un oggetto");
      }
      message.args_json = raw;
      has_args = true;
    }
  }
  if (!at_end(doc)) return fail<BridgeMessage>(kNotObject);
  if (!has_op) return fail<BridgeMessage>("bridge: manca il campo op");
  // cmd is checked only for invoke. For the other two ops a cmd, if sent, is kept but required by
  // nothing here.
  if (message.op != "invoke" && message.op != "dialog.open" && message.op != "opener.openUrl") {
    return fail<BridgeMessage>("bridge: operazione sconosciuta: " + message.op);
  }
  if (message.op == "invoke" && !has_cmd)
    return fail<BridgeMessage>("invoke: manca il nome del comando");
  // Later parsers therefore always receive an object text, and `{}` reaches them when args is
  // absent.
  if (!has_args) message.args_json = "{}";
  return {std::move(message), {}};
}

Parsed<FolderOptions> parse_folder_options(std::string_view args_json) {
  od::parser parser;
  const simdjson::padded_string padded(args_json);
  od::document doc;
  od::object object;
  if (parser.iterate(padded).get(doc) || doc.get_object().get(object)) {
    return fail<FolderOptions>("dialog.open: le opzioni devono essere un oggetto");
  }
  // Both flags default to false, so `{}` fails the check below, while `{"directory":true}` passes
  // with no title.
  bool directory = false, multiple = false;
  FolderOptions options;
  for (auto field : object) {
    std::string_view key;
    od::value value;
    if (field.unescaped_key().get(key) || field.value().get(value)) {
      return fail<FolderOptions>("dialog.open: le opzioni devono essere un oggetto");
    }
    if (key == "directory" || key == "multiple") {
      bool flag = false;
      if (value.get_bool().get(flag)) {
        return fail<FolderOptions>("dialog.open: " + std::string(key) +
                                   " deve essere vero o falso");
      }
      (key == "directory" ? directory : multiple) = flag;
    } else if (key == "title") {
      bool null = false;
      std::string_view title;
      // A null title counts as absent. If is_null itself errors, the value falls through to the
      // string check.
      if (!value.is_null().get(null) && null) continue;
      if (value.get_string().get(title)) {
        return fail<FolderOptions>("dialog.open: title deve essere un testo");
      }
      options.title = std::string(title);
    }
  }
  if (!at_end(doc)) return fail<FolderOptions>("dialog.open: le opzioni devono essere un oggetto");
  // Only directory true with multiple false or absent is accepted. For example,
  // `{"directory":true,"multiple":true}` is refused.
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
  // A root that is not an object, a missing url, or a url that is not a string all end in the same
  // message.
  if (parser.iterate(padded).get(doc) || doc["url"].get_string().get(url)) {
    return fail<std::string>("opener.openUrl: l'indirizzo deve essere un testo");
  }
  std::string text(url);
  if (!opener_accepts(text)) {
    return fail<std::string>(
        "opener.openUrl: si aprono solo indirizzi mailto, tel, http e https: " + text);
  }
  return {std::move(text), {}};
}

}  // namespace tramelot::app
