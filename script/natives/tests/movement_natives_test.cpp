/*
 * Tests the natives that order a character to move, turn, take a slot, follow a route or halt. A
 * call is made by hash with raw 64-bit arguments, and the tests then read the character's control
 * record: reason holds the kind of order given, and the other fields hold its distances, speeds,
 * flags and targets. A refused call is recognised by its result, by the number of reports, and by
 * a reason still at 0. The record keeps the values of the last order, so tests set reason to 0
 * before a call that must give none. The fixture files two paths in the global navigation graph,
 * and single tests register the objects, clips and components they need.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "character/class/character_component_table.h"
#include "components/character_component0.h"
#include "components/movement_states.h"

#include <cmath>

#include "character/class/character.h"
#include "character/core/action_request_options.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/interaction/world_object.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_path.h"
#include "engine/script/script_harness.h"
#include "engine/world/entity_state.h"
#include "engine/world/object_records.h"
#include "engine/world/placed_object.h"
#include "script/natives/tests/natives_world_fixture.h"

namespace {

constexpr uint64_t kPathMove = 0x956d3646f1aad950;
constexpr uint64_t kTurn = 0x30aff8bce6bc9d2a;
constexpr uint64_t kWorldObjectMove = 0x5a6add52b30e134e;
constexpr uint64_t kTransformMove = 0xb16e0ace0aae6778;
constexpr uint64_t kObjectMove = 0xf4dc89ca62010876;
constexpr uint64_t kObjectMoveFlagged = 0x8899315f2b4f0a9a;
constexpr uint64_t kObjectMoveWithSecond = 0xbcc5aabea349fc51;
constexpr uint64_t kAnimatedMove = 0xec793ad569b48c39;
constexpr uint64_t kSlotMove = 0x7507ffb8333a4461;
constexpr uint64_t kRouteMove = 0x112e1f2d6043b09d;
constexpr uint64_t kHalt = 0xaa6ee231cc8b9edf;
constexpr uint64_t kHaltAndFace = 0x4c3b49962cb62b1f;
constexpr uint64_t kMoveWithValue = 0x951ba9fc48a6f8a6;
constexpr uint64_t kPathKey = 0x9a7b;
constexpr uint64_t kLoopKey = 0x1009;
constexpr uint64_t kClipKey = 0xc119;
constexpr uint64_t kMissing = 0x9999;
// Request kinds as the control record keeps them.
constexpr int32_t kMoveTo = 2;
constexpr int32_t kMoveWithData = 3;
constexpr int32_t kRoute = 5;
constexpr int32_t kMoveToObject = 7;
constexpr int32_t kSlot = 9;
constexpr int32_t kMove = 10;
constexpr int32_t kPath = 11;
constexpr int32_t kTurnKind = 12;
constexpr int32_t kHaltKind = 14;

// Lets a test choose the partner directly, or leave the object without one, which is the default.
class PairedObject : public WorldObject {
public:
    WorldObject* GetPartner() const override { return partner; }
    WorldObject* partner = nullptr;
};

class MovementNativesTest : public NativesWorldFixture {
protected:
    void SetUp() override {
        SetUpCharacters(0.0f);
        // The open path is 10 long. The closed one is a square with sides of 10, so its whole
        // length is 40 including the side back to the first point.
        line_.points[0] = {0, 0, 0, 1};
        line_.points[1] = {10, 0, 0, 1};
        line_.count = 2;
        line_.flags = NavPath::kUsable;
        loop_.points[0] = {0, 0, 0, 1};
        loop_.points[1] = {10, 0, 0, 1};
        loop_.points[2] = {10, 0, 10, 1};
        loop_.points[3] = {0, 0, 10, 1};
        loop_.count = 4;
        loop_.flags = NavPath::kUsable | NavPath::kClosed;
        // The graph is given the addresses of fixture members, so TearDown has to clear it before
        // they are destroyed.
        NavGraph::FileNode(NavGraph::Global(), kPathKey, &line_);
        NavGraph::FileNode(NavGraph::Global(), kLoopKey, &loop_);
    }
    void TearDown() override {
        NavGraph::Clear(NavGraph::Global());
        AnimClips::Reset();
        NativesWorldFixture::TearDown();
    }
    // Scripts pass vectors by reference, so the value is kept in values_ and the returned number
    // is what goes into the argument list.
    uint64_t Point(float x, float y, float z) { return values_.Vector({x, y, z, 1.0f}); }
    // The kind of the last order, or 0 when reason was cleared and nothing was ordered since.
    int32_t Kind() const { return character_->control.reason; }

    NavPath line_;
    NavPath loop_;
};

TEST_F(MovementNativesTest, PathMovesClampTheirDistancesAndTakeTheirSpeedFromTheDirection) {
    // Start and end are points in the world, and the native turns them into distances along the
    // path, clamped to its ends: x = 14 on the line of 10 gives 10, and x = -5 gives 0. A speed of
    // 0 or below is replaced by the sign of end minus start, so 8 to 1 gives -1, 0 to 4 gives 1,
    // and 3 to 3 gives 0. On the loop, 10 is below half of 40 and the speed of 2 stays as passed.
    struct Case {
        const char* name;
        uint64_t key;
        Vec4 start, end;
        float speed;
        float startDistance, endDistance, issuedSpeed;
    } cases[] = {
        {"start beyond the end", kPathKey, {14, 0, 0, 1}, {2, 0, 0, 1}, 2.0f, 10, 2, 2.0f},
        {"speed 0, same distances", kPathKey, {3, 0, 0, 1}, {3, 0, 1, 1}, 0.0f, 3, 3, 0.0f},
        {"speed 0, backwards", kPathKey, {8, 0, 0, 1}, {1, 0, 0, 1}, 0.0f, 8, 1, -1.0f},
        {"before the start", kPathKey, {-5, 0, 0, 1}, {4, 0, 0, 1}, -3.0f, 0, 4, 1.0f},
        // 30 of the loop's 40 along: past half its length, the speed takes the loop factor.
        {"round the loop", kLoopKey, {0, 0, 0, 1}, {0, 0, 10, 1}, 2.0f, 0, 30, 2.0f * DefaultTolerance},
        {"short way on the loop", kLoopKey, {0, 0, 0, 1}, {10, 0, 0, 1}, 2.0f, 0, 10, 2.0f},
    };
    for (const Case& c : cases) {
        const ScriptCallRecord call =
            ScriptHarness::Call(kPathMove, {Id(), c.key, values_.Vector(c.start), values_.Vector(c.end), 1, 0,
                                            0xa, 1, 0, 0xb, ScriptHarness::Float(c.speed)});
        EXPECT_EQ(call.result, 1u) << c.name;
        EXPECT_TRUE(call.reports.empty()) << c.name;
        EXPECT_EQ(Kind(), kPath) << c.name;
        EXPECT_FLOAT_EQ(Control().floatA, c.startDistance) << c.name;
        EXPECT_FLOAT_EQ(Control().floatB, c.endDistance) << c.name;
        EXPECT_FLOAT_EQ(Control().floatC, c.issuedSpeed) << c.name;
        EXPECT_EQ(Control().moveSettings.groupStateHash, 0xau) << c.name;
        EXPECT_EQ(Control().moveSettings.engineValue, 0xbu) << c.name;
        EXPECT_EQ(Control().requestBytes[7], 1) << c.name;
    }
    // The loop left a path order behind. With the kind cleared, the final check shows that neither
    // the zero key nor the unknown one gave an order.
    character_->control.reason = 0;
    EXPECT_EQ(ScriptHarness::Call(kPathMove, {Id(), 0}).reports.size(), 0u);  // zero key: silent
    const ScriptCallRecord unknown = ScriptHarness::Call(kPathMove, {Id(), 0x404});
    EXPECT_EQ(unknown.result, 0u);
    EXPECT_EQ(unknown.reports.size(), 1u);
    EXPECT_EQ(Kind(), 0);
}

TEST_F(MovementNativesTest, TurnsAreKeptInTheCharactersFrame) {
    // A quarter turn about the vertical axis.
    const float half = std::sqrt(0.5f);
    character_->transform.rotation = Quat{0.0f, half, 0.0f, half};
    ScriptHarness::Call(kTurn, {Id(), values_.Vector({0, 0, 5, 0}), 1, 0x7, 0, ScriptHarness::Bool(true)});
    EXPECT_EQ(Kind(), kTurnKind);
    // The stored direction is relative to the character, so it is rotated by the character's
    // transform before it is compared with the world direction that was passed in. Comparing the
    // stored vector directly would depend on the quarter turn above.
    const Vec4 back = Transform::Rotate(&character_->transform, Control().vectorArg4);
    EXPECT_NEAR(back.z, 1.0f, 1e-5f);  // normalised, and the world direction again once rotated back
    EXPECT_EQ(Control().requestBytes[7], 1);
    EXPECT_EQ(Control().moveSettings.groupStateHash, 7u);

    // A zero vector cannot be normalised, so this input needs its own result: (0, 0, 1) in the
    // character's frame, whichever way the character faces.
    ScriptHarness::Call(kTurn, {Id(), values_.Vector({0, 0, 0, 0}), 0, 0, 0, 0});
    EXPECT_NEAR(Control().vectorArg4.z, 1.0f, 1e-5f);  // no direction: the character's own forward axis
    EXPECT_EQ(ScriptHarness::Call(kTurn, {kMissing}).result, 0u);
}

TEST_F(MovementNativesTest, AWorldObjectMoveTakesThePartnerOnlyWhenItIsStrictlyNearer) {
    // The object stands at x = 4 and its partner at x = -4, on opposite sides of the character, so
    // the sign of the ordered position tells which one was chosen.
    PairedObject object;
    object.id = 0x0b1;
    object.kind = 1;
    object.placement.position = {4, 0, 0, 1};
    PairedObject partner;
    partner.id = 0x0b2;
    partner.kind = 1;
    partner.placement.position = {-4, 0, 0, 1};
    object.partner = &partner;
    WorldObject::Register(&object);
    WorldObject::Register(&partner);

    EXPECT_EQ(ScriptHarness::Call(kWorldObjectMove, {Id(), object.id, 1, 0x5}).result, 1u);
    EXPECT_EQ(Kind(), kMoveTo);
    EXPECT_EQ(character_->control.placement.position.x, 4.0f);  // equally far: the object itself
    EXPECT_EQ(Control().moveSettings.floatSettingC, 0.5f);
    // At a distance of 3 against 4 the partner is now strictly nearer and wins.
    partner.placement.position = {-3, 0, 0, 1};
    ScriptHarness::Call(kWorldObjectMove, {Id(), object.id, 1, 0x5});
    EXPECT_EQ(character_->control.placement.position.x, -3.0f);

    // The partner is still set, so the refusal comes from the kind alone.
    object.kind = 2;
    const ScriptCallRecord unpaired = ScriptHarness::Call(kWorldObjectMove, {Id(), object.id, 1, 0x5});
    EXPECT_EQ(unpaired.result, 0u);
    EXPECT_EQ(unpaired.reports.size(), 1u);
    // Both objects are locals registered by address and have to leave the registry before the
    // function ends.
    WorldObject::Unregister(&object);
    WorldObject::Unregister(&partner);
}

TEST_F(MovementNativesTest, TransformMovesReportWhatTheyCannotDoAndGiveNoOrder) {
    // The rows separate three outcomes: an order, a refusal with result 0 and one report, and the
    // call without a target, which answers 1 although it orders nothing. Checking the result alone
    // would confuse the first and the last.
    struct Case {
        const char* name;
        std::vector<uint64_t> arguments;
        uint64_t native;
        uint64_t result;
        size_t reports;
        int32_t kind;  // 0: no order
    };
    // The object forms need the script id of an entity that exists; kMissing takes its place in
    // the row that must fail.
    const uint64_t live = other_->scriptId;
    const Case cases[] = {
        {"plain", {Id(), At(3, 0, 3), 1, 1, 0, 0, 0, 0}, kTransformMove, 1, 0, kMoveTo},
        {"no target: nothing to do", {Id(), 0, 1, 1}, kTransformMove, 1, 0, 0},
        {"unsupported speed", {Id(), At(3, 0, 3), 7, 1}, kTransformMove, 0, 1, 0},
        {"unreachable", {Id(), At(3, 8, 3), 1, 1}, kTransformMove, 0, 1, 0},
        {"object form", {Id(), At(3, 0, 3), 1, 0xda7a, live, 0, 0, 0}, kObjectMove, 1, 0, kMoveToObject},
        {"no live object", {Id(), At(3, 0, 3), 1, 0xda7a, kMissing}, kObjectMove, 0, 1, 0},
        {"no data key", {Id(), At(3, 0, 3), 1, 0, live}, kObjectMoveFlagged, 0, 1, 0},
        {"no second transform", {Id(), At(3, 0, 3), 0, 1, 0xda7a, live}, kObjectMoveWithSecond, 0, 1, 0},
        {"with second transform",
         {Id(), At(3, 0, 3), At(1, 0, 1), 1, 0xda7a, live},
         kObjectMoveWithSecond,
         1,
         0,
         kMoveToObject},
    };
    for (const Case& c : cases) {
        // Without this a row that expects no order would see the kind left by the row before it.
        character_->control.reason = 0;
        const ScriptCallRecord call = ScriptHarness::Call(c.native, c.arguments);
        EXPECT_EQ(call.result, c.result) << c.name;
        EXPECT_EQ(call.reports.size(), c.reports) << c.name;
        EXPECT_EQ(Kind(), c.kind) << c.name;
    }
    // The unreachable point is named with its coordinates after the character's name.
    const ScriptCallRecord unreachable = ScriptHarness::Call(kTransformMove, {Id(), At(3, 8, 3), 1, 1});
    // The four values are the name, then x, y and z, so index 2 is the height of 8 from At(3, 8,
    // 3). The size is asserted first because the next line indexes into the list.
    ASSERT_EQ(unreachable.reports[0].values.size(), 4u);
    EXPECT_EQ(unreachable.reports[0].values[2].real, 8.0);
    // Mode value 1 sets the order's flag; the object form keeps its target handle.
    ScriptHarness::Call(kTransformMove, {Id(), At(3, 0, 3), 1, 1, 0, 0, ScriptHarness::Bool(true), 0});
    EXPECT_EQ(Control().requestBytes[3], 1);
    EXPECT_EQ(Control().moveSettings.intSettingB, 1);
    ScriptHarness::Call(kObjectMoveWithSecond, {Id(), At(3, 0, 3), At(1, 0, 1), 1, 0xda7a, live});
    EntityHandle target;
    // The handle is stored as raw bytes in a vector field, so it is copied out bytewise into a
    // real handle before it can be resolved.
    std::memcpy(static_cast<void*>(&target), &Control().vectorArg2, sizeof(target));
    EXPECT_EQ(target.Resolve(), other_);
    EXPECT_EQ(Control().requestBytes[5], 1);
    // transformA takes the second transform, At(1, 0, 1), and not the move's own target at x = 3.
    EXPECT_EQ(Control().transformA.position.x, 1.0f);
}

TEST_F(MovementNativesTest, AnimatedMovesPlaceTheClipStartAndForceTheirSpeedByMode) {
    AnimationComponent* component = Entity::CreateAnimationComponent(character_);
    ASSERT_NE(component, nullptr);
    // The rig must equal the clip's rigId for the clip's start to be found; the end of the test
    // changes it to 8 to show the refusal.
    component->rigId = 7;
    AnimClip clip;
    clip.key = kClipKey;
    clip.duration = 2.0f;
    clip.hasStart = 1;
    clip.rigId = 7;
    // With this offset a reference at (5, 0, 3) puts the start at (5, 0, 0). The offset has no x
    // part, which is why the loop can compare the ordered x directly with referenceX.
    clip.startOffset.position = {0, 0, -3, 1};  // the clip starts 3 behind where it ends
    AnimClips::File(&clip);
    // The last row puts the clip's start on the spot where the character already stands: result 0,
    // as for a refusal, but with no report. Mode 4 also gives no order, and it does report.
    struct Case {
        const char* name;
        float referenceX;
        int32_t mode;
        uint64_t dataKey;
        uint64_t result;
        size_t reports;
        int32_t kind;
        int32_t speedClass;
    } cases[] = {
        {"walk there", 5, 0, 0, 1, 0, kMoveTo, 0},
        {"mode 2 forces a run", 5, 2, 0, 1, 0, kMoveTo, 1},
        {"with a data key", 5, 0, 0xda7a, 1, 0, kMoveWithData, 0},
        {"mode 4", 5, 4, 0, 0, 1, 0, 0},
        {"already there, facing the same way", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        character_->control.reason = 0;
        // The mode 2 row sets 0x80 here, and the rows after it expect 0, so the byte is cleared
        // before a call.
        character_->movementFlags[1] = 0;
        // The reference puts the clip's start at (referenceX, 0, 0).
        const ScriptCallRecord call = ScriptHarness::Call(
            kAnimatedMove, {Id(), kClipKey, At(c.referenceX, 0, 3), 0, ScriptHarness::Int(c.mode), 0, 0x1,
                            ScriptHarness::Float(3.0f), 0, c.dataKey});
        EXPECT_EQ(call.result, c.result) << c.name;
        EXPECT_EQ(call.reports.size(), c.reports) << c.name;
        EXPECT_EQ(Kind(), c.kind) << c.name;
        // Without an order the control record still holds the values of an earlier row, so the
        // checks below would compare the wrong move.
        if (c.kind == 0) continue;
        EXPECT_EQ(Control().intArgs[2], c.speedClass) << c.name;
        EXPECT_EQ(character_->movementFlags[1], c.mode == 2 ? 0x80 : 0) << c.name;
        EXPECT_EQ(character_->control.placement.position.x, c.referenceX) << c.name;
        EXPECT_FLOAT_EQ(Control().moveSettings.floatSettingB, 1.5f) << c.name;
        EXPECT_EQ(Control().moveSettings.engineKey, kClipKey) << c.name;
        EXPECT_EQ(Control().moveSettings.flagA, 1) << c.name << ": a move that does not align itself";
    }
    EXPECT_EQ(ScriptHarness::Call(kAnimatedMove, {Id(), 0, At(5, 0, 3), 0, 0, 0, 0x1}).result, 0u)
        << "no clip named";
    const ScriptCallRecord noClip =
        ScriptHarness::Call(kAnimatedMove, {Id(), 0xbad, At(5, 0, 0), 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(noClip.result, 0u);
    EXPECT_EQ(noClip.reports.size(), 1u);
    // The start is asked for the character's own rig: a clip authored on another has none.
    component->rigId = 8;
    // Cleared because the calls above do not reset it, and the last check needs a 0 that belongs
    // to this call.
    character_->control.reason = 0;
    const ScriptCallRecord otherRig = ScriptHarness::Call(
        kAnimatedMove, {Id(), kClipKey, At(5, 0, 3), 0, 0, 0, 0x1, ScriptHarness::Float(3.0f), 0, 0});
    EXPECT_EQ(otherRig.result, 0u);
    EXPECT_EQ(otherRig.reports.size(), 1u);
    EXPECT_EQ(Kind(), 0);
}

TEST_F(MovementNativesTest, SlotRouteHaltAndValueMovesGiveTheirOrders) {
    // A missing slot value still answers 1, so the kind is what shows that nothing was ordered.
    EXPECT_EQ(ScriptHarness::Call(kSlotMove, {Id(), 0}).result, 1u);
    EXPECT_EQ(Kind(), 0);  // no slot value: no order
    // The slot number is passed by reference as a 16-bit value, so the box gets its exact size
    // along with its address.
    const uint16_t slot = 5;
    ScriptHarness::Call(kSlotMove, {Id(), values_.Box(&slot, sizeof(slot)), 1, 0, 0x3, 1, 0, 1});
    EXPECT_EQ(Kind(), kSlot);
    EXPECT_EQ(Control().shortArg, 5);
    EXPECT_EQ(Control().moveSettings.intSettingB, 1);
    // The two flags read, and the flagged form's own mark, each in a byte of 0 or 1.
    const struct {
        uint64_t hash;
        bool flagA;
        uint8_t byteB, byteD;
    } slotCases[] = {{kSlotMove, false, 0, 0}, {kSlotMove, true, 1, 0}, {0x76e4960de6f38e10, false, 0, 1}};
    for (const auto& c : slotCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.hash << " flag " << c.flagA);
        ScriptHarness::Call(
            c.hash, {Id(), values_.Box(&slot, sizeof(slot)), 1, 0, 0x3, ScriptHarness::Bool(c.flagA), 0, 1});
        ASSERT_EQ(Kind(), kSlot);
        EXPECT_EQ(Control().requestBytes[7], c.byteB);
        EXPECT_EQ(Control().requestBytes[9], c.byteD);
    }

    // The property holds the raw bits of a float. 0x40400000 has an exponent of 1 and a fraction
    // of 1.5, so it reads as 1.5 * 2 = 3.0, the value expected in floatSettingC below.
    const ObjectProperty properties[] = {{0xc67d1e527661be4c, 0x40400000}};  // 3.0
    const ObjectPropertyTable table{properties, 1};
    PlacedObject route;
    route.id = 0x7007e;
    route.properties = &table;
    route.worldTransform.position = {2, 0, 2, 1};
    PlacedObject::Register(&route);
    EXPECT_EQ(ScriptHarness::Call(kRouteMove, {Id(), route.id, 0, 1}).result, 1u);
    EXPECT_EQ(Kind(), kRoute);
    EXPECT_EQ(Control().objectData, route.id);
    EXPECT_EQ(Control().moveSettings.floatSettingC, 3.0f);
    EXPECT_EQ(Control().requestBytes[3], 1);  // mode value 1
    // The route is still registered and just its height changes, from 0 to 6, so the refusal that
    // follows comes from the position and not from a failed lookup.
    route.worldTransform.position = {2, 6, 2, 1};
    const ScriptCallRecord unusable = ScriptHarness::Call(kRouteMove, {Id(), route.id});
    EXPECT_EQ(unusable.result, 0u);
    EXPECT_EQ(unusable.reports.size(), 1u);
    // route and its property table are locals, so the registry must let go of them before the test
    // ends.
    PlacedObject::Unregister(&route);

    // The halts reach the movement component: it stops in its idle state, and the second form
    // then asks it to turn toward the point.
    if (character_->componentTable == nullptr) character_->componentTable = CharacterComponentTable::Create();
    CharacterComponent0* movement = CharacterComponent0::Create(character_);
    ASSERT_NE(movement, nullptr);
    ComponentTable::Set(character_->componentTable, 0, movement);
    // Set by hand so that the 0 expected after the halt is a change the halt made and not the
    // starting value.
    movement->activeMode.isExplicit = 1;  // a mode some move asked for
    EXPECT_EQ(ScriptHarness::Call(kHalt, {Id()}).result, 1u);
    EXPECT_EQ(Kind(), kHaltKind);
    EXPECT_EQ(movement->activeMode.isExplicit, 0) << "stopped: the asked mode is dropped";
    EXPECT_TRUE(movement->IsInState(MovementStates::kIdle.nameHash)) << "stopped where it stands";
    // Taken after the plain halt, so the difference of 1 counts just the turn request of the
    // second form.
    const uint32_t before = movement->requestCounter;
    EXPECT_EQ(ScriptHarness::Call(kHaltAndFace, {Id(), Point(3, 5, 4)}).result, 1u);
    EXPECT_EQ(movement->requestCounter, before + 1);
    EXPECT_EQ(movement->pendingRequest.kind, MovementRequest::kTurn);
    // From (3, 5, 4) the height is dropped, leaving (3, 0, 4) with a length of 5, so x is 3 / 5 =
    // 0.6. With the height kept, x would be smaller and y would not be 0.
    EXPECT_NEAR(movement->pendingRequest.point.x, 0.6f, 1e-5f);  // across the ground, normalised
    EXPECT_NEAR(movement->pendingRequest.point.y, 0.0f, 1e-6f);
    EXPECT_EQ(ScriptHarness::Call(kHalt, {kMissing}).result, 0u);

    EXPECT_EQ(ScriptHarness::Call(kMoveWithValue, {Id(), At(2, 0, 1), 0, 0, 0}).result, 1u);
    EXPECT_EQ(Kind(), kMove);
    EXPECT_EQ(Control().requestBytes[12], 1);
}

}  // namespace
