#include "engine/core/command_line.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace Switch {

bool Is(const char* argument, const char* text) {
    return argument != nullptr && std::strcmp(argument, text) == 0;
}

bool IsIgnoringCase(const char* argument, const char* text) {
    return argument != nullptr && strcasecmp(argument, text) == 0;
}

bool StartsWith(const char* argument, const char* prefix, size_t length) {
    if (argument == nullptr) return false;
    if (length == SIZE_MAX) length = std::strlen(prefix);
    return std::strncmp(argument, prefix, length) == 0;
}

const char* ValueAfter(const char* argument, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return StartsWith(argument, prefix, length) ? argument + length : nullptr;
}

bool ParseInt32(const char* text, int32_t* out) {
    if (text == nullptr || *text == '\0') return false;
    const char* digits = (*text == '-' || *text == '+') ? text + 1 : text;
    if (*digits < '0' || *digits > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace Switch

const char* CommandLine::At(int32_t index) const {
    return index >= 0 && index < count_ ? arguments_[index] : nullptr;
}

bool CommandLine::HasArgument(const char* text) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (Switch::Is(arguments_[i], text)) return true;
    }
    return false;
}

bool CommandLine::HasArgumentStartingWith(const char* prefix, size_t length) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (Switch::StartsWith(arguments_[i], prefix, length)) return true;
    }
    return false;
}

bool CommandLine::HasSwitch(const char* text) const {
    for (int32_t i = 1; i < count_; ++i) {
        if (Switch::Is(arguments_[i], text)) return true;
    }
    return false;
}

bool CommandLine::NumberAfter(int32_t index, int32_t* out) const {
    return Switch::ParseInt32(At(index + 1), out);
}
