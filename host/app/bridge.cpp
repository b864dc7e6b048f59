#include "app/bridge.h"

#include <memory>
#include <string>

#include "app/compat.h"
#include "app/file_dialog.h"
#include "app/message.h"
#include "app/opener.h"
#include "app/rules.h"
#include "app/settings.h"
#include "json/writer.h"
#include "projects/dispatch.h"

namespace tramelot::app {

namespace {

// A reply that may be answered later (dialogs, the opener). Answers JSON text, which the page
// parses; passing structured values through the message is far slower.
class Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}
  ~Reply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(js_);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  void resolve(const std::string& json) {
    GBytes* bytes = g_bytes_new(json.data(), json.size());
    JSCValue* value = jsc_value_new_string_from_bytes(js_, bytes);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    g_bytes_unref(bytes);
  }
  // The page's promise rejects with an Error whose message is `message`.
  void reject(const std::string& message) {
    webkit_script_message_reply_return_error_message(reply_, message.c_str());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
};

std::string bytes_as_json(const std::vector<std::uint8_t>& bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(bytes[i]);
  }
  return out + "]";
}

void run_command(const BridgeMessage& message, Reply& reply) {
  const projects::Outcome outcome = projects::invoke(message.cmd, message.args_json);
  if (!outcome.ok) {
    reply.reject(outcome.error);
  } else if (outcome.binary) {
    // bridge.js fetches bytes over the scheme; a direct message still gets a correct answer.
    reply.resolve(bytes_as_json(outcome.bytes));
  } else {
    reply.resolve(outcome.json);
  }
}

void open_folder_dialog(App& app, const BridgeMessage& message, std::shared_ptr<Reply> reply) {
  auto options = parse_folder_options(message.args_json);
  if (!options.value) return reply->reject(options.error);
  // One modal chooser at a time.
  if (app.folder_dialog_open)
    return reply->reject("dialog.open: una finestra di scelta è già aperta");
  app.folder_dialog_open = true;
  const char* title = options.value->title ? options.value->title->c_str() : nullptr;
  ask_path(app, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, nullptr,
           [&app, reply](std::optional<std::string> path) {
             app.folder_dialog_open = false;
             if (!path) return reply->resolve("null");
             gchar* utf8 = g_filename_to_utf8(path->c_str(), -1, nullptr, nullptr, nullptr);
             if (!utf8) return reply->reject("dialog.open: il percorso scelto non è in UTF-8");
             reply->resolve(json::quote(utf8));
             g_free(utf8);
           });
}

void open_url(const BridgeMessage& message, std::shared_ptr<Reply> reply) {
  auto url = parse_open_url(message.args_json);
  if (!url.value) return reply->reject(url.error);
  launch_default(*url.value, [reply](std::optional<std::string> failure) {
    if (failure)
      return reply->reject("opener.openUrl: impossibile aprire l'indirizzo: " + *failure);
    reply->resolve("null");
  });
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw,
                    gpointer data) {
  App& app = *static_cast<App*>(data);
  auto reply = std::make_shared<Reply>(raw, jsc_value_get_context(value));
  // Only the application's own document may reach the commands.
  const char* uri = webkit_web_view_get_uri(app.view);
  if (!uri || !is_app_uri(uri)) {
    reply->reject("bridge: ammesso solo dal documento dell'applicazione");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    reply->reject("bridge: il messaggio deve essere un testo JSON");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  auto message = parse_bridge_message(text ? text : "");
  g_free(text);
  if (!message.value) {
    reply->reject(message.error);
  } else if (message.value->op == "invoke") {
    run_command(*message.value, *reply);
  } else if (message.value->op == "dialog.open") {
    open_folder_dialog(app, *message.value, reply);
  } else {
    open_url(*message.value, reply);
  }
  return TRUE;
}

}  // namespace

void install_bridge(App& app, WebKitUserContentManager* content) {
  WebKitUserScript* script = webkit_user_script_new(
      app.context->bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), &app);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                         nullptr);
}

}  // namespace tramelot::app
