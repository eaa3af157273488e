#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/random.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_native.h"
#include "engine/script/script_wait_link.h"
#include "script/natives/native_frame.h"

namespace {

constexpr uint64_t kFloatNative = 0x5c1d000000000201;
constexpr uint64_t kRequestNative = 0x5c1d000000000202;

uint64_t* AnswerOnePointZero(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    NativeArgs args(passed, values, context, 0);
    return NativeAnswer::Float(out, 1.0f);
}

const ScriptWaitDescriptor kRequestWait{"request"};
ScriptWaitLink g_requestLink{};
int32_t g_requests = 0;

// A request native as the movement natives are built: asked to wait (argument 0), it hands
// the caller to the request and waits only when it may.
uint64_t* MakeRequest(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    NativeArgs args(passed, values, context, 1);
    const bool wait = args.Bool();
    const NativeScriptCaller caller = GetNativeScriptCaller();
    const bool mayWait = MayNativeWait(args.get(), caller, wait);
    g_requests++;
    if (mayWait) ScriptWaitLink::Register(&g_requestLink, EntityHandle{}, caller.threadId, caller.programIndex);
    if (mayWait) SuspendNativeCall(args.get(), &kRequestWait);
    return NativeAnswer::Bool(out, true);
}

const ScriptNativeRegistration g_natives[] = {{kFloatNative, &AnswerOnePointZero}, {kRequestNative, &MakeRequest}};

std::vector<float> KeysOf(const std::vector<RankingRecord>& records) {
    std::vector<float> keys;
    for (const RankingRecord& record : records) keys.push_back(record.key);
    return keys;
}

std::vector<float> Sorted(std::vector<RankingRecord> records) {
    std::vector<int32_t> stack(SortRecordsStackSize(static_cast<int32_t>(records.size())));
    SortRecordsByKey(records.data(), static_cast<int32_t>(records.size()), &CompareRecordKeyDescending, stack.data());
    return KeysOf(records);
}

}  // namespace

TEST(NativeFrame, AFloatOfOneIsItsBitsInTheLowHalfAndTheReaderClosesAfter) {
    const ScriptCallRecord call = ScriptHarness::Call(kFloatNative);
    EXPECT_EQ(call.result, 0x3f800000u);
    EXPECT_TRUE(call.ReaderClosedProperly());
}

TEST(NativeFrame, ANativeWaitsOnlyWhenAskedAndTheCallerIsComplete) {
    struct Case {
        ScriptCaller caller;
        uint64_t wait;
        bool suspended;
        size_t reports;
    };
    const Case cases[] = {
        {{0x9001, true, true, 4}, 1, true, 0},
        {{0x9002, true, true, 4}, 0, false, 0},
        {{0, true, true, 4}, 1, false, 1},        // no thread id
        {{0x9003, false, true, 4}, 1, false, 1},  // no thread record
        {{0x9004, true, false, 4}, 1, false, 1},  // no program record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller.threadId);
        ScriptWaits::Reset();
        ScriptWaitLink::Init(&g_requestLink);
        g_requests = 0;
        const ScriptCallRecord call = ScriptHarness::CallFrom(c.caller, kRequestNative, {c.wait});
        EXPECT_EQ(g_requests, 1);  // the request is made in every case
        EXPECT_EQ(call.suspended, c.suspended);
        EXPECT_EQ(call.reports.size(), c.reports);
        EXPECT_EQ(call.result, 1u);
        EXPECT_TRUE(call.ReaderClosedProperly());
    }
    // The suspended script goes on when its request reports back.
    ScriptWaits::Reset();
    ScriptHarness::CallFrom({0x9005, true, true, 2}, kRequestNative, {1});
    EXPECT_TRUE(ScriptWaits::IsSuspended(0x9005));
    ScriptWaitLink::Release(&g_requestLink);
    EXPECT_FALSE(ScriptWaits::IsSuspended(0x9005));
}

TEST(RankingSort, PutsTheLargestKeyFirst) {
    EXPECT_EQ(Sorted({{{}, 3}, {{}, 1}, {{}, 2}}), (std::vector<float>{3, 2, 1}));
    EXPECT_EQ(Sorted({}), std::vector<float>{});
    EXPECT_EQ(Sorted({{{}, 5}}), std::vector<float>{5});
    // Long runs go through the partitioning: any order, duplicates included.
    SeedRandom(17);
    for (int32_t size : {8, 9, 40, 257}) {
        std::vector<RankingRecord> records;
        for (int32_t i = 0; i < size; ++i) records.push_back({{}, static_cast<float>(RandomUInt() % 50)});
        std::vector<float> expected = KeysOf(records);
        std::sort(expected.begin(), expected.end(), [](float a, float b) { return a > b; });
        EXPECT_EQ(Sorted(records), expected) << size;
        std::reverse(records.begin(), records.end());
        EXPECT_EQ(Sorted(records), expected) << size;
    }
}
