/*
 * Checks the controllers that decide where a character looks, by attaching them to an owner where
 * they need one, moving a hand-set clock, running Update and reading the ControllerOutput. Glance
 * controllers draw on entries linked into the owner's knowledge list, request-driven ones on the
 * owner's shared TargetRequest, and the rest on parameters, the player or the owner itself. A
 * controller that needs an owner answers kOutputNone until it is attached. Run totals, the player
 * character, the offset class and the debug drawing are shared between tests, so a test resets
 * what it compares or sets.
 */
#include "targeting/look/look_controllers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "components/slot_components.h"
#include "engine/actors/sight_world.h"
#include "engine/animation/animation.h"
#include "engine/core/random.h"
#include "engine/data/named_ref.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_model.h"
#include "engine/world/entity_notices.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "navigation/target_slots.h"
#include "targeting/look/look_point_sources.h"
#include "targeting/look/look_run_counts.h"
#include "tasks/task_controller.h"
#include "world/tests/sensed_knowledge.h"

namespace {

// An entry the nearest-entry gathering takes: relevant, in mode 3, not forgotten.
class GlanceEntry : public SensedEntry {
public:
    bool StateTestA() const override { return true; }
    int32_t GetMode() const override { return 3; }
    // Init fills the whole record first; a test chooses just the position, so the handle and the
    // rotation stay as Init leaves them.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = at;
        return out;
    }
    // The point lies one unit above `at`, so a test can tell it from GetPosition: an entry at {4,
    // 0, 0} answers {4, 1, 0}. The check lets a caller pass null for `found`.
    Vec4* GetLookPointC(Vec4* out, int32_t /*selector*/, bool* found) const override {
        if (found != nullptr) *found = true;
        return &(*out = at + Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    }
    Vec4 at{};
};

// An entry the tracked-character look reads: marked or not, with look points of its own.
class TrackedEntry : public SensedEntry {
public:
    bool IsMarked() const override { return marked; }
    // The tracked look test reads this x of 3 back. The fixture's owner stands at x 1, so the
    // point cannot be mistaken for the owner's own place.
    Vec4* GetLookPointA(Vec4* out) const override { return &(*out = Vec4{3.0f, 1.0f, 0.0f, 1.0f}); }
    bool marked = true;
};

// A character that may be kept from looking, or may ask others not to look at it.
class GazeCharacter : public Character {
public:
    bool IsLookBlocked() const override { return blocked; }
    bool VetoesLook() const override { return vetoes; }
    // Both flags start false, so a fresh character may look and may be looked at until a test case
    // switches one on.
    bool blocked = false;
    bool vetoes = false;
};

// A character with a local point of its own for selector 0 and a look of its own.
class PointedCharacter : public Character {
public:
    // Any other selector gives the local origin, which lands on the owner's own position. A
    // controller that asked for the wrong selector would therefore miss the expected point.
    Vec4* GetLocalPoint(Vec4* out, int32_t selector) const override {
        *out = selector == 0 ? Vec4{0.0f, 0.5f, 2.0f, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        return out;
    }
    // Answers the stored look whatever the character's transform is, so a test can place the eyes
    // and the body apart and see which of the two a controller used.
    Transform* GetEyeTransform(Transform* out) const override {
        *out = look;
        return out;
    }
    Transform look{};
};

// Gives each test an owner at {1, 0, 2} with an empty knowledge list and a clock that moves just
// when the test moves it. The owner borrows the clock and the knowledge, so neither is freed
// through it.
class LookControllersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare absolute counts such as 2 or 7, which would be off by whatever an
        // earlier test had counted.
        ResetLookRunTotals();
        owner_.clock = &clock_;
        owner_.transform.position = {1.0f, 0.0f, 2.0f, 1.0f};
        owner_.knowledge = &knowledge_;
    }
    void TearDown() override {
        owner_.knowledge = nullptr;
        // The slots can be a local of the test body, which has already ended when TearDown runs.
        // The pointer has to go before the owner is destroyed.
        owner_.targetSlots = nullptr;
        // The player is set outside the fixture and often points at a local of the test. Left in
        // place, it would reach the next test as a pointer to a destroyed entity.
        SetPlayerCharacter(nullptr);
    }
    // The controller of `T`, entered for the owner.
    template <typename T>
    void Enter(T* controller) {
        // Works for the fixture's owner; tests that need a special owner call Attach with that
        // character's handle themselves.
        controller->Attach(owner_.GetHandle());
    }
    // A gathered entry about a subject at x along the first axis.
    GlanceEntry* Knows(GlanceEntry* entry, WorldEntity* subject, float x) {
        // Links the entry at the head, so the one added last comes first in the list. The entry is
        // not copied and must outlive each walk of the list. Adding the same entry twice would
        // close the list into a loop.
        entry->subject = subject->GetHandle();
        entry->at = {x, 0.0f, 0.0f, 1.0f};
        entry->Next = knowledge_.head;
        knowledge_.head = entry;
        return entry;
    }
    // Starts from a fresh output and asks the controller anew, so each call that yields a point
    // adds one to the run totals. Two checks on OutputOf therefore count as two points.
    static ControllerOutput OutputOf(SlotController* controller) {
        ControllerOutput out;
        controller->GetOutput(&out);
        return out;
    }

    // Now is 100 units. The clock and the knowledge are declared before the owner that points at
    // them, so they are destroyed after it.
    EntityClock clock_{1, Units(100), 0};
    ListedKnowledge knowledge_;
    Character owner_;
};

TEST_F(LookControllersTest, TheFixedPointAndTheEntityPointComeFromTheRequestsParameters) {
    const Vec4 point{3.0f, 4.0f, 5.0f, 1.0f};
    SlotController91DA fixed(&point);
    EXPECT_EQ(OutputOf(&fixed).point0, point);
    EXPECT_EQ(OutputOf(&fixed).kind, kOutputValid);
    // One for the check of the point and one for the check of the kind, since both calls ask for
    // the output again.
    EXPECT_EQ(GetLookRunTotals().points[static_cast<int32_t>(LookSource::FixedPoint)], 2u);

    WorldEntity target;
    target.transform.position = {10.0f, 0.0f, 0.0f, 1.0f};
    const EntityHandle handle = target.GetHandle();
    SlotController16A9 looking(&handle);
    EXPECT_EQ(looking.typeHash, SlotController16A9::kTypeHash);
    // The target stands at y 0 and the named point is 2.5 up, so a y of 2.5 shows that the named
    // point was used, and a y of 0 that it was passed over.
    ASSERT_TRUE(
        Entity::SetNamedPoint(&target, SlotController16A9::kEntityPoint, Vec4{0.0f, 2.5f, 0.0f, 0.0f}));
    EXPECT_EQ(OutputOf(&looking).point0.y, 2.5f);
    SetPlayerCharacter(&target);
    EXPECT_EQ(OutputOf(&looking).point0.y, 0.0f)
        << "the player's character is looked at through its own point";
    // The target is a local of this test, so it stops being the player before it is destroyed.
    SetPlayerCharacter(nullptr);

    SlotController16A9 nobody(nullptr);
    EXPECT_EQ(OutputOf(&nobody).kind, kOutputNone);
}

// Pins the order in which a part is looked up: the model's vector under the part key, then the
// bone of that name, then a named point on the entity, then the entity's position. Without a model
// the entity's position is the answer at once.
TEST_F(LookControllersTest, APartOfAnEntityIsItsModelsVectorElseItsBoneElseItsNamedPoint) {
    WorldEntity target;
    target.transform.position = {10.0f, 0.0f, 0.0f, 1.0f};
    constexpr uint64_t kPart = 0x1111;
    constexpr uint64_t kPoint = 0x2222;
    EntityParameterSet parameters;
    // The part is the second name, so it must lead to bones[1] at {7, 1.5, 0}. A lookup that took
    // the first bone would give another point.
    const uint64_t boneNames[] = {0x3333, kPart};
    Transform bones[2];
    bones[1].position = {7.0f, 1.5f, 0.0f, 1.0f};
    const Skeleton skeleton{2, boneNames, bones};
    // It carries no poses. Its presence alone decides whether the bone may be used: the same model
    // without it falls through to the named point.
    AnimationComponent animation{};
    EntityModel model;
    model.skeleton = &skeleton;
    // Heights 3 and 4 keep the two points apart: the target at {10, 0, 0} gives {10, 3, 0} through
    // the point asked for and {10, 4, 0} through the default one.
    ASSERT_TRUE(Entity::SetNamedPoint(&target, kPoint, Vec4{0.0f, 3.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(
        Entity::SetNamedPoint(&target, SlotController9FC2::kDefaultPoint, Vec4{0.0f, 4.0f, 0.0f, 0.0f}));
    // The default point stands in just for a point key of 0. A key that is given but absent, such
    // as 0x5555, ends at the entity's position {10, 0, 0} and not at the default point's {10, 4,
    // 0}.
    struct Case {
        const char* what;
        bool withModel;
        bool vector;
        bool animated;
        uint64_t part;
        uint64_t point;
        Vec4 expected;
    } cases[] = {
        {"no model: where it stands", false, true, true, kPart, kPoint, {10.0f, 0.0f, 0.0f, 1.0f}},
        {"the model's vector under the part", true, true, true, kPart, kPoint, {1.0f, 2.0f, 3.0f, 1.0f}},
        {"no vector: the bone", true, false, true, kPart, kPoint, {7.0f, 1.5f, 0.0f, 1.0f}},
        {"no vector and not animated: the named point",
         true,
         false,
         false,
         kPart,
         kPoint,
         {10.0f, 3.0f, 0.0f, 1.0f}},
        {"no part: the named point, not the part 0 vector",
         true,
         true,
         true,
         0,
         kPoint,
         {10.0f, 3.0f, 0.0f, 1.0f}},
        {"no point named: the default point", true, false, false, kPart, 0, {10.0f, 4.0f, 0.0f, 1.0f}},
        {"a point the entity lacks: where it stands",
         true,
         false,
         false,
         0x4444,
         0x5555,
         {10.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case without vectors, so one added for an earlier case cannot answer for a
        // later one.
        parameters = EntityParameterSet{};
        if (c.vector) {
            EntityParameterSet::Add(&parameters, kPart, Vec4{1.0f, 2.0f, 3.0f, 1.0f});
            // A decoy under key 0. The case without a part expects {10, 3, 0}, so part 0 has to
            // skip the vector lookup instead of finding {9, 9, 9}.
            EntityParameterSet::Add(&parameters, 0, Vec4{9.0f, 9.0f, 9.0f, 1.0f});
        }
        model.parameters = &parameters;
        Entity::SetModel(&target, c.withModel ? &model : nullptr);
        Entity::SetAnimationComponent(&target, c.animated ? &animation : nullptr);
        const SlotController9FC2::Params params{target.GetHandle(), c.part, c.point};
        SlotController9FC2 looking(&params);
        const ControllerOutput out = OutputOf(&looking);
        EXPECT_EQ(out.kind, kOutputValid);
        EXPECT_EQ(out.point0, c.expected);
    }
    // Seven cases with one output each; the case without a model counts as well, since it still
    // yields a point.
    EXPECT_EQ(GetLookRunTotals().points[static_cast<int32_t>(LookSource::EntityPart)], 7u);

    // An entity of the offset class is moved by its transform offset, turned with it.
    static ClassDescriptor offsetClass;
    // The class registered next names the world entity's type hash, so the entity's own descriptor
    // is asked for first.
    WorldEntity::Descriptor();
    TypeRegistry::Register(&offsetClass, nullptr, HashTypeName("LookTestOffsetClass"), nullptr, 0,
                           kWorldEntityTypeHash);
    Entity::SetOffsetClass(&offsetClass);
    // The target was built as a plain entity. Swapping its type record makes it count as one of
    // the offset class without a C++ type for it.
    target.typeRecord = TypeRegistry::RecordOf(&offsetClass);
    // Facing along x turns the local offset {0, 0, 2} into {2, 0, 0}, so the look point moves from
    // x 10 to x 12 and z stays 0. An offset added unturned would give z 2.
    target.transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    model.transformOffset = {0.0f, 0.0f, 2.0f, 0.0f};
    Entity::SetModel(&target, &model);
    Entity::SetAnimationComponent(&target, nullptr);
    // Neither the part nor the point exists, so the base is the entity's own position and whatever
    // moves the result is the offset.
    const SlotController9FC2::Params params{target.GetHandle(), 0x4444, 0x5555};
    SlotController9FC2 offsetLooking(&params);
    const Vec4 moved = OutputOf(&offsetLooking).point0;
    EXPECT_NEAR(moved.x, 12.0f, 1e-4f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-4f);
    // The offset class is not tied to one entity, so it would stay set for later tests.
    Entity::SetOffsetClass(nullptr);
    // The model was declared after the target and is destroyed before it, so the target must let
    // go of it first.
    Entity::SetModel(&target, nullptr);

    SlotController9FC2 nobody(nullptr);
    EXPECT_EQ(OutputOf(&nobody).kind, kOutputNone) << "an entity that does not resolve gives no point";
}

TEST_F(LookControllersTest, ControllersWithParametersKeepTheTypeTheyAreRegisteredUnder) {
    const GameTime interval = 0;
    SlotController91DA fixed(nullptr);
    SlotControllerCAB5 glance(&interval);
    SlotControllerF510 random(&interval);
    // Reading through the base pointer compares the hash each constructor stored, not the static
    // constant of the class.
    const SlotController* controllers[] = {&fixed, &glance, &random};
    const uint64_t types[] = {SlotController91DA::kTypeHash, SlotControllerCAB5::kTypeHash,
                              SlotControllerF510::kTypeHash};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(controllers[i]->typeHash, types[i]);
}

TEST_F(LookControllersTest, EyeControllersLookAtThePlayersEyesOrAheadOfTheOwnersOwn) {
    SlotController3D73 atPlayer;
    Enter(&atPlayer);
    // A call that finds no player must leave the total at 0. The total of 2 further down thus
    // comes from the two calls made once a player is set.
    EXPECT_EQ(OutputOf(&atPlayer).kind, kOutputNone) << "no player";
    EXPECT_EQ(GetLookRunTotals().points[static_cast<int32_t>(LookSource::PlayerEyes)], 0u)
        << "nothing counted";
    Character player;
    player.transform.position = {7.0f, 0.0f, 0.0f, 1.0f};
    SetPlayerCharacter(&player);
    Transform eyes;
    player.GetEyeTransform(&eyes);
    EXPECT_EQ(OutputOf(&atPlayer).point0, eyes.position);
    EXPECT_EQ(OutputOf(&atPlayer).kind, kOutputValid);
    EXPECT_EQ(GetLookRunTotals().points[static_cast<int32_t>(LookSource::PlayerEyes)], 2u);

    SlotController6D0B ahead;
    EXPECT_EQ(OutputOf(&ahead).kind, kOutputNone) << "no owner";
    Enter(&ahead);
    // Overwrites the player's eyes with the owner's, which the expected point is now measured
    // from.
    owner_.GetEyeTransform(&eyes);
    const ControllerOutput out = OutputOf(&ahead);
    // The owner has not been turned, so its forward axis is z: z grows by 2 and x stays as it was.
    EXPECT_FLOAT_EQ(out.point0.z, eyes.position.z + 2.0f) << "two units along the eyes' forward axis";
    EXPECT_FLOAT_EQ(out.point0.x, eyes.position.x);
}

TEST_F(LookControllersTest, TheDistinguishedCharacterIsGatheredFirstAndTheOthersShareOneWeight) {
    Character player;
    SetPlayerCharacter(&player);
    WorldEntity a;
    WorldEntity b;
    GlanceEntry aboutPlayer;
    GlanceEntry aboutA;
    GlanceEntry aboutB;
    Knows(&aboutA, &a, 1.0f);
    Knows(&aboutB, &b, 2.0f);
    KnowledgeEntryBase* entries[4];
    float weights[4];
    // The last argument is the room in both arrays. Two entries share a total weight of 1, so each
    // gets a half.
    ASSERT_EQ(GatherLookCandidates(&owner_, entries, weights, 4), 2);
    EXPECT_FLOAT_EQ(weights[0], 0.5f);
    EXPECT_FLOAT_EQ(weights[1], 0.5f);
    Knows(&aboutPlayer, &player, 3.0f);
    EXPECT_EQ(GatherLookCandidates(&owner_, entries, weights, 4), 3)
        << "unflagged: the player is one of many";
    // With the flag, three known entries fill four places. The player's entry leads with weight 1,
    // and the three places after it share another 1, a third each.
    owner_.flags |= Character::kClassFlag;
    // Wipes what the earlier calls wrote, so the checks below cannot pass on leftover entries or
    // weights.
    for (int i = 0; i < 4; ++i) {
        entries[i] = nullptr;
        weights[i] = -1.0f;
    }
    ASSERT_EQ(GatherLookCandidates(&owner_, entries, weights, 4), 4);
    EXPECT_EQ(entries[0], &aboutPlayer);
    EXPECT_FLOAT_EQ(weights[0], 1.0f);
    for (int i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(weights[i], 1.0f / 3.0f) << i;
    // With no room the count is 0, even though a flagged owner and a known player would otherwise
    // fill the first place.
    EXPECT_EQ(GatherLookCandidates(&owner_, entries, weights, 0), 0);
}

TEST_F(LookControllersTest, AGlancePicksByWeightAndPicksAgainAtOnceWhenItsPickIsGone) {
    WorldEntity a;
    WorldEntity b;
    GlanceEntry aboutA;
    GlanceEntry aboutB;
    const GameTime interval = Units(50);
    SlotControllerCAB5 glance(&interval);
    Enter(&glance);
    // With nothing to choose from, the update makes no pick and does not start the interval: the
    // next update, at the same clock time, picks as soon as an entry is known.
    glance.Update();
    EXPECT_EQ(OutputOf(&glance).kind, kOutputNone) << "nothing known";
    Knows(&aboutA, &a, 4.0f);
    glance.Update();
    ASSERT_EQ(glance.pickIndex, 0);
    const ControllerOutput out = OutputOf(&glance);
    EXPECT_EQ(out.kind, kOutputValid);
    EXPECT_EQ(out.point0, aboutA.at);
    // The entry stands at y 0 and its third look point is one unit higher, so a y of 1 shows that
    // point1 is not a copy of point0.
    EXPECT_EQ(out.point1.y, 1.0f) << "the entry's third look point";
    EXPECT_EQ(glance.lastPick, clock_.now);

    Knows(&aboutB, &b, 6.0f);
    SeedRandom(3);
    const GameTime pickedAt = glance.lastPick;
    // The pick was made at 100 units and the interval is 50, so this is one tick before 150. At
    // exactly 150 the pick is drawn again: the bound belongs to the redraw.
    clock_.now = pickedAt + interval - 1;
    glance.Update();
    EXPECT_EQ(glance.lastPick, pickedAt) << "within the interval the pick stands";
    clock_.now = pickedAt + interval;
    glance.Update();
    EXPECT_EQ(glance.lastPick, clock_.now) << "at the interval it is drawn again";
    // A pick past the end of a shorter list is gone: the next update picks again at once.
    clock_.now += 1;
    // Two entries are known, so 2 is the first index past the end. Just one tick has passed since
    // the last pick, so the redraw that follows cannot come from the interval.
    glance.pickIndex = 2;
    glance.Update();
    EXPECT_EQ(glance.lastPick, clock_.now);
    EXPECT_LT(glance.pickIndex, 2);
    // Drawn by weight: with equal weights both are picked over many draws.
    int picked[2] = {0, 0};
    // Each step moves a full interval, so each update draws anew. At a weight of one half, about
    // 100 of the 200 draws fall to each entry; the bound of 50 leaves wide room for chance.
    for (int i = 0; i < 200; ++i) {
        clock_.now += interval;
        glance.Update();
        ++picked[glance.pickIndex];
    }
    EXPECT_GT(picked[0], 50);
    EXPECT_GT(picked[1], 50);
}

// A flagged owner glances at the player's eyes; any other owner at what its entry knows.
TEST_F(LookControllersTest, OnlyAFlaggedOwnerGlancesAtThePlayersEyes) {
    Character player;
    player.transform.position = {0.0f, 0.0f, 9.0f, 1.0f};
    SetPlayerCharacter(&player);
    GlanceEntry aboutPlayer;
    Knows(&aboutPlayer, &player, 3.0f);
    SlotControllerCAB5 glance(nullptr);
    Enter(&glance);
    glance.Update();
    EXPECT_EQ(OutputOf(&glance).point0, aboutPlayer.at);
    // The one known entry is about the player, so whichever candidate is drawn, it is the
    // player's. The result does not depend on the random draw, and no seed is needed.
    owner_.flags |= Character::kClassFlag;
    glance.Update();
    Transform eyes;
    player.GetEyeTransform(&eyes);
    EXPECT_EQ(OutputOf(&glance).point0, eyes.position);
}

TEST_F(LookControllersTest, ARandomGlanceAheadTurnsWithTheOwnerAndGoesStaleAfterItsInterval) {
    const GameTime interval = Units(10);
    SlotControllerF510 glance(&interval);
    Enter(&glance);
    EXPECT_EQ(OutputOf(&glance).kind, kOutputNone) << "nothing drawn yet";
    SeedRandom(7);
    glance.Update();
    ControllerOutput out = OutputOf(&glance);
    ASSERT_EQ(out.kind, kOutputValid);
    // The owner is not yet turned, so taking away its position is enough to get back the local
    // point that was drawn.
    const Vec4 local = out.point0 - owner_.transform.position;
    EXPECT_NEAR(local.z, 4.0f, 1e-4f) << "ahead, in the owner's own frame";
    EXPECT_GE(local.y, 1.0f);
    EXPECT_LE(std::fabs(local.x), 2.0f);
    // Half a turn about the up axis: the same local point now lies behind the old place.
    owner_.transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
    // No update runs in between: the local point is kept, and the owner's present transform is
    // applied at each output. The half turn takes a local z of 4 to -4.
    out = OutputOf(&glance);
    EXPECT_NEAR(out.point0.z - owner_.transform.position.z, -local.z, 1e-4f);
    // The output still holds at an age of exactly one interval, and the update redraws at that
    // same age. An update made right on time therefore leaves no gap without a point.
    clock_.now += interval;
    EXPECT_EQ(OutputOf(&glance).kind, kOutputValid) << "at the interval exactly";
    glance.Update();
    // Both points were read after the turn, so the difference comes from the new draw and not from
    // the owner's rotation.
    EXPECT_FALSE(OutputOf(&glance).point0 == out.point0) << "redrawn once the interval passed";
    // One tick past the interval with no update: the pick has outlived its time and the output
    // ends.
    clock_.now += interval + 1;
    EXPECT_EQ(OutputOf(&glance).kind, kOutputNone) << "stale";

    SlotControllerF510 ownerless(&interval);
    ownerless.Update();
    EXPECT_EQ(OutputOf(&ownerless).kind, kOutputNone);
    SlotControllerF510 orphaned(&interval);
    Enter(&orphaned);
    orphaned.Update();
    // Drops the handle but keeps the drawn point, which has no frame to be placed in without an
    // owner.
    orphaned.owner.Clear();
    EXPECT_EQ(OutputOf(&orphaned).kind, kOutputNone) << "the owner went after the pick";

    const GameTime every = 0;
    SlotControllerF510 restless(&every);
    Enter(&restless);
    restless.Update();
    const Vec4 first = OutputOf(&restless).point0;
    // The clock has not moved. An age of 0 already meets an interval of 0, so the update draws
    // again.
    restless.Update();
    EXPECT_FALSE(OutputOf(&restless).point0 == first) << "interval 0 draws every tick";
}

TEST_F(LookControllersTest, RequestDrivenControllersShareTheRequestAndTheOwnSettingsEndWithTheirExit) {
    TargetSlots slots{};
    TargetSlots::Reset(&slots);
    owner_.targetSlots = &slots;
    SlotControllerA1B0 plain;
    SlotController9374 own;
    // A leftover key that is neither the default 0 nor the one of the other controller, so the 0
    // checked below must have been written on entry.
    owner_.targetRequest.settingsKey = 5;
    Enter(&plain);
    EXPECT_EQ(owner_.targetRequest.settingsKey, 0u) << "the plain controller runs the default settings";
    EXPECT_EQ(owner_.targetRequest.userCount, 1);
    EXPECT_GE(TargetSlots::Find(&slots, TargetRequest::kInterestSlotKey), 0)
        << "registered by the first user";
    Enter(&own);
    EXPECT_EQ(owner_.targetRequest.settingsKey, SlotController9374::kSettingsKey);
    EXPECT_EQ(GetLookRunTotals().requestUsers, 2u);
    // The settings are not counted like the users: leaving puts back key 0 at once, while the slot
    // stays registered until the last user, the plain controller, has left.
    own.Exit();
    EXPECT_EQ(owner_.targetRequest.settingsKey, 0u) << "also while the other is still active";
    EXPECT_GE(TargetSlots::Find(&slots, TargetRequest::kInterestSlotKey), 0);
    plain.Exit();
    EXPECT_EQ(owner_.targetRequest.userCount, 0);
    SlotController9374 neverEntered;
    // The user count must stay at 0; a release without an owner would otherwise take it below.
    neverEntered.Exit();  // no owner: nothing to release
    EXPECT_EQ(owner_.targetRequest.userCount, 0);
    EXPECT_LT(TargetSlots::Find(&slots, TargetRequest::kInterestSlotKey), 0);

    // The controller has already left, yet it still answers, since Exit keeps the owner handle.
    // With nothing stored it looks straight ahead, along z for the unturned owner.
    owner_.targetRequest.storedStatus = TargetOutput::kNothing;
    ControllerOutput out = OutputOf(&own);
    EXPECT_EQ(out.kind, kOutputValid);
    EXPECT_FLOAT_EQ(out.point0.z, owner_.transform.position.z + SlotController9374::kLookDistance);
    // Unlike an empty request, a stored "no point" becomes a look at nowhere, and the stored point
    // is still passed along in the output.
    owner_.targetRequest.storedStatus = TargetOutput::kNoPoint;
    owner_.targetRequest.storedFirst = {9.0f, 9.0f, 9.0f, 1.0f};
    out = OutputOf(&own);
    EXPECT_EQ(out.kind, kOutputLookNowhere);
    EXPECT_EQ(out.point0, owner_.targetRequest.storedFirst);
}

TEST_F(LookControllersTest, ThePlainRequestControllerRunsTheRequestAndLooksNowhereWhileTheOwnerMayNot) {
    GazeCharacter owner;
    owner.clock = &clock_;
    SlotControllerA1B0 controller;
    controller.Attach(owner.GetHandle());
    const GameTime duration = Units(90);
    // Sets the request the owner itself holds, since the controller reads that one. The point is
    // stored for output just once Update has run.
    TargetRequest::SetPoint(&owner.targetRequest, &owner, Vec4{0.0f, 0.0f, 5.0f, 1.0f}, &duration, 3,
                            &TargetRequest::kDefaultLimits, 0);
    controller.Update();
    EXPECT_EQ(GetLookRunTotals().requestUpdates, 1u);
    ControllerOutput out = OutputOf(&controller);
    EXPECT_EQ(out.kind, kOutputValid);
    EXPECT_NEAR(out.point0.z, 5.0f, 1e-5f) << "the point the update stored";

    // The slot-2 component reads its category from the second graph's state.
    owner.componentTable = CharacterComponentTable::Create();
    auto* classifier = new CharacterComponent2;
    ComponentTable::Set(owner.componentTable, 2, classifier);
    // The component is placed in the table by hand, so its link back to the character is filled in
    // by hand as well.
    classifier->entity = &owner;
    AnimationComponent* animation = Entity::CreateAnimationComponent(&owner);
    animation->graphBPresent = 1;
    AnimState category6{0x1940576f7903e462, 0.0f, 0, 0.0f};

    struct Case {
        const char* name;
        bool blocked;
        bool inCategory6;
        int32_t stored;
        int32_t kind;
    };
    // One reason at a time keeps the owner from looking. With nothing stored this controller looks
    // nowhere, where the one with its own settings looks straight ahead.
    const Case cases[] = {
        {"a stored point", false, false, TargetOutput::kValid, kOutputValid},
        {"blocked", true, false, TargetOutput::kValid, kOutputLookNowhere},
        {"in category 6", false, true, TargetOutput::kValid, kOutputLookNowhere},
        {"nothing stored", false, false, TargetOutput::kNothing, kOutputLookNowhere},
        {"nowhere stored", false, false, TargetOutput::kNoPoint, kOutputLookNowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.blocked = c.blocked;
        animation->graphB.activeState = c.inCategory6 ? &category6 : nullptr;
        // Written straight into the request without an update, so neither expiry nor limits take
        // part in these cases.
        owner.targetRequest.storedStatus = c.stored;
        owner.targetRequest.storedFirst = {2.0f, 0.0f, 0.0f, 1.0f};
        out = OutputOf(&controller);
        EXPECT_EQ(out.kind, c.kind);
        if (c.kind == kOutputValid) {
            EXPECT_EQ(out.point0.x, 2.0f);
        }
    }
    // The state is a local declared after the owner and is destroyed first, so the graph must not
    // be left pointing at it, whichever case ran last.
    animation->graphB.activeState = nullptr;
    controller.Exit();
}

TEST_F(LookControllersTest, TheOwnSettingsControllerStoresTheRequestsTargetOnEachUpdate) {
    SlotController9374 controller;
    Enter(&controller);
    const GameTime duration = Units(90);
    // The owner stands at z 2 and the point at z 3 comes back as z 3: it is given in world space,
    // and the owner's position is not added on top.
    TargetRequest::SetPoint(&owner_.targetRequest, &owner_, Vec4{0.0f, 0.0f, 3.0f, 1.0f}, &duration, 3,
                            &TargetRequest::kDefaultLimits, 0);
    controller.Update();
    const ControllerOutput out = OutputOf(&controller);
    EXPECT_EQ(out.kind, kOutputValid);
    EXPECT_NEAR(out.point0.z, 3.0f, 1e-5f) << "the point set, not straight ahead";
    controller.Exit();
}

TEST_F(LookControllersTest, TheTrackedCharacterIsLookedAtOnlyWhenAllowedUnvetoedAndMarked) {
    constexpr uint64_t kDefinitionName = 0x8029;
    CharacterDefinition definition{};
    // The registry is handed the address of a local, so the name has to be unregistered before
    // this test ends.
    NameRegistry::Register(kDefinitionName, &definition);
    NamedRef::Init(&owner_.taskController->definitionRef, kDefinitionName, LookSettings::kGroup);
    GazeCharacter subject;
    TrackedEntry entry;
    entry.subject = subject.GetHandle();
    knowledge_.primary = &entry;

    struct Case {
        const char* name;
        uint8_t allowed;
        bool vetoes;
        bool marked;
        bool tracked;
        int32_t kind;
    };
    // The first case meets all four conditions, and each later one breaks a single condition. Any
    // one of them is enough to turn the look to nowhere.
    const Case cases[] = {
        {"looked at", 1, false, true, true, kOutputValid},
        {"not allowed", 0, false, true, true, kOutputLookNowhere},
        {"vetoed", 1, true, true, true, kOutputLookNowhere},
        {"not marked", 1, false, false, true, kOutputLookNowhere},
        {"nobody tracked", 1, false, true, false, kOutputLookNowhere},
    };
    SlotController8029 controller;
    Enter(&controller);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        definition.flagBytes[SlotController8029::kLooksAtTrackedByte] = c.allowed;
        subject.vetoes = c.vetoes;
        entry.marked = c.marked;
        knowledge_.primary = c.tracked ? &entry : nullptr;
        // No update runs between the cases, so the permission, the veto, the mark and the tracked
        // entry must all be read when the output is asked for.
        const ControllerOutput out = OutputOf(&controller);
        EXPECT_EQ(out.kind, c.kind);
        if (c.kind == kOutputValid) {
            EXPECT_EQ(out.point0.x, 3.0f);
        }
    }
    // The owner outlives this body, so its reference is emptied before the definition it names is
    // unregistered and destroyed.
    NamedRef::InitEmpty(&owner_.taskController->definitionRef);
    NameRegistry::Unregister(kDefinitionName);
}

TEST_F(LookControllersTest, OwnerControllersWhoseOwnerIsGoneGiveNoOutput) {
    SlotControllerA1B0 plain;
    SlotController9374 own;
    SlotController8029 tracked;
    for (SlotController* controller : std::initializer_list<SlotController*>{&plain, &own, &tracked}) {
        EntityHandle stale;
        {
            Character gone;
            stale = gone.GetHandle();
            // The controller enters and leaves while the character lives, so the request users are
            // balanced before the character is destroyed.
            controller->Attach(stale);
            controller->Exit();
        }
        // The handle still has a value but no longer resolves. Update and GetOutput both have to
        // look the owner up again and cope with finding nobody.
        controller->Attach(stale);
        controller->Update();
        EXPECT_EQ(OutputOf(controller).kind, kOutputNone) << std::hex << controller->typeHash;
    }
}

// A fixed-point controller that says when its own drawing is asked for.
class DrawnController : public SlotController91DA {
public:
    using SlotController91DA::SlotController91DA;
    void DrawDebugHook(int32_t a) override { hookArgument = a; }
    // Starts at a value the test does not pass, so a 7 proves that the hook ran and was given the
    // first number of the call.
    int32_t hookArgument = -1;
};

TEST_F(LookControllersTest, TheDebugDrawingMarksTheOutputAndDrawsTheLookToItInTheIndexColour) {
    // The drawn shapes collect in one shared place; without this, shapes from elsewhere would
    // upset the counts.
    DebugDraw::Clear();
    const Vec4 point{4.0f, 1.0f, 6.0f, 1.0f};
    DrawnController drawn(&point);
    ControllerOutput out;
    // The output goes in empty and comes back filled, so the drawing asks the controller itself.
    // The 7 is handed to the hook, and index 1 selects the colour checked below.
    SlotController::DrawDebug(&drawn, &out, 7, 1, owner_.GetHandle());
    EXPECT_EQ(out.point0, point);
    EXPECT_EQ(drawn.hookArgument, 7);
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_EQ(DebugDraw::SphereAt(0).centre, point);
    EXPECT_EQ(DebugDraw::SphereAt(0).colour, 0xffff00ffu);
    ASSERT_EQ(DebugDraw::LineCount(), 1u);
    Transform look;
    EXPECT_EQ(DebugDraw::LineAt(0).from, owner_.GetLookTransform(&look)->position);
    EXPECT_EQ(DebugDraw::LineAt(0).to, point);

    // Without an output nothing is drawn.
    SlotControllerC92E none;
    // Nothing was cleared since the first drawing, so counts that stay at 1 show that this call
    // added neither a sphere nor a line.
    SlotController::DrawDebug(&none, &out, 2, 1, owner_.GetHandle());
    EXPECT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_EQ(DebugDraw::LineCount(), 1u);
    DebugDraw::Clear();
}

}  // namespace

TEST_F(LookControllersTest, OwnPointControllersPlaceTheOwnersLocalPointAndLookInTheWorld) {
    SlotController9DBF ownPoint;
    SlotControllerECD5 lookPoint;
    SlotController4143 alongLook;
    for (SlotController* controller :
         std::initializer_list<SlotController*>{&ownPoint, &lookPoint, &alongLook})
        EXPECT_EQ(OutputOf(controller).kind, kOutputNone) << "no owner";

    PointedCharacter owner;
    owner.clock = &clock_;
    Transform::InitIdentity(&owner.transform);
    owner.transform.position = {1.0f, 0.0f, 2.0f, 1.0f};
    // Turned to face x, the local point {0, 0.5, 2} becomes {2, 0.5, 0}; moved by the owner's {1,
    // 0, 2} it ends at {3, 0.5, 2}.
    owner.transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    Transform::InitIdentity(&owner.look);
    // The eyes are placed away from the body. Two units along the turned look lead from {0, 1, 0}
    // to {2, 1, 0}, a point that starting from the body would miss.
    owner.look.position = {0.0f, 1.0f, 0.0f, 1.0f};
    owner.look.rotation = owner.transform.rotation;
    ownPoint.Attach(owner.GetHandle());
    lookPoint.Attach(owner.GetHandle());
    alongLook.Attach(owner.GetHandle());

    struct Case {
        const char* what;
        SlotController* controller;
        Vec4 expected;
    };
    const Case cases[] = {
        {"selector 0's point, turned with the owner and moved to it", &ownPoint, {3.0f, 0.5f, 2.0f, 1.0f}},
        {"the look's own position", &lookPoint, {0.0f, 1.0f, 0.0f, 1.0f}},
        {"two units along the turned look", &alongLook, {2.0f, 1.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        const ControllerOutput out = OutputOf(c.controller);
        EXPECT_EQ(out.kind, kOutputValid) << c.what;
        EXPECT_NEAR(out.point0.x, c.expected.x, 1e-5f) << c.what;
        EXPECT_NEAR(out.point0.y, c.expected.y, 1e-5f) << c.what;
        EXPECT_NEAR(out.point0.z, c.expected.z, 1e-5f) << c.what;
        EXPECT_EQ(out.point1, out.point0) << c.what;
    }
    // The local point and the look's own position share one source, so they count 2 together. The
    // three calls without an owner counted nothing.
    EXPECT_EQ(GetLookRunTotals().points[static_cast<int32_t>(LookSource::OwnPoint)], 2u);
    EXPECT_EQ(GetLookRunTotals().points[static_cast<int32_t>(LookSource::AlongLook)], 1u);
}

TEST(CharacterLook, APlainCharacterLooksFromItsEyes) {
    Character character;
    Transform::InitIdentity(&character.transform);
    character.transform.position = {1.0f, 0.0f, 2.0f, 1.0f};
    Transform eyes;
    character.GetEyeTransform(&eyes);
    Vec4 local;
    // The selector is arbitrary: a plain character gives its eye point for it, in its own frame,
    // so it must go through the transform before it can be compared with the eyes.
    character.GetLocalPoint(&local, 3);
    EXPECT_EQ(Transform::TransformPoint(&character.transform, local), eyes.position) << "any selector";
    Vec4 lookPoint;
    EXPECT_EQ(*character.GetEngineLookPoint(&lookPoint), eyes.position);
}
