// Commands run beside the main loop: a slow one holds neither the loop nor the small ones.
#include "app_rules/command_pool.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <optional>
#include <string>

namespace {

using tramelot::app::run_command;
using tramelot::projects::Outcome;

Outcome ok(std::string json) {
  Outcome outcome;
  outcome.ok = true;
  outcome.json = std::move(json);
  return outcome;
}

// Runs the main loop until `done` or about ten seconds have passed.
template <class Done>
bool loop_until(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, FALSE);
  return done();
}

TEST(CommandPool, ASmallCommandIsAnsweredWhileASlowOneRuns) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> slow_started = false;
  std::optional<Outcome> slow, small;

  run_command(
      [&] {
        slow_started = true;
        released.wait();
        return ok("\"slow\"");
      },
      [&](Outcome o) { slow = std::move(o); });
  ASSERT_TRUE(loop_until([&] { return slow_started.load(); }));
  run_command([] { return ok("[]"); }, [&](Outcome o) { small = std::move(o); });

  ASSERT_TRUE(loop_until([&] { return small.has_value(); })) << "the small command waited";
  EXPECT_EQ(small->json, "[]");
  EXPECT_FALSE(slow.has_value());

  release.set_value();
  ASSERT_TRUE(loop_until([&] { return slow.has_value(); }));
  EXPECT_EQ(slow->json, "\"slow\"");
}

TEST(CommandPool, AnythingThrownBecomesAFailedAnswer) {
  std::optional<Outcome> out_of_memory, other;
  run_command([]() -> Outcome { throw std::bad_alloc(); },
              [&](Outcome o) { out_of_memory = std::move(o); });
  run_command([]() -> Outcome { throw 42; }, [&](Outcome o) { other = std::move(o); });
  ASSERT_TRUE(loop_until([&] { return out_of_memory && other; }));
  EXPECT_FALSE(out_of_memory->ok);
  EXPECT_EQ(out_of_memory->error, "memoria insufficiente per eseguire il comando");
  EXPECT_FALSE(other->ok);
  EXPECT_FALSE(other->error.empty());
}

TEST(CommandPool, FinishingWaitsForTheCommandsAlreadyGiven) {
  std::atomic<int> finished = 0;
  for (int i = 0; i < 6; ++i) {
    run_command(
        [&] {
          g_usleep(20000);
          ++finished;
          return ok("null");
        },
        [](Outcome) {});
  }
  tramelot::app::finish_commands();
  EXPECT_EQ(finished.load(), 6);
  // The pool starts again on the next command.
  std::optional<Outcome> again;
  run_command([] { return ok("1"); }, [&](Outcome o) { again = std::move(o); });
  EXPECT_TRUE(loop_until([&] { return again.has_value(); }));
}

}  // namespace
