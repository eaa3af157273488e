#pragma once

// The engine's network client: one TCP connection to a host and port, sending and receiving
// bytes with a time limit. The report upload endpoint is a setting: "host" or "host:port",
// port 80 unless it names one.

#include <cstddef>
#include <cstdint>

class TcpClient {
public:
    static constexpr uint16_t kDefaultPort = 80;
    static constexpr int32_t kTimeoutMs = 5000;

    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    bool Connect(const char* host, uint16_t port);
    // False unless every byte went.
    bool Send(const void* data, size_t length);
    // Up to capacity bytes of what the peer sent until it closed, the buffer filled or the time
    // limit passed; -1 on an error.
    int64_t Receive(void* buffer, size_t capacity);
    void Close();
    bool IsOpen() const { return socket_ >= 0; }

private:
    int socket_ = -1;
};

// The upload endpoint's host and port: false for an empty or malformed setting.
bool ParseEndpoint(const char* endpoint, char* host, size_t hostCapacity, uint16_t* port);

// The report upload endpoint setting (empty: none).
const char* ReportUploadEndpoint();
void SetReportUploadEndpoint(const char* endpoint);
