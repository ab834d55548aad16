/*
 * Installs a logger callback that appends each record it receives to one process-wide list, which
 * every capture object shares and clears when it is built. Because the list and the logger are
 * global, two captures alive at once see the same lines, and destroying either one ends the
 * capture for both.
 */
#include "support/LogCapture.h"

#include <android/log.h>
#include <gtest/gtest.h>

#include <mutex>

namespace lumetra_test {
namespace {

std::mutex g_mutex;
std::vector<LogLine> g_lines;

// A null tag or message is stored as an empty string, since a std::string must not be built from a
// null pointer.
void record(const __android_logger_data* data, const char* message) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.push_back(LogLine{data->priority, data->tag ? data->tag : "", message ? message : ""});
}

}  // namespace

LogCapture::LogCapture() {
    clear();
    __android_log_set_minimum_priority(ANDROID_LOG_DEBUG);
    __android_log_set_logger(record);
}

LogCapture::~LogCapture() {
    __android_log_set_logger(__android_log_stderr_logger);
    __android_log_set_minimum_priority(ANDROID_LOG_DEFAULT);
}

const std::vector<LogLine>& LogCapture::lines() const { return g_lines; }

std::vector<LogLine> LogCapture::withPrefix(const std::string& prefix) const {
    std::vector<LogLine> out;
    for (const LogLine& l : g_lines)
        if (l.text.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

void expectLine(const LogLine& line, int priority, const char* tag, const std::string& text) {
    EXPECT_EQ(line.priority, priority);
    EXPECT_EQ(line.tag, tag);
    EXPECT_EQ(line.text, text);
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.clear();
}

}  // namespace lumetra_test
