/*
 * Tests the JSON-RPC endpoint from the text of one line up to real loopback connections. The first
 * tests pass lines straight to HandleLine with an echo method registered by the fixture; others
 * feed the line splitter and the nesting check alone. The connection tests open the endpoint on a
 * free port: its socket thread takes in the lines, and the test thread calls Serve to have them
 * answered. The handler must be registered before lines are served and removed only after the
 * endpoint is closed.
 */
#include "engine/script/rpc_endpoint.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/data/json_text.h"
#include "engine/jobs/threads.h"
#include "engine/script/method_registry.h"

namespace {

// Answers its request's first parameter, or refuses a request without one.
class EchoMethod : public RpcMethod {
public:
    // Fills the reply in one of two ways: on success the reply becomes the result itself, on
    // refusal it gets an error member and false is returned. The refusal relies on the reply
    // arriving as an object, since AddMember needs one.
    bool Invoke(const rapidjson::Value& request, rapidjson::Document& reply) override {
        const auto params = request.FindMember("params");
        // The order matters: the end iterator must not be read, and only an array can be asked
        // whether it is empty. Past this test, element 0 exists.
        if (params == request.MemberEnd() || !params->value.IsArray() || params->value.Empty()) {
            rapidjson::Value error(rapidjson::kObjectType);
            error.AddMember("code", -32602, reply.GetAllocator());
            reply.AddMember("error", error, reply.GetAllocator());
            return false;
        }
        reply.CopyFrom(params->value[0], reply.GetAllocator());
        // Counts successes only, so the tests can tell that a refused line never got as far as an
        // answer.
        ++calls;
        return true;
    }
    const char* GetName() const override { return "test.echo"; }
    rapidjson::Document* GetDescription() override { return &description; }

    rapidjson::Document description;
    int calls = 0;
};

// The test framework builds a new fixture for each test, so calls starts at 0. The registry is
// given pointers to these members, and they must be taken out again before the fixture goes.
class RpcEndpointTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RpcMethodRegistry::AddHandler(&registration_, &echo_)); }
    void TearDown() override { RpcMethodRegistry::Remove(&registration_); }

    static rapidjson::Document Reply(const char* line) {
        rapidjson::Document reply;
        const std::string text = RpcEndpoint::HandleLine(line);
        if (text.empty()) return reply;  // null: no reply
        reply.Parse(text.c_str());
        EXPECT_FALSE(reply.HasParseError()) << text;
        return reply;
    }

    EchoMethod echo_;
    RpcMethodRegistration registration_{"test.echo", nullptr, nullptr, nullptr, nullptr};
};

TEST_F(RpcEndpointTest, RepliesCarryTheResultOrTheErrorWithTheRequestsId) {
    rapidjson::Document ok =
        Reply(R"({"jsonrpc":"2.0","method":"test.echo","params":[{"a":[1,2]}],"id":"x"})");
    EXPECT_STREQ(ok["jsonrpc"].GetString(), "2.0");
    EXPECT_EQ(ok["result"]["a"][1].GetInt(), 2);
    EXPECT_STREQ(ok["id"].GetString(), "x");
    EXPECT_FALSE(ok.HasMember("error"));

    rapidjson::Document refused = Reply(R"({"jsonrpc":"2.0","method":"test.echo","id":7})");
    // The method's own code reaches the client, with the request's id added by the endpoint.
    EXPECT_EQ(refused["error"]["code"].GetInt(), -32602);
    EXPECT_EQ(refused["id"].GetInt(), 7);
    EXPECT_FALSE(refused.HasMember("result"));
}

TEST_F(RpcEndpointTest, BadRequestsGetTheirErrorCodes) {
    struct Case {
        const char* line;
        int code;
    };
    // The first two lines are no JSON at all. The rest parse, but are no request, have a wrong
    // version, method or params, or name an unknown method. In the last, 77.31E307 is about
    // 7.7E308, above the largest double of about 1.8E308.
    const Case cases[] = {
        {"{not json", RpcEndpoint::Codes::kParseError},
        {"", RpcEndpoint::Codes::kParseError},
        {"5", RpcEndpoint::Codes::kInvalidRequest},
        {"[]", RpcEndpoint::Codes::kInvalidRequest},
        {R"({"jsonrpc":"1.0","method":"test.echo","id":1})", RpcEndpoint::Codes::kInvalidRequest},
        {R"({"method":"test.echo","id":1})", RpcEndpoint::Codes::kInvalidRequest},
        {R"({"jsonrpc":"2.0","method":5,"id":1})", RpcEndpoint::Codes::kInvalidRequest},
        {R"({"jsonrpc":"2.0","method":"test.echo","params":"x","id":1})",
         RpcEndpoint::Codes::kInvalidRequest},
        {R"({"jsonrpc":"2.0","method":"test.nowhere","id":1})", RpcEndpoint::Codes::kMethodNotFound},
        // An id past the largest double cannot be written back.
        {R"({"jsonrpc":"2.0","method":"test.echo","params":[1],"id":77.313070E307})",
         RpcEndpoint::Codes::kInvalidRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        rapidjson::Document reply = Reply(c.line);
        ASSERT_TRUE(reply.IsObject());
        EXPECT_EQ(reply["error"]["code"].GetInt(), c.code);
        // The id member has to be there even when no id could be read.
        ASSERT_TRUE(reply.HasMember("id"));
    }
    // Several lines name the echo method, the last one with good parameters, yet it never ran:
    // requests are checked in full before the call.
    EXPECT_EQ(echo_.calls, 0);
    rapidjson::Document oversized;
    oversized.Parse(RpcEndpoint::OversizedLineReply().c_str());
    EXPECT_EQ(oversized["error"]["code"].GetInt(), RpcEndpoint::Codes::kInvalidRequest);
    EXPECT_TRUE(oversized["id"].IsNull());
}

TEST_F(RpcEndpointTest, NotificationsRunWithoutAReplyAndABatchAnswersEachCall) {
    EXPECT_TRUE(RpcEndpoint::HandleLine(R"({"jsonrpc":"2.0","method":"test.echo","params":[1]})").empty());
    EXPECT_EQ(echo_.calls, 1);
    // A batch made up of notifications gets no reply at all, not an empty array.
    EXPECT_TRUE(RpcEndpoint::HandleLine(R"([{"jsonrpc":"2.0","method":"test.echo","params":[1]}])").empty());

    // Four entries, three replies: the result 3, silence for the entry without an id, an error for
    // the bare 7 and one for the unknown method.
    rapidjson::Document batch = Reply(R"([{"jsonrpc":"2.0","method":"test.echo","params":[3],"id":1},)"
                                      R"({"jsonrpc":"2.0","method":"test.echo","params":[4]},)"
                                      R"(7,)"
                                      R"({"jsonrpc":"2.0","method":"test.nowhere","id":2}])");
    ASSERT_TRUE(batch.IsArray());
    ASSERT_EQ(batch.Size(), 3u);
    EXPECT_EQ(batch[0]["result"].GetInt(), 3);
    EXPECT_EQ(batch[1]["error"]["code"].GetInt(), RpcEndpoint::Codes::kInvalidRequest);
    EXPECT_EQ(batch[2]["error"]["code"].GetInt(), RpcEndpoint::Codes::kMethodNotFound);
    // One single notification, one in a batch and two calls in the mixed batch.
    EXPECT_EQ(echo_.calls, 4);
}

}  // namespace

namespace {

struct TakenLine {
    std::string text;
    bool oversized;
    bool operator==(const TakenLine&) const = default;
};

// The splitter's callback; the untyped pointer carries the vector that receives the lines.
void Collect(std::string line, bool oversized, void* lines) {
    static_cast<std::vector<TakenLine>*>(lines)->push_back({std::move(line), oversized});
}

// Lines cut across reads come out whole; a line past the limit comes out once, marked, and the
// line after it is intact.
TEST(RpcLineSplitterTest, LinesAcrossReadsAndAnOversizedLine) {
    RpcEndpoint::LineSplitter splitter;
    std::vector<TakenLine> lines;
    // The first chunk yields "ab" and leaves "cd" waiting. The second completes "cde", yields the
    // empty line between the two breaks and leaves "f" unfinished for the next step.
    for (const char* chunk : {"ab\ncd", "e\n\nf"})
        splitter.Append(chunk, std::strlen(chunk), &Collect, &lines);
    EXPECT_EQ(lines, (std::vector<TakenLine>{{"ab", false}, {"cde", false}, {"", false}}));

    lines.clear();
    // Half the limit plus one, so two pieces exceed the limit whether it is odd or even. The third
    // arrives when the line is already too long and must not start a new one.
    const std::string half(RpcEndpoint::kMaxLineBytes / 2 + 1, 'x');
    for (int i = 0; i < 3; ++i) splitter.Append(half.data(), half.size(), &Collect, &lines);
    // Ten bytes: "tail" ends the oversized line and is dropped with it, and "next" is a line of
    // its own.
    splitter.Append("tail\nnext\n", 10, &Collect, &lines);
    EXPECT_EQ(lines, (std::vector<TakenLine>{{"", true}, {"next", false}}))
        << "the unfinished \"f\" went with the oversized line, and nothing of it came out after";
}

}  // namespace

namespace {

struct NestedCase {
    const char* what;
    std::string line;
};

std::string Repeat(const char* piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// Carries the line into the thread and the reply back out. It points to the text rather than
// copying it, so the case must outlive the thread.
struct SmallStackCall {
    const std::string* line;
    std::string reply;
};

void HandleOnThisThread(void* argument) {
    auto* call = static_cast<SmallStackCall*>(argument);
    call->reply = RpcEndpoint::HandleLine(*call->line);
}

// A line nested far deeper than any request is refused with one reply, even on a stack as small
// as a job fiber's, where a parser or a copy that recursed per level would overflow it.
TEST_F(RpcEndpointTest, ADeeplyNestedLineGetsOneErrorReplyEvenOnASmallStack) {
    // The third case is never closed, yet it must get the invalid-request code and not the
    // parse-error code, so depth is judged before syntax. The fourth hides the nesting inside a
    // good request.
    const NestedCase cases[] = {
        {"10,000 nested arrays", Repeat("[", 10000) + Repeat("]", 10000)},
        {"10,000 nested objects", Repeat(R"({"a":)", 10000) + "1" + Repeat("}", 10000)},
        {"an unclosed nesting up to the line limit", Repeat("[", RpcEndpoint::kMaxLineBytes - 1)},
        {"a deep parameter of a good request", R"({"jsonrpc":"2.0","method":"test.echo","id":1,"params":[)" +
                                                   Repeat("[", 5000) + Repeat("]", 5000) + "]}"},
    };
    for (const NestedCase& c : cases) {
        SCOPED_TRACE(c.what);
        SmallStackCall call{&c.line, {}};
        ThreadHandle thread;
        // A stack of 64 KiB: at 10,000 levels that leaves under 7 bytes a level, so recursion
        // cannot get through.
        ASSERT_TRUE(CreateThread(&thread, ThreadParams{64 * 1024, 0, -1, 0, "small stack"},
                                 &HandleOnThisThread, &call));
        // The reply is read right after this, so the test relies on Close returning only when the
        // thread has finished.
        Thread::Close(&thread);
        rapidjson::Document reply;
        reply.Parse(call.reply.c_str());
        ASSERT_TRUE(reply.IsObject()) << call.reply;
        EXPECT_EQ(reply["error"]["code"].GetInt(), RpcEndpoint::Codes::kInvalidRequest);
        // Null even for the request that carries id 1, because the line is refused as a whole
        // before its members are read.
        EXPECT_TRUE(reply["id"].IsNull());
    }
    EXPECT_EQ(echo_.calls, 0);

    // The depth here is 102: the request object, the params array and 100 arrays within. The
    // refused request above reaches 5002, so the bound lies between the two.
    const std::string nestedParameter = R"({"jsonrpc":"2.0","method":"test.echo","id":1,"params":[)" +
                                        Repeat("[", 100) + Repeat("]", 100) + "]}";
    rapidjson::Document answered = Reply(nestedParameter.c_str());
    EXPECT_TRUE(answered["result"].IsArray()) << "a nesting within the bound is answered";
}

// Brackets inside strings, escaped quotes included, are not nesting.
TEST(JsonNestingDepthTest, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        const char* text;
        uint32_t depth;
    };
    // An escaped quote does not end a string, so the brackets after it still do not count and [1]
    // gives the depth of 2. Surplus closing brackets do not take the count below zero: "]]][" has
    // depth 1.
    const Case cases[] = {
        {"", 0},          {"1", 0},           {"[]", 1},
        {"[{},[[]]]", 3}, {R"(["[[[["])", 1}, {R"(["\"[[", [1]])", 2},
        {"]]][", 1},      {"[][]", 1},        {"[[]][[]]", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonNestingDepth(c.text, std::strlen(c.text), 10), c.depth) << c.text;
    EXPECT_EQ(JsonNestingDepth("[[[", 3, 3), 3u) << "at the limit it still counts";
    // Five levels against a limit of 3 give 4 and not 5, which is enough to know the limit was
    // passed.
    EXPECT_EQ(JsonNestingDepth("[[[[[", 5, 3), 4u) << "past the limit it answers the limit and one";

    rapidjson::Document document;
    EXPECT_EQ(ParseJsonText(&document, "[[[]]]", 6, 3), JsonTextResult::kParsed)
        << "the bound itself is allowed";
    EXPECT_EQ(ParseJsonText(&document, "[[[[]]]]", 8, 3), JsonTextResult::kTooDeep);
    // The document held the parsed arrays from the step before, so a refusal also has to clear it.
    EXPECT_TRUE(document.IsNull());
    EXPECT_EQ(ParseJsonText(&document, "[1,", 3, 3), JsonTextResult::kInvalid);
}

// ---- connections ----

int64_t NowMs() {
    // A steady clock, so changes to the system time cannot shorten or stretch the time limits
    // below.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Opens a blocking loopback connection, or answers -1. Callers that poll switch it to non-blocking
// themselves.
int Connect(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void SetNonBlocking(int fd) {
    // Adds the flag to those already set instead of replacing them.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Serves frames until the connection has a whole reply line, or the time is up.
std::string ServeUntilReply(int fd, int64_t timeoutMs) {
    // Needed because a blocking recv would keep this thread from calling Serve, and without Serve
    // no reply would ever come. The connection stays non-blocking afterwards.
    SetNonBlocking(fd);
    std::string received;
    const int64_t end = NowMs() + timeoutMs;
    while (NowMs() < end) {
        RpcEndpoint::Serve();
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        // No data, an error and a closed connection are treated alike: the loop goes on until its
        // time is up and then answers an empty string.
        if (n > 0) received.append(chunk, static_cast<size_t>(n));
        if (const size_t newline = received.find('\n'); newline != std::string::npos)
            return received.substr(0, newline);
        // Gives the socket thread a moment to move bytes before the next try.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// Sends the whole text on a blocking connection.
bool SendWhole(int fd, const std::string& text) {
    // MSG_NOSIGNAL turns a closed peer into a failed send; otherwise SIGPIPE would end the whole
    // test program.
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

class RpcEndpointConnectionTest : public RpcEndpointTest {
protected:
    void SetUp() override {
        RpcEndpointTest::SetUp();
        // Port 0 lets the system choose a free port, which the tests then read from Port. The
        // handler is registered before this, so no line can arrive ahead of it.
        ASSERT_TRUE(RpcEndpoint::Open(0));
    }
    void TearDown() override {
        // The reverse of SetUp: the endpoint stops before the handler is taken away.
        RpcEndpoint::Close();
        RpcEndpointTest::TearDown();
    }
};

constexpr const char* kEchoLine = R"({"jsonrpc":"2.0","method":"test.echo","params":[5],"id":9})"
                                  "\n";

// A client that sends and never reads is read only while its lines and replies are within their
// bounds, so it soon cannot send more; meanwhile a second client is answered within a second,
// and closing the endpoint does not wait on the first.
TEST_F(RpcEndpointConnectionTest, AClientThatNeverReadsIsHeldAtItsBoundsWhileAnotherIsAnswered) {
    const int flooder = Connect(RpcEndpoint::Port());
    ASSERT_GE(flooder, 0);
    SetNonBlocking(flooder);
    // The echo returns its parameter, so a line of some 8,000 bytes also costs a reply of about
    // that size, and both directions fill up.
    const std::string line = R"({"jsonrpc":"2.0","method":"test.echo","params":[")" + std::string(8000, 'x') +
                             R"("],"id":1})"
                             "\n";
    constexpr size_t kGiveUpBytes = 256u * 1024 * 1024;  // far past what the bounds let through
    size_t sent = 0;
    size_t largestBacklog = 0;
    size_t largestBytes = 0;
    int64_t blockedSince = 0;
    const int64_t end = NowMs() + 20000;
    // Sends until the endpoint has stopped reading it for half a second.
    while (sent < kGiveUpBytes && NowMs() < end) {
        const ssize_t n = send(flooder, line.data(), line.size(), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            // Any progress clears the mark, so only half a second without a single accepted byte
            // ends the loop.
            blockedSince = 0;
        } else if (blockedSince == 0) {
            blockedSince = NowMs();
        } else if (NowMs() - blockedSince > 500) {
            break;
        }
        // Keeps serving while the client floods, so what stops the client is its unread replies
        // and not an idle endpoint. The peaks are sampled after each turn.
        RpcEndpoint::Serve();
        const RpcEndpoint::Backlogs backlogs = RpcEndpoint::CurrentBacklogs();
        largestBacklog = std::max(largestBacklog, backlogs.largestLines);
        largestBytes = std::max(largestBytes, backlogs.largestBytes);
        if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A quarter of the give-up size: it covers what system buffers and queues may swallow, while
    // an endpoint that went on reading would pass it.
    EXPECT_LT(sent, 64u * 1024 * 1024) << "the endpoint kept reading a client that takes no replies";
    // Allows 16 lines of slack above the queue bound.
    EXPECT_LE(largestBacklog, RpcEndpoint::kMaxQueuedLines + 16);
    EXPECT_LE(largestBytes, RpcEndpoint::kMaxQueuedBytes + 2 * line.size())
        << "one line past the bound at most";

    const int other = Connect(RpcEndpoint::Port());
    ASSERT_GE(other, 0);
    ASSERT_TRUE(SendWhole(other, kEchoLine));
    const int64_t asked = NowMs();
    // The first client is still connected and still unread here; only this one's reply is awaited.
    const std::string reply = ServeUntilReply(other, 1000);
    EXPECT_NE(reply.find(R"("result":5)"), std::string::npos) << "no reply within a second: " << reply;
    EXPECT_LT(NowMs() - asked, 1000);

    const int64_t closing = NowMs();
    // Called here to time it. TearDown calls Close again, so a second Close must do no harm.
    RpcEndpoint::Close();
    EXPECT_LT(NowMs() - closing, 1000) << "closing waited on the client that does not read";
    close(flooder);
    close(other);
}

// One frame answers a bounded share, one line from each connection in turn.
TEST_F(RpcEndpointConnectionTest, AFrameAnswersABoundedShareFromEachConnectionInTurn) {
    const int busy = Connect(RpcEndpoint::Port());
    const int quiet = Connect(RpcEndpoint::Port());
    ASSERT_GE(busy, 0);
    ASSERT_GE(quiet, 0);
    std::string burst;
    // Twice what one Serve may answer, so a single frame cannot empty the queue.
    for (size_t i = 0; i < 2 * RpcEndpoint::kMaxLinesPerServe; ++i) burst += kEchoLine;
    ASSERT_TRUE(SendWhole(busy, burst));
    ASSERT_TRUE(SendWhole(quiet, kEchoLine));
    const int64_t end = NowMs() + 5000;
    // Waits without serving until all the burst's lines and the quiet one are queued by the socket
    // thread. Were Serve to run earlier, the exact counts below would depend on timing.
    while (RpcEndpoint::CurrentBacklogs().lines < burst.size() / std::strlen(kEchoLine) + 1 && NowMs() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    EXPECT_EQ(RpcEndpoint::Serve(), static_cast<int32_t>(RpcEndpoint::kMaxLinesPerServe));
    EXPECT_EQ(echo_.calls, static_cast<int>(RpcEndpoint::kMaxLinesPerServe));
    const RpcEndpoint::Backlogs left = RpcEndpoint::CurrentBacklogs();
    EXPECT_EQ(left.connections, 1u) << "the quiet connection's one line was served in the first frame";
    // With a share of M lines, the quiet connection gets 1 and the busy one M - 1. Of the busy
    // one's 2M lines, M + 1 remain.
    EXPECT_EQ(left.lines, RpcEndpoint::kMaxLinesPerServe + 1);
    close(busy);
    close(quiet);
}

// A client that reads its replies gets every one, however much it sends in all, and a
// connection that closes beside it changes nothing for it.
TEST_F(RpcEndpointConnectionTest, AClientThatReadsGetsEveryReplyWhileAnotherCloses) {
    const int reader = Connect(RpcEndpoint::Port());
    const int leaving = Connect(RpcEndpoint::Port());
    ASSERT_GE(reader, 0);
    ASSERT_GE(leaving, 0);
    ASSERT_TRUE(SendWhole(leaving, kEchoLine));
    // Leaves without reading its reply, so the endpoint meets a dead connection while it serves
    // the other.
    close(leaving);
    SetNonBlocking(reader);
    const std::string line = R"({"jsonrpc":"2.0","method":"test.echo","params":[")" + std::string(1000, 'y') +
                             R"("],"id":2})"
                             "\n";
    constexpr int kRequests = 600;  // more than a connection's backlog holds at once
    std::string pending;
    // Built as one text of over 600,000 bytes and sent from an offset, so a send that takes half a
    // line is continued at the right byte.
    for (int i = 0; i < kRequests; ++i) pending += line;
    size_t sent = 0;
    int replies = 0;
    const int64_t end = NowMs() + 20000;
    while (replies < kRequests && NowMs() < end) {
        if (sent < pending.size()) {
            const ssize_t n = send(reader, pending.data() + sent, pending.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<size_t>(n);
        }
        RpcEndpoint::Serve();
        char chunk[65536];
        const ssize_t n = recv(reader, chunk, sizeof(chunk), 0);
        // Replies are counted by their line breaks, since a reply takes one line. When recv brings
        // nothing or fails, n is 0 or -1 and the loop does not run.
        for (ssize_t i = 0; i < n; ++i) replies += chunk[i] == '\n';
        if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(replies, kRequests);
    close(reader);
}

// At the descriptor limit accept fails while the connection stays pending: the socket thread
// waits between tries instead of spinning, says so once, and takes the connection once a
// descriptor is free.
TEST_F(RpcEndpointConnectionTest, AtTheDescriptorLimitAcceptBacksOffSaysSoOnceAndRecovers) {
    ScopedLogCapture log;
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit lowered = limit;
    // Lowers the soft limit to 512 at most, so filling the table is quick, and never raises it.
    // The hard limit stays, which lets the old value be restored later.
    lowered.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // Made before the table is filled, because afterwards no new socket could be opened.
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    std::vector<int> filler;
    // Duplicates the socket until dup fails, which leaves no descriptor for accept in this
    // process.
    for (int fd; (fd = dup(client)) >= 0;) filler.push_back(fd);

    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(RpcEndpoint::Port());
    // Succeeds even so: the kernel completes the handshake for a listening socket, and the
    // connection waits there until it is accepted.
    const bool connected = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    timespec before;
    // Measures the processor time of the whole process. This thread sleeps meanwhile, so a
    // spinning socket thread would show up as close to 1500 ms, far over the 300 allowed.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    // Long enough for two tries a back-off apart: the failure is still said once.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    timespec after;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    // Descriptors and limit are restored before the first check that may leave the test, or later
    // tests would inherit a full table.
    for (int fd : filler) close(fd);
    setrlimit(RLIMIT_NOFILE, &limit);
    ASSERT_TRUE(connected);

    const double cpuMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 300.0) << "the socket thread spun on a failing accept";
    int said = 0;
    // Adds 1 for each matching line; the comparison counts as 0 or 1.
    for (const LogLine& line : log.Lines())
        said += line.text.find("rpc endpoint: cannot take a new connection") != std::string::npos;
    EXPECT_EQ(said, 1);

    ASSERT_TRUE(SendWhole(client, kEchoLine));
    // Three seconds leave room for a back-off that is still running when the descriptors come
    // free.
    EXPECT_NE(ServeUntilReply(client, 3000).find(R"("result":5)"), std::string::npos);
    close(client);
}

// With no thread to serve it the endpoint says so in one line and stays closed.
TEST_F(RpcEndpointTest, WithoutAThreadTheEndpointSaysSoAndStaysClosed) {
    ScopedLogCapture log;
    SetThreadLimitForTests(0);
    const bool opened = RpcEndpoint::Open(0);
    // Lifted again before the checks, so a failed one cannot leave the later tests without
    // threads.
    SetThreadLimitForTests(-1);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(RpcEndpoint::IsOpen());
    EXPECT_TRUE(log.Contains("running without it"));
    // Also shows that the failed open left nothing behind that would block the next one.
    ASSERT_TRUE(RpcEndpoint::Open(0)) << "a later open with threads to spare works";
    // This fixture does not close the endpoint in its TearDown, so the test has to.
    RpcEndpoint::Close();
}

}  // namespace
