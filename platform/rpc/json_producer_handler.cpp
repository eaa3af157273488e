/*
 * Wraps a function that returns JSON text as an RPC method: the constructor fills the description,
 * and each Invoke parses the text, checks its numbers and copies the result into the reply.
 */
#include "platform/rpc/json_producer_handler.h"

#include <cmath>

#include "platform/rpc/rpc_method_handler.h"

namespace {

// A number past the range of a double parses as infinity, which no JSON text can carry.
bool AllNumbersFinite(const rapidjson::Value& value) {
    // Integers are not held as doubles and fall through to true, as do strings, booleans and null.
    if (value.IsDouble()) return std::isfinite(value.GetDouble());
    if (value.IsArray()) {
        for (const rapidjson::Value& item : value.GetArray()) {
            if (!AllNumbersFinite(item)) return false;
        }
    }
    if (value.IsObject()) {
        for (const auto& member : value.GetObject()) {
            if (!AllNumbersFinite(member.value)) return false;
        }
    }
    return true;
}

}  // namespace

// Only the name's pointer is kept, so the text must outlive the handler.
JsonProducerHandler::JsonProducerHandler(Producer producer, const char* methodName)
    : callable(producer),
      name(methodName != nullptr ? methodName : ""),
      pool(kPoolChunkBytes),
      document(rapidjson::kObjectType, &pool, kStackBytes) {
    RpcMethodRegistry::DescribeMethod(name, "object", "none", "", &document);
}

bool JsonProducerHandler::Invoke(const rapidjson::Value&, rapidjson::Document& reply) {
    const char* text = callable != nullptr ? callable() : nullptr;
    if (text == nullptr) {
        RpcReply::AddError(reply, RpcErrors::kInternalError, RpcErrors::kInternalErrorMessage);
        return false;
    }
    // The stack buffer serves small results; the pool takes heap chunks once it is full.
    char buffer[kParsePoolBytes];
    rapidjson::MemoryPoolAllocator<> parsePool(buffer, sizeof(buffer));
    rapidjson::Document result(&parsePool);
    result.Parse(text);
    if (result.HasParseError() || !AllNumbersFinite(result)) {
        RpcReply::AddError(reply, RpcErrors::kInternalError, RpcErrors::kInternalErrorMessage);
        return false;
    }
    // The parsed values live in parsePool, which ends with this call, so they are copied into the
    // reply's own allocator.
    reply.CopyFrom(result, reply.GetAllocator());
    return true;
}
