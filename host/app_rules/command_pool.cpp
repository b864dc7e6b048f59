#include "app_rules/command_pool.h"

#include <glib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <utility>

namespace tramelot::app {

namespace {

// Enough for a slow read or listing to leave room for the small commands beside it.
constexpr int kWorkers = 4;
// Recognition is background work: when the cores are contended, the window's threads and the
// web view's process come first, so the board still pans smoothly while pages are recognised.
constexpr int kRecognitionNice = 10;

struct Task {
  CommandJob job;
  CommandDone done;
  projects::Outcome outcome;
};

GThreadPool* pool = nullptr;
GThreadPool* recognition_pool = nullptr;

void set_failure(projects::Outcome& outcome, const char* message) {
  outcome = projects::Outcome{};
  try {
    outcome.error = message;
  } catch (...) {
    // Not even the message fits: the page still gets a failure, with an empty text.
  }
}

gboolean deliver(gpointer data) {
  std::unique_ptr<Task> task(static_cast<Task*>(data));
  try {
    task->done(std::move(task->outcome));
  } catch (...) {
    // An answer that cannot be built is lost; the main loop must go on.
  }
  return G_SOURCE_REMOVE;
}

void work(gpointer data, gpointer) {
  auto* task = static_cast<Task*>(data);
  try {
    task->outcome = task->job();
  } catch (const std::bad_alloc&) {
    set_failure(task->outcome, "memoria insufficiente per eseguire il comando");
  } catch (...) {
    set_failure(task->outcome, "errore imprevisto nell'esecuzione del comando");
  }
  task->job = nullptr;  // what it captured (a PDF's bytes) goes now, not after the answer
  g_idle_add_full(G_PRIORITY_DEFAULT, deliver, task, nullptr);
}

// The recognition workers' own work: the thread lowers its priority once (on Linux the nice
// value is the thread's own), then works as any command.
void work_in_background(gpointer data, gpointer user_data) {
  thread_local bool lowered = false;
  if (!lowered) {
    lowered = true;
    // Best effort: a refusal only leaves the thread at the ordinary priority.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kRecognitionNice);
  }
  work(data, user_data);
}

}  // namespace

void run_command(CommandJob job, CommandDone done) {
  if (!pool) pool = g_thread_pool_new(work, nullptr, kWorkers, FALSE, nullptr);
  auto task = std::make_unique<Task>(Task{std::move(job), std::move(done), {}});
  g_thread_pool_push(pool, task.release(), nullptr);
}

void run_recognition(CommandJob job, CommandDone done) {
  if (!recognition_pool) {
    // Exclusive: the threads stay with this pool, so an engine is never made twice.
    const auto cores = static_cast<int>(g_get_num_processors());
    recognition_pool =
        g_thread_pool_new(work_in_background, nullptr, cores > 0 ? cores : 1, TRUE, nullptr);
  }
  auto task = std::make_unique<Task>(Task{std::move(job), std::move(done), {}});
  g_thread_pool_push(recognition_pool, task.release(), nullptr);
}

void finish_commands() {
  for (GThreadPool** p : {&recognition_pool, &pool}) {
    if (!*p) continue;
    g_thread_pool_free(*p, FALSE, TRUE);
    *p = nullptr;
  }
}

}  // namespace tramelot::app
