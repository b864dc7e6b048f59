#include "app/bridge.h"

#include <memory>
#include <new>
#include <string>

#include "app/compat.h"
#include "app/downloads.h"
#include "app/file_dialog.h"
#include "app/opener.h"
#include "app_rules/command_pool.h"
#include "app_rules/message.h"
#include "app_rules/recognition.h"
#include "app_rules/rules.h"
#include "app_rules/settings.h"
#include "json/writer.h"
#include "projects/dispatch.h"

namespace tramelot::app {

namespace {

const char* const kOnlyTheApp = "bridge: ammesso solo dal documento dell'applicazione";

// A reply that may be answered later (commands, dialogs, the opener). Answers are JSON text
// made by answer_value or answer_error, which the page parses; passing structured values through
// the message is far slower.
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

  void send(std::string answer) {
    auto* held = new std::string(std::move(answer));
    GBytes* bytes = g_bytes_new_with_free_func(
        held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
    JSCValue* value = jsc_value_new_string_from_bytes(js_, bytes);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    g_bytes_unref(bytes);
  }
  void resolve(std::string_view json) { send(answer_value(json)); }
  void reject(std::string_view message) { send(answer_error(message)); }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
};

std::string bytes_as_json(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(bytes[i]);
  }
  return out + "]";
}

// The whole answer is built on the worker: a long listing or a PDF spelt out as numbers is work
// too.
void invoke_command(BridgeMessage message, std::shared_ptr<Reply> reply) {
  std::string command = message.cmd;
  if (is_recognition_command(command)) {
    // Pixels come on the byte route; here only cancelling and the status, answered as JSON.
    return invoke_recognition(std::move(message.cmd), std::move(message.args_json), {},
                              [reply](projects::Outcome outcome) {
                                if (outcome.ok) return reply->resolve(outcome.json);
                                reply->reject(outcome.error);
                              });
  }
  run_command(
      [cmd = std::move(message.cmd), args = std::move(message.args_json)] {
        projects::Outcome outcome = projects::invoke(cmd, args);
        std::string answer;
        if (!outcome.ok) {
          answer = answer_error(outcome.error);
        } else if (outcome.binary) {
          // bridge.js fetches bytes over the scheme; a direct message still gets a correct answer.
          answer = answer_value(bytes_as_json(outcome.bytes));
        } else {
          answer = answer_value(outcome.json);
        }
        projects::Outcome answered;
        answered.ok = true;
        answered.json = std::move(answer);
        return answered;
      },
      [reply, command = std::move(command)](projects::Outcome outcome) {
        if (outcome.ok) return reply->send(std::move(outcome.json));
        reply->reject(command + ": " + outcome.error);
      });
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

// The export's save dialog: the page gets a handle for the chosen file, never its path.
void open_save_dialog(App& app, const BridgeMessage& message, std::shared_ptr<Reply> reply) {
  auto options = parse_save_options(message.args_json);
  if (!options.value) return reply->reject(options.error);
  if (app.folder_dialog_open)
    return reply->reject("dialog.save: una finestra di scelta è già aperta");
  app.folder_dialog_open = true;
  ask_save_file(app, *options.value,
                [&app, reply](std::optional<std::string> handle, const std::string& type) {
                  app.folder_dialog_open = false;
                  if (!handle) return reply->resolve("null");
                  if (handle->empty())
                    return reply->reject("dialog.save: impossibile ricordare il file scelto");
                  // An image's answer says which type the user chose.
                  if (!type.empty())
                    return reply->resolve("{\"handle\":" + json::quote(*handle) +
                                          ",\"type\":" + json::quote(type) + "}");
                  reply->resolve(json::quote(*handle));
                });
}

// Writes on a worker: an export of a large board is megabytes.
void write_saved_file(const BridgeMessage& message, std::shared_ptr<Reply> reply) {
  auto args = parse_save_write(message.args_json);
  if (!args.value) return reply->reject(args.error);
  auto path = saved_file(args.value->handle);
  if (!path) return reply->reject("file.write: il file non è stato scelto in questa sessione");
  run_command(
      [path = std::move(*path), text = std::move(args.value->text)] {
        projects::Outcome outcome;
        if (auto failure = write_text_file(path, text)) {
          outcome.error = std::move(*failure);
        } else {
          outcome.ok = true;
          outcome.json = "null";
        }
        return outcome;
      },
      [reply](projects::Outcome outcome) {
        if (!outcome.ok) return reply->reject(outcome.error);
        reply->resolve(outcome.json);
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

void handle_message(App& app, JSCValue* value, const std::shared_ptr<Reply>& reply) {
  // Only the application's own document may reach the bridge: the view must show it, and the
  // message must carry the token that only the bridge injected into it knows.
  const char* uri = webkit_web_view_get_uri(app.view);
  if (!uri || !is_app_uri(uri)) return reply->reject(kOnlyTheApp);
  if (!jsc_value_is_string(value))
    return reply->reject("bridge: il messaggio deve essere un testo JSON");
  GBytes* text = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(text, &size));
  auto message = parse_bridge_message(std::string_view(data ? data : "", size));
  g_bytes_unref(text);
  if (!message.value) return reply->reject(message.error);
  if (!same_token(message.value->token, app.context->bridge_token)) {
    return reply->reject(kOnlyTheApp);
  }
  if (message.value->op == "invoke") {
    invoke_command(std::move(*message.value), reply);
  } else if (message.value->op == "dialog.open") {
    open_folder_dialog(app, *message.value, reply);
  } else if (message.value->op == "dialog.save") {
    open_save_dialog(app, *message.value, reply);
  } else if (message.value->op == "file.write") {
    write_saved_file(*message.value, reply);
  } else {
    open_url(*message.value, reply);
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw,
                    gpointer data) {
  App& app = *static_cast<App*>(data);
  std::shared_ptr<Reply> reply;
  try {
    reply = std::make_shared<Reply>(raw, jsc_value_get_context(value));
    handle_message(app, value, reply);
  } catch (const std::bad_alloc&) {
    // A message too large to copy fails alone; the window stays.
    if (!reply) return FALSE;
    reply->reject("bridge: memoria insufficiente per questo messaggio");
  }
  return TRUE;
}

void on_window_destroyed(GtkWidget*, gpointer) {
  cancel_all_recognitions();
  finish_commands();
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
  // Commands still running when the window goes finish before the process ends.
  g_signal_connect(app.window, "destroy", G_CALLBACK(on_window_destroyed), nullptr);
}

}  // namespace tramelot::app
