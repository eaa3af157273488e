#include "engine/script/rpc_endpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/log.h"
#include "engine/script/method_registry.h"

namespace RpcEndpoint {
namespace {

constexpr int32_t kLogChannel = 1;
constexpr int kBacklog = 4;
constexpr int kPollMs = 50;

struct Connection {
    int fd;
    uint64_t id;
    LineSplitter lines;
    std::string output;
};

struct Incoming {
    uint64_t connection;
    std::string line;
    bool oversized;
};

struct Outgoing {
    uint64_t connection;
    std::string text;
};

std::mutex g_mutex;  // guards the two queues
std::deque<Incoming> g_incoming;
std::deque<Outgoing> g_outgoing;
std::thread g_thread;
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
    const rapidjson::Value* id = notification || !ValidId(idMember->value) ? nullptr : &idMember->value;
    const auto version = request.FindMember("jsonrpc");
    const auto method = request.FindMember("method");
    const auto params = request.FindMember("params");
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
    if (notification) return false;
    auto& allocator = out->GetAllocator();
    out->SetObject();
    out->AddMember("jsonrpc", "2.0", allocator);
    rapidjson::Value body;
    if (ran) {
        body.CopyFrom(reply, allocator);
        out->AddMember("result", body, allocator);
    } else {
        const auto error = reply.FindMember("error");
        if (error != reply.MemberEnd()) body.CopyFrom(error->value, allocator);
        out->AddMember("error", body, allocator);
    }
    rapidjson::Value copy;
    copy.CopyFrom(*id, allocator);
    out->AddMember("id", copy, allocator);
    return true;
}

bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void Wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_wake[1], &byte, 1);
}

void Queue(uint64_t connection, std::string line, bool oversized) {
    std::lock_guard lock(g_mutex);
    g_incoming.push_back({connection, std::move(line), oversized});
}

void QueueLine(std::string line, bool oversized, void* connection) {
    Queue(*static_cast<const uint64_t*>(connection), std::move(line), oversized);
}

bool ReadFrom(Connection* c) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = recv(c->fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            c->lines.Append(chunk, static_cast<size_t>(n), &QueueLine, &c->id);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;  // closed, or failed
    }
}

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

void TakeReplies(std::vector<Connection>* connections) {
    std::deque<Outgoing> replies;
    {
        std::lock_guard lock(g_mutex);
        replies.swap(g_outgoing);
    }
    for (Outgoing& reply : replies)
        for (Connection& c : *connections)
            if (c.id == reply.connection) c.output += reply.text;  // a closed one's reply is dropped
}

void SocketThread() {
    std::vector<Connection> connections;
    uint64_t nextId = 1;
    for (;;) {
        std::vector<pollfd> fds = {{g_listener, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        for (const Connection& c : connections)
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.output.empty() ? 0 : POLLOUT)), 0});
        if (poll(fds.data(), fds.size(), kPollMs) < 0 && errno != EINTR) break;
        if ((fds[1].revents & POLLIN) != 0) {
            char drain[64];
            while (read(g_wake[0], drain, sizeof(drain)) > 0) {
            }
        }
        {
            std::lock_guard lock(g_mutex);
            if (g_stop) break;
        }
        TakeReplies(&connections);
        for (size_t i = 0; i < connections.size();) {
            Connection& c = connections[i];
            const short events = i + 2 < fds.size() && fds[i + 2].fd == c.fd ? fds[i + 2].revents : 0;
            bool keep = (events & (POLLERR | POLLNVAL)) == 0;
            if (keep && (events & (POLLIN | POLLHUP)) != 0) keep = ReadFrom(&c);
            if (keep) keep = WriteTo(&c);
            if (keep) {
                ++i;
                continue;
            }
            close(c.fd);
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
            fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i + 2));
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const int fd = accept(g_listener, nullptr, nullptr);
            if (fd >= 0 && SetNonBlocking(fd)) {
                connections.push_back({fd, nextId++, {}, {}});
            } else if (fd >= 0) {
                close(fd);
            }
        }
    }
    for (Connection& c : connections) close(c.fd);
}

}  // namespace

void LineSplitter::Append(const char* bytes, size_t count, Take take, void* context) {
    input_.append(bytes, count);
    size_t start = 0;
    for (;;) {
        const size_t end = input_.find('\n', start);
        if (end == std::string::npos) break;
        if (!skipping_) take(input_.substr(start, end - start), false, context);
        skipping_ = false;
        start = end + 1;
    }
    input_.erase(0, start);
    if (input_.size() > kMaxLineBytes) {
        if (!skipping_) take(std::string(), true, context);
        skipping_ = true;
        input_.clear();
    }
}

std::string HandleLine(const std::string& line) {
    rapidjson::Document request;
    request.Parse(line.c_str(), line.size());
    rapidjson::Document out;
    if (request.HasParseError()) {
        ErrorReply(&out, Codes::kParseError, "Parse error", nullptr);
        return Text(out);
    }
    if (!request.IsArray()) return Answer(request, &out) ? Text(out) : std::string();
    if (request.Empty()) {
        ErrorReply(&out, Codes::kInvalidRequest, "Invalid Request", nullptr);
        return Text(out);
    }
    out.SetArray();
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

bool Open(uint16_t port) {
    if (g_listener >= 0) return true;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LogToChannel(kLogChannel, "rpc endpoint: no socket: %s", std::strerror(errno));
        return false;
    }
    const int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof(address);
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
    g_stop = false;
    g_thread = std::thread(&SocketThread);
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
    std::deque<Incoming> lines;
    {
        std::lock_guard lock(g_mutex);
        lines.swap(g_incoming);
    }
    std::deque<Outgoing> replies;
    for (const Incoming& in : lines) {
        std::string reply = in.oversized ? OversizedLineReply() : HandleLine(in.line);
        if (!reply.empty()) replies.push_back({in.connection, reply + "\n"});
    }
    if (!replies.empty()) {
        std::lock_guard lock(g_mutex);
        for (Outgoing& reply : replies) g_outgoing.push_back(std::move(reply));
    }
    if (!replies.empty()) Wake();
    return static_cast<int32_t>(lines.size());
}

void Close() {
    if (g_listener < 0) return;
    {
        std::lock_guard lock(g_mutex);
        g_stop = true;
    }
    Wake();
    if (g_thread.joinable()) g_thread.join();
    close(g_listener);
    close(g_wake[0]);
    close(g_wake[1]);
    g_listener = -1;
    g_wake[0] = g_wake[1] = -1;
    g_port = 0;
    std::lock_guard lock(g_mutex);
    g_incoming.clear();
    g_outgoing.clear();
}

}  // namespace RpcEndpoint
