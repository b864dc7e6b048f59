#include "app/downloads.h"

#include "app/compat.h"
#include "app/file_dialog.h"
#include "json/writer.h"

namespace tramelot::app {

namespace {

SaveHandles& handles() {
  static SaveHandles table;
  return table;
}

// Answered asynchronously: the download waits until a destination is set or it is cancelled.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
  App& app = *static_cast<App*>(data);
  g_object_ref(download);
  ask_path(app, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, suggested_name,
           [download](std::optional<std::string> path) {
             gchar* uri = path ? g_filename_to_uri(path->c_str(), nullptr, nullptr) : nullptr;
             if (uri) {
               // The chooser already asked before replacing a file.
               webkit_download_set_allow_overwrite(download, TRUE);
               webkit_download_set_destination(download, uri);
               g_free(uri);
             } else {
               webkit_download_cancel(download);
             }
             g_object_unref(download);
           });
  return TRUE;
}

// The page learns about its downloads through an event on its window, "tramelot:download" with
// {uri, outcome: "started" | "finished" | "cancelled" | "failed", message}: `uri` is the address
// the download was made from (the page's blob URL), so the page tells its own download from
// another; "started" comes at once, so a page whose download never reaches the host can stop
// waiting. A download that fails on disk would otherwise pass for done.
void tell_page(App& app, WebKitDownload* download, const char* outcome, const char* message) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  std::string detail = std::string("{\"uri\":") + json::quote(uri ? uri : "") +
                       ",\"outcome\":" + json::quote(outcome);
  if (message) detail += ",\"message\":" + json::quote(message);
  detail += '}';
  const std::string script =
      "window.dispatchEvent(new CustomEvent('tramelot:download', {detail: " + detail + "}));";
  webkit_web_view_evaluate_javascript(app.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void on_download_finished(WebKitDownload* download, gpointer data) {
  // "finished" follows "failed" too.
  if (g_object_get_data(G_OBJECT(download), "tramelot-failed")) return;
  tell_page(*static_cast<App*>(data), download, "finished", nullptr);
}

void on_download_failed(WebKitDownload* download, GError* error, gpointer data) {
  g_object_set_data(G_OBJECT(download), "tramelot-failed", GINT_TO_POINTER(1));
  App& app = *static_cast<App*>(data);
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    return tell_page(app, download, "cancelled", nullptr);
  }
  tell_page(app, download, "failed", error->message);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), data);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), data);
  tell_page(*static_cast<App*>(data), download, "started", nullptr);
}

}  // namespace

void handle_downloads(App& app) {
  g_signal_connect(app.web_context, "download-started", G_CALLBACK(on_download_started), &app);
}

void ask_save_file(App& app, const SaveOptions& options,
                   std::function<void(std::optional<std::string> handle, std::string type)> done) {
  const char* title = options.title ? options.title->c_str() : nullptr;
  static const FileKind kProject{"Progetto TRAMELOT", "application/json", "*.json"};
  static const FileKind kCanvas{"JSON Canvas", nullptr, "*.canvas"};
  static const std::vector<FileKind> kImages{{"Immagine PNG", "image/png", "*.png"},
                                             {"Immagine SVG", "image/svg+xml", "*.svg"}};
  if (options.kind == SaveKind::image) {
    // The type follows the name's extension; a name without one takes the selected filter's.
    ask_save_path(app, title, options.suggested_name.c_str(), kImages,
                  [done = std::move(done)](std::optional<std::string> path, std::size_t kind) {
                    if (!path) return done(std::nullopt, "");
                    auto type = image_type_of(*path);
                    if (!type) {
                      type = kind == 1 ? "svg" : "png";
                      *path += "." + *type;
                    }
                    done(handles().remember(std::move(*path)), *type);
                  });
    return;
  }
  ask_path(app, GTK_FILE_CHOOSER_ACTION_SAVE, title, options.suggested_name.c_str(),
           options.kind == SaveKind::canvas ? kCanvas : kProject,
           [done = std::move(done)](std::optional<std::string> path) {
             if (!path) return done(std::nullopt, "");
             done(handles().remember(std::move(*path)), "");
           });
}

std::optional<std::string> saved_file(std::string_view handle) { return handles().path_of(handle); }

}  // namespace tramelot::app
