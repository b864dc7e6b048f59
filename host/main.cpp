// TRAMELOT: one window holding a web view that shows the interface embedded in the program.
//
// Start-up: the application context is built on a start-up thread with an 8 MiB stack; the main
// thread goes on only with the finished context, then opens the window and runs the GTK main
// loop until the window is closed.
#include <pthread.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/context.h"
#include "app/instance.h"
#include "app_rules/inspector.h"
#include "app_rules/rendering.h"
#include "app_rules/settings.h"

namespace {

constexpr std::size_t kStartupStack = 8 * 1024 * 1024;

// Exit code of a start-up that could not go on.
constexpr int kStartupFailure = 101;

struct Startup {
  std::vector<std::string> args;
  std::optional<tramelot::app::AppContext> context;
  std::string error;
};

void* build_context(void* data) {
  auto& startup = *static_cast<Startup*>(data);
  pthread_setname_np(pthread_self(), "app-context");
  startup.context = tramelot::app::build_context(startup.args, startup.error);
  return nullptr;
}

// False only when the thread could not be created.
bool build_on_startup_thread(Startup& startup) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool created = pthread_attr_setstacksize(&attr, kStartupStack) == 0 &&
                       pthread_create(&thread, &attr, build_context, &startup) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Startup startup;
  startup.args.assign(argv + 1, argv + argc);
  tramelot::app::close_inspector_unless_automated(startup.args);
  tramelot::app::paint_on_processor_without_gpu();
  if (!build_on_startup_thread(startup)) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return kStartupFailure;
  }
  if (!startup.context) {
    std::fprintf(stderr, "the application context failed during creation: %s\n",
                 startup.error.c_str());
    return kStartupFailure;
  }

  g_set_prgname(tramelot::app::kProgramName);
  g_set_application_name(tramelot::app::kProductName);
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("TRAMELOT cannot start: no display to open the window on\n", stderr);
    return 1;
  }

  tramelot::app::App app;
  app.context = &*startup.context;
  // A second start brings the running window to the front instead of opening another one:
  // two windows would each keep their own copy of a project and overwrite each other's saves.
  if (!tramelot::app::claim_single_instance(app, startup.context->automation)) return 0;
  // Reached also by automation runs, which skip the bus: they never open a second window on the
  // projects of a running TRAMELOT.
  if (!tramelot::app::claim_data_folder(app)) {
    std::fputs("TRAMELOT is already running on this data folder\n", stderr);
    tramelot::app::release_single_instance(app);
    return 1;
  }
  tramelot::app::open_main_window(app);
  gtk_main();
  tramelot::app::release_single_instance(app);
  return 0;
}
