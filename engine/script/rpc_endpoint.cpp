/*
 * Serves JSON-RPC as newline-separated text over loopback TCP, with the work split between two
 * threads. The socket thread polls the connections, cuts their bytes into lines and queues the
 * lines per connection. Serve, run by the thread that calls it, takes a fair share of those lines,
 * runs the handlers and queues the replies, then wakes the socket thread to send them. g_mutex
 * guards the queues between the two, while the connections themselves belong to the socket thread
 * alone. Open has to succeed before Serve does anything, and Close ends the thread before it frees
 * what the thread uses.
 */
#include "engine/script/rpc_endpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/log.h"
#include "engine/data/json_text.h"
#include "engine/jobs/threads.h"
#include "engine/script/method_registry.h"

namespace RpcEndpoint {
namespace {

constexpr int32_t kLogChannel = 1;
constexpr int kBacklog = 4;
// Bounds each sleep in poll, so a paused listener is looked at again even when no connection
// stirs.
constexpr int kPollMs = 50;
// A connection is read in chunks, a few per round, so that one that never stops sending
// cannot hold the socket thread away from the others or from a stop.
constexpr size_t kReadChunkBytes = 4096;
// With 4096-byte chunks, one connection can hand over at most 65536 bytes per round.
constexpr int kReadChunksPerRound = 16;
// At a descriptor or memory limit the listener stays readable while accept fails: it is left
// alone this long before the next try.
constexpr int kAcceptBackoffMs = 1000;

// Replies find their connection by id rather than by fd, because the system gives a closed
// descriptor's number to a later connection.
struct Connection {
    int fd;
    uint64_t id;
    LineSplitter lines;
    std::string output;
    bool readable;  // its queue and its untaken replies are both below their bounds
};

// An oversized line arrives with empty text: its content was discarded and only the fact is passed
// on, so that it still gets an error reply.
struct Incoming {
    std::string line;
    bool oversized;
};

// The lines of one connection waiting for a frame, with the bytes they hold.
struct Backlog {
    std::deque<Incoming> lines;
    size_t bytes = 0;
};

struct Outgoing {
    uint64_t connection;
    std::string text;
};

std::mutex g_mutex;  // guards the backlogs, the replies and the round's place
// A connection has an entry only while it has lines waiting: QueueLine creates it and
// TakeFairShare erases it with its last line.
std::map<uint64_t, Backlog> g_incoming;
std::deque<Outgoing> g_outgoing;
uint64_t g_nextServed = 0;  // the connection a frame's round starts with
ThreadHandle g_thread = {};
int g_listener = -1;
int g_wake[2] = {-1, -1};
uint16_t g_port = 0;
bool g_stop = false;  // written before the wake byte, read by the socket thread after it

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

std::string Text(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The message is referenced, not copied, so it must outlive the document; the callers pass
// literals. Without an id the reply carries a null one.
void ErrorReply(rapidjson::Document* out, int code, const char* message, const rapidjson::Value* id) {
    auto& allocator = out->GetAllocator();
    out->SetObject();
    out->AddMember("jsonrpc", "2.0", allocator);
    rapidjson::Value error(rapidjson::kObjectType);
    error.AddMember("code", code, allocator);
    error.AddMember("message", rapidjson::StringRef(message), allocator);
    out->AddMember("error", error, allocator);
    rapidjson::Value copy;
    if (id != nullptr) copy.CopyFrom(*id, allocator);
    out->AddMember("id", copy, allocator);
}

// A number that overflowed a double parses as infinite and could not be written back.
bool ValidId(const rapidjson::Value& id) {
    return id.IsNull() || id.IsString() || (id.IsNumber() && std::isfinite(id.GetDouble()));
}
// The reply to one request object into out; false for a notification, which gets none.
bool Answer(const rapidjson::Value& request, rapidjson::Document* out) {
    if (!request.IsObject()) {
        ErrorReply(out, Codes::kInvalidRequest, "Invalid Request", nullptr);
        return true;
    }
    const auto idMember = request.FindMember("id");
    const bool notification = idMember == request.MemberEnd();
    // An id of an unusable type, such as an object, makes the request invalid, and the error then
    // goes out with a null id instead of echoing it.
    const rapidjson::Value* id = notification || !ValidId(idMember->value) ? nullptr : &idMember->value;
    const auto version = request.FindMember("jsonrpc");
    const auto method = request.FindMember("method");
    const auto params = request.FindMember("params");
    // The missing-member checks come first in each pair, so an absent member is never
    // dereferenced. Params may be left out, but if present must be an array or an object. A
    // malformed request without an id fails here and is answered, unlike a well-formed
    // notification.
    const bool valid =
        version != request.MemberEnd() && version->value.IsString() &&
        std::strcmp(version->value.GetString(), "2.0") == 0 && method != request.MemberEnd() &&
        method->value.IsString() &&
        (params == request.MemberEnd() || params->value.IsArray() || params->value.IsObject()) &&
        (notification || ValidId(idMember->value));
    if (!valid) {
        ErrorReply(out, Codes::kInvalidRequest, "Invalid Request", id);
        return true;
    }
    RpcMethod* handler = RpcMethodRegistry::Construct(method->value.GetString());
    if (handler == nullptr) {
        if (notification) return false;
        ErrorReply(out, Codes::kMethodNotFound, "Method not found", id);
        return true;
    }
    rapidjson::Document reply;
    reply.SetObject();
    const bool ran = handler->Invoke(request, reply);
    // The handler has run by now; for a notification just its reply is dropped, whether it
    // succeeded or not.
    if (notification) return false;
    auto& allocator = out->GetAllocator();
    out->SetObject();
    out->AddMember("jsonrpc", "2.0", allocator);
    rapidjson::Value body;
    if (ran) {
        // A deep copy, because the reply's memory goes away with the local document when this
        // function returns.
        body.CopyFrom(reply, allocator);
        out->AddMember("result", body, allocator);
    } else {
        const auto error = reply.FindMember("error");
        // If the handler refused without giving an error member, body stays null and the reply's
        // error is null.
        if (error != reply.MemberEnd()) body.CopyFrom(error->value, allocator);
        out->AddMember("error", body, allocator);
    }
    rapidjson::Value copy;
    // The id can't be null here: notifications have already returned, and the validity check
    // refused unusable ids.
    copy.CopyFrom(*id, allocator);
    out->AddMember("id", copy, allocator);
    return true;
}

bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A failed write to a full pipe does no harm: the bytes already in it wake the poll just as well.
void Wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_wake[1], &byte, 1);
}

bool Backlogged(const Backlog& backlog) {
    return backlog.lines.size() >= kMaxQueuedLines || backlog.bytes >= kMaxQueuedBytes;
}

// The line splitter's callback, with the context pointing at the connection's id. It takes g_mutex
// itself, so it must not be called with that lock held.
void QueueLine(std::string line, bool oversized, void* connection) {
    const uint64_t id = *static_cast<const uint64_t*>(connection);
    std::lock_guard lock(g_mutex);
    Backlog& backlog = g_incoming[id];
    // The extra byte stands for the newline, so a 4-byte line counts as 5 and empty lines count
    // too. TakeFairShare must subtract the same amount.
    backlog.bytes += line.size() + 1;
    backlog.lines.push_back({std::move(line), oversized});
}

// Reads what the connection has sent, a few chunks at most, and stops early once its backlog
// is full; false when the peer closed or the connection failed.
bool ReadFrom(Connection* c) {
    char chunk[kReadChunkBytes];
    for (int i = 0; i < kReadChunksPerRound; ++i) {
        const ssize_t n = recv(c->fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            c->lines.Append(chunk, static_cast<size_t>(n), &QueueLine, &c->id);
            // Locked only after Append, whose callback takes the same non-recursive mutex. The
            // check follows a whole chunk, so the lines of that chunk can carry the backlog
            // somewhat past its bound.
            std::lock_guard lock(g_mutex);
            const auto backlog = g_incoming.find(c->id);
            if (backlog != g_incoming.end() && Backlogged(backlog->second)) return true;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;  // closed, or failed
    }
    // Whatever is still unread stays in the socket, and poll reports it again in a later round.
    return true;
}

// Sends as much as the socket takes. A full socket is no failure: the rest stays in output, and a
// non-empty output makes the next round poll for POLLOUT. MSG_NOSIGNAL turns a write to a closed
// peer into an error return instead of a SIGPIPE.
bool WriteTo(Connection* c) {
    while (!c->output.empty()) {
        const ssize_t n = send(c->fd, c->output.data(), c->output.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c->output.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
    return true;
}

// Hands each connection its replies and notes which connections may be read this round.
void TakeReplies(std::vector<Connection>* connections) {
    std::deque<Outgoing> replies;
    std::lock_guard lock(g_mutex);
    replies.swap(g_outgoing);
    for (Outgoing& reply : replies)
        for (Connection& c : *connections)
            if (c.id == reply.connection) c.output += reply.text;  // a closed one's reply is dropped
    for (Connection& c : *connections) {
        const auto backlog = g_incoming.find(c.id);
        const bool full = backlog != g_incoming.end() && Backlogged(backlog->second);
        // A connection that is not readable is not polled for input, so its unread data stays in
        // the socket and slows the sender down. It becomes readable again once Serve shrinks the
        // backlog or the peer takes its replies.
        c.readable = !full && c.output.size() < kMaxUntakenReplyBytes;
    }
}

// Drops the lines still queued for a closed connection, so Serve doesn't run requests that nobody
// waits for.
void Forget(uint64_t connection) {
    std::lock_guard lock(g_mutex);
    g_incoming.erase(connection);
}

// Past the limit of untaken replies the peer is not reading at all: it is closed.
bool WithinReplyLimit(const Connection& c) {
    if (c.output.size() <= kCloseReplyBytes) return true;
    LogToChannel(kLogChannel, "rpc endpoint: closing connection %" PRIu64 ": %zu bytes of replies not taken",
                 c.id, c.output.size());
    return false;
}

struct Acceptor {
    int64_t pausedUntilMs = 0;
    bool said = false;  // the failure was logged, and is not again until an accept succeeds
};

// The monotonic clock keeps the accept pause at its length when the wall time is changed.
int64_t NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Accept(std::vector<Connection>* connections, uint64_t* nextId, Acceptor* acceptor) {
    const int fd = accept4(g_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
        // Ids count up from 1 and are not given out again, so a late reply can't reach a newer
        // connection.
        connections->push_back({fd, (*nextId)++, {}, {}, true});
        acceptor->said = false;
        return;
    }
    // These pass by themselves, for instance when the peer gave up before the accept, so the
    // listener isn't paused for them.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return;
    // Out of descriptors or memory: the pending connection stays queued, and the listener is
    // left alone for a while instead of being polled again at once.
    acceptor->pausedUntilMs = NowMs() + kAcceptBackoffMs;
    if (acceptor->said) return;
    acceptor->said = true;
    LogToChannel(kLogChannel, "rpc endpoint: cannot take a new connection (%s); trying again every %d ms",
                 std::strerror(errno), kAcceptBackoffMs);
}

void SocketThread(void*) {
    std::vector<Connection> connections;
    uint64_t nextId = 1;
    Acceptor acceptor;
    for (;;) {
        TakeReplies(&connections);
        const bool listening = NowMs() >= acceptor.pausedUntilMs;
        // Slots 0 and 1 are the listener and the wake pipe, so connection i is at fds[i + 2]. Poll
        // skips a negative descriptor, which is how a paused listener is left out.
        std::vector<pollfd> fds = {{listening ? g_listener : -1, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        for (const Connection& c : connections) {
            const short events =
                static_cast<short>((c.readable ? POLLIN : 0) | (c.output.empty() ? 0 : POLLOUT));
            fds.push_back({c.fd, events, 0});
        }
        if (poll(fds.data(), fds.size(), kPollMs) < 0 && errno != EINTR) break;
        // The pipe is drained before g_stop is read. If a stop is set just after that check, its
        // wake byte is still in the pipe and ends the next poll at once.
        if ((fds[1].revents & POLLIN) != 0) {
            char drain[64];
            while (read(g_wake[0], drain, sizeof(drain)) > 0) {
            }
        }
        {
            std::lock_guard lock(g_mutex);
            if (g_stop) break;
        }
        for (size_t i = 0; i < connections.size();) {
            Connection& c = connections[i];
            const short events = fds[i + 2].revents;
            bool keep = (events & (POLLERR | POLLNVAL)) == 0;
            // A hang-up also leads to a read, so that lines sent just before the peer closed can
            // still be queued.
            if (keep && (events & (POLLIN | POLLHUP)) != 0) keep = ReadFrom(&c);
            // Writing is tried whatever poll reported; with nothing to send it returns at once.
            if (keep) keep = WriteTo(&c) && WithinReplyLimit(c);
            if (keep) {
                ++i;
                continue;
            }
            close(c.fd);
            Forget(c.id);
            // Both lists lose the same element to keep the i + 2 pairing. Closing connection 1
            // removes fds[3], so the former connection 2 becomes 1 with its events now at fds[3];
            // i therefore stays where it is.
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
            fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i + 2));
        }
        // Comes after the loop because a new connection has no slot in fds yet; added earlier, it
        // would be looked up past the end.
        if ((fds[0].revents & POLLIN) != 0) Accept(&connections, &nextId, &acceptor);
    }
    for (Connection& c : connections) close(c.fd);
}

// Takes up to kMaxLinesPerServe lines, one from each connection in turn, starting where the
// last frame's round stopped, so that no connection's backlog keeps another waiting.
std::vector<std::pair<uint64_t, Incoming>> TakeFairShare() {
    std::vector<std::pair<uint64_t, Incoming>> taken;
    std::lock_guard lock(g_mutex);
    while (taken.size() < kMaxLinesPerServe && !g_incoming.empty()) {
        // Finds the first waiting id at or after g_nextServed and wraps to the lowest. With ids 3
        // and 7 waiting and g_nextServed 4, it takes from 7, then from 3, then from 7 again while
        // they have lines.
        auto it = g_incoming.lower_bound(g_nextServed);
        if (it == g_incoming.end()) it = g_incoming.begin();
        Backlog& backlog = it->second;
        backlog.bytes -= backlog.lines.front().line.size() + 1;
        taken.emplace_back(it->first, std::move(backlog.lines.front()));
        backlog.lines.pop_front();
        g_nextServed = it->first + 1;
        // An entry must not stay behind empty, because the next pass calls front() without
        // checking.
        if (backlog.lines.empty()) g_incoming.erase(it);
    }
    return taken;
}

}  // namespace

// Text after the last newline is kept for the next call: "ab\ncd" passes on "ab" and holds "cd"
// until its newline arrives. The newline itself is not passed on.
void LineSplitter::Append(const char* bytes, size_t count, Take take, void* context) {
    input_.append(bytes, count);
    size_t start = 0;
    for (;;) {
        const size_t end = input_.find('\n', start);
        if (end == std::string::npos) break;
        // While skipping, the text up to this newline is the tail of a line already reported as
        // oversized, so it is dropped and normal splitting resumes after it.
        if (!skipping_) take(input_.substr(start, end - start), false, context);
        skipping_ = false;
        start = end + 1;
    }
    input_.erase(0, start);
    if (input_.size() > kMaxLineBytes) {
        // Reported once, as soon as the unfinished line passes the limit; later pieces are
        // discarded as they come, so a line without an end can't make the buffer grow without
        // bound.
        if (!skipping_) take(std::string(), true, context);
        skipping_ = true;
        input_.clear();
    }
}

// Returns the reply without its newline, or an empty string when nothing is to be sent. It uses no
// socket or queue state, so it works without an open endpoint.
std::string HandleLine(const std::string& line) {
    rapidjson::Document request;
    const JsonTextResult parsed = ParseJsonText(&request, line.c_str(), line.size());
    rapidjson::Document out;
    if (parsed == JsonTextResult::kInvalid) {
        ErrorReply(&out, Codes::kParseError, "Parse error", nullptr);
        return Text(out);
    }
    if (parsed == JsonTextResult::kTooDeep) {
        ErrorReply(&out, Codes::kInvalidRequest, "Invalid Request", nullptr);
        return Text(out);
    }
    if (!request.IsArray()) return Answer(request, &out) ? Text(out) : std::string();
    if (request.Empty()) {
        ErrorReply(&out, Codes::kInvalidRequest, "Invalid Request", nullptr);
        return Text(out);
    }
    out.SetArray();
    // Each element is answered separately, so a bad one gets its own error and the others still
    // run. Notifications add nothing: two requests and one notification give an array of two, and
    // a batch of notifications alone gives no reply.
    for (const rapidjson::Value& element : request.GetArray()) {
        rapidjson::Document one;
        if (!Answer(element, &one)) continue;
        rapidjson::Value copy;
        copy.CopyFrom(one, out.GetAllocator());
        out.PushBack(copy, out.GetAllocator());
    }
    return out.Empty() ? std::string() : Text(out);
}

std::string OversizedLineReply() {
    rapidjson::Document out;
    ErrorReply(&out, Codes::kInvalidRequest, "Invalid Request", nullptr);
    return Text(out);
}

// When already open it returns true and keeps the current port, whatever port is asked for.
bool Open(uint16_t port) {
    if (g_listener >= 0) return true;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LogToChannel(kLogChannel, "rpc endpoint: no socket: %s", std::strerror(errno));
        return false;
    }
    const int reuse = 1;
    // Lets the port be bound again soon after a close, while old connections on it are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof(address);
    // getsockname reads the address back, so with port 0 the number the system picked ends up in
    // g_port.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, kBacklog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || !SetNonBlocking(fd) ||
        pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        LogToChannel(kLogChannel, "rpc endpoint: cannot listen on 127.0.0.1:%u: %s", port,
                     std::strerror(errno));
        close(fd);
        return false;
    }
    g_listener = fd;
    g_port = ntohs(address.sin_port);
    // An earlier Close leaves this true, so it must be cleared before the new thread starts or
    // that thread would stop in its first round.
    g_stop = false;
    const ThreadParams params = {0, 0, -1, 0, "rpc endpoint"};
    int32_t error = 0;
    if (!CreateThread(&g_thread, params, &SocketThread, nullptr, &error)) {
        LogToChannel(kLogChannel, "rpc endpoint: no thread to serve 127.0.0.1:%u (%s); running without it",
                     g_port, std::strerror(error));
        // Undoes all the steps above, so IsOpen reports false and a later Open starts afresh.
        close(g_wake[0]);
        close(g_wake[1]);
        close(fd);
        g_listener = -1;
        g_wake[0] = g_wake[1] = -1;
        g_port = 0;
        return false;
    }
    LogToChannel(kLogChannel, "rpc endpoint: listening on 127.0.0.1:%u", g_port);
    return true;
}

bool IsOpen() {
    return g_listener >= 0;
}

uint16_t Port() {
    return g_port;
}

int32_t Serve() {
    if (g_listener < 0) return 0;
    const std::vector<std::pair<uint64_t, Incoming>> lines = TakeFairShare();
    if (lines.empty()) return 0;
    std::deque<Outgoing> replies;
    // Handlers run here without g_mutex held, so a slow one doesn't stop the socket thread from
    // reading and writing.
    for (const auto& [connection, in] : lines) {
        std::string reply = in.oversized ? OversizedLineReply() : HandleLine(in.line);
        if (!reply.empty()) replies.push_back({connection, reply + "\n"});
    }
    {
        std::lock_guard lock(g_mutex);
        for (Outgoing& reply : replies) g_outgoing.push_back(std::move(reply));
    }
    Wake();  // replies to send, or a connection whose backlog shrank may be read again
    // Counts the lines handled, including notifications that produced no reply.
    return static_cast<int32_t>(lines.size());
}

// Connections with no line waiting have no entry and so are not counted.
Backlogs CurrentBacklogs() {
    Backlogs out;
    std::lock_guard lock(g_mutex);
    for (const auto& [connection, backlog] : g_incoming) {
        ++out.connections;
        out.lines += backlog.lines.size();
        out.largestLines = std::max(out.largestLines, backlog.lines.size());
        out.largestBytes = std::max(out.largestBytes, backlog.bytes);
    }
    return out;
}

// The lock is released before the thread is closed, because the socket thread needs it to see
// g_stop. The listener, the pipe and the queues follow only after Thread::Close, since that thread
// uses them until it ends. It closes the connections itself.
void Close() {
    if (g_listener < 0) return;
    {
        std::lock_guard lock(g_mutex);
        g_stop = true;
    }
    Wake();
    Thread::Close(&g_thread);
    close(g_listener);
    close(g_wake[0]);
    close(g_wake[1]);
    g_listener = -1;
    g_wake[0] = g_wake[1] = -1;
    g_port = 0;
    std::lock_guard lock(g_mutex);
    g_incoming.clear();
    g_outgoing.clear();
    g_nextServed = 0;
}

}  // namespace RpcEndpoint
