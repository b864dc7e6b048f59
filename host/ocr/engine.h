// Recognition of one grey page image with Tesseract, on the calling thread's own engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "projects/result.h"

namespace tramelot::ocr {

using projects::Result;

// The failure of a recognition that was cancelled; the page recognises it by this text.
inline constexpr std::string_view kCancelled = "Riconoscimento annullato";

// A page that keeps the engine longer than this is given up: a hostile image must not hold a
// worker for ever.
inline constexpr int kDeadlineMs = 180'000;

// In image pixels, from the top-left corner.
struct Box {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

struct Line {
  Box box;
  int block = 0;
};

struct Word {
  std::string text;  // UTF-8, never empty
  Box box;
  int confidence = 0;  // 0 to 100
  int line = 0;        // index into PageText::lines
  int block = 0;       // counted from 0 in reading order, like lines
};

struct PageText {
  int width = 0;
  int height = 0;
  std::vector<Line> lines;  // only lines holding words
  std::vector<Word> words;  // in reading order
};

struct GreyPage {
  std::vector<std::uint8_t> pixels;  // width × height bytes, no padding
  int width = 0;
  int height = 0;
  int dpi = 0;  // 0: unknown
};

// Recognises `page` in the languages of `langs` (a list such as "ita+eng"). The engine belongs to
// the calling thread: it is made at its first recognition and kept, and made again only for
// another list of languages or trained-data folder. The pixels are let go as soon as the engine
// holds its own copy. `cancel` is read between words; once set the result is kCancelled. Fails
// with missing_message() when a language's trained data is missing. Never throws.
Result<PageText> recognize(GreyPage page, std::string_view langs, const std::atomic<bool>& cancel);

// Lets the calling thread's engine go (its memory is held otherwise until the thread ends).
void release_engine();

}  // namespace tramelot::ocr
