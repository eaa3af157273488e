#pragma once

// The assertion chain. A failed check calls the three pre-hooks (the first with 1), then
// the report hook with the expression, file, function, line and message, then halts.
// Tests install a report hook that throws (ScopedAssertThrow) so a failed check becomes
// an observable test failure instead of a stopped process.

#include <source_location>
#include <stdexcept>
#include <string>

using AssertPreHook = void (*)(int value);
using AssertReportHook = void (*)(const char* expression, const char* file, const char* function, int line,
                                  const char* message);
using AssertMessageFormatter = std::string (*)(const char* message);

AssertPreHook GetAssertPreHook1();
AssertPreHook GetAssertPreHook2();
AssertPreHook GetAssertPreHook3();
AssertReportHook GetAssertReportHook();
AssertMessageFormatter GetAssertMessageFormatter();

void SetAssertPreHook1(AssertPreHook hook);
void SetAssertPreHook2(AssertPreHook hook);
void SetAssertPreHook3(AssertPreHook hook);
void SetAssertReportHook(AssertReportHook hook);
void SetAssertMessageFormatter(AssertMessageFormatter formatter);

// Stops the program (abort). Never returns.
[[noreturn]] void AssertHalt();

// Runs the whole chain for a failed check and halts; a hook that throws (as in tests)
// leaves through its exception instead.
[[noreturn]] void AssertFail(const char* expression, const char* message,
                             std::source_location loc = std::source_location::current());

// As AssertFail, reporting `line` as the check's line (a check whose line number is part of
// what it reports) with the caller's file and function.
[[noreturn]] void AssertFailAtLine(const char* expression, const char* message, int line,
                                   std::source_location loc = std::source_location::current());

// Runs the pre-hooks and the report hook but does not halt: a report without a stop.
void AssertReport(const char* expression, const char* message,
                  std::source_location loc = std::source_location::current());

// Returns `condition`; when false runs the chain (which halts unless a hook throws).
inline bool Check(bool condition, const char* expression, const char* message = "",
                  std::source_location loc = std::source_location::current()) {
    if (!condition) AssertFail(expression, message, loc);
    return condition;
}

// Number of failed checks and reports seen since start (or since the last reset).
int GetAssertCount();
void ResetAssertCount();

struct AssertionFailure : std::runtime_error {
    AssertionFailure(const std::string& what, std::string expression_, std::string message_)
        : std::runtime_error(what), expression(std::move(expression_)), message(std::move(message_)) {}
    std::string expression;
    std::string message;
};

// While alive, a failed check throws AssertionFailure instead of halting; a non-fatal
// report is only counted.
class ScopedAssertThrow {
public:
    ScopedAssertThrow();
    ~ScopedAssertThrow();
    ScopedAssertThrow(const ScopedAssertThrow&) = delete;
    ScopedAssertThrow& operator=(const ScopedAssertThrow&) = delete;

private:
    AssertReportHook previous_;
};
