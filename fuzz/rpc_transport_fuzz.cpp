// The JSON-RPC transport: a connection's bytes, arriving in reads of changing sizes, cut into
// lines and each answered. A byte 0xff followed by a count stands for that many kilobytes of
// filler, so that lines past the length limit are within reach.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/script/rpc_endpoint.h"
#include "fuzz/rpc_check.h"

namespace {

constexpr uint8_t kFillerMark = 0xff;

std::string Expand(const uint8_t* data, size_t size) {
    std::string stream;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == kFillerMark && i + 1 < size) {
            stream.append(static_cast<size_t>(data[++i]) * 1024, 'x');
        } else {
            stream.push_back(static_cast<char>(data[i]));
        }
    }
    return stream;
}

void Answer(std::string line, bool oversized, void* taken) {
    if (line.find('\n') != std::string::npos || (oversized && !line.empty())) std::abort();
    ++*static_cast<size_t*>(taken);
    FuzzRpc::CheckReply(oversized ? RpcEndpoint::OversizedLineReply() : RpcEndpoint::HandleLine(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string stream = Expand(data, size);
    RpcEndpoint::LineSplitter splitter;
    size_t taken = 0;
    size_t newlines = 0;
    // Read sizes follow the stream's own bytes, so the same input always arrives the same way.
    for (size_t at = 0; at < stream.size();) {
        const size_t count = std::min<size_t>(stream.size() - at, 1 + static_cast<uint8_t>(stream[at]) * 37);
        for (size_t i = at; i < at + count; ++i) newlines += stream[i] == '\n';
        splitter.Append(stream.data() + at, count, &Answer, &taken);
        at += count;
    }
    if (taken > newlines + stream.size() / RpcEndpoint::kMaxLineBytes) std::abort();  // no line made up
    return 0;
}
