#pragma once

// The JSON-RPC methods the game offers developer tools: a no-operation, the program's
// identity text, starting a start entry by name, the recent frame statistics and whether the
// progress screen lives. Their factories are added to
// the method registry before main.

#include <cstdint>
#include <span>

#include "engine/script/method_registry.h"

namespace ShellMethods {
constexpr const char* kNoOperationName = "game.noop";
constexpr const char* kIdentityName = "game.identity";
constexpr const char* kStartEntryName = "game.start";
constexpr const char* kFrameStatisticsName = "game.frameStatistics";
constexpr const char* kProgressScreenName = "game.progressScreen";
// Shared by every method of that result or parameter kind.
constexpr const char* kBoolResultText = "boolean";
constexpr const char* kNoParametersText = "none";

struct MethodFactory {
    RpcMethodRegistration* registration;
    RpcMethodFactory factory;
};
// Files every method with the registry, each on its own, and logs a warning naming each one
// the registry refuses; returns how many were refused.
int32_t AddMethods(std::span<const MethodFactory> methods);

RpcMethod* CreateNoOperationMethod();
RpcMethod* CreateIdentityMethod();
RpcMethod* CreateStartEntryMethod();
RpcMethod* CreateFrameStatisticsMethod();
RpcMethod* CreateProgressScreenMethod();
}  // namespace ShellMethods
