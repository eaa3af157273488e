/*
 * Checks the native registry, the argument reader, the call harness and script arrays against
 * small natives defined here. The natives are filed by static initialisers, because the registry
 * takes no more once the first lookup has run. Some tests open a reader by hand over a local value
 * array; others go through ScriptHarness::Call, which records the result slot, the closes and the
 * values handed over. The registry and the number of live script values are shared between tests,
 * so a count is compared with one taken earlier in the same test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"
#include "engine/script/tests/sum_native.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kSumNative = 0x5c1d000000000001;
constexpr uint64_t kEarlyCloseNative = 0x5c1d000000000002;
constexpr uint64_t kVectorNative = 0x5c1d000000000003;
constexpr uint64_t kTwiceFiled = 0x5c1d000000000004;
// Must stay out of g_natives: it stands for a lookup that finds nothing.
constexpr uint64_t kUnfiled = 0x5c1d0000000000ff;

// A native that breaks the rule: it closes before it writes.
uint64_t* EarlyClose(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 0);
    // Close takes note of the slot as it stands, so the 7 written next comes too late and the
    // harness sees closedAfterResult false.
    ScriptArgReader::Close(&reader);
    *out = 7;
    return out;
}

// Hands over a new vector (the argument's, doubled).
uint64_t* DoubledVector(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    Vec4 v;
    ScriptArgReader::ReadVector(&reader, &v, ScriptArgAdvance);
    void* box = ScriptValues::AllocateBox();
    *out = 0;
    // Ownership turns on AdoptResult. If it accepts, the script side frees the box later and the
    // slot carries its address. If it refuses, the box still belongs to this native and must be
    // freed here, or the count of live values would stay one too high; the answer is then 0.
    if (box != nullptr && ScriptArgReader::AdoptResult(&reader, box)) {
        const Vec4 doubled = v * 2.0f;
        std::memcpy(box, &doubled, sizeof(doubled));
        *out = reinterpret_cast<uintptr_t>(box);
    } else if (box != nullptr) {
        ScriptValues::FreeBox(box);
    }
    // Comes last, so that the reader records the finished answer.
    ScriptArgReader::Close(&reader);
    return out;
}

// This native and the next answer differently, so the result of a call to kTwiceFiled tells which
// registration won.
uint64_t* AnswerOne(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    *out = 1;
    return out;
}
uint64_t* AnswerTwo(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    *out = 2;
    return out;
}

// Filed as the game files its natives: from static initialisers, in this order.
const ScriptNativeRegistration g_natives[] = {
    {kSumNative, &SumNative},  {kEarlyCloseNative, &EarlyClose}, {kVectorNative, &DoubledVector},
    {kTwiceFiled, &AnswerOne}, {kTwiceFiled, &AnswerTwo},
};

std::vector<std::string> g_reported;
// Records every report; the failed check itself (not a report) throws, as a test hook must.
void RecordReport(const char* expression, const char*, const char*, int, const char* message) {
    g_reported.push_back(message);
    // Compares the text of the condition, so it must match the spelling in the check exactly.
    // Other reports return and let the scan go on.
    if (std::string(expression) == "duplicates == 0") throw AssertionFailure(message, expression, message);
}

TEST(ScriptArgReader, OnlyTheFirstCloseRecordsTheSlotAndACallWithoutASlotStillCloses) {
    ScriptCallContext context;
    uint64_t slot = 5;
    context.result = &slot;
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, 0, nullptr, ScriptCallContext::ToValue(&context), 0);
    ScriptArgReader::Close(&reader);
    // The slot changes between the two closes: the second close is counted, but the recorded value
    // stays 5 and does not become 6.
    slot = 6;
    ScriptArgReader::Close(&reader);
    EXPECT_EQ(context.closes, 2);
    EXPECT_EQ(context.resultAtClose, 5u);

    ScriptCallContext noSlot;
    ScriptArgReader::Open(&reader, 0, nullptr, ScriptCallContext::ToValue(&noSlot), 0);
    ScriptArgReader::Close(&reader);
    EXPECT_EQ(noSlot.closes, 1);
    EXPECT_EQ(noSlot.resultAtClose, 0u);
}

TEST(ScriptArgReader, AnEntityOfAnotherClassIsReportedAtItsOwnPosition) {
    WorldEntity entity;
    entity.scriptId = 0x5c1d0000000000a1;
    const uint64_t values[2] = {7, entity.scriptId};
    ScriptCallContext context;
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, 2, values, ScriptCallContext::ToValue(&context), 2);
    // Moves the cursor past the 7, so the class read below takes the second value. Reported
    // positions count from 1, hence the 2 expected for index 1.
    ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    static ClassDescriptor other{};
    EXPECT_EQ(ScriptArgReader::ReadOfClass(&reader, &other, ScriptArgAdvance, 1), nullptr);
    ASSERT_EQ(context.reports.size(), 1u);
    ASSERT_EQ(context.reports[0].values.size(), 1u);
    EXPECT_EQ(context.reports[0].values[0].integer, 2);
}

}  // namespace

TEST(ScriptNativeRegistry, FindsNativesByHashAndRefusesTheSecondOfAHash) {
    // -2 plus 5 (5.5 loses its fraction in the cast) plus the key 100 gives 103.
    ScriptCallRecord sum =
        ScriptHarness::Call(kSumNative, {ScriptHarness::Int(-2), ScriptHarness::Float(5.5f), 100});
    EXPECT_TRUE(sum.found);
    EXPECT_EQ(sum.result, 103u);

    // The first registration of a hash is the one called.
    EXPECT_EQ(ScriptHarness::Call(kTwiceFiled).result, 1u);

    // The slot keeps the harness's marker, which sets a call that never ran apart from one that
    // answered 0.
    const ScriptCallRecord none = ScriptHarness::Call(kUnfiled);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.result, ScriptHarness::kUnwrittenSlot);
}

TEST(ScriptNativeRegistry, StartUpCheckReportsEachDuplicateThenFails) {
    g_reported.clear();
    const AssertReportHook previous = GetAssertReportHook();
    SetAssertReportHook(&RecordReport);
    // This binary files kTwiceFiled twice.
    EXPECT_THROW(CheckScriptNatives(), AssertionFailure);
    // Put back before the ASSERT below, which leaves the test at once when it fails and would
    // leave the hook in place.
    SetAssertReportHook(previous);
    // Two messages: the duplicate's own report with its hash, then that of the check that fails on
    // the number of duplicates.
    ASSERT_EQ(g_reported.size(), 2u);
    EXPECT_NE(g_reported[0].find("5c1d000000000004"), std::string::npos);
    EXPECT_NE(g_reported[1].find("registered twice"), std::string::npos);

    // A chain without duplicates reports nothing.
    NameRegistryNode c{3, nullptr, nullptr}, b{2, nullptr, &c}, a{1, nullptr, &b};
    EXPECT_EQ(NameRegistry::ReportDuplicateHashes(&a), 0);
    // Now a and c share hash 1 with b between them, so duplicates need not be neighbours to be
    // found. That makes one report and one more on the assert count.
    c.hash = 1;
    const int before = GetAssertCount();
    ScopedAssertThrow reportsDoNotStop;
    EXPECT_EQ(NameRegistry::ReportDuplicateHashes(&a), 1);
    EXPECT_EQ(GetAssertCount(), before + 1);
}

TEST(ScriptNativeRegistry, AddingAfterTheFirstLookupIsAFailedCheck) {
    // Makes sure a lookup has happened, whichever tests ran before, so the registry is closed to
    // new entries.
    FindScriptNative(kSumNative);
    ScopedAssertThrow assertThrow;
    static NameRegistryNode late{};
    EXPECT_THROW(NameRegistry::Add(&late, nullptr, 0x77), AssertionFailure);
    EXPECT_EQ(NameRegistry::FindAdded(0x77), nullptr);
}

TEST(ScriptArgReader, ReadsInOrderPeeksAndGivesEmptyValuesPastTheCount) {
    // 0xffffffff fills only the low half of its slot and reads as -1 in a 32-bit int.
    const uint64_t values[] = {ScriptHarness::Float(2.5f), 0xffffffff, 0x1234};
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, 0x500000000ull | 3, values, 0, 3);
    EXPECT_EQ(reader.count, 3);  // only the low 32 bits count

    EXPECT_EQ(ScriptArgReader::ReadFloat(&reader, ScriptArgPeek), 2.5f);
    EXPECT_EQ(reader.cursor, 0);
    EXPECT_EQ(ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance), 2.5f);
    EXPECT_EQ(ScriptArgReader::ReadInt(&reader, ScriptArgAdvance), -1);
    uint64_t key = 0;
    EXPECT_EQ(*ScriptArgReader::ReadInto(&reader, &key, ScriptArgAdvance), 0x1234u);

    // Past the count: the kind's empty value, the cursor stays, nothing is reported.
    EXPECT_EQ(ScriptArgReader::ReadInt(&reader, ScriptArgAdvance), 0);
    EXPECT_EQ(ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance), 0.0f);
    EXPECT_FALSE(ScriptArgReader::ReadBool(&reader, ScriptArgAdvance));
    // Starts at ones, so a zero vector can only come from the read.
    Vec4 v{1, 1, 1, 1};
    EXPECT_EQ(*ScriptArgReader::ReadVector(&reader, &v, ScriptArgAdvance), Vec4{});
    EXPECT_EQ(ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance), nullptr);
    EXPECT_EQ(reader.cursor, 3);
}

TEST(ScriptArgReader, DeclaredCountsAboveTenAreAFailedCheck) {
    ScopedAssertThrow assertThrow;
    ScriptArgReader reader{};
    EXPECT_NO_THROW(ScriptArgReader::Open(&reader, 0, nullptr, 0, 10));
    EXPECT_THROW(ScriptArgReader::Open(&reader, 0, nullptr, 0, 11), AssertionFailure);
}

TEST(ScriptArgReader, ObjectArgumentsAreUsedOnlyWhenTheScriptSideHoldsThem) {
    ScriptTestValues held;
    const uint64_t vector = held.Vector({1, 2, 3, 4});
    uint8_t stranger[16] = {};
    ScriptCallContext context;
    // One value per case, at positions 1 to 4: a held vector, a foreign address, none, and an id
    // nobody has. Only the second and the fourth lead to a report.
    const uint64_t values[] = {vector, reinterpret_cast<uintptr_t>(stranger), 0, 0x9999};
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, 4, values, ScriptCallContext::ToValue(&context), 4);

    Vec4 v;
    EXPECT_EQ(*ScriptArgReader::ReadVector(&reader, &v, ScriptArgAdvance), (Vec4{1, 2, 3, 4}));
    // An address the script side was never handed is not read: zero vector and a report.
    EXPECT_EQ(*ScriptArgReader::ReadVector(&reader, &v, ScriptArgAdvance), Vec4{});
    // 0 is "none": no report.
    EXPECT_EQ(*ScriptArgReader::ReadVector(&reader, &v, ScriptArgAdvance), Vec4{});
    // An entity read that names nothing reports its position when asked to.
    EXPECT_EQ(ScriptArgReader::ReadEntity(&reader, ScriptArgReport, ScriptArgAdvance), nullptr);

    ASSERT_EQ(context.reports.size(), 2u);
    ASSERT_EQ(context.reports[0].values.size(), 1u);
    EXPECT_EQ(context.reports[0].values[0].integer, 2);
    EXPECT_EQ(context.reports[1].values[0].integer, 4);
    EXPECT_NE(context.reports[1].message.find("argument 4"), std::string::npos);
}

TEST(ScriptHarness, RecordsTheReaderDisciplineAndFreesHandedOverValues) {
    EXPECT_TRUE(ScriptHarness::Call(kSumNative, {1, 2, 3}).ReaderClosedProperly());

    const ScriptCallRecord early = ScriptHarness::Call(kEarlyCloseNative);
    EXPECT_EQ(early.closes, 1);
    EXPECT_FALSE(early.closedAfterResult);
    EXPECT_FALSE(early.ReaderClosedProperly());

    // Taken before the argument is made, so the argument accounts for the 1 added in the last
    // line.
    const size_t before = ScriptValues::Count();
    ScriptTestValues held;
    const uint64_t argument = held.Vector({1, 0, -1, 0.5f});
    const ScriptCallRecord doubled = ScriptHarness::Call(kVectorNative, {argument});
    EXPECT_TRUE(doubled.ReaderClosedProperly());
    EXPECT_EQ(doubled.declaredCount, 1);
    EXPECT_NE(doubled.result, 0u);
    ASSERT_EQ(doubled.values.size(), 1u);
    Vec4 got;
    // Read from the record's copy and not through doubled.result, whose value is already freed.
    std::memcpy(&got, doubled.values[0].data(), sizeof(got));
    EXPECT_EQ(got, (Vec4{2, 0, -2, 1}));
    // The handed-over value was freed after the call; only the argument is still held.
    EXPECT_EQ(ScriptValues::Count(), before + 1);
}

TEST(ScriptArgReader, WithoutAScriptMachineAResultIsNotTakenAndTheNativeFreesIt) {
    uint64_t slot = ScriptHarness::kUnwrittenSlot;
    const size_t before = ScriptValues::Count();
    // Without a context AdoptResult refuses the box and DoubledVector frees it. No argument is
    // passed either, so the vector it reads is the empty one.
    ASSERT_TRUE(CallScriptNative(kVectorNative, &slot, 0, nullptr, 0));
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(ScriptValues::Count(), before);
}

TEST(ScriptArray, AppendsGrowAndReadsOutsideGiveZero) {
    ScriptArray* array = ScriptArray::Create();
    ASSERT_NE(array, nullptr);
    for (uint64_t i = 0; i < 20; ++i) ASSERT_TRUE(ScriptArray::Append(array, i * 3));
    EXPECT_EQ(ScriptArray::Count(array), 20);
    // Entry i holds i * 3, so the last of the 20 is 19 * 3 = 57; indices 20 and -1 lie just
    // outside.
    EXPECT_EQ(ScriptArray::At(array, 19), 57u);
    EXPECT_EQ(ScriptArray::At(array, 20), 0u);
    EXPECT_EQ(ScriptArray::At(array, -1), 0u);
    const uint64_t value = reinterpret_cast<uintptr_t>(array);
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, 1, &value, 0, 1);
    // Peeks, so that the next read sees the same argument.
    EXPECT_EQ(ScriptArgReader::ReadArray(&reader, ScriptArgPeek), array);
    // An array is not a box.
    EXPECT_EQ(ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance), nullptr);
    EXPECT_TRUE(ScriptValues::Release(array));
    EXPECT_FALSE(ScriptValues::Release(array));
}
