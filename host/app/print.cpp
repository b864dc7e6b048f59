#include "app/print.h"

#include <gtk/gtkunixprint.h>

#include <string>

#include "app/compat.h"
#include "app_rules/message_json.h"
#include "app_rules/rules.h"
#include "json/writer.h"

namespace tramelot::app {

namespace {

// The print being prepared or under way: its operation, and the page's answer while printing.
struct PrintJob {
  WebKitPrintOperation* operation = nullptr;
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  bool printing = false;
};

PrintJob* current = nullptr;

// Answers are JSON text, which bridge.js parses, as on the bridge's own handler.
void reply_json(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json) {
  JSCValue* value = jsc_value_new_string(context, json.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

gboolean release_job(gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  if (job->reply) webkit_script_message_reply_unref(job->reply);
  if (job->context) g_object_unref(job->context);
  g_object_unref(job->operation);
  delete job;
  return G_SOURCE_REMOVE;
}

// Drops the current print; the operation goes after the signal that ended it has returned.
void drop_current() {
  if (!current) return;
  g_idle_add(release_job, current);
  current = nullptr;
}

// Ends the print once, whichever report comes first ("finished" also follows "failed"): true, or
// the failure's text for the page to show. Nothing is logged.
void finish(PrintJob* job, const std::string& answer) {
  if (job != current || !job->reply) return;
  reply_json(job->reply, job->context, answer);
  drop_current();
}

void on_finished(WebKitPrintOperation*, gpointer data) {
  finish(static_cast<PrintJob*>(data), "true");
}

void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  finish(static_cast<PrintJob*>(data),
         json::quote(error && error->message ? error->message : "errore sconosciuto"));
}

// One portrait sheet with 12 mm margins, on the paper given (or the default one).
GtkPageSetup* portrait_page(GtkPageSetup* chosen) {
  GtkPageSetup* setup = chosen ? gtk_page_setup_copy(chosen) : gtk_page_setup_new();
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup, kPrintMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, kPrintMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, kPrintMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, kPrintMarginMm, GTK_UNIT_MM);
  return setup;
}

// Automation only: print settings that send the page to the PDF file a test named, or null.
GtkPrintSettings* test_print_settings(const App& app) {
  if (!app.context->automation) return nullptr;
  const char* file = g_getenv(kTestPrintVariable);
  if (!file || !*file) return nullptr;
  gchar* absolute = g_canonicalize_filename(file, nullptr);
  gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
  g_free(absolute);
  if (!uri) return nullptr;
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  return settings;
}

// The platform's print dialog; on "Print", the chosen settings and paper (owned by the caller).
bool run_dialog(const App& app, GtkPageSetup* initial, GtkPrintSettings** settings,
                GtkPageSetup** setup) {
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, GTK_WINDOW(app.window));
  GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_page_setup(print_dialog, initial);
  gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);
  gtk_print_unix_dialog_set_manual_capabilities(
      print_dialog,
      static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                        GTK_PRINT_CAPABILITY_GENERATE_PDF));
  bool ok = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  if (ok) {
    *settings = gtk_print_unix_dialog_get_settings(print_dialog);
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print_dialog))
      gtk_print_settings_set_printer(*settings, gtk_printer_get_name(printer));
    *setup = portrait_page(gtk_print_unix_dialog_get_page_setup(print_dialog));
  }
  gtk_widget_destroy(dialog);
  return ok;
}

// "setup": a new print with its settings and paper; answers the printable area.
void prepare(App& app, WebKitScriptMessageReply* reply, JSCContext* context) {
  if (current && current->printing) return reply_json(reply, context, "null");
  drop_current();  // a setup whose "print" never came
  GtkPageSetup* setup = nullptr;
  GtkPrintSettings* settings = test_print_settings(app);
  if (settings) {
    setup = portrait_page(nullptr);
  } else {
    GtkPageSetup* initial = portrait_page(nullptr);
    bool ok = run_dialog(app, initial, &settings, &setup);
    g_object_unref(initial);
    if (!ok) return reply_json(reply, context, "null");
  }
  current = new PrintJob{webkit_print_operation_new(app.view)};
  webkit_print_operation_set_page_setup(current->operation, setup);
  webkit_print_operation_set_print_settings(current->operation, settings);
  char json[96];
  g_snprintf(json, sizeof json, "{\"width\":%.2f,\"height\":%.2f}",
             gtk_page_setup_get_page_width(setup, GTK_UNIT_MM),
             gtk_page_setup_get_page_height(setup, GTK_UNIT_MM));
  g_object_unref(setup);
  g_object_unref(settings);
  reply_json(reply, context, json);
}

// "print": prints the prepared page; the answer waits for the end of printing.
void print(WebKitScriptMessageReply* reply, JSCContext* context) {
  if (!current || current->printing) {
    return reply_json(reply, context, json::quote("nessuna stampa preparata"));
  }
  current->printing = true;
  current->reply = webkit_script_message_reply_ref(reply);
  current->context = JSC_CONTEXT(g_object_ref(context));
  g_signal_connect(current->operation, "finished", G_CALLBACK(on_finished), current);
  g_signal_connect(current->operation, "failed", G_CALLBACK(on_failed), current);
  webkit_print_operation_print(current->operation);
}

// {"step": "setup" | "print", "token": the run's token}: only the document the bridge was
// injected into knows the token, as for every other route of the bridge.
gboolean on_print_message(WebKitUserContentManager*, JSCValue* value,
                          WebKitScriptMessageReply* reply, gpointer data) {
  App& app = *static_cast<App*>(data);
  JSCContext* context = jsc_value_get_context(value);
  const char* uri = webkit_web_view_get_uri(app.view);
  std::string step, token;
  if (uri && is_app_uri(uri) && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    read_members(text, "", [&](std::string_view key, simdjson::ondemand::value member) {
      std::string_view s;
      if ((key == "step" || key == "token") && member.get_string().get(s) == simdjson::SUCCESS) {
        (key == "step" ? step : token) = std::string(s);
      }
      return std::optional<std::string>();
    });
    g_free(text);
  }
  if (!same_token(token, app.context->bridge_token) || (step != "setup" && step != "print")) {
    webkit_script_message_reply_return_error_message(reply, "print: richiesta non valida");
    return TRUE;
  }
  if (step == "setup") {
    prepare(app, reply, context);
  } else {
    print(reply, context);
  }
  return TRUE;
}

// window.print(): the platform's dialog, on the same page setup.
gboolean on_print_signal(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
  GtkPageSetup* setup = portrait_page(nullptr);
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
  return FALSE;
}

}  // namespace

void handle_print_requests(App& app) {
  g_signal_connect(app.view, "print", G_CALLBACK(on_print_signal), &app);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(app.view);
  const std::string signal = std::string("script-message-with-reply-received::") + kPrintHandler;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_print_message), &app);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kPrintHandler,
                                                                         nullptr);
}

}  // namespace tramelot::app
