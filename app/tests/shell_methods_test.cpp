/*
 * Calls the shell's JSON-RPC methods by name and checks their replies, their effect on the start
 * entries and what they report when refused. The fixture's Call gets a handler from the registry,
 * parses the request into one member document and lets the handler write another, so a test can
 * inspect both afterwards. Start entries, handlers, frame rings, the progress screen handle and
 * the heap registry are shared by the whole process, so tests set the parts they depend on before
 * calling. The last two tests skip the fixture and exercise how methods are allocated and filed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/frame/float_ring.h"
#include "app/frame/frame_job.h"
#include "app/frame/frame_statistics.h"
#include "app/shell_callbacks.h"
#include "app/shell_methods.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/start_entries.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/script/method_registry.h"
#include "engine/world/entity.h"
#include "platform/loading/progress_screen.h"
#include "platform/rpc/rpc_method_handler.h"

namespace {

class ShellMethodsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting first leaves "arena" as the one known entry and no entry as last started,
        // which the null checks on LastStarted rely on.
        EngineEntries::ResetForTests();
        EngineEntries::Add(HashName64("arena"));
    }
    void TearDown() override {
        // The tests never delete what Construct gives them; the handlers are ended here together.
        RpcMethodRegistry::DestroyHandlers();
        EngineEntries::ResetForTests();
    }

    // Invokes the named method on a request parsed from `requestText`.
    bool Call(const char* method, const char* requestText) {
        RpcMethod* handler = RpcMethodRegistry::Construct(method);
        // An ASSERT cannot be used in a function that returns bool, so the null handler is
        // reported here and the return is written out below.
        EXPECT_NE(handler, nullptr) << method;
        if (handler == nullptr) return false;
        request_.Parse(requestText);
        // Starts from an empty object, so nothing of the previous reply remains and a method that
        // writes nothing leaves zero members.
        reply_.SetObject();
        // False means the call was refused. A method's own negative answer is in the reply:
        // starting an unknown entry still returns true here.
        return handler->Invoke(request_, reply_);
    }

    rapidjson::Document request_;
    rapidjson::Document reply_;
};

TEST_F(ShellMethodsTest, EveryShellMethodIsRegisteredBeforeMainAndNamesItself) {
    const auto names = RpcMethodRegistry::Names();
    for (const char* name :
         {ShellMethods::kNoOperationName, ShellMethods::kIdentityName, ShellMethods::kStartEntryName,
          ShellMethods::kFrameStatisticsName, ShellMethods::kProgressScreenName}) {
        // The registry lists C strings, so they are compared by text; equal names need not share
        // an address.
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const char* n) {
            return !std::strcmp(n, name);
        })) << name;
        RpcMethod* handler = RpcMethodRegistry::Construct(name);
        ASSERT_NE(handler, nullptr);
        EXPECT_STREQ(handler->GetName(), name);
        EXPECT_STREQ((*handler->GetDescription())["name"].GetString(), name);
    }
}

TEST_F(ShellMethodsTest, ParameterCountsAreCheckedBeforeTheCallable) {
    struct Case {
        const char* method;
        const char* request;
        bool ran;
        const char* data;  // null: no error, or one without data
    };
    // The count is checked first, then the type. ["arena","x"] fails with 2 against 1, while [5]
    // has the right count but no string, so its error carries no data. An object's members count
    // as parameters, just as array elements do.
    const Case cases[] = {
        {ShellMethods::kNoOperationName, R"({"id":1})", true, nullptr},
        {ShellMethods::kNoOperationName, R"({"params":[]})", true, nullptr},
        {ShellMethods::kNoOperationName, R"({"params":{}})", true, nullptr},
        {ShellMethods::kNoOperationName, R"({"params":["x"]})", false, "received 1 parameters, expected 0"},
        {ShellMethods::kIdentityName, R"({"params":{"a":1,"b":2}})", false,
         "received 2 parameters, expected 0"},
        {ShellMethods::kStartEntryName, R"({"params":[]})", false, "received 0 parameters, expected 1"},
        {ShellMethods::kStartEntryName, R"({"params":["arena","x"]})", false,
         "received 2 parameters, expected 1"},
        // A params value that is neither an array nor an object is refused.
        {ShellMethods::kStartEntryName, R"({"params":"arena"})", false, "received 1 parameters, expected 1"},
        {ShellMethods::kStartEntryName, R"({"params":[5]})", false, nullptr},
        {ShellMethods::kFrameStatisticsName, R"({"params":{}})", true, nullptr},
        {ShellMethods::kProgressScreenName, R"({"params":[1]})", false, "received 1 parameters, expected 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.request);
        EXPECT_EQ(Call(c.method, c.request), c.ran);
        if (c.ran) {
            EXPECT_FALSE(reply_.HasMember("error"));
            continue;
        }
        ASSERT_TRUE(reply_.HasMember("error"));
        const rapidjson::Value& error = reply_["error"];
        // JSON-RPC's code for invalid parameters, used for a wrong count and a wrong type alike.
        EXPECT_EQ(error["code"].GetInt(), -32602);
        EXPECT_STREQ(error["message"].GetString(), RpcErrors::kInvalidParamsMessage);
        if (c.data != nullptr) {
            EXPECT_STREQ(error["data"].GetString(), c.data);
        } else {
            EXPECT_FALSE(error.HasMember("data"));
        }
    }
    // Several refused rows do name the existing entry "arena", so a callable that ran before the
    // check would show up here.
    EXPECT_EQ(EngineEntries::LastStarted(), nullptr);
}

TEST_F(ShellMethodsTest, NoOperationLeavesTheReplyAndIdentityRefersToTheConstant) {
    ASSERT_TRUE(Call(ShellMethods::kNoOperationName, "{}"));
    EXPECT_TRUE(reply_.IsObject());
    EXPECT_EQ(reply_.MemberCount(), 0u);

    // The second pass comes after Call has turned the string reply back into an object, so the
    // constant must survive the reply that referred to it.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Call(ShellMethods::kIdentityName, "{}"));
        ASSERT_TRUE(reply_.IsString());
        EXPECT_EQ(reply_.GetString(), GetIdentityText());
    }
}

TEST_F(ShellMethodsTest, StartEntryStartsANamedEntryWithItsKey) {
    ASSERT_TRUE(Call(ShellMethods::kStartEntryName, R"({"params":["arena@night"]})"));
    EXPECT_TRUE(reply_.IsBool() && reply_.GetBool());
    const EngineEntry* started = EngineEntries::LastStarted();
    ASSERT_NE(started, nullptr);
    // "arena@night" splits at the @: the hash of the first part finds the entry, and the hash of
    // the second is stored as its last value.
    EXPECT_EQ(started->key, HashName64("arena"));
    EXPECT_EQ(started->lastValue, HashName64("night"));
    // The request's own text is not cut at the separator.
    EXPECT_STREQ(request_["params"][0].GetString(), "arena@night");

    // An unknown name is an ordinary answer, not an error: the call succeeds and the reply is
    // false.
    ASSERT_TRUE(Call(ShellMethods::kStartEntryName, R"({"params":{"name":"nowhere"}})"));
    EXPECT_TRUE(reply_.IsBool() && !reply_.GetBool());

    // No temporary memory for the copy: the internal error, nothing started, no stop.
    EngineEntries::ResetForTests();
    EngineEntries::Add(HashName64("arena"));
    SetTempAllocLimitForTests(1);
    const bool ran = Call(ShellMethods::kStartEntryName, R"({"params":["arena"]})");
    // Set back before the checks, because a failing ASSERT returns at once and would leave the
    // limit on for later tests.
    SetTempAllocLimitForTests(0);
    EXPECT_FALSE(ran);
    ASSERT_TRUE(reply_.IsObject() && reply_.HasMember("error"));
    EXPECT_EQ(reply_["error"]["code"].GetInt(), -32603);
    EXPECT_EQ(EngineEntries::LastStarted(), nullptr);
}

TEST_F(ShellMethodsTest, FrameStatisticsAnswerACopyOfEachSeriesMeanAndMaximumInMilliseconds) {
    Mutex* lock = GetStatisticsLock();
    Mutex::Lock(lock, lock);
    // Zeroes the ring's counters but keeps its item buffer and capacity, so it is empty and can
    // still be appended to.
    for (FloatRing* ring : {GetFrameSeriesA(), GetFrameSeriesB(), GetFrameSeriesC()})
        *ring = FloatRing{0, 0, 0, ring->items, ring->capacity};
    // Samples are in seconds and answers in milliseconds: A has mean (10 + 20 + 30) / 3 = 20 and
    // maximum 30. B stays empty and must answer 0 for both, and C's single 0.5 gives 500 twice.
    for (float seconds : {0.010f, 0.020f, 0.030f}) RingAppend(GetFrameSeriesA(), seconds);
    RingAppend(GetFrameSeriesC(), 0.5f);
    Mutex::Unlock(lock);

    ASSERT_TRUE(Call(ShellMethods::kFrameStatisticsName, "{}"));
    struct Expected {
        const char* series;
        double mean;
        double max;
    };
    for (const Expected& e :
         {Expected{"a", 20.0, 30.0}, Expected{"b", 0.0, 0.0}, Expected{"c", 500.0, 500.0}}) {
        SCOPED_TRACE(e.series);
        ASSERT_TRUE(reply_.HasMember(e.series));
        const rapidjson::Value& pair = reply_[e.series];
        ASSERT_TRUE(pair.IsArray() && pair.Size() == 2u);
        EXPECT_NEAR(pair[0].GetDouble(), e.mean, 1e-3);
        EXPECT_NEAR(pair[1].GetDouble(), e.max, 1e-3);
    }
    // The rings outlast this test, so the half-second sample is taken out again.
    Mutex::Lock(lock, lock);
    *GetFrameSeriesC() = FloatRing{0, 0, 0, GetFrameSeriesC()->items, GetFrameSeriesC()->capacity};
    Mutex::Unlock(lock);
}

TEST_F(ShellMethodsTest, ProgressScreenMethodAnswersWhetherTheTrackedScreenLives) {
    auto* screen = new WorldEntity();
    progressScreenHandle = EntityHandle::FromEntity(screen);
    ASSERT_TRUE(Call(ShellMethods::kProgressScreenName, "{}"));
    EXPECT_TRUE(reply_.IsBool() && reply_.GetBool());
    // The handle itself is left as it was; the answer must turn false because the handle no longer
    // resolves to a living entity.
    delete screen;
    ASSERT_TRUE(Call(ShellMethods::kProgressScreenName, "{}"));
    EXPECT_TRUE(reply_.IsBool() && !reply_.GetBool());
    progressScreenHandle.Clear();
}

}  // namespace

namespace {
// Stands in as the factory where a test is about filing a registration, not about making a method.
RpcMethod* MakeNothing() {
    return nullptr;
}

// A heap with nothing left to give.
class ExhaustedHeap final : public Allocator {
public:
    void* Alloc(size_t, size_t) override { return nullptr; }
    void Free(void*, size_t, size_t) override {}
    const char* Name() const override { return "exhausted"; }
};
}  // namespace

TEST(ShellMethodMaking, AHeapThatRefusesTheBlockMakesNoMethod) {
    ExhaustedHeap heap;
    const int32_t heapId = 40;
    // Kept so that the id gets its former heap back; the exhausted heap is a local and must not
    // stay registered after the test.
    Allocator* const previous = HeapRegistry::Get(&heapId);
    HeapRegistry::Register(&heapId, &heap);
    HeapScope::Push(&heapId);
    RpcMethod* const method = ShellMethods::CreateNoOperationMethod();
    HeapScope::Pop();
    HeapRegistry::Register(&heapId, previous);
    EXPECT_EQ(method, nullptr);
}

TEST(ShellMethodAdding, ARefusedMethodIsReportedAndTheMethodsAfterItAreStillFiled) {
    // Carries a name that is already registered before main, which is why the registry refuses it.
    // It comes first in the list to show that a refusal does not end the loop.
    RpcMethodRegistration taken{ShellMethods::kNoOperationName, nullptr, nullptr, nullptr, nullptr};
    RpcMethodRegistration fresh{"test.afterRefusal", nullptr, nullptr, nullptr, nullptr};
    const ShellMethods::MethodFactory methods[] = {{&taken, &MakeNothing}, {&fresh, &MakeNothing}};
    ScopedLogCapture log;

    EXPECT_EQ(ShellMethods::AddMethods(methods), 1);

    EXPECT_TRUE(log.Contains("warning: JSON-RPC method game.noop was refused by the method registry"));
    const auto names = RpcMethodRegistry::Names();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const char* n) { return !std::strcmp(n, "test.afterRefusal"); }),
              1);
    // The registration is a local, so it has to leave the registry before the test returns.
    EXPECT_TRUE(RpcMethodRegistry::Remove(&fresh));
}
