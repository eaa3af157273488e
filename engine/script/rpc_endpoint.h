#pragma once

// The JSON-RPC 2.0 endpoint developer tools on this machine call: TCP bound to 127.0.0.1
// only, since one method starts entries and the peer is not checked. One request per line,
// one reply per line. The socket thread only reads and writes; requests run when the frame
// calls Serve, so a method never races the world. Each connection's waiting lines and untaken
// replies are bounded: past either bound the connection is not read until the frame or the
// peer catches up, and a frame answers a bounded number of lines, shared between connections.

#include <cstddef>
#include <cstdint>
#include <string>

namespace RpcEndpoint {

constexpr size_t kMaxLineBytes = 64 * 1024;
// A connection is not read while this many of its lines, or this many bytes of them, wait.
constexpr size_t kMaxQueuedLines = 256;
constexpr size_t kMaxQueuedBytes = 256 * 1024;
// A connection is not read while this many bytes of its replies are not taken, and is closed
// past the second bound (reached only by replies to lines it sent before it was paused).
constexpr size_t kMaxUntakenReplyBytes = 256 * 1024;
constexpr size_t kCloseReplyBytes = 16 * 1024 * 1024;
// The most lines one Serve answers.
constexpr size_t kMaxLinesPerServe = 64;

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
// Runs up to kMaxLinesPerServe waiting requests whole, on the calling thread, one from each
// connection in turn, and hands their replies to the socket thread. Answers the number of
// lines served.
int32_t Serve();

// The lines waiting for Serve, for tests of the bounds.
struct Backlogs {
    size_t connections = 0;  // connections with a line waiting
    size_t lines = 0;
    size_t largestLines = 0;  // the most waiting on one connection
    size_t largestBytes = 0;  // the most bytes of lines waiting on one connection
};
Backlogs CurrentBacklogs();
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
