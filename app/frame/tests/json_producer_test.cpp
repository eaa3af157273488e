/*
 * Checks that a text-producing function can be entered in the RPC method registry and that its
 * text is parsed before it becomes a reply. The text travels through one global: a test sets it,
 * the producer returns it, and Invoke on the registered handler shows what was made of it. Each
 * test releases the slot it registered, because a name still in the registry is refused to the
 * next caller.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/frame/frame_record.h"

namespace {

// Must be set before each Invoke; null plays the producer that has nothing to give.
const char* g_text = nullptr;
const char* ProduceText() {
    return g_text;
}

struct ProducerCase {
    const char* text;
    bool accepted;
};

// The producer's text becomes the reply; text that is missing, not JSON or holds a number no
// double can carry is refused as an error rather than passed on.
TEST(JsonProducerTest, ParsesTheProducedTextIntoTheReplyOrRefusesIt) {
    JsonProducerSlot slot;
    ASSERT_NE(JsonProducerRecord(&slot, &ProduceText, "test.summary", RpcMethodRegistry::Instance()), nullptr);
    const ProducerCase cases[] = {
        {R"({"meanA":1.5,"peakA":3,"meanB":0,"peakB":0,"meanC":2,"peakC":4})", true},
        {"{}", true},
        {nullptr, false},
        {"{\"meanA\":", false},
        {"not json", false},
        {R"({"meanA":77.313070E307})", false},  // past a double's range
        {R"({"series":[1,{"peak":-77.3E307}]})", false},
        {R"({"meanA":1.7976931348623157E308})", true},
    };
    RpcMethod* method = RpcMethodRegistry::Construct("test.summary");
    // Construct hands back the handler held in the slot, so the cases below exercise exactly what
    // was registered.
    ASSERT_EQ(method, reinterpret_cast<RpcMethod*>(slot.handler));
    for (const ProducerCase& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(none)");
        g_text = c.text;
        rapidjson::Document request(rapidjson::kObjectType);
        rapidjson::Document reply;
        EXPECT_EQ(method->Invoke(request, reply), c.accepted);
        if (c.accepted) {
            rapidjson::Document expected;
            expected.Parse(c.text);
            // Parsed documents are compared, not strings, so spacing and member order do not
            // matter.
            EXPECT_TRUE(reply == expected);
        } else {
            ASSERT_TRUE(reply.IsObject() && reply.HasMember("error"));
            // JSON-RPC's internal error code.
            EXPECT_EQ(reply["error"]["code"].GetInt(), -32603);
        }
    }
    ReleaseJsonProducer(&slot);
    EXPECT_EQ(RpcMethodRegistry::Construct("test.summary"), nullptr);
}

TEST(JsonProducerTest, ATakenNameOrMissingListEntersNothing) {
    JsonProducerSlot first;
    JsonProducerSlot second;
    ASSERT_NE(JsonProducerRecord(&first, &ProduceText, "test.twice", RpcMethodRegistry::Instance()), nullptr);
    EXPECT_EQ(JsonProducerRecord(&second, &ProduceText, "test.twice", RpcMethodRegistry::Instance()), nullptr);
    // A refused registration leaves the slot without a handler, so only the first slot needs
    // releasing.
    EXPECT_EQ(second.entry.handler, nullptr);
    EXPECT_EQ(JsonProducerRecord(&second, &ProduceText, "test.none", nullptr), nullptr);
    const auto names = RpcMethodRegistry::Names();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const char* name) { return std::string(name) == "test.twice"; }),
              1);
    // A caller-built handler survives the registry destroying the handlers it built itself.
    RpcMethodRegistry::DestroyHandlers();
    EXPECT_EQ(RpcMethodRegistry::Construct("test.twice"), reinterpret_cast<RpcMethod*>(first.handler));
    ReleaseJsonProducer(&first);
}

}  // namespace
