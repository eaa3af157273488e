#pragma once

// The script machine's side of bound functions: script-callable objects that wrap an
// ordinary function and convert their arguments themselves. An adapter opens a call scope,
// converts each argument by its 0-based index through these conversions, and reports count
// mismatches and null arguments against its binding's error-context word.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/script/script_arg_reader.h"

// On the adapter's stack: the binding's error-context word and whether a conversion failed.
struct ScriptBindingErrorContext {
    uint64_t binding;
    uint8_t failed;
};

// One word on the adapter's stack, opened before anything else and closed on every return.
struct ScriptCallScope {
    uint64_t word;

    static void Begin(ScriptCallScope* scope);
    static void End(ScriptCallScope* scope);
    // Scopes open on this thread (0 between calls).
    static int32_t OpenCount();
};

namespace ScriptBinding {

// Object arguments: ToObject gives the object the value names in the object table (else the
// entity with that id); ToObjectB the value object (a box: a transform, a vector) the value
// refers to. Null when the value names nothing; neither reports.
void* ToObject(ScriptBindingErrorContext* context, int32_t index, const uint64_t* value);
void* ToObjectB(ScriptBindingErrorContext* context, int32_t index, const uint64_t* value);

// Files a report against the binding and logs it with the binding's word.
void AddReport(ScriptBindingErrorContext* context, ScriptReport report);

template <typename... Args>
void ReportError(ScriptBindingErrorContext* context, const char* format, Args... args) {
    char text[256];
    if constexpr (sizeof...(Args) == 0) {
        std::snprintf(text, sizeof(text), "%s", format);
    } else {
        std::snprintf(text, sizeof(text), format, args...);
    }
    ScriptReport report{false, text, {ScriptReportValue::Of(args)...}};
    AddReport(context, std::move(report));
}

// A null object where the binding needs one: reported with its index; sets the flag.
void ReportNullArgument(ScriptBindingErrorContext* context, int32_t index, const char* message);

// The reports filed on this thread since the last take (tests and the script machine read
// them), oldest first.
std::vector<ScriptReport> TakeReports();

}  // namespace ScriptBinding

// A bound function without a callable was called: a failed check; it does not return.
[[noreturn]] void ThrowBadFunctionCall();
