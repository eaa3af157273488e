#pragma once

// Reading the end-of-run summary lines that tests of the whole program check: the line that
// begins with a subsystem's prefix, and the count printed after a marker inside it.

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.h"

// The first captured line that begins with `prefix`; empty when there is none.
inline std::string SummaryLine(const std::vector<LogLine>& lines, const std::string& prefix) {
    for (const LogLine& line : lines)
        if (line.text.rfind(prefix, 0) == 0) return line.text;
    return "";
}

// The line of a program's output that holds `start`, from there to its end; empty when none.
inline std::string LineFrom(const std::string& output, const std::string& start) {
    const size_t at = output.find(start);
    if (at == std::string::npos) return {};
    return output.substr(at, output.find('\n', at) - at);
}

// The number after `marker` in the line, or -1 when the marker is missing.
inline long long NumberAfter(const std::string& line, const std::string& marker) {
    const size_t at = line.find(marker);
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + marker.size());
}
