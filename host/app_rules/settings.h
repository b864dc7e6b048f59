// The application's fixed settings.
#pragma once

namespace tramelot::app {

inline constexpr const char* kProductName = "TRAMELOT";
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionMicro = 1;
inline constexpr const char* kProgramName = "tramelot";
inline constexpr const char* kWindowRole = "main";

inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 800;
inline constexpr int kMinWidth = 860;
inline constexpr int kMinHeight = 560;

// The interface is served from a private scheme under one origin.
inline constexpr const char* kScheme = "tramelot";
inline constexpr const char* kOrigin = "tramelot://app";
inline constexpr const char* kFirstDocument = "tramelot://app/index.html";

// The script-message handler of the bridge and the path of its byte route.
inline constexpr const char* kBridgeHandler = "tramelot";
inline constexpr const char* kBridgePath = "/__bridge/";

}  // namespace tramelot::app
