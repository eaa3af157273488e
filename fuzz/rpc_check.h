#pragma once

// The promise every JSON-RPC reply keeps, whatever the request: nothing, or one line of JSON.

#include <cstdlib>
#include <string>

#include <rapidjson/document.h>

namespace FuzzRpc {

inline void CheckReply(const std::string& reply) {
    if (reply.empty()) return;
    if (reply.find('\n') != std::string::npos) std::abort();
    rapidjson::Document document;
    document.Parse(reply.c_str(), reply.size());
    if (document.HasParseError() || !(document.IsObject() || document.IsArray())) std::abort();
}

}  // namespace FuzzRpc
