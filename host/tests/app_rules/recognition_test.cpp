// The recognition commands as the bridge runs them: a page stays known by its id until its
// recognition ends, so it can be cancelled, and only a few pages wait at once.
#include "app_rules/recognition.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using tramelot::app::invoke_recognition;
using tramelot::projects::Outcome;

// Runs the main loop until `done` or about a minute has passed.
template <class Done>
bool loop_until(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, FALSE);
  return done();
}

// "p<n>", built without operator+ on a literal, which GCC 12 at -O3 misreads (-Wrestrict).
std::string id_of(std::size_t n) {
  std::string id = "p";
  id += std::to_string(n);
  return id;
}

std::string page_args(const std::string& id) {
  return R"({"id":")" + id + R"(","width":200,"height":200,"stride":200,"format":"grey"})";
}

tramelot::app::BodyReader white_page() {
  return [](std::vector<std::uint8_t>& body) {
    body.assign(200 * 200, 255);
    return true;
  };
}

TEST(Recognition, APageIsKnownByItsIdUntilItsRecognitionEnds) {
  // As many pages as may wait, given one after the other without the loop turning: none of them
  // can have ended (an engine takes far longer to start), so each is still known.
  const std::size_t room = std::max(3u, g_get_num_processors() + 2u);
  std::map<std::string, std::optional<Outcome>> answers;
  for (std::size_t i = 0; i <= room; ++i) {
    const std::string id = id_of(i);
    answers[id];  // awaited below
    invoke_recognition("recognize_page", page_args(id), white_page(),
                       [&answers, id](Outcome o) { answers[id] = std::move(o); });
  }
  const std::string last = id_of(room);
  ASSERT_TRUE(answers[last]) << "one page too many is refused at once";
  EXPECT_EQ(answers[last]->error, "recognize_page: troppe pagine in attesa di riconoscimento");

  std::optional<Outcome> again;
  invoke_recognition("recognize_page", page_args("p0"), white_page(),
                     [&](Outcome o) { again = std::move(o); });
  ASSERT_TRUE(again);
  EXPECT_EQ(again->error, "recognize_page: riconoscimento p0 già in corso");

  // The last page accepted waits behind one page per core.
  const std::string waiting = id_of(room - 1);
  std::optional<Outcome> cancelled;
  invoke_recognition("cancel_recognition", R"({"id":")" + waiting + R"("})", {},
                     [&](Outcome o) { cancelled = std::move(o); });
  ASSERT_TRUE(cancelled) << "a cancel is answered at once";
  EXPECT_EQ(cancelled->json, "true");

  ASSERT_TRUE(loop_until([&] {
    return std::all_of(answers.begin(), answers.end(),
                       [](auto& a) { return a.second.has_value(); });
  }));
  EXPECT_EQ(answers[waiting]->error, "Riconoscimento annullato");
  EXPECT_TRUE(answers["p0"]->ok) << answers["p0"]->error;
  EXPECT_EQ(answers["p0"]->json, R"({"width":200,"height":200,"lines":[],"words":[]})");

  // Ended pages are forgotten: their ids are free and a cancel finds nothing.
  invoke_recognition("cancel_recognition", R"({"id":"p0"})", {},
                     [&](Outcome o) { cancelled = std::move(o); });
  EXPECT_EQ(cancelled->json, "false");
}

}  // namespace
