// Captures the library's Android log lines for the duration of a scope.
#pragma once

#include <string>
#include <vector>

namespace lumetra_test {

struct LogLine {
    int priority;
    std::string tag;
    std::string text;
};

class LogCapture {
public:
    LogCapture();   // routes every priority from debug up into this capture
    ~LogCapture();  // restores stderr logging
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const;
    // Lines whose text starts with `prefix`.
    std::vector<LogLine> withPrefix(const std::string& prefix) const;
    void clear();
};

// Expects one captured line to be exactly (priority, tag, text).
void expectLine(const LogLine& line, int priority, const char* tag, const std::string& text);

}  // namespace lumetra_test
