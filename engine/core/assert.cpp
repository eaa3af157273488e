#include "engine/core/assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<AssertPreHook> g_pre1{nullptr};
std::atomic<AssertPreHook> g_pre2{nullptr};
std::atomic<AssertPreHook> g_pre3{nullptr};
std::atomic<AssertMessageFormatter> g_formatter{nullptr};
std::atomic<int> g_count{0};

void PrintReport(const char* expression, const char* file, const char* function, int line,
                 const char* message) {
    std::fprintf(stderr, "assertion failed: %s at %s:%d (%s): %s\n", expression, file, line, function,
                 message);
}

std::atomic<AssertReportHook> g_report{&PrintReport};

// Set while a ScopedAssertThrow is alive: the throwing hook must not throw for a
// report that asked not to stop.
thread_local bool t_reportOnly = false;

void ThrowReport(const char* expression, const char* file, const char* function, int line,
                 const char* message) {
    if (t_reportOnly) return;
    std::string what = std::string("assertion failed: ") + expression + " at " + file + ":" +
                       std::to_string(line) + " (" + function + "): " + message;
    throw AssertionFailure(what, expression, message);
}

void RunChain(const char* expression, const char* message, const char* file, const char* function, int line) {
    g_count.fetch_add(1);
    if (AssertPreHook hook = GetAssertPreHook1()) hook(1);
    if (AssertPreHook hook = GetAssertPreHook2()) hook(1);
    if (AssertPreHook hook = GetAssertPreHook3()) hook(1);
    AssertReportHook report = GetAssertReportHook();
    if (!report) return;
    std::string text = message ? message : "";
    if (AssertMessageFormatter formatter = GetAssertMessageFormatter()) text = formatter(text.c_str());
    report(expression, file, function, line, text.c_str());
}

void RunChain(const char* expression, const char* message, const std::source_location& loc) {
    RunChain(expression, message, loc.file_name(), loc.function_name(), static_cast<int>(loc.line()));
}

}  // namespace

AssertPreHook GetAssertPreHook1() {
    return g_pre1.load();
}
AssertPreHook GetAssertPreHook2() {
    return g_pre2.load();
}
AssertPreHook GetAssertPreHook3() {
    return g_pre3.load();
}
AssertReportHook GetAssertReportHook() {
    return g_report.load();
}
AssertMessageFormatter GetAssertMessageFormatter() {
    return g_formatter.load();
}

void SetAssertPreHook1(AssertPreHook hook) {
    g_pre1.store(hook);
}
void SetAssertPreHook2(AssertPreHook hook) {
    g_pre2.store(hook);
}
void SetAssertPreHook3(AssertPreHook hook) {
    g_pre3.store(hook);
}
void SetAssertReportHook(AssertReportHook hook) {
    g_report.store(hook);
}
void SetAssertMessageFormatter(AssertMessageFormatter formatter) {
    g_formatter.store(formatter);
}

void AssertHalt() {
    std::fflush(stderr);
    std::abort();
}

void AssertFail(const char* expression, const char* message, std::source_location loc) {
    RunChain(expression, message, loc);
    AssertHalt();
}

void AssertFailAtLine(const char* expression, const char* message, int line, std::source_location loc) {
    RunChain(expression, message, loc.file_name(), loc.function_name(), line);
    AssertHalt();
}

void AssertReport(const char* expression, const char* message, std::source_location loc) {
    bool previous = t_reportOnly;
    t_reportOnly = true;
    RunChain(expression, message, loc);
    t_reportOnly = previous;
}

int GetAssertCount() {
    return g_count.load();
}
void ResetAssertCount() {
    g_count.store(0);
}

ScopedAssertThrow::ScopedAssertThrow() : previous_(GetAssertReportHook()) {
    SetAssertReportHook(&ThrowReport);
}
ScopedAssertThrow::~ScopedAssertThrow() {
    SetAssertReportHook(previous_);
}
