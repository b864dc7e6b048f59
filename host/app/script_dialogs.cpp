/*
 * Replaces WebKit's alert and confirm boxes with a GTK modal dialog on the main window. Returning
 * TRUE tells WebKit the dialog was handled; FALSE leaves it to WebKit's own box.
 */
#include "app/script_dialogs.h"

#include "app/compat.h"

namespace tramelot::app {

namespace {

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
  App& app = *static_cast<App*>(data);
  if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  // Prompts and any other dialog types fall back to WebKit's default, as automated views do.
  if (!confirm && type != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;

  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(app.window), GTK_DIALOG_MODAL,
                                          confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE,
                                          "%s", webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), "TRAMELOT");
  if (confirm) gtk_dialog_add_button(GTK_DIALOG(box), "Annulla", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
  // Enter answers no to a question, as the page's own confirmations do.
  gtk_dialog_set_default_response(GTK_DIALOG(box), confirm ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
  // gtk_dialog_run blocks in a nested main loop until a button is pressed or the box is closed.
  const gint response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // Closing the box without pressing a button gives a response other than OK, so a confirmation
  // then counts as refused. An alert's response is not used.
  if (confirm) webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  return TRUE;
}

}  // namespace

void handle_script_dialogs(App& app) {
  g_signal_connect(app.view, "script-dialog", G_CALLBACK(on_script_dialog), &app);
}

}  // namespace tramelot::app
