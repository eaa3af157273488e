#pragma once

// The one reader of the program's command line: every place that looks at the switches asks
// it. A null argument never matches, so callers need no null tests of their own.

#include <cstddef>
#include <cstdint>

namespace Switch {
bool Is(const char* argument, const char* text);
bool IsIgnoringCase(const char* argument, const char* text);
// Compares the first `length` characters only (all of the prefix by default).
bool StartsWith(const char* argument, const char* prefix, size_t length = SIZE_MAX);
// The text after the prefix, or null when the argument does not start with it.
const char* ValueAfter(const char* argument, const char* prefix);
// A whole decimal number with an optional sign that fits 32 bits; false, with *out kept,
// for anything else.
bool ParseInt32(const char* text, int32_t* out);
}  // namespace Switch

class CommandLine {
public:
    CommandLine(int32_t count, char** arguments) : count_(count), arguments_(arguments) {}

    int32_t Count() const { return count_; }
    // The argument at the index, or null past either end; index 0 is the program path.
    const char* At(int32_t index) const;
    // Whether any argument equals the text, the program path included.
    bool HasArgument(const char* text) const;
    // Whether any argument starts with the first `length` characters of the prefix, the
    // program path included.
    bool HasArgumentStartingWith(const char* prefix, size_t length = SIZE_MAX) const;
    // Whether a switch (an argument after the program path) equals the text.
    bool HasSwitch(const char* text) const;
    // The number in the argument after the index; false when there is none or it is not one.
    bool NumberAfter(int32_t index, int32_t* out) const;

    // Calls visit(index) for each non-null switch in order; visit returns the index of the last
    // argument it used, so a switch may take the argument after it.
    template <typename Visit>
    void ForEachSwitch(Visit&& visit) const {
        for (int32_t i = 1; i < count_; ++i) {
            if (At(i) != nullptr) i = visit(i);
        }
    }

private:
    int32_t count_;
    char** arguments_;
};
