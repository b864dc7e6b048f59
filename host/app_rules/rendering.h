// How the web view paints. WebKit draws the page through the GPU when it can reach one; on a
// machine with no GPU driver, Mesa answers with llvmpipe, a GL that runs on the processor, and
// painting through it costs two to three times what WebKit's own painting on the processor does
// (a board of 5,000 nodes panned 80–110 ms a frame that way, 40–45 ms the other).
#pragma once

#include <string>

namespace tramelot::app {

// The variable that makes WebKit paint on the processor.
inline constexpr const char* kCpuRenderingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Whether a GL reached on this machine would be the software one: Mesa was told to use it
// (LIBGL_ALWAYS_SOFTWARE), or `dri_dir` holds no render node (renderD*) for a GPU driver.
bool gl_is_software(const std::string& dri_dir = "/dev/dri");

// Sets kCpuRenderingVariable to 1 when gl_is_software(dri_dir), unless it is already set: the
// user's own choice stands. Call before anything starts a thread or WebKit.
void paint_on_processor_without_gpu(const std::string& dri_dir = "/dev/dri");

}  // namespace tramelot::app
