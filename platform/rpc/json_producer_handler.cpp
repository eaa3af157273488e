#include "platform/rpc/json_producer_handler.h"

namespace {

constexpr int kInternalError = -32603;

void AddInternalError(rapidjson::Document& reply) {
    auto& allocator = reply.GetAllocator();
    rapidjson::Value error(rapidjson::kObjectType);
    error.AddMember("code", kInternalError, allocator);
    error.AddMember("message", "Internal error", allocator);
    if (!reply.IsObject()) reply.SetObject();
    reply.AddMember("error", error, allocator);
}

}  // namespace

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
        AddInternalError(reply);
        return false;
    }
    char buffer[kParsePoolBytes];
    rapidjson::MemoryPoolAllocator<> parsePool(buffer, sizeof(buffer));
    rapidjson::Document result(&parsePool);
    result.Parse(text);
    if (result.HasParseError()) {
        AddInternalError(reply);
        return false;
    }
    reply.CopyFrom(result, reply.GetAllocator());
    return true;
}
