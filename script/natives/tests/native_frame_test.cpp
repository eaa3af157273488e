/*
 * Calls script natives by hash through the test harness and reads the call record that comes back:
 * result bits, reports, suspension, and whether the argument reader was closed. Two natives
 * defined here isolate the plumbing, one that just answers a float and one that may suspend its
 * caller. The second shares a wait link and a counter with its test, which puts both back before
 * each case of its table. The ranking sort is compared with std::sort on the keys alone. The
 * closing tests run a fixed list of hashes through lookup and through calls with useless
 * arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_native.h"
#include "engine/script/script_wait_link.h"
#include "script/natives/native_frame.h"

namespace {

constexpr uint64_t kFloatNative = 0x5c1d000000000201;
constexpr uint64_t kRequestNative = 0x5c1d000000000202;

uint64_t* AnswerOnePointZero(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 0);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Float(1.0f));
}

const ScriptWaitDescriptor kRequestWait{"request"};
// Filled in by MakeRequest and released by the test after the call has returned, so it has to
// outlive the call and cannot be a local of the native.
ScriptWaitLink g_requestLink{};
// Goes up on each call whether or not the caller waits, which lets a test tell a refused wait from
// a request that was never made.
int32_t g_requests = 0;

// A request native as the movement natives are built: asked to wait (argument 0), it hands
// the caller to the request and waits only when it may.
uint64_t* MakeRequest(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const bool wait = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const NativeScriptCaller caller = GetNativeScriptCaller();
    // When a wait is asked for but the caller is incomplete, this answers false and the call ends
    // up with one report. When no wait is asked for it answers false with no report.
    const bool mayWait = MayNativeWait(&reader, caller, wait);
    g_requests++;
    // The caller is tied to the request before it is suspended. ScriptWaitLink::Release later
    // finds the thread through this link, and without it the script would stay suspended.
    if (mayWait)
        ScriptWaitLink::Register(&g_requestLink, EntityHandle{}, caller.threadId, caller.programIndex);
    // Suspending does not leave this function. Control goes on to the answer below, so a suspended
    // call still writes its result and closes its reader.
    if (mayWait) SuspendNativeCall(&reader, &kRequestWait);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(true));
}

const ScriptNativeRegistration g_natives[] = {{kFloatNative, &AnswerOnePointZero},
                                              {kRequestNative, &MakeRequest}};

// Keeps only the keys, in record order. Tests built on it therefore do not notice in which order
// records with equal keys end up.
std::vector<float> KeysOf(const std::vector<RankingRecord>& records) {
    std::vector<float> keys;
    for (const RankingRecord& record : records) keys.push_back(record.key);
    return keys;
}

// Takes the records by value, so the caller's order survives and the same input can be sorted
// again. The sort allocates its work stack nowhere itself: the caller sizes it by record count and
// keeps it alive until the sort returns.
std::vector<float> Sorted(std::vector<RankingRecord> records) {
    std::vector<int32_t> stack(SortRecordsStackSize(static_cast<int32_t>(records.size())));
    SortRecordsByKey(records.data(), static_cast<int32_t>(records.size()), &CompareRecordKeyDescending,
                     stack.data());
    return KeysOf(records);
}

}  // namespace

// 1.0f has sign 0, exponent 127 and mantissa 0, and 127 << 23 is 0x3f800000. A stray bit elsewhere
// in the result would fail the comparison.
TEST(NativeFrame, AFloatOfOneIsItsBitsInTheLowHalfAndTheReaderClosesAfter) {
    const ScriptCallRecord call = ScriptHarness::Call(kFloatNative);
    EXPECT_EQ(call.result, 0x3f800000u);
    EXPECT_TRUE(call.ReaderClosedProperly());
}

// The first case is a complete caller that asks to wait. The second only drops the request, and
// the other three each take away one part of the caller.
TEST(NativeFrame, ANativeWaitsOnlyWhenAskedAndTheCallerIsComplete) {
    struct Case {
        ScriptCaller caller;
        uint64_t wait;
        bool suspended;
        size_t reports;
    };
    const Case cases[] = {
        {{0x9001, true, true, 4}, 1, true, 0},   {{0x9002, true, true, 4}, 0, false, 0},
        {{0, true, true, 4}, 1, false, 1},        // no thread id
        {{0x9003, false, true, 4}, 1, false, 1},  // no thread record
        {{0x9004, true, false, 4}, 1, false, 1},  // no program record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller.threadId);
        // Suspensions, the link and the counter outlive a call. Without these resets the thread
        // suspended by the first case would still be waiting during the second.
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
    // The last case of the table was refused its wait, so the link is still as Init left it and
    // can take this registration.
    ScriptHarness::CallFrom({0x9005, true, true, 2}, kRequestNative, {1});
    EXPECT_TRUE(ScriptWaits::IsSuspended(0x9005));
    ScriptWaitLink::Release(&g_requestLink);
    EXPECT_FALSE(ScriptWaits::IsSuspended(0x9005));
}

// A negative answer puts the first argument first, so -1 for 3 against 1 is what makes the order
// descending. The exact values are checked, not just the sign.
TEST(RankingSort, TheComparatorAnswersMinusOneForALargerFirstKeyAndZeroForEqualKeys) {
    struct Case {
        float first;
        float second;
        int32_t answer;
    };
    for (const Case& c : {Case{3, 1, -1}, Case{1, 3, 1}, Case{2, 2, 0}}) {
        const RankingRecord a = {{}, c.first};
        const RankingRecord b = {{}, c.second};
        EXPECT_EQ(CompareRecordKeyDescending(&a, &b), c.answer) << c.first << " against " << c.second;
    }
}

TEST(RankingSort, PutsTheLargestKeyFirst) {
    EXPECT_EQ(Sorted({{{}, 3}, {{}, 1}, {{}, 2}}), (std::vector<float>{3, 2, 1}));
    EXPECT_EQ(Sorted({}), std::vector<float>{});
    EXPECT_EQ(Sorted({{{}, 5}}), std::vector<float>{5});
    // Long runs go through the partitioning: any order, duplicates included.
    SeedRandom(17);
    // Keys are taken modulo 50, so 257 records hold at least 207 repeats. The fixed seed gives the
    // same records in each run.
    for (int32_t size : {8, 9, 40, 257}) {
        std::vector<RankingRecord> records;
        for (int32_t i = 0; i < size; ++i) records.push_back({{}, static_cast<float>(RandomUInt() % 50)});
        std::vector<float> expected = KeysOf(records);
        std::sort(expected.begin(), expected.end(), [](float a, float b) { return a > b; });
        EXPECT_EQ(Sorted(records), expected) << size;
        // Sorted worked on a copy, so the records are still unsorted here. Reversing them keeps
        // the same set of keys, hence the same expected list.
        std::reverse(records.begin(), records.end());
        EXPECT_EQ(Sorted(records), expected) << size;
    }
}

namespace {

// Named rather than written in place because the last test of the file takes the address of both
// its argument lists.
const std::vector<uint64_t> kNoArguments;
// The behaviour, movement and team natives this frame files.
const std::vector<uint64_t> kFrameNatives = {
    0xd52b50958317a921, 0x179020d35c1331ac, 0x2e7657cc12a0404f, 0x54523ebcb9a4a0cd, 0x4536a5baf0648a98,
    0x3c284e6971fedb5e, 0xd32b6d03974432ce, 0x8894b8e8f5355676, 0x94da4a587b240df8, 0xe0405777f2c2fd16,
    0xa68725afa529f1ce, 0x755ef9e2a0d3b40d, 0x8cab58058464b141, 0x8e18610cd9bfde5e, 0xc5c781445cb2debc,
    0x8c383d32fc80ba1a, 0xf0754915b7fc389b, 0x78c3f26fc7408084, 0x4c22b97318255e71, 0xa4fbc646b8595a85,
    0xd8c9a9395079afb4, 0x3323a0bc67922d55, 0x35e4c3edd73c964e, 0xae1c925d426af0af, 0x3009f9733b74c6b9,
    0xaaebd86f58de3a6f, 0xbbab71fe8b91c2ba, 0x8a9958f1e0656750, 0x0db6abae73ddc870, 0x956d3646f1aad950,
    0x30aff8bce6bc9d2a, 0x5a6add52b30e134e, 0xb16e0ace0aae6778, 0xf4dc89ca62010876, 0x8899315f2b4f0a9a,
    0xbcc5aabea349fc51, 0xec793ad569b48c39, 0x7507ffb8333a4461, 0x76e4960de6f38e10, 0x112e1f2d6043b09d,
    0x49883012a55862a7, 0xaa6ee231cc8b9edf, 0x4c3b49962cb62b1f, 0x951ba9fc48a6f8a6, 0xcd470ad5adbf9d01,
    0x09a7afa6e419125f, 0xfc7c32f9fc3483f7, 0x53736f5f12728c01, 0x09927ac4fc0ff1a3,
};

}  // namespace

// The behaviour, movement and team natives are filed by the game's static initialisers, each
// hash once, so the start-up check the program runs passes with them in the registry.
TEST(NativeFrame, TheFramesNativesAreFiledOnceAndPassTheStartUpCheck) {
    ScopedAssertThrow assertThrow;
    // A lower bound only, since natives outside the list, such as the two at the top of this file,
    // are filed as well.
    EXPECT_GE(CheckScriptNatives(), kFrameNatives.size());
    for (const uint64_t hash : kFrameNatives) EXPECT_NE(FindScriptNative(hash), nullptr) << std::hex << hash;
    // Sorting a copy brings equal hashes side by side, where adjacent_find sees them. This checks
    // the list itself: a repeated hash would pass the lookup twice and inflate the size compared
    // above.
    std::vector<uint64_t> sorted = kFrameNatives;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a hash listed twice";
}

// Called without arguments or with ids that name nothing, every native of the frame answers
// its fallback and closes its reader once after writing it; nothing stops the program.
TEST(NativeFrame, BadArgumentsNeverStopANativeOfTheFrame) {
    ScopedAssertThrow assertThrow;
    // No two values are equal, so a native that takes several ids is never handed the same one
    // twice.
    const std::vector<uint64_t> namingNothing = {0xdead0001, 0xdead0002, 0xdead0003, 0xdead0004, 0xdead0005,
                                                 0xdead0006, 0xdead0007, 0xdead0008, 0xdead0009, 0xdead000a};
    for (const uint64_t hash : kFrameNatives) {
        for (const std::vector<uint64_t>* arguments : {&kNoArguments, &namingNothing}) {
            SCOPED_TRACE(testing::Message() << std::hex << hash << " with " << arguments->size());
            const ScriptCallRecord call = ScriptHarness::Call(hash, *arguments);
            // Ends the test at the first hash that is not found, because the checks after it say
            // nothing without a call.
            ASSERT_TRUE(call.found);
            EXPECT_TRUE(call.resultWritten);
            EXPECT_TRUE(call.ReaderClosedProperly());
        }
    }
}
