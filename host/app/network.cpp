/*
 * Adds a fixed WebKit content filter that blocks http, https, ws, wss and ftp loads, but only when
 * the context asks for one. The rules are compiled into a filter store under the cache folder.
 * block_network_loads spins the main loop until on_saved marks the compilation done, then attaches
 * the filter if there is one.
 */
#include "app/network.h"

#include <string>

#include "app/compat.h"

namespace tramelot::app {

namespace {

// One rule per scheme: WebKit's rule compiler supports no alternation.
constexpr std::string_view kRules = R"([
  {"trigger": {"url-filter": "^https?://"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^wss?://"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^ftp://"}, "action": {"type": "block"}}
])";

constexpr const char* kFilterId = "tramelot-no-network";

struct Compilation {
  bool done = false;
  WebKitUserContentFilter* filter = nullptr;
};

void on_saved(GObject* store, GAsyncResult* result, gpointer data) {
  auto& compilation = *static_cast<Compilation*>(data);
  // With a null error argument, a refused compilation just leaves filter null and its message is
  // discarded.
  compilation.filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
  compilation.done = true;
}

}  // namespace

void block_network_loads(const App& app, WebKitUserContentManager* content) {
  if (!app.context->content_filter) return;
  gchar* folder = g_build_filename(app.context->cache_dir.c_str(), "content-filters", nullptr);
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder);
  g_free(folder);
  // No copy is made; this works because kRules lives in static storage for the whole run.
  GBytes* rules = g_bytes_new_static(kRules.data(), kRules.size());
  Compilation compilation;
  // compilation lives on this stack frame. The wait below must not end before on_saved has written
  // to it.
  webkit_user_content_filter_store_save(store, kFilterId, rules, nullptr, on_saved, &compilation);
  while (!compilation.done) g_main_context_iteration(nullptr, TRUE);
  g_bytes_unref(rules);
  g_object_unref(store);
  // Should the compiler ever refuse the rules, the page's policy still holds the line.
  if (compilation.filter) {
    webkit_user_content_manager_add_filter(content, compilation.filter);
    // This releases the reference returned by save_finish once the filter is added.
    webkit_user_content_filter_unref(compilation.filter);
  }
}

}  // namespace tramelot::app
