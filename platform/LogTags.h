// Android log tags and priorities of the library's messages.
#pragma once

#include <android/log.h>

namespace lumetra {

constexpr const char* kDetectorLogTag = "QRXglowkit";
constexpr const char* kModelLogTag = "QRXUtils";
constexpr int kLogDebug = ANDROID_LOG_DEBUG;  // 3
constexpr int kLogError = ANDROID_LOG_ERROR;  // 6

}  // namespace lumetra
