#pragma once

// The JSON-RPC methods the application shell offers developer tools: a no-operation, the
// program's identity text and starting a start entry by name. Their factories are added to
// the method registry before main.

#include "engine/script/method_registry.h"

namespace ShellMethods {
constexpr const char* kNoOperationName = "game.noop";
constexpr const char* kIdentityName = "game.identity";
constexpr const char* kStartEntryName = "game.start";
// Shared by every method of that result or parameter kind.
constexpr const char* kBoolResultText = "boolean";
constexpr const char* kNoParametersText = "none";

RpcMethod* CreateNoOperationMethod();
RpcMethod* CreateIdentityMethod();
RpcMethod* CreateStartEntryMethod();
}  // namespace ShellMethods
