/*
 * Reads the params member of a request and writes error objects into a reply, for the handlers to
 * share.
 */
#include "platform/rpc/rpc_method_handler.h"

namespace RpcReply {

const rapidjson::Value* Parameters(const rapidjson::Value& request) {
    // FindMember may only be called on an object.
    if (!request.IsObject()) return nullptr;
    const auto member = request.FindMember("params");
    return member != request.MemberEnd() ? &member->value : nullptr;
}

bool ParameterCount(const rapidjson::Value& request, unsigned* count) {
    const rapidjson::Value* parameters = Parameters(request);
    *count = 0;
    if (parameters == nullptr) return true;
    if (parameters->IsArray()) {
        *count = parameters->Size();
        return true;
    }
    if (parameters->IsObject()) {
        *count = parameters->MemberCount();
        return true;
    }
    *count = 1;
    return false;
}

// The message is stored by reference and must outlive the reply, so pass constant text. The data
// text is copied, because AddInvalidParams builds it in a local buffer.
void AddError(rapidjson::Document& reply, int code, const char* message, const char* data) {
    auto& allocator = reply.GetAllocator();
    // A reply holding another kind of value loses it here, since members need an object root.
    if (!reply.IsObject()) reply.SetObject();
    rapidjson::Value error(rapidjson::kObjectType);
    error.AddMember("code", code, allocator);
    error.AddMember("message", rapidjson::StringRef(message), allocator);
    if (data != nullptr) {
        rapidjson::Value text;
        text.SetString(data, allocator);
        error.AddMember("data", text, allocator);
    }
    reply.AddMember("error", error, allocator);
}

void AddInvalidParams(rapidjson::Document& reply, unsigned received, unsigned required, bool withData) {
    if (!withData) return AddError(reply, RpcErrors::kInvalidParams, RpcErrors::kInvalidParamsMessage);
    char data[RpcErrors::kDataCapacity];
    // Three values for a one-parameter method give "received 3 parameters, expected 1".
    std::snprintf(data, sizeof(data), RpcErrors::kInvalidParamsData, received, required);
    AddError(reply, RpcErrors::kInvalidParams, RpcErrors::kInvalidParamsMessage, data);
}

}  // namespace RpcReply
