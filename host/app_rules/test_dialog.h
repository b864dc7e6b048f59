// Under automation a native dialog cannot be driven, so folder and save dialogs take their
// answer from a file named by TRAMELOT_TEST_DIALOG, read when the dialog opens.
#pragma once

#include <optional>
#include <string>

namespace tramelot::app {

inline constexpr const char* kTestDialogVariable = "TRAMELOT_TEST_DIALOG";

// The chosen path (the file's first line), or nothing (cancelled) when the file is missing or
// empty.
std::optional<std::string> test_dialog_answer(const std::string& file);

}  // namespace tramelot::app
