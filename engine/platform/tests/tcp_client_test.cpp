// The network client's endpoint setting, and a connection nobody answers.

#include "engine/platform/tcp_client.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportUploadEndpoint, IsAHostWithAnOptionalPort) {
    struct Case {
        const char* endpoint;
        bool valid;
        const char* host;
        uint16_t port;
    };
    // Without a colon the port is 80. After a colon a whole number from 1 to 65535 must follow:
    // 70000 would turn into 4464 if cut to 16 bits, and "8x" must not pass as 8.
    const Case cases[] = {{"reports.example", true, "reports.example", 80},
                          {"127.0.0.1:8080", true, "127.0.0.1", 8080},
                          {"", false, "", 0},
                          {":80", false, "", 0},
                          {"h:", false, "", 0},
                          {"h:0", false, "", 0},
                          {"h:70000", false, "", 0},
                          {"h:8x", false, "", 0}};
    for (const Case& c : cases) {
        char host[64] = {};
        uint16_t port = 0;
        EXPECT_EQ(ParseEndpoint(c.endpoint, host, sizeof(host), &port), c.valid) << c.endpoint;
        if (!c.valid) continue;
        EXPECT_STREQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
    char small[4];
    uint16_t port = 0;
    // "longhost" takes nine bytes with its terminator and four are offered, so it is refused and
    // not shortened.
    EXPECT_FALSE(ParseEndpoint("longhost", small, sizeof(small), &port));
}

TEST(TcpClient, AConnectionNobodyTakesFailsAndSendsNothing) {
    TcpClient client;
    // The loopback address keeps the attempt on this machine, where a listener on port 1 is not
    // expected.
    EXPECT_FALSE(client.Connect("127.0.0.1", 1));
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(client.Send("x", 1));
    EXPECT_EQ(client.Receive(nullptr, 0), -1);
}

}  // namespace
