#include "engine/platform/tcp_client.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_endpointMutex;
std::string g_endpoint = "localhost";

bool WaitFor(int socket, short events) {
    pollfd entry = {socket, events, 0};
    int ready = 0;
    do {
        ready = poll(&entry, 1, TcpClient::kTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace

TcpClient::~TcpClient() {
    Close();
}

bool TcpClient::Connect(const char* host, uint16_t port) {
    Close();
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    char service[8];
    std::snprintf(service, sizeof(service), "%u", static_cast<unsigned>(port));
    addrinfo* found = nullptr;
    if (getaddrinfo(host, service, &hints, &found) != 0) return false;
    for (addrinfo* entry = found; entry != nullptr && socket_ < 0; entry = entry->ai_next) {
        const int candidate = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (candidate < 0) continue;
        if (connect(candidate, entry->ai_addr, entry->ai_addrlen) == 0) {
            socket_ = candidate;
        } else {
            ::close(candidate);
        }
    }
    freeaddrinfo(found);
    return socket_ >= 0;
}

bool TcpClient::Send(const void* data, size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (socket_ >= 0 && length > 0) {
        if (!WaitFor(socket_, POLLOUT)) return false;
        const ssize_t sent = send(socket_, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return socket_ >= 0;
}

int64_t TcpClient::Receive(void* buffer, size_t capacity) {
    if (socket_ < 0) return -1;
    size_t total = 0;
    char* bytes = static_cast<char*>(buffer);
    while (total < capacity) {
        if (!WaitFor(socket_, POLLIN)) break;
        const ssize_t got = recv(socket_, bytes + total, capacity - total, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return total > 0 ? static_cast<int64_t>(total) : -1;
        if (got == 0) break;
        total += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(total);
}

void TcpClient::Close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

bool ParseEndpoint(const char* endpoint, char* host, size_t hostCapacity, uint16_t* port) {
    if (endpoint == nullptr || endpoint[0] == '\0' || hostCapacity == 0) return false;
    const char* colon = std::strrchr(endpoint, ':');
    const size_t hostLength =
        colon != nullptr ? static_cast<size_t>(colon - endpoint) : std::strlen(endpoint);
    if (hostLength == 0 || hostLength >= hostCapacity) return false;
    *port = TcpClient::kDefaultPort;
    if (colon != nullptr) {
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(colon + 1, &end, 10);
        if (colon[1] == '\0' || *end != '\0' || errno != 0 || value == 0 || value > 65535) return false;
        *port = static_cast<uint16_t>(value);
    }
    std::memcpy(host, endpoint, hostLength);
    host[hostLength] = '\0';
    return true;
}

const char* ReportUploadEndpoint() {
    std::lock_guard lock(g_endpointMutex);
    static thread_local std::string copy;
    copy = g_endpoint;
    return copy.c_str();
}

void SetReportUploadEndpoint(const char* endpoint) {
    std::lock_guard lock(g_endpointMutex);
    g_endpoint = endpoint != nullptr ? endpoint : "";
}
