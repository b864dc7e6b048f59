// Printing the page on paper, asked by the page through its own script-message handler
// (window.webkit.messageHandlers.tramelotPrint), in two steps:
//   postMessage("setup")  opens the platform's print dialog, on one portrait page with 12 mm
//                         margins, and answers the printable area {width, height} in millimetres,
//                         or null when the user cancelled (or a print is still under way);
//   postMessage("print")  prints the page with the dialog's choices and answers once the
//                         platform reports the end of printing: true printed, false failed.
// Between the two the page fits its print container to the printable area, which CSS alone
// cannot know. Under automation, when TRAMELOT_TEST_PRINT names a file, "setup" opens no dialog
// and the page goes to that PDF file, so that a test can read what was printed.
// window.print() gets the same page setup (the view's "print" signal), but WebKit ignores it in
// a view controlled by automation, and it reports nothing about when printing ended.
#pragma once

#include "app/app.h"

namespace tramelot::app {

inline constexpr const char* kPrintHandler = "tramelotPrint";
inline constexpr const char* kTestPrintVariable = "TRAMELOT_TEST_PRINT";
inline constexpr double kPrintMarginMm = 12.0;

void handle_print_requests(App& app);

}  // namespace tramelot::app
