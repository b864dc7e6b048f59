// Printing the page on paper, asked by the page through its own script-message handler
// (window.webkit.messageHandlers.tramelotPrint, reached through tramelotHost.print of bridge.js),
// in two steps, each a JSON text {"step": ..., "token": the run's token}:
//   "setup"  opens the platform's print dialog, on one portrait page with 12 mm margins, and
//            answers the printable area {width, height} in millimetres, or null when the user
//            cancelled (or a print is still under way);
//   "print"  prints the page with the dialog's choices and answers once the platform reports the
//            end of printing: true printed, or the failure's text (nothing is logged).
// Answers are JSON text. A message without the token, or from a page that is not the
// application's, is refused. Between the two steps the page fits its print container to the
// printable area, which CSS alone cannot know. Under automation, when TRAMELOT_TEST_PRINT names a
// file, "setup" opens no dialog and the page goes to that PDF file, so that a test can read what
// was printed. window.print() gets the same page setup (the view's "print" signal), but WebKit
// ignores it in a view controlled by automation, and it reports nothing about when printing ended.
#pragma once

#include "app/app.h"

namespace tramelot::app {

inline constexpr const char* kPrintHandler = "tramelotPrint";
inline constexpr const char* kTestPrintVariable = "TRAMELOT_TEST_PRINT";
inline constexpr double kPrintMarginMm = 12.0;

void handle_print_requests(App& app);

}  // namespace tramelot::app
