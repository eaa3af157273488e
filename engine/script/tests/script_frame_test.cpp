/*
 * Exercises how script arguments are read through a ScriptArgReader, how a script thread is
 * suspended on a wait link and let go again, and how the calling script is found. The read tests
 * put raw 64-bit values in a vector, open a reader over it, then check both the results and the
 * reports gathered in the ScriptCallContext. An advancing read moves the cursor and a peek does
 * not, so the order of reads in a test decides which value each one sees. Registries and wait
 * state are shared between tests, so tests reset them or take their local objects out again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/bodies/entity_parts.h"
#include "engine/interaction/world_object.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/nav_path.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_context.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"
#include "engine/script/script_wait_link.h"
#include "engine/world/entity_targets.h"
#include "engine/world/placed_object.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kWaitingNative = 0x5c1d000000000101;
// Two different ids, so that an id filed as one sort of object can be offered to the reader of the
// other sort.
constexpr uint64_t kPlacedId = 0x91ace0000001;
constexpr uint64_t kWorldObjectId = 0x91ace0000002;

// The wait test compares addresses, not text: the recorded wait must point to this very object.
const ScriptWaitDescriptor kWait{"waits on its link"};
// Shared by WaitOnLink, which registers on it, and the wait test, which initialises it before the
// call and releases it afterwards.
ScriptWaitLink g_link{};

// Registers the caller on g_link when asked (argument 0), then waits as waiting natives do.
uint64_t* WaitOnLink(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const bool wait = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    ScriptContext* script = ScriptContext::Get(&g_scriptContextHolder);
    // Level -1 picks the calling script; level 0 yields thread id 0, as the context test at the
    // end shows.
    const uint64_t thread = ScriptContext::GetThreadId(script, -1);
    const uint16_t program = ScriptContext::GetProgramIndex(ScriptContext::GetProgram(script, -1));
    // Registering comes before suspending, so the link already knows which thread to let go by the
    // time that thread is held.
    if (wait) ScriptWaitLink::Register(&g_link, EntityHandle{}, thread, program);
    *out = 1;
    if (wait) {
        // The descriptor is announced first, then the call is suspended; the harness record
        // exposes both as `wait` and `suspended`.
        ScriptContext::BeginWait(&kWait);
        ScriptNative::SuspendCall(reader.values);
    }
    ScriptArgReader::Close(&reader);
    return out;
}

// Ties the id to WaitOnLink, so the wait test can reach it through ScriptHarness::CallFrom by id
// alone.
const ScriptNativeRegistration g_waiting{kWaitingNative, &WaitOnLink};

// `values` must outlive the reader.
ScriptArgReader OpenOn(ScriptCallContext* call, const std::vector<uint64_t>& values) {
    ScriptArgReader reader{};
    // The count comes from the vector, which is what lets tests read past the end: with three
    // values, a fourth read finds nothing.
    ScriptArgReader::Open(&reader, values.size(), values.data(), ScriptCallContext::ToValue(call), 3);
    return reader;
}

}  // namespace

TEST(ScriptFrameReads, TypedReadsTakeTheRightBitsAndAPeekThenReadConsumesOne) {
    // The first value has its upper half set to show that ReadUInt keeps the low 32 bits:
    // 0xffffffff80000005 becomes 0x80000005, while the raw read returns all 64.
    const std::vector<uint64_t> values = {0xffffffff80000005, 0x9800d537e58f9ceb, ScriptHarness::Float(1.0f)};
    ScriptCallContext call;
    ScriptArgReader reader = OpenOn(&call, values);
    uint64_t raw = 0;
    ScriptArgReader::ReadInto(&reader, &raw, ScriptArgPeek);
    EXPECT_EQ(raw, 0xffffffff80000005u);
    EXPECT_EQ(ScriptArgReader::ReadUInt(&reader, ScriptArgAdvance), 0x80000005u);
    EXPECT_EQ(reader.cursor, 1);
    EXPECT_EQ(ScriptArgReader::ReadHash(&reader, ScriptArgAdvance), 0x9800d537e58f9cebu);
    EXPECT_EQ(ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance), 1.0f);
    // Three advancing reads have used up the three values, so this one gives 0 and, as the next
    // check shows, files no report.
    EXPECT_EQ(ScriptArgReader::ReadUInt(&reader, ScriptArgAdvance), 0u);  // past the end
    EXPECT_TRUE(call.reports.empty());
}

TEST(ScriptFrameReads, FiledObjectsResolveByIdAndARequiredMissReportsItsPosition) {
    PlacedObject placed;
    placed.id = kPlacedId;
    PlacedObject::Register(&placed);
    WorldObject object;
    object.id = kWorldObjectId;
    object.kind = 3;
    WorldObject::Register(&object);

    ScriptCallContext call;
    // The world object's id appears twice: first read as what it is, then as a placement, which it
    // is not. 0x5eed is filed nowhere.
    const std::vector<uint64_t> values = {kPlacedId, kWorldObjectId, kWorldObjectId, 0x5eed};
    ScriptArgReader reader = OpenOn(&call, values);
    EXPECT_EQ(ScriptArgReader::ReadPlacement(&reader, ScriptArgRequired, ScriptArgAdvance), &placed);
    EXPECT_EQ(ScriptArgReader::ReadWorldObject(&reader, ScriptArgRequired, ScriptArgAdvance), &object);
    // The wrong kind of object, optional: null and quiet; then an id naming nothing, required.
    EXPECT_EQ(ScriptArgReader::ReadPlacement(&reader, ScriptArgOptional, ScriptArgAdvance), nullptr);
    EXPECT_TRUE(call.reports.empty());
    EXPECT_EQ(ScriptArgReader::ReadWorldObject(&reader, ScriptArgRequired, ScriptArgAdvance), nullptr);
    ASSERT_EQ(call.reports.size(), 1u);
    // Reported positions count from 1: the failing value has index 3 in the vector and is reported
    // as 4.
    EXPECT_EQ(call.reports[0].values[0].integer, 4);

    // The registries hand back the addresses of these locals, so both must be taken out before the
    // test's scope ends.
    PlacedObject::Unregister(&placed);
    WorldObject::Unregister(&object);
    EXPECT_EQ(PlacedObject::Find(kPlacedId), nullptr);
    EXPECT_EQ(WorldObject::Find(kWorldObjectId), nullptr);
}

TEST(ScriptFrameReads, RecordsResolveByObjectIdAndOnlyKindsOneAndTwoCount) {
    ObjectId::Reset();
    EngineObject world{};
    world.kind = EngineObject::kWorldKind;
    EngineObject pair{};
    pair.kind = EngineObject::kPairKind;
    EngineObject direct{};  // kind 0
    EngineObject use{};
    use.kind = EngineObject::kUseKind;
    const uint64_t worldId = ObjectId::Make(&world);
    const uint64_t pairId = ObjectId::Make(&pair);
    const uint64_t directId = ObjectId::Make(&direct);
    const uint64_t useId = ObjectId::Make(&use);
    EngineObject gone{};
    gone.kind = EngineObject::kWorldKind;
    const uint64_t goneId = ObjectId::Make(&gone);
    // goneId was a real id until here; forgetting the object makes it resolve to nothing, unlike
    // an id that was never made.
    ObjectId::Forget(&gone);

    ScriptCallContext call;
    // directId is listed twice so the same failure can be read once with reporting and once
    // quietly.
    const std::vector<uint64_t> values = {worldId, pairId, directId, useId, goneId, directId};
    ScriptArgReader reader = OpenOn(&call, values);
    EXPECT_EQ(ScriptArgReader::ReadRecord(&reader, ScriptArgReport, ScriptArgPeek), &world);
    EXPECT_EQ(reader.cursor, 0) << "a peek stays on the argument";
    EXPECT_EQ(ScriptArgReader::ReadRecord(&reader, ScriptArgReport, ScriptArgAdvance), &world);
    EXPECT_EQ(ScriptArgReader::ReadRecord(&reader, ScriptArgReport, ScriptArgAdvance), &pair);
    EXPECT_TRUE(call.reports.empty());
    // Kinds 0 and 4 and a forgotten id are no records: reported with their positions.
    EXPECT_EQ(ScriptArgReader::ReadRecord(&reader, ScriptArgReport, ScriptArgAdvance), nullptr);
    EXPECT_EQ(ScriptArgReader::ReadRecord(&reader, ScriptArgReport, ScriptArgAdvance), nullptr);
    EXPECT_EQ(ScriptArgReader::ReadRecord(&reader, ScriptArgReport, ScriptArgAdvance), nullptr);
    ASSERT_EQ(call.reports.size(), 3u);
    // Positions count from 1: directId at index 2 is reported as 3, and goneId at index 4 as 5.
    EXPECT_EQ(call.reports[0].values[0].integer, 3);
    EXPECT_EQ(call.reports[2].values[0].integer, 5);
    EXPECT_EQ(ScriptArgReader::ReadRecord(&reader, ScriptArgQuiet, ScriptArgAdvance), nullptr);
    EXPECT_EQ(call.reports.size(), 3u) << "a quiet read does not report";
    EXPECT_EQ(ScriptArgReader::ReadRecord(&reader, ScriptArgReport, ScriptArgAdvance), nullptr)
        << "past the end";
    // Six advancing reads brought the cursor to 6; the seventh, past the end, returned null
    // without moving it further.
    EXPECT_EQ(reader.cursor, 6);
    // The ids made above refer to locals of this test, so they are dropped before those go away.
    ObjectId::Reset();
}

TEST(ScriptFrameReads, NavNodesAndDefinitionsResolveByTheirKeys) {
    constexpr uint64_t kNodeKey = 0x4a7e000000000001;
    constexpr uint64_t kDefinitionKey = 0x4a7e000000000002;
    NavPath node;
    NavGraph::FileNode(NavGraph::Global(), kNodeKey, &node);
    int definition = 0;
    NameRegistry::Register(kDefinitionKey, &definition);
    int filedUnderZero = 0;
    // Something really is filed under 0, so the null expected below shows that the reader refuses
    // key 0 itself, not that the lookup found nothing.
    NameRegistry::Register(0, &filedUnderZero);

    ScriptCallContext call;
    const std::vector<uint64_t> values = {kNodeKey, 0x5eed, 0x5eed, kDefinitionKey, 0x5eed, 0};
    ScriptArgReader reader = OpenOn(&call, values);
    // The last two flags come in the opposite order to ReadRecord's: here the peek or advance flag
    // precedes the report flag.
    EXPECT_EQ(ScriptArgReader::ReadNavNode(&reader, 0, ScriptArgPeek, ScriptArgReport), &node);
    EXPECT_EQ(reader.cursor, 0) << "a peek stays on the argument";
    EXPECT_EQ(ScriptArgReader::ReadNavNode(&reader, 0, ScriptArgAdvance, ScriptArgReport), &node);
    EXPECT_EQ(ScriptArgReader::ReadNavNode(&reader, 0, ScriptArgAdvance, ScriptArgQuiet), nullptr);
    EXPECT_TRUE(call.reports.empty());
    EXPECT_EQ(ScriptArgReader::ReadNavNode(&reader, 0, ScriptArgAdvance, ScriptArgReport), nullptr);
    ASSERT_EQ(call.reports.size(), 1u);
    // The quiet miss still consumed the second value, so the reported miss is the third.
    EXPECT_EQ(call.reports[0].values[0].integer, 3);
    EXPECT_EQ(ScriptArgReader::ReadDefinition(&reader, ScriptArgAdvance), &definition);
    EXPECT_EQ(ScriptArgReader::ReadDefinition(&reader, ScriptArgAdvance), nullptr);
    EXPECT_EQ(ScriptArgReader::ReadDefinition(&reader, ScriptArgAdvance), nullptr) << "0 names none";
    EXPECT_EQ(ScriptArgReader::ReadDefinition(&reader, ScriptArgAdvance), nullptr) << "past the end";
    EXPECT_EQ(call.reports.size(), 1u) << "a definition read never reports";

    NameRegistry::Unregister(0);
    NameRegistry::Unregister(kDefinitionKey);
    // Filing null under the key replaces the pointer to the local node, which the global graph
    // would otherwise keep after the test.
    NavGraph::FileNode(NavGraph::Global(), kNodeKey, nullptr);
}

TEST(ScriptFrameReads, KeysSelfAndNamedPointsOfTheCall) {
    ScriptTestValues boxes;
    const uint64_t boxed = 0x6b2445c56757c8d7;
    const uint64_t box = boxes.Box(&boxed, sizeof(boxed));
    ScriptCallContext call;
    int self = 0;
    // Only the address of `self` matters: GetSelfValue returns it as an integer, or 0 when the
    // reader has no call context.
    call.self = &self;
    ScriptArgReader reader = OpenOn(&call, {});
    uint64_t key = 0;
    EXPECT_EQ(*ScriptArgReader::ConvertKey(&reader, &key, box), boxed) << "a value object holds its key";
    EXPECT_EQ(*ScriptArgReader::ConvertKey(&reader, &key, 0x1234), 0x1234u) << "a plain value is its own key";
    EXPECT_EQ(ScriptArgReader::GetSelfValue(&reader), reinterpret_cast<uintptr_t>(&self));
    ScriptArgReader alone = OpenOn(nullptr, {});
    EXPECT_EQ(ScriptArgReader::GetSelfValue(&alone), 0u);

    const uint64_t names[] = {0x11, 0x22};
    Transform bones[2];
    Transform::InitIdentity(&bones[0]);
    Transform::InitIdentity(&bones[1]);
    // Only the second point is moved, so y tells which transform was copied out: 5 for name 0x22,
    // 0 for name 0x11.
    bones[1].position = Vec4{4.0f, 5.0f, 6.0f, 1.0f};
    Skeleton skeleton{2, names, bones};
    PoseComponent pose;
    pose.skeleton = &skeleton;
    WorldEntity object;
    Entity::SetPoseComponent(&object, &pose);
    Transform out;
    Transform::InitIdentity(&out);
    EXPECT_EQ(ScriptArgReader::FindNamedPoint(&reader, &out, &object, 0x22), 1);
    EXPECT_EQ(out.position.y, 5.0f);
    // Since 0 is a valid index, a miss has to be tested as a negative result, not as zero.
    EXPECT_EQ(ScriptArgReader::FindNamedPoint(&reader, &out, &object, 0x11), 0) << "the first point is 0";
    EXPECT_EQ(out.position.y, 0.0f);
    out.position = Vec4{};
    EXPECT_LT(ScriptArgReader::FindNamedPoint(&reader, &out, &object, 0x33), 0);
    EXPECT_EQ(out.position.y, 0.0f) << "a miss leaves out alone";
    // An entity that was never given a pose component counts as a miss too.
    WorldEntity bare;
    EXPECT_LT(ScriptArgReader::FindNamedPoint(&reader, &out, &bare, 0x22), 0);
    Entity::SetPoseComponent(&object, nullptr);
}

TEST(ScriptFrameReads, SixteenByteValuesAndIndexLookups) {
    ScriptTestValues boxes;
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ScriptCallContext call;
    const std::vector<uint64_t> values = {boxes.Box(bytes, sizeof(bytes)), 0x77};
    ScriptArgReader reader = OpenOn(&call, values);
    uint8_t out[16];
    ScriptArgReader::ReadValue16(&reader, out, ScriptArgAdvance);
    EXPECT_EQ(std::memcmp(out, bytes, sizeof(out)), 0);
    // Filled with a non-zero pattern so the zero found afterwards must have been written by the
    // failed read and cannot be left over.
    std::memset(out, 0xee, sizeof(out));
    ScriptArgReader::ReadValue16(&reader, out, ScriptArgAdvance);  // names no value object
    EXPECT_EQ(out[0], 0);
    // The one report comes from the second read; ReadValue16 takes no report flag and reports a
    // miss by itself.
    EXPECT_EQ(call.reports.size(), 1u);

    const uint64_t names[] = {0xa, 0xb, 0xc};
    const ScriptIndexRecord record{names, 3};
    // 255 lies outside the record's indexes 0 to 2, so finding it unchanged after the failed
    // lookups proves that a miss writes nothing.
    uint8_t index = 255;
    EXPECT_TRUE(ScriptArgReader::LookupIndex(&reader, &index, &record, 0xc));
    EXPECT_EQ(index, 2);
    index = 255;
    EXPECT_FALSE(ScriptArgReader::LookupIndex(&reader, &index, &record, 0xd));
    // A null record is an ordinary miss, not an error.
    EXPECT_FALSE(ScriptArgReader::LookupIndex(&reader, &index, nullptr, 0xa));
    EXPECT_EQ(index, 255);
}

TEST(ScriptArray, AnArrayOfFixedCapacityNeverHoldsMore) {
    // The first argument is the capacity: with 2, the third append is refused and the count stays
    // at 2.
    ScriptArray* array = ScriptArray::Create(2, 0, 0, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(ScriptArray::Append(array, 7));
    EXPECT_TRUE(ScriptArray::Append(array, 8));
    EXPECT_FALSE(ScriptArray::Append(array, 9));
    EXPECT_EQ(ScriptArray::GetCount(array), 2);
    EXPECT_EQ(ScriptArray::At(array, 1), 8u);
    // Capacity 0 still gives a real array rather than null; it refuses even its first append.
    ScriptArray* empty = ScriptArray::Create(0, 0, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(ScriptArray::Append(empty, 1));
    EXPECT_TRUE(ScriptValues::Release(array));
    EXPECT_TRUE(ScriptValues::Release(empty));
}

TEST(ScriptWaits, AWaitingCallIsSuspendedUntilItsLinkIsReleased) {
    ScriptWaits::Reset();
    // The link is shared at file level, so it is put into a known state before anything registers
    // on it.
    ScriptWaitLink::Init(&g_link);
    const ScriptCaller caller{0x7001, true, true, 12};
    const ScriptCallRecord call = ScriptHarness::CallFrom(caller, kWaitingNative, {1});
    EXPECT_EQ(call.wait, &kWait);
    EXPECT_TRUE(call.suspended);
    EXPECT_TRUE(ScriptWaits::IsSuspended(0x7001));
    // The caller's 12 came through GetProgramIndex in WaitOnLink and was stored by Register.
    EXPECT_EQ(g_link.programIndex, 12);

    // One release does both jobs: it ends the thread's suspension and clears the registration,
    // which is why the second release below leaves the count at 1.
    ScriptWaitLink::Release(&g_link);
    EXPECT_FALSE(ScriptWaits::IsSuspended(0x7001));
    EXPECT_FALSE(ScriptWaitLink::IsRegistered(&g_link));
    EXPECT_EQ(ScriptWaits::ReleaseCount(), 1);
    ScriptWaitLink::Release(&g_link);  // nothing registered: nothing released
    EXPECT_EQ(ScriptWaits::ReleaseCount(), 1);

    // Not asked to wait, or with no script thread: the call is never suspended.
    EXPECT_FALSE(ScriptHarness::CallFrom(caller, kWaitingNative, {0}).suspended);
    // Argument 1 does take the waiting branch in WaitOnLink, so it is the missing thread that
    // keeps this call from being suspended.
    EXPECT_FALSE(ScriptHarness::CallFrom(ScriptCaller{}, kWaitingNative, {1}).suspended);
}

TEST(ScriptWaits, AReleaseBeforeTheSuspensionLetsTheScriptGoOnAtOnce) {
    ScriptWaits::Reset();
    // Register, Release, Suspend is the order when the awaited event finishes first. Suspend must
    // then refuse with false; otherwise the thread would be held after its only release had
    // already passed.
    ScriptWaits::Register(0x7002, 1);
    ScriptWaits::Release(0x7002);
    EXPECT_FALSE(ScriptWaits::Suspend(0x7002));
    EXPECT_FALSE(ScriptWaits::IsSuspended(0x7002));
}

TEST(ScriptContext, TheCallingLevelAloneIsKeptAndNoScriptGivesNothing) {
    EXPECT_EQ(ScriptContext::Get(&g_scriptContextHolder), nullptr);
    // Starts with ones so that the zero checked next must have been written by GetCallerRef when
    // no script is running.
    ScriptCallerRef ref{1, 1};
    ScriptContext::GetCallerRef(&ref);
    EXPECT_EQ(ref.threadId, 0u);
    ScriptThread thread{5};
    ScriptContext context;
    context.threadId = 5;
    context.thread = &thread;
    context.call = 9;
    // Makes `context` the current one, so Get, which returned null above, now finds it.
    ScriptContextScope running(&context);
    EXPECT_EQ(ScriptContext::GetThreadId(ScriptContext::Get(&g_scriptContextHolder), -1), 5u);
    EXPECT_EQ(ScriptContext::GetThreadId(&context, 0), 0u);
    EXPECT_EQ(ScriptContext::GetThread(&context, -1), &thread);
    EXPECT_EQ(ScriptContext::GetProgram(&context, -1), nullptr);
    // A null program gives index 0, so WaitOnLink can pass GetProgram's result straight on without
    // checking it.
    EXPECT_EQ(ScriptContext::GetProgramIndex(nullptr), 0);
    ScriptContext::GetCallerRef(&ref);
    EXPECT_EQ(ref.threadId, 5u);
    EXPECT_EQ(ref.call, 9u);
}
