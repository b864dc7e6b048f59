/*
 * Shows native GTK file choosers and turns the user's answer into a callback. ask_path offers at
 * most one filter and returns a path; ask_save_path offers several filters and also returns the
 * index of the selected one. Each chooser carries a heap record holding the callback. The response
 * handler moves the callback out, deletes the record and drops the dialog reference, then calls
 * it, so done runs once per response. Under automation with a test dialog file, no chooser is
 * shown and done is called at once with that file's answer.
 */
#include "app/file_dialog.h"

#include "app/compat.h"
#include "app_rules/test_dialog.h"

namespace tramelot::app {

namespace {

struct Pending {
  std::function<void(std::optional<std::string>)> done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = file;
      g_free(file);
    }
  }
  // done is moved out so it outlives the deleted record, and it is called only after the dialog
  // reference is dropped.
  auto done = std::move(pending->done);
  delete pending;
  g_object_unref(dialog);
  done(std::move(path));
}

struct PendingKinds {
  std::function<void(std::optional<std::string>, std::size_t)> done;
  std::vector<GtkFileFilter*> filters;  // owned by the chooser
};

void on_kinds_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingKinds*>(data);
  std::optional<std::string> path;
  std::size_t kind = 0;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = file;
      g_free(file);
    }
    // Maps the selected filter back to its position in kinds; with no match kind stays 0. For
    // example, choosing the second of two image filters gives 1.
    GtkFileFilter* selected = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
    for (std::size_t i = 0; i < pending->filters.size(); ++i)
      if (pending->filters[i] == selected) kind = i;
  }
  auto done = std::move(pending->done);
  delete pending;
  g_object_unref(dialog);
  done(std::move(path), kind);
}

}  // namespace

void ask_save_path(App& app, const char* title, const char* suggested_name,
                   const std::vector<FileKind>& kinds,
                   std::function<void(std::optional<std::string>, std::size_t)> done) {
  if (app.context->automation && app.context->test_dialog_file) {
    // The test answer always reports index 0, the first of kinds.
    done(test_dialog_answer(*app.context->test_dialog_file), 0);
    return;
  }
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title, GTK_WINDOW(app.window), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // With confirmation on, a path to an existing file comes back only after the user agreed to
  // replace it.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  if (suggested_name && *suggested_name)
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested_name);
  auto* pending = new PendingKinds{std::move(done), {}};
  for (const FileKind& kind : kinds) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, kind.description);
    if (kind.mime_type) gtk_file_filter_add_mime_type(filter, kind.mime_type);
    if (kind.pattern) gtk_file_filter_add_pattern(filter, kind.pattern);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);  // takes the floating ref
    pending->filters.push_back(filter);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_kinds_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void ask_path(App& app, GtkFileChooserAction action, const char* title, const char* suggested_name,
              std::function<void(std::optional<std::string>)> done) {
  // An empty FileKind has a null description, so no filter is added.
  ask_path(app, action, title, suggested_name, FileKind{}, std::move(done));
}

void ask_path(App& app, GtkFileChooserAction action, const char* title, const char* suggested_name,
              const FileKind& kind, std::function<void(std::optional<std::string>)> done) {
  if (app.context->automation && app.context->test_dialog_file) {
    done(test_dialog_answer(*app.context->test_dialog_file));
    return;
  }
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title, GTK_WINDOW(app.window), action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Overwrite confirmation and the suggested name apply only to save choosers; other actions
  // ignore suggested_name.
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    if (suggested_name && *suggested_name) {
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested_name);
    }
  }
  if (kind.description) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, kind.description);
    if (kind.mime_type) gtk_file_filter_add_mime_type(filter, kind.mime_type);
    if (kind.pattern) gtk_file_filter_add_pattern(filter, kind.pattern);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);  // takes the floating ref
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Pending{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace tramelot::app
