#include "app/shell_methods.h"

#include <cstring>

#include "app/frame/frame_statistics.h"
#include "app/shell_callbacks.h"
#include "app/start_by_name.h"
#include "engine/memory/memory.h"
#include "platform/loading/progress_screen.h"
#include "platform/rpc/rpc_method_handler.h"

namespace ShellMethods {
namespace {

StartEntryOutcome RunStartEntry(const char* text) {
    if (text == nullptr) return StartEntryOutcome::NotStarted;
    switch (TryStartByNameCopy(std::string_view(text))) {
        case StartCopyResult::Started:
            return StartEntryOutcome::Started;
        case StartCopyResult::NoMemory:
            return StartEntryOutcome::NoMemory;
        default:
            return StartEntryOutcome::NotStarted;
    }
}

template <typename Signature>
RpcMethod* Make(typename RpcMethodHandler<Signature>::Function function, const char* name,
                const char* resultText, const char* parameterText) {
    void* block = MemAlloc(sizeof(RpcMethodHandler<Signature>));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(RpcMethodHandler<Signature>));
    return MethodHandler::Construct<Signature>(block, function, name, resultText, parameterText,
                                               RpcMethodRegistry::Instance());
}

RpcMethodRegistration g_noOperation{kNoOperationName, nullptr, nullptr, nullptr, nullptr};
RpcMethodRegistration g_identity{kIdentityName, nullptr, nullptr, nullptr, nullptr};
RpcMethodRegistration g_startEntry{kStartEntryName, nullptr, nullptr, nullptr, nullptr};
RpcMethodRegistration g_frameStatistics{kFrameStatisticsName, nullptr, nullptr, nullptr, nullptr};
RpcMethodRegistration g_progressScreen{kProgressScreenName, nullptr, nullptr, nullptr, nullptr};

[[maybe_unused]] const bool g_added =
    RpcMethodRegistry::AddFactory(&g_noOperation, &CreateNoOperationMethod) &&
    RpcMethodRegistry::AddFactory(&g_identity, &CreateIdentityMethod) &&
    RpcMethodRegistry::AddFactory(&g_startEntry, &CreateStartEntryMethod) &&
    RpcMethodRegistry::AddFactory(&g_frameStatistics, &CreateFrameStatisticsMethod) &&
    RpcMethodRegistry::AddFactory(&g_progressScreen, &CreateProgressScreenMethod);

}  // namespace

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

RpcMethod* CreateFrameStatisticsMethod() {
    return Make<rapidjson::Document()>(&BuildFrameStatisticsDocument, kFrameStatisticsName, "object",
                                       kNoParametersText);
}

RpcMethod* CreateProgressScreenMethod() {
    return Make<bool()>(&IsProgressScreenAlive, kProgressScreenName, kBoolResultText, kNoParametersText);
}

}  // namespace ShellMethods
