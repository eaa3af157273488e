#pragma once

// The game's JSON-RPC method handlers: one class per callable signature, each holding its
// callable, its name and its description document, and the in-place construction the
// method factories use.

#include <cstdio>
#include <functional>
#include <new>
#include <string>

#include "engine/script/method_registry.h"

namespace RpcErrors {
constexpr int kInvalidParams = -32602;
constexpr const char* kInvalidParamsMessage = "Invalid params";
constexpr int kInternalError = -32603;
constexpr const char* kInternalErrorMessage = "Internal error";
// Takes the received count, then the required count.
constexpr const char* kInvalidParamsData = "received %u parameters, expected %u";
constexpr size_t kDataCapacity = 128;
}  // namespace RpcErrors

namespace RpcReply {
// The number of the request's parameters: its params member's elements or members; a
// request without one counts as an empty array. False for a params member that is neither
// an array nor an object (the count is then 1: the one value received).
bool ParameterCount(const rapidjson::Value& request, unsigned* count);
// The params member or null.
const rapidjson::Value* Parameters(const rapidjson::Value& request);
// Adds the error object {code, message} to the reply's root, with the data text when given.
void AddError(rapidjson::Document& reply, int code, const char* message, const char* data = nullptr);
// Adds the invalid-params error object to the reply's root, with its data text when asked.
void AddInvalidParams(rapidjson::Document& reply, unsigned received, unsigned required, bool withData);
}  // namespace RpcReply

// What the start-entry method's callable came to: false, true, or no memory for its copy of
// the name (answered with the internal error, not a stop).
enum class StartEntryOutcome : uint8_t { NotStarted, Started, NoMemory };

template <typename Signature>
class RpcMethodHandler;

template <typename Result, typename... Arguments>
class RpcMethodHandler<Result(Arguments...)> : public RpcMethod {
public:
    using Function = Result (*)(Arguments...);
    static constexpr unsigned kRequiredParameters = sizeof...(Arguments);

    RpcMethodHandler(Function function, const char* methodName, const char* resultText,
                     const char* parameterText, rapidjson::MemoryPoolAllocator<>* allocator)
        : name(methodName != nullptr ? methodName : ""), description(rapidjson::kObjectType, allocator) {
        if (function != nullptr) callable = function;
        RpcMethodRegistry::DescribeMethod(name.c_str(), resultText, parameterText, "", &description);
    }

    bool Invoke(const rapidjson::Value& request, rapidjson::Document& reply) override {
        unsigned count = 0;
        const bool structured = RpcReply::ParameterCount(request, &count);
        if (!structured || count != kRequiredParameters) {
            RpcReply::AddInvalidParams(reply, count, kRequiredParameters, true);
            return false;
        }
        return Run(request, reply);
    }
    const char* GetName() const override { return name.c_str(); }
    rapidjson::Document* GetDescription() override { return &description; }

    std::function<Result(Arguments...)> callable;
    std::string name;
    rapidjson::Document description;

private:
    // Calls the callable and stores its result; defined per signature.
    bool Run(const rapidjson::Value& request, rapidjson::Document& reply);
};

// The no-operation method leaves the reply as the registry made it.
template <>
inline bool RpcMethodHandler<void()>::Run(const rapidjson::Value&, rapidjson::Document&) {
    callable();
    return true;
}

// A constant text: the reply refers to it rather than copying it.
template <>
inline bool RpcMethodHandler<const char*()>::Run(const rapidjson::Value&, rapidjson::Document& reply) {
    reply.SetString(rapidjson::StringRef(callable()));
    return true;
}

template <>
inline bool RpcMethodHandler<bool()>::Run(const rapidjson::Value&, rapidjson::Document& reply) {
    reply.SetBool(callable());
    return true;
}

// The one parameter must be a string; anything else is refused without a data text.
template <>
inline bool RpcMethodHandler<StartEntryOutcome(const char*)>::Run(const rapidjson::Value& request,
                                                                  rapidjson::Document& reply) {
    // Invoke has checked that the params member is an array or object of one value.
    const rapidjson::Value* parameters = RpcReply::Parameters(request);
    const rapidjson::Value& parameter =
        parameters->IsArray() ? (*parameters)[0] : parameters->MemberBegin()->value;
    if (!parameter.IsString()) {
        RpcReply::AddInvalidParams(reply, 1, 1, false);
        return false;
    }
    const StartEntryOutcome outcome = callable(parameter.GetString());
    if (outcome == StartEntryOutcome::NoMemory) {
        RpcReply::AddError(reply, RpcErrors::kInternalError, RpcErrors::kInternalErrorMessage);
        return false;
    }
    reply.SetBool(outcome == StartEntryOutcome::Started);
    return true;
}

// A document made for this call: the reply's root becomes a deep copy of its root, so the
// reply outlives it.
template <>
inline bool RpcMethodHandler<rapidjson::Document()>::Run(const rapidjson::Value&,
                                                         rapidjson::Document& reply) {
    rapidjson::Document result = callable();
    reply.CopyFrom(result, reply.GetAllocator());
    return true;
}

namespace MethodHandler {
// Constructs the handler in the caller's zero-filled block of sizeof(handler) bytes, with
// the registry's shared description allocator.
template <typename Signature>
RpcMethodHandler<Signature>* Construct(void* object, typename RpcMethodHandler<Signature>::Function function,
                                       const char* name, const char* resultText, const char* parameterText,
                                       RpcMethodRegistry* registry) {
    rapidjson::MemoryPoolAllocator<>* allocator =
        registry != nullptr ? &registry->descriptionAllocator : nullptr;
    return new (object) RpcMethodHandler<Signature>(function, name, resultText, parameterText, allocator);
}
}  // namespace MethodHandler
