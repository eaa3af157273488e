#pragma once

// The JSON-RPC 2.0 endpoint developer tools on this machine call: TCP bound to 127.0.0.1
// only, since one method starts entries and the peer is not checked. One request per line,
// one reply per line. The socket thread only reads and writes; requests run when the frame
// calls Serve, so a method never races the world.

#include <cstddef>
#include <cstdint>
#include <string>

namespace RpcEndpoint {

constexpr size_t kMaxLineBytes = 64 * 1024;

namespace Codes {
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
}  // namespace Codes

// Opens the endpoint on the port (0: one the system picks) and logs the port it listens on;
// false, with a log line, when it cannot. A second open while open changes nothing.
bool Open(uint16_t port);
bool IsOpen();
uint16_t Port();
// Runs every request whole that arrived since the last call, on the calling thread, and hands
// their replies to the socket thread. Answers the number of lines served.
int32_t Serve();
// Joins the socket thread and closes every connection; lines not yet served are dropped.
void Close();

// Cuts the bytes of one connection into request lines, in the order they arrive. A line
// longer than kMaxLineBytes is handed on once, empty and marked oversized, and the rest of it
// up to its newline is dropped.
class LineSplitter {
public:
    using Take = void (*)(std::string line, bool oversized, void* context);
    void Append(const char* bytes, size_t count, Take take, void* context);

private:
    std::string input_;
    bool skipping_ = false;  // the rest of an oversized line is being dropped
};

// The reply line for one request line, empty for a notification or a batch of them.
std::string HandleLine(const std::string& line);
// The reply line for a line cut off at kMaxLineBytes.
std::string OversizedLineReply();

}  // namespace RpcEndpoint
