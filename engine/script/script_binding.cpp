/*
 * Converts the arguments of bound functions and collects what goes wrong, all per thread. ToObject
 * and ToObjectB turn a raw 64-bit value into a pointer or null without reporting. The caller
 * decides whether null is an error and calls ReportNullArgument, which goes through AddReport to
 * the log and this thread's list. TakeReports empties that list and must run on the thread that
 * filed the reports.
 */
#include "engine/script/script_binding.h"

#include <cstdlib>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/script/script_lookups.h"
#include "engine/script/script_values.h"
#include "engine/world/world.h"

namespace {

constexpr int32_t kScriptLogChannel = 24;

thread_local int32_t t_openScopes = 0;
thread_local std::vector<ScriptReport> t_reports;

}  // namespace

void ScriptCallScope::Begin(ScriptCallScope* scope) {
    scope->word = 1;
    t_openScopes++;
}

void ScriptCallScope::End(ScriptCallScope* scope) {
    // A word of 0 marks a scope already closed, so a second End changes nothing: Begin, End, End
    // leaves the count where it started.
    if (scope->word == 0) return;
    scope->word = 0;
    t_openScopes--;
}

int32_t ScriptCallScope::OpenCount() {
    return t_openScopes;
}

namespace ScriptBinding {

void* ToObject(ScriptBindingErrorContext*, int32_t, const uint64_t* value) {
    // The object table wins when a value is both a registered id and an entity id.
    if (void* object = ObjectTable::Find(*value)) return object;
    return EntityToObject(World::FindEntityById(*value));
}

void* ToObjectB(ScriptBindingErrorContext*, int32_t, const uint64_t* value) {
    void* object = reinterpret_cast<void*>(static_cast<uintptr_t>(*value));
    return ScriptValues::Contains(object, ScriptValueKind::Box) ? object : nullptr;
}

void AddReport(ScriptBindingErrorContext* context, ScriptReport report) {
    // Logged before the move below, which gives the message away.
    LogToChannel(kScriptLogChannel, "binding 0x%016llx: %s",
                 static_cast<unsigned long long>(context->binding), report.message.c_str());
    t_reports.push_back(std::move(report));
}

void ReportNullArgument(ScriptBindingErrorContext* context, int32_t index, const char* message) {
    ScriptReport report{false, "argument " + std::to_string(index) + ": " + message, {}};
    report.values.push_back({ScriptReportValue::Kind::Integer, index, 0.0, {}});
    AddReport(context, std::move(report));
    context->failed = 1;
}

std::vector<ScriptReport> TakeReports() {
    std::vector<ScriptReport> reports = std::move(t_reports);
    // A moved-from vector has unspecified contents, so it is cleared explicitly.
    t_reports.clear();
    return reports;
}

}  // namespace ScriptBinding

void ThrowBadFunctionCall() {
    AssertFail("callable != empty", "a bound function without a callable was called");
}
