/*
 * Files the shell's JSON-RPC methods with the method registry during static initialisation. Each
 * table entry pairs a static registration with a factory, and a factory, when called, allocates a
 * handler block and binds it to a plain function with its name and descriptive texts. The bound
 * function is only passed by address, so building a method runs none of its work.
 */
#include "app/shell_methods.h"

#include <cstring>

#include "app/frame/frame_statistics.h"
#include "app/shell_callbacks.h"
#include "app/start_by_name.h"
#include "engine/core/log.h"
#include "engine/memory/memory.h"
#include "platform/loading/progress_screen.h"
#include "platform/rpc/rpc_method_handler.h"

namespace ShellMethods {
namespace {

StartEntryOutcome RunStartEntry(const char* text) {
    // Checked first, because a string_view must not be built from a null pointer.
    if (text == nullptr) return StartEntryOutcome::NotStarted;
    switch (TryStartByNameCopy(std::string_view(text))) {
        case StartCopyResult::Started:
            return StartEntryOutcome::Started;
        case StartCopyResult::NoMemory:
            return StartEntryOutcome::NoMemory;
        // Every result other than a start or a lack of memory counts as not started.
        default:
            return StartEntryOutcome::NotStarted;
    }
}

// Signature cannot be deduced from the nested Function type, so each caller names it. Returns null
// when the block cannot be allocated; otherwise the block is zeroed before the handler is
// constructed in it.
template <typename Signature>
RpcMethod* Make(typename RpcMethodHandler<Signature>::Function function, const char* name,
                const char* resultText, const char* parameterText) {
    void* block = MemAlloc(sizeof(RpcMethodHandler<Signature>));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(RpcMethodHandler<Signature>));
    return MethodHandler::Construct<Signature>(block, function, name, resultText, parameterText,
                                               RpcMethodRegistry::Instance());
}

// These have static storage, so the pointers handed to the registry stay valid after AddMethods
// returns.
RpcMethodRegistration g_noOperation{kNoOperationName, nullptr, nullptr, nullptr, nullptr};
RpcMethodRegistration g_identity{kIdentityName, nullptr, nullptr, nullptr, nullptr};
RpcMethodRegistration g_startEntry{kStartEntryName, nullptr, nullptr, nullptr, nullptr};
RpcMethodRegistration g_frameStatistics{kFrameStatisticsName, nullptr, nullptr, nullptr, nullptr};
RpcMethodRegistration g_progressScreen{kProgressScreenName, nullptr, nullptr, nullptr, nullptr};

const MethodFactory kMethods[] = {
    {&g_noOperation, &CreateNoOperationMethod},       {&g_identity, &CreateIdentityMethod},
    {&g_startEntry, &CreateStartEntryMethod},         {&g_frameStatistics, &CreateFrameStatisticsMethod},
    {&g_progressScreen, &CreateProgressScreenMethod},
};
// Each method is filed on its own, so one refused name costs only that method.
[[maybe_unused]] const int32_t g_refused = AddMethods(kMethods);

}  // namespace

// Goes on after a refusal: if two of five entries are refused, the other three are filed, two
// warnings are logged and 2 is returned.
int32_t AddMethods(std::span<const MethodFactory> methods) {
    int32_t refused = 0;
    for (const MethodFactory& method : methods) {
        if (RpcMethodRegistry::AddFactory(method.registration, method.factory)) continue;
        ++refused;
        // An entry may lack a registration or a name; both are caught here so that the warning
        // never formats a null string.
        const char* name = method.registration != nullptr ? method.registration->name : nullptr;
        LogWarning("JSON-RPC method %s was refused by the method registry",
                   name != nullptr ? name : "(unnamed)");
    }
    return refused;
}

RpcMethod* CreateNoOperationMethod() {
    return Make<void()>(&RpcNoOperation, kNoOperationName, "nothing", kNoParametersText);
}

RpcMethod* CreateIdentityMethod() {
    return Make<const char*()>(&GetIdentityText, kIdentityName, "text", kNoParametersText);
}

RpcMethod* CreateStartEntryMethod() {
    return Make<StartEntryOutcome(const char*)>(&RunStartEntry, kStartEntryName, kBoolResultText,
                                                "entry name[@key]");
}

// The statistics document is built by the bound function, not here, so creating the method
// captures no figures.
RpcMethod* CreateFrameStatisticsMethod() {
    return Make<rapidjson::Document()>(&BuildFrameStatisticsDocument, kFrameStatisticsName, "object",
                                       kNoParametersText);
}

RpcMethod* CreateProgressScreenMethod() {
    return Make<bool()>(&IsProgressScreenAlive, kProgressScreenName, kBoolResultText, kNoParametersText);
}

}  // namespace ShellMethods
