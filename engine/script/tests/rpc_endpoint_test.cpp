#include "engine/script/rpc_endpoint.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/script/method_registry.h"

namespace {

// Answers its request's first parameter, or refuses a request without one.
class EchoMethod : public RpcMethod {
public:
    bool Invoke(const rapidjson::Value& request, rapidjson::Document& reply) override {
        const auto params = request.FindMember("params");
        if (params == request.MemberEnd() || !params->value.IsArray() || params->value.Empty()) {
            rapidjson::Value error(rapidjson::kObjectType);
            error.AddMember("code", -32602, reply.GetAllocator());
            reply.AddMember("error", error, reply.GetAllocator());
            return false;
        }
        reply.CopyFrom(params->value[0], reply.GetAllocator());
        ++calls;
        return true;
    }
    const char* GetName() const override { return "test.echo"; }
    rapidjson::Document* GetDescription() override { return &description; }

    rapidjson::Document description;
    int calls = 0;
};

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
    EXPECT_EQ(refused["error"]["code"].GetInt(), -32602);
    EXPECT_EQ(refused["id"].GetInt(), 7);
    EXPECT_FALSE(refused.HasMember("result"));
}

TEST_F(RpcEndpointTest, BadRequestsGetTheirErrorCodes) {
    struct Case {
        const char* line;
        int code;
    };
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
        ASSERT_TRUE(reply.HasMember("id"));
    }
    EXPECT_EQ(echo_.calls, 0);
    rapidjson::Document oversized;
    oversized.Parse(RpcEndpoint::OversizedLineReply().c_str());
    EXPECT_EQ(oversized["error"]["code"].GetInt(), RpcEndpoint::Codes::kInvalidRequest);
    EXPECT_TRUE(oversized["id"].IsNull());
}

TEST_F(RpcEndpointTest, NotificationsRunWithoutAReplyAndABatchAnswersEachCall) {
    EXPECT_TRUE(RpcEndpoint::HandleLine(R"({"jsonrpc":"2.0","method":"test.echo","params":[1]})").empty());
    EXPECT_EQ(echo_.calls, 1);
    EXPECT_TRUE(RpcEndpoint::HandleLine(R"([{"jsonrpc":"2.0","method":"test.echo","params":[1]}])").empty());

    rapidjson::Document batch = Reply(R"([{"jsonrpc":"2.0","method":"test.echo","params":[3],"id":1},)"
                                      R"({"jsonrpc":"2.0","method":"test.echo","params":[4]},)"
                                      R"(7,)"
                                      R"({"jsonrpc":"2.0","method":"test.nowhere","id":2}])");
    ASSERT_TRUE(batch.IsArray());
    ASSERT_EQ(batch.Size(), 3u);
    EXPECT_EQ(batch[0]["result"].GetInt(), 3);
    EXPECT_EQ(batch[1]["error"]["code"].GetInt(), RpcEndpoint::Codes::kInvalidRequest);
    EXPECT_EQ(batch[2]["error"]["code"].GetInt(), RpcEndpoint::Codes::kMethodNotFound);
    EXPECT_EQ(echo_.calls, 4);
}

}  // namespace

namespace {

struct TakenLine {
    std::string text;
    bool oversized;
    bool operator==(const TakenLine&) const = default;
};

void Collect(std::string line, bool oversized, void* lines) {
    static_cast<std::vector<TakenLine>*>(lines)->push_back({std::move(line), oversized});
}

// Lines cut across reads come out whole; a line past the limit comes out once, marked, and the
// line after it is intact.
TEST(RpcLineSplitterTest, LinesAcrossReadsAndAnOversizedLine) {
    RpcEndpoint::LineSplitter splitter;
    std::vector<TakenLine> lines;
    for (const char* chunk : {"ab\ncd", "e\n\nf"})
        splitter.Append(chunk, std::strlen(chunk), &Collect, &lines);
    EXPECT_EQ(lines, (std::vector<TakenLine>{{"ab", false}, {"cde", false}, {"", false}}));

    lines.clear();
    const std::string half(RpcEndpoint::kMaxLineBytes / 2 + 1, 'x');
    for (int i = 0; i < 3; ++i) splitter.Append(half.data(), half.size(), &Collect, &lines);
    splitter.Append("tail\nnext\n", 10, &Collect, &lines);
    EXPECT_EQ(lines, (std::vector<TakenLine>{{"", true}, {"next", false}}))
        << "the unfinished \"f\" went with the oversized line, and nothing of it came out after";
}

}  // namespace
