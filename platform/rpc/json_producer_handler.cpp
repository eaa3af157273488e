#include "platform/rpc/json_producer_handler.h"

#include "platform/rpc/rpc_method_handler.h"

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
    char buffer[kParsePoolBytes];
    rapidjson::MemoryPoolAllocator<> parsePool(buffer, sizeof(buffer));
    rapidjson::Document result(&parsePool);
    result.Parse(text);
    if (result.HasParseError()) {
        RpcReply::AddError(reply, RpcErrors::kInternalError, RpcErrors::kInternalErrorMessage);
        return false;
    }
    reply.CopyFrom(result, reply.GetAllocator());
    return true;
}
