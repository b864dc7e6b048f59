// The recognition commands as the bridge sees them; portable, like the project commands:
//   recognize_page      {id, width, height, stride, format, langs?, dpi?} + the pixels as the
//                       request body → {"width","height","lines":[[x,y,w,h,block]…],
//                       "words":[[text,x,y,w,h,confidence,line,block]…]}
//   cancel_recognition  {id} → true when that recognition was under way or waiting
//   recognition_status  {langs?} → {"available", "langs", "message"}: whether recognition can
//                       run, and if not the text to show
// Every failure comes back as an Outcome with its message; nothing throws.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ocr/engine.h"
#include "ocr/page_image.h"
#include "ocr/recognitions.h"
#include "projects/dispatch.h"

namespace tramelot::ocr {

using projects::Outcome;

bool is_command(std::string_view command);

// recognize_page's answer for checked pixels (the body, taken over): made grey, recognised on
// the calling thread's engine, written as compact JSON.
Outcome recognize_page(const PageRequest& request, std::vector<std::uint8_t> pixels,
                       const Ticket& ticket);

Outcome cancel_recognition(Recognitions& recognitions, std::string_view args_json);

Outcome recognition_status(std::string_view args_json);

// The compact JSON of recognize_page's answer.
std::string page_text_json(const PageText& text);

}  // namespace tramelot::ocr
