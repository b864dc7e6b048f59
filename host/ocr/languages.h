// Which trained data Tesseract can use, and the language lists a page may ask for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "projects/result.h"

namespace tramelot::ocr {

using projects::Failure;
using projects::Result;

// Italian first: the handouts are Italian, with English terms among them.
inline constexpr std::string_view kDefaultLanguages = "ita+eng";

// The folder holding <code>.traineddata: TESSDATA_PREFIX when set (Tesseract's own variable,
// naming that folder), else the first of the usual system folders that exists. Empty when none
// does.
std::string tessdata_folder();

// The codes of a list such as "ita+eng": one to eight codes of ASCII letters, digits and '_'
// joined by '+', none repeated. A code becomes part of a file name, so nothing else passes.
Result<std::vector<std::string>> parse_languages(std::string_view list);

// The first code of `codes` whose trained data is not a regular file in `folder`; empty when all
// are there.
std::string first_missing(const std::vector<std::string>& codes, const std::string& folder);

// What the page shows when a language's trained data is missing, e.g. "Riconoscimento non
// disponibile: manca il pacchetto della lingua italiana".
std::string missing_message(std::string_view code);

}  // namespace tramelot::ocr
