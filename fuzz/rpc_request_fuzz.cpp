// JSON-RPC requests: one request line through the method registry with the game's methods.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/script/rpc_endpoint.h"
#include "fuzz/rpc_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    FuzzRpc::CheckReply(RpcEndpoint::HandleLine(line));
    return 0;
}
