/*
 * Drives the request slots frame by frame: an accepted request waits in a slot, an update sends
 * rays round its point, and a later update reads the answers, places an effect and frees the slot.
 * The slots, effect system, spatial scene, clock and session flag are shared by the whole process,
 * so the fixture resets them around each test. Some tests skip the frames and write ray results by
 * hand to check how a free direction is chosen. Delayed player effects are a second path through
 * the same object: they have their own records, fire by the clock and need no rays.
 */
#include "entities/types/entity_request_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/effects/effect_system.h"
#include "engine/platform/session.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/spatial.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/types/character_hooks.h"

namespace {

// With all filter bits set, a surface is seen by the rays whatever filter they use.
constexpr uint32_t kEveryFilter = 0xffffffffu;

// Copies the effects out, so a test can keep its list after the system is reset. The callback gets
// the vector through the context pointer, and returning true keeps the walk going.
std::vector<LiveEffect> LiveEffects() {
    std::vector<LiveEffect> out;
    EffectSystem::ForEach(
        EffectSystem::Get(),
        [](const LiveEffect& effect, void* context) {
            static_cast<std::vector<LiveEffect>*>(context)->push_back(effect);
            return true;
        },
        &out);
    return out;
}

class EntityRequestSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        slots_ = GetEntityRequestSlots();
        EntityRequestSlots::Reset(slots_);
        EffectSystem::Reset(EffectSystem::Get());
        SpatialScene::Clear();
        ActorEntity::ResetSimulatedBodies();
        NetworkSessionFlag = 0;
        // Starting at 1000 seconds lets a test set a stamp 30 seconds back without going below
        // zero.
        GetEntityClock()->now = SecondsToWorldTime(1000);
        SetLogQuiet(true);
    }
    // Runs before the fixture's members are destroyed, so the slots and the player pointer let go
    // of the actors while these still exist.
    void TearDown() override {
        EntityRequestSlots::Reset(slots_);
        EffectSystem::Reset(EffectSystem::Get());
        SpatialScene::Clear();
        NetworkSessionFlag = 0;
        SetPlayerCharacter(nullptr);
        SetLogQuiet(false);
    }

    // The fixture owns the actor. Holding it by unique_ptr keeps its address fixed when the vector
    // grows. The script id is set after the push, so the first actor gets 101 and the second 102;
    // the slots use that id to find a target again.
    ActorEntity* MakeActor(const Vec4& at) {
        actors_.push_back(std::make_unique<ActorEntity>());
        ActorEntity* actor = actors_.back().get();
        actor->transform.position = at;
        actor->scriptId = 100 + actors_.size();
        return actor;
    }
    // Starts from the idle request so that unset fields keep their neutral values. The default
    // strength is above zero because a request of strength zero is refused.
    static EntityRequest RequestFor(const WorldEntity* target, float strength = 2.0f) {
        EntityRequest request = EntityRequest::Idle();
        request.target = target->GetHandle();
        request.strength = strength;
        return request;
    }
    // A level plane through the origin with surface kind 5, which is not one of the kinds that
    // take an alternate effect.
    void AddGround() { SpatialScene::AddPlane({0, 1, 0, 0}, 0.0f, {&ground_, 5, kEveryFilter}); }
    // One frame: the update, then the frame end that flips the query batches.
    void Frame() {
        // The order matters: rays sent by this update are answered through the flip and read by
        // the next update. A request therefore needs two frames before its effect can appear.
        EntityRequestSlots::Update(slots_);
        SpatialScene::FlipBatches();
    }

    EntityRequestSlots* slots_ = nullptr;
    std::vector<std::unique_ptr<ActorEntity>> actors_;
    // Only the addresses of these two are used, to tell the ground and the wall apart in the
    // scene.
    int ground_ = 0;
    int wall_ = 0;
};

TEST_F(EntityRequestSlotsTest, ARequestIsProbedThenPlacedOnTheGroundScaledByItsStrengthAndFreed) {
    AddGround();
    ActorEntity* actor = MakeActor({0, 0, 0, 1});
    EntityRequest request = RequestFor(actor, 2.5f);
    request.offset = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    request.effectParameter = 0.75f;
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, request));
    // The script id is copied into the slot when the request is added, before any update runs.
    EXPECT_EQ(slots_->slots[0].targetId, actor->scriptId);

    Frame();
    // Index 0 means the slot owns the first probe of the shared queries; a slot without a probe
    // holds -1. One probe takes one vertical ray and eight radial ones.
    EXPECT_EQ(slots_->slots[0].probeIndex, 0) << "rays out";
    EXPECT_EQ(slots_->verticalRays.rayCount, 1u);
    EXPECT_EQ(slots_->radialRays.rayCount, 8u);
    EXPECT_TRUE(LiveEffects().empty()) << "nothing placed before the answer";

    Frame();
    const std::vector<LiveEffect> effects = LiveEffects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].name, EntityRequestSlots::kGroundEffect) << "flat, open ground";
    EXPECT_NEAR(effects[0].transform.position.x, 1.0f, 1e-5f) << "the offset moved the point";
    EXPECT_NEAR(effects[0].transform.position.y, 0.0f, 1e-5f) << "on the ground";
    EXPECT_EQ(effects[0].scale, (Vec4{2.5f, 2.5f, 2.5f, 2.5f}));
    // The fallback of -9 cannot be mistaken for the parameter, so a missing value would show.
    EXPECT_FLOAT_EQ(EffectSystem::FloatOf(effects[0], EntityRequestSlots::kEffectParameterKey, -9.0f), 0.75f);
    EXPECT_FALSE(effects[0].owner.IsSet());
    EXPECT_EQ(slots_->slots[0].target.Resolve(), nullptr) << "the slot is free again";
    // The same actor can be added again only because its first request is gone, since an entity
    // may hold one request at a time.
    EXPECT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actor)));
}

TEST_F(EntityRequestSlotsTest, AGroundWithoutHitIsProbedAgainEveryFrame) {
    ActorEntity* actor = MakeActor({0, 0, 0, 1});
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actor)));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(LiveEffects().empty());
    // After three misses the request is still in its slot with its probe, and new rays are out. A
    // miss is no reason to drop it.
    EXPECT_EQ(slots_->slots[0].probeIndex, 0);
    EXPECT_EQ(slots_->verticalRays.state, ProbeQuery::State::Submitted);

    AddGround();
    // One frame sends rays that can meet the new ground and the next reads their answer.
    Frame();
    Frame();
    EXPECT_EQ(LiveEffects().size(), 1u);
}

TEST_F(EntityRequestSlotsTest, AWallBesideTheGroundTurnsTheEffectTowardsTheOpenSide) {
    AddGround();
    // Blocks the radial rays that head towards -x.
    SpatialScene::AddBox({-0.8f, -1, -2, 1}, {-0.5f, 2, 2, 1}, {&wall_, 1, kEveryFilter});
    ActorEntity* actor = MakeActor({0, 0, 0, 1});
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actor)));
    // The chosen direction may depend on a random draw, so the seed is fixed to make the run
    // repeatable.
    SeedRandom(3);
    Frame();
    Frame();
    const std::vector<LiveEffect> effects = LiveEffects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].name, EntityRequestSlots::kDirectedEffect);
    const Vec4 facing = Transform::Rotate(&effects[0].transform, Vec4{0, 0, 1, 0});
    // The bound is loose because the draw may shift the direction within the open side.
    EXPECT_GT(facing.x, 0.5f) << "faces away from the wall";
}

// The eight radial rays go out evenly round the slot, the first along the class's base
// direction (+z): each one, blocked alone, turns the effect to the opposite side.
TEST_F(EntityRequestSlotsTest, EachRadialRayLooksItsOwnWay) {
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(MakeActor({0, 0, 0, 1}))));
    Frame();
    const ProbeQuery& radial = slots_->radialRays;
    ASSERT_EQ(radial.rayCount, 8u);
    for (uint32_t k = 0; k < 8; ++k) {
        Vec4 expected;
        // Ray k is turned by k eighths of a full turn about the up axis, so ray 2 is a quarter
        // turn from +z and ray 4 points the opposite way.
        RotateAboutAxis(&expected, Vec4{0, 0, 1, 0}, Vec4{0, 1, 0, 0}, static_cast<float>(k) * kFullTurn / 8);
        const Vec4 along = radial.ends[k] - radial.starts[k];
        // The ray is scaled to length one first, so this compares directions and not reach.
        EXPECT_NEAR(Distance3(along * (1.0f / Length3(along)), expected), 0.0f, 1e-5f) << k;
    }
}

TEST_F(EntityRequestSlotsTest, AddRefusesSecondRequestsFullSlotsSessionsAndDeadTargets) {
    std::vector<ActorEntity*> actors;
    // One actor more than there are slots.
    for (int i = 0; i < 17; ++i) actors.push_back(MakeActor({static_cast<float>(i), 0, 0, 1}));
    // Tried before the actor has a request; afterwards the refusal could come from the
    // one-per-entity rule instead of the strength.
    EXPECT_FALSE(EntityRequestSlots::Add(slots_, RequestFor(actors[0], 0.0f))) << "no strength";
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actors[0])));
    EXPECT_FALSE(EntityRequestSlots::Add(slots_, RequestFor(actors[0]))) << "one request per entity";
    for (int i = 1; i < 16; ++i) ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actors[i])));

    ScopedLogCapture log;
    EntityRequest seventeenth = RequestFor(actors[16], 4.0f);
    // The name makes it visible on the actor that the refused request was still recorded.
    seventeenth.pointName = 0x77;
    EXPECT_FALSE(EntityRequestSlots::Add(slots_, seventeenth));
    EXPECT_TRUE(log.Contains("all 16 slots are taken"));
    EXPECT_EQ(actors[16]->strongestRequestName, 0x77u)
        << "the strongest request is kept before the slot search";
    EXPECT_FLOAT_EQ(actors[16]->strongestRequestStrength, 4.0f);

    // With the slots empty again, the session flag is the one thing left that can refuse the next
    // request.
    EntityRequestSlots::Reset(slots_);
    NetworkSessionFlag = 1;
    EXPECT_FALSE(EntityRequestSlots::Add(slots_, RequestFor(actors[0])));
    NetworkSessionFlag = 0;
    EntityRequest stale = RequestFor(actors[0]);
    // The changed id makes the handle resolve to nothing. Add refuses such a target, whereas a
    // target that goes stale after it was accepted is searched for by script id.
    stale.target.id += 1;
    EXPECT_FALSE(EntityRequestSlots::Add(slots_, stale));
}

TEST_F(EntityRequestSlotsTest, AWeakerRequestLeavesTheStrongestInPlace) {
    ActorEntity* actor = MakeActor({0, 0, 0, 1});
    EntityRequest strong = RequestFor(actor, 3.0f);
    strong.pointName = 0x11;
    // No frame runs in this test, so the first request keeps its slot throughout. The later calls
    // can change the actor's record all the same, because it is updated ahead of the
    // one-per-entity check.
    EntityRequestSlots::Add(slots_, strong);
    EntityRequest weak = RequestFor(actor, 1.0f);
    weak.pointName = 0x22;
    EntityRequestSlots::Add(slots_, weak);
    EXPECT_EQ(actor->strongestRequestName, 0x11u);
    EntityRequest equal = RequestFor(actor, 3.0f);
    equal.pointName = 0x33;
    EntityRequestSlots::Add(slots_, equal);
    EXPECT_EQ(actor->strongestRequestName, 0x33u) << "an equal strength replaces it";
}

TEST_F(EntityRequestSlotsTest, AnActorStampedUnderThirtySecondsAgoIsDeferredEveryFrame) {
    AddGround();
    ActorEntity* actor = MakeActor({0, 0, 0, 1});
    // One tick short of 30 seconds old: with the clock at 1000 seconds the stamp is 970 seconds
    // plus a tick.
    actor->stamp = GetEntityClock()->now - SecondsToWorldTime(30) + 1;
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actor)));
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(slots_->slots[0].deferred, 1);
        // A deferred slot keeps its request but holds no probe, so it is looked at afresh in each
        // update.
        EXPECT_EQ(slots_->slots[0].probeIndex, -1);
        EXPECT_EQ(slots_->verticalRays.state, ProbeQuery::State::Free) << "no rays for a deferred slot";
    }
    // Exactly 30 seconds old is old enough, so the limit itself no longer defers.
    actor->stamp = GetEntityClock()->now - SecondsToWorldTime(30);
    Frame();
    EXPECT_EQ(slots_->slots[0].deferred, 0);
    EXPECT_EQ(slots_->slots[0].probeIndex, 0);
}

TEST_F(EntityRequestSlotsTest, ASimulatedBodyThatHasNotSettledIsDeferred) {
    ActorEntity* actor = MakeActor({0, 0, 0, 1});
    // Simulated but not yet marked as settled, which is enough to defer the slot.
    ActorEntity::SetBodySimulated(actor, true);
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actor)));
    Frame();
    EXPECT_EQ(slots_->slots[0].deferred, 1);
    // This actor has no body parts to move, so once settled it does not have to wait for a point
    // query.
    ActorEntity::SetBodySettled(actor, true);
    Frame();
    EXPECT_EQ(slots_->slots[0].deferred, 0) << "settled and still: probed";
    ActorEntity::SetBodySettled(actor, false);
}

// A simulated body that has settled but whose parts still move waits for its point query's
// answer; a still one is probed at once.
TEST_F(EntityRequestSlotsTest, ASettledBodyStillMovingWaitsForItsPointQuery) {
    PhysicsBody body;
    BodyPart parts[2];
    parts[0].physics = &body;
    parts[1].physics = &body;
    BodyPartList list{2, parts};
    for (const float speed : {1.0f, 0.0f}) {
        SCOPED_TRACE(speed);
        // Both passes look at slot 0, so the previous pass's request has to go first.
        EntityRequestSlots::Reset(slots_);
        ActorEntity* actor = MakeActor({0, 0, 0, 1});
        actor->physicsParts = &list;
        parts[0].velocity = Vec4{speed, 0, 0, 0};  // only the first part moves
        ActorEntity::SetBodySimulated(actor, true);
        ActorEntity::SetBodySettled(actor, true);
        ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actor)));
        Frame();
        // At speed 1 the first frame defers the slot; at speed 0 the same frame already probes it.
        EXPECT_EQ(slots_->slots[0].deferred, speed > 0.0f ? 1 : 0);
        Frame();
        EXPECT_EQ(slots_->slots[0].deferred, 0) << "answered: probed though it moves";
        EXPECT_EQ(slots_->slots[0].probeIndex, 0);
        ActorEntity::SetBodySettled(actor, false);
        ActorEntity::SetBodySimulated(actor, false);
    }
}

// A character that holds an item waits; an actor that is no character is probed whatever it holds.
TEST_F(EntityRequestSlotsTest, ACharacterHoldingAnItemIsDeferred) {
    class Holder : public ActorEntity {
    public:
        void* GetHeldItem() const override { return item; }
        void* item = nullptr;
    };
    // Static because the hook below is a lambda without captures and could not reach a local
    // variable.
    static Holder* character = nullptr;
    CharacterHooks& hooks = GetCharacterHooks();
    // The hooks are shared by the process, so the registered one is kept and put back at the end
    // of the test.
    const auto registered = hooks.castCharacter;
    hooks.castCharacter = [](WorldEntity* entity) -> WorldEntity* {
        return entity == character ? entity : nullptr;
    };
    int item = 0;
    const struct {
        const char* what;
        bool isCharacter;
        bool holds;
        uint8_t deferred;
    } cases[] = {{"a character holding an item", true, true, 1},
                 {"a character with empty hands", true, false, 0},
                 {"another actor holding an item", false, true, 0}};
    for (const auto& c : cases) {
        EntityRequestSlots::Reset(slots_);
        Holder holder;
        // Set by hand because this actor does not come from MakeActor, and far from the ids that
        // function gives out.
        holder.scriptId = 900;
        holder.item = c.holds ? &item : nullptr;
        // The hook compares against this pointer, so leaving it null makes the same object an
        // actor that is no character.
        character = c.isCharacter ? &holder : nullptr;
        ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(&holder))) << c.what;
        Frame();
        EXPECT_EQ(slots_->slots[0].deferred, c.deferred) << c.what;
        // The holder is a local of this pass, so its request is dropped before the object goes
        // away.
        EntityRequestSlots::Reset(slots_);
    }
    character = nullptr;
    hooks.castCharacter = registered;
}

// The point query sees the ground the rays' filters leave out: the effect is placed at the
// slot point in the frame of the actor's default body part, and a shelf that only other
// filters see is passed over.
TEST_F(EntityRequestSlotsTest, AGroundOnlyThePointQuerySeesPlacesTheEffectInTheBodyPartsFrame) {
    // The ground lies at -0.2 and the shelf at 0.3, with the slot point between them at height 0.
    // Their filters share no bit, which is what lets a query see one and miss the other.
    SpatialScene::AddPlane({0, 1, 0, 0}, -0.2f, {&ground_, 5, 0x1});
    SpatialScene::AddPlane({0, 1, 0, 0}, 0.3f, {&wall_, 5, 0x400});
    BodyPart part;
    // The part stands at x = 3 and is turned a quarter turn about y. Its position differs from the
    // slot point on purpose, so the checks can tell which of the two places the effect.
    part.transform = Transform{{3, 0, 0, 1}, Quat{0, 0.70710678f, 0, 0.70710678f}};
    BodyPartList list{1, &part};
    ActorEntity* actor = MakeActor({0, 0, 1, 1});
    actor->physicsParts = &list;
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actor)));
    Frame();
    Frame();
    const std::vector<LiveEffect> effects = LiveEffects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].name, EntityRequestSlots::kAboveEffect);
    EXPECT_NEAR(Distance3(effects[0].transform.position, Vec4{0, 0, 1, 1}), 0.0f, 1e-5f)
        << "at the slot point";
    const Quat& turn = effects[0].transform.rotation;
    const Quat& partTurn = part.transform.rotation;
    // A quaternion and its negative are the same rotation, so the dot product may come out as 1 or
    // -1 and its absolute value is compared.
    const float same = turn.x * partTurn.x + turn.y * partTurn.y + turn.z * partTurn.z + turn.w * partTurn.w;
    EXPECT_NEAR(std::fabs(same), 1.0f, 1e-5f) << "turned with the part";
}

// The slot point: the target's origin or the bone the point names, plus the offset turned by
// the target's rotation.
TEST_F(EntityRequestSlotsTest, TheSlotPointIsTheNamedBoneAndTheOffsetTurnsWithTheTarget) {
    AddGround();
    constexpr uint64_t kBone = 0xb0e;
    const uint64_t names[1] = {kBone};
    const Transform bones[1] = {Transform{{2, 0, 0, 1}, Quat{}}};
    Skeleton skeleton{1, names, bones};
    PoseComponent pose{&skeleton};
    const struct {
        // The quarter turn about y takes the offset (1, 0, 0) to (0, 0, -1). From the actor's
        // origin at x = 5 that gives (5, 0, -1). From the bone it gives (2, 0, -1): the bone's
        // position is used as it stands and the actor's is not added to it.
        uint64_t pointName;
        Vec4 expected;
    } cases[] = {{0, {5, 0, -1, 1}}, {kBone, {2, 0, -1, 1}}};
    for (const auto& c : cases) {
        EffectSystem::Reset(EffectSystem::Get());
        ActorEntity* actor = MakeActor({5, 0, 0, 1});
        actor->transform.rotation = Quat{0, 0.70710678f, 0, 0.70710678f};  // a quarter turn about y
        // The pose is a local of this test, so the actor's pointer to it is cleared again at the
        // end of the pass.
        Entity::SetPoseComponent(actor, &pose);
        EntityRequest request = RequestFor(actor);
        request.pointName = c.pointName;
        request.offset = Vec4{1, 0, 0, 0};
        ASSERT_TRUE(EntityRequestSlots::Add(slots_, request));
        Frame();
        Frame();
        const std::vector<LiveEffect> effects = LiveEffects();
        ASSERT_EQ(effects.size(), 1u) << c.pointName;
        EXPECT_NEAR(Distance3(effects[0].transform.position, c.expected), 0.0f, 1e-5f) << c.pointName;
        Entity::SetPoseComponent(actor, nullptr);
    }
}

// Ground of surface kinds 27, 28 and 63 takes the alternate effects.
TEST_F(EntityRequestSlotsTest, ThreeSurfaceKindsTakeTheAlternateEffect) {
    // Kind 26 is the control: it lies right beside the special kinds and must still take the plain
    // effect.
    for (const uint32_t kind : {27u, 28u, 63u, 26u}) {
        SpatialScene::Clear();
        EffectSystem::Reset(EffectSystem::Get());
        SpatialScene::AddPlane({0, 1, 0, 0}, 0.0f, {&ground_, kind, kEveryFilter});
        // The slots need no reset between passes, since placing the effect has freed the slot.
        ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(MakeActor({0, 0, 0, 1}))));
        Frame();
        Frame();
        const std::vector<LiveEffect> effects = LiveEffects();
        ASSERT_EQ(effects.size(), 1u) << kind;
        EXPECT_EQ(effects[0].name, kind == 26u ? EntityRequestSlots::kGroundEffect
                                               : EntityRequestSlots::kGroundEffectAlternate)
            << kind;
    }
}

TEST_F(EntityRequestSlotsTest, ANamedPointTheTargetLacksClearsTheSlotWithAWarning) {
    ActorEntity* actor = MakeActor({0, 0, 0, 1});
    EntityRequest request = RequestFor(actor);
    request.pointName = 0xabc;
    // Add accepts the unknown point, because the name is looked up when the slot is updated and
    // not when the request comes in.
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, request));
    ScopedLogCapture log;
    Frame();
    // The name 0xabc is logged in hexadecimal without a prefix.
    EXPECT_TRUE(log.Contains("has no point abc"));
    EXPECT_EQ(slots_->slots[0].target.Resolve(), nullptr);
    // The slot is cleared before a probe is sent, so nothing is left in the queries for it.
    EXPECT_EQ(slots_->verticalRays.state, ProbeQuery::State::Free);
}

TEST_F(EntityRequestSlotsTest, AStaleTargetIsFoundAgainByItsScriptIdOrLeftInert) {
    ActorEntity* actor = MakeActor({0, 0, 0, 1});
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actor)));
    slots_->slots[0].target.id += 1;  // as if the handle went stale
    Frame();
    EXPECT_EQ(slots_->slots[0].target.Resolve(), actor) << "found by its script id";

    // This destroys the actor, so neither the handle nor the script id can find it. The slot then
    // drops the id to 0 and stops searching.
    actors_.clear();  // the entity leaves the world
    Frame();
    EXPECT_EQ(slots_->slots[0].targetId, 0u);
    EXPECT_EQ(slots_->verticalRays.state, ProbeQuery::State::Free) << "an inert slot is never probed";
}

// Radial results of probe 0: ray k blocked when its letter is 'x'.
void SetRadialResults(EntityRequestSlots* slots, const char* pattern) {
    ProbeQuery& radial = slots->radialRays;
    radial.state = ProbeQuery::State::Ready;
    // Both bits are set so that the hand-written results count as an answer; with the status at 0
    // they are ignored, as a later test shows.
    radial.status = ProbeQuery::kSubmittedBit | ProbeQuery::kResultsBit;
    radial.rayCount = 8;
    for (uint32_t k = 0; k < 8; ++k) radial.hitCounts[k] = pattern[k] == 'x' ? 1 : 0;
}

// Turns a rotation back into the number of the radial ray it faces. Neighbouring directions lie
// about 0.77 apart, so the small tolerance can match one at most. A facing between two rays, or
// one that is tilted, gives -1, which is in none of the expected sets.
int32_t FacingSector(const Quat& rotation) {
    const Transform t{{}, rotation};
    const Vec4 facing = Transform::Rotate(&t, Vec4{0, 0, 1, 0});
    for (int32_t k = 0; k < 8; ++k) {
        Vec4 expected;
        RotateAboutAxis(&expected, Vec4{0, 0, 1, 0}, Vec4{0, 1, 0, 0}, static_cast<float>(k) * kFullTurn / 8);
        if (Distance3(expected, facing) < 1e-3f) return k;
    }
    return -1;
}

TEST_F(EntityRequestSlotsTest, TheFreeDirectionIsTheCentreOfTheWidestFreeRun) {
    const struct {
        const char* pattern;
        // The centres fit the first free ray plus half the width, rounded down. In the last
        // pattern the run starts at 0, so widths 5, 7 and 9 give 2, 3 and 4. In the fourth it
        // starts at 2, so widths 1 and 2 give 2 and 3.
        std::set<int32_t> centres;  // each possible under some seed
    } cases[] = {
        {"xxxxx.xx", {5}},        // one free direction
        {".xxxxx..", {7}},        // a run that wraps from 6 round to 0
        {"x.xx.xxx", {1}},        // two equal runs: the first
        {"xx..xxxx", {2, 3}},     // an even width may narrow by one
        {".......x", {2, 3, 4}},  // seven becomes 5, 7 or 9
    };
    for (const auto& c : cases) {
        std::set<int32_t> seen;
        // Many seeds are tried because a width may be changed at random. The set of directions
        // seen must equal the expected one, so a centre that never comes up fails just like one
        // that should not.
        for (uint64_t seed = 0; seed < 40; ++seed) {
            SetRadialResults(slots_, c.pattern);
            SeedRandom(seed);
            uint64_t name = EntityRequestSlots::kGroundEffect;
            Quat rotation;
            // The false asks for the plain directed effect; passing true gives the alternate one,
            // as the next test checks.
            EntityRequestSlots::ChooseFreeDirection(slots_, 0, &name, &rotation, false, Vec4{0, 1, 0, 0});
            EXPECT_EQ(name, EntityRequestSlots::kDirectedEffect) << c.pattern;
            seen.insert(FacingSector(rotation));
        }
        EXPECT_EQ(seen, c.centres) << c.pattern;
    }
}

TEST_F(EntityRequestSlotsTest, AllFreeOrAllBlockedKeepsThePlainEffect) {
    for (const char* pattern : {"........", "xxxxxxxx"}) {
        SetRadialResults(slots_, pattern);
        uint64_t name = EntityRequestSlots::kGroundEffectAlternate;
        // A rotation other than the identity, so that it would show if the call replaced it.
        Quat rotation{0.0f, 0.6f, 0.0f, 0.8f};
        EntityRequestSlots::ChooseFreeDirection(slots_, 0, &name, &rotation, true, Vec4{0, 1, 0, 0});
        EXPECT_EQ(name, EntityRequestSlots::kGroundEffectAlternate) << pattern;
        EXPECT_FLOAT_EQ(rotation.y, 0.6f) << pattern;
    }
    // A single free ray is enough to make the effect directed, here along ray 4.
    SetRadialResults(slots_, "xxxx.xxx");
    uint64_t name = 0;
    Quat rotation;
    EntityRequestSlots::ChooseFreeDirection(slots_, 0, &name, &rotation, true, Vec4{0, 1, 0, 0});
    EXPECT_EQ(name, EntityRequestSlots::kDirectedEffectAlternate);
    slots_->radialRays.status = 0;  // no answer at all: every direction counts as free
    name = 0;
    EntityRequestSlots::ChooseFreeDirection(slots_, 0, &name, &rotation, true, Vec4{0, 1, 0, 0});
    EXPECT_EQ(name, 0u);
}

TEST_F(EntityRequestSlotsTest, ADelayedPlayerEffectFiresOnceWhenDue) {
    ActorEntity* player = MakeActor({0, 0, 0, 1});
    // The player must be set before the record fires, because the effect takes it as owner and
    // parent.
    SetPlayerCharacter(player);
    // The delay is 2 seconds and the value handed to the effect is 0.25.
    DelayedPlayerEffect record{Vec4{1, 2, 3, 0}, 0, 2.0f, 0.25f};
    ASSERT_TRUE(EntityRequestSlots::AddDelayedPlayerEffect(slots_, record));
    Frame();
    EXPECT_TRUE(LiveEffects().empty()) << "not due yet";
    GetEntityClock()->now += SecondsToWorldTime(2);
    Frame();
    // The second frame after the due time checks that the record does not fire again.
    Frame();
    const std::vector<LiveEffect> effects = LiveEffects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].name, EntityRequestSlots::kDelayedEffect);
    EXPECT_EQ(effects[0].owner, player->GetHandle());
    EXPECT_EQ(effects[0].parent, player->GetHandle());
    EXPECT_FLOAT_EQ(EffectSystem::FloatOf(effects[0], EntityRequestSlots::kDelayedValueKey, -1.0f), 0.25f);
    ASSERT_NE(EffectSystem::VectorOf(effects[0], EntityRequestSlots::kDelayedVectorKey), nullptr);
    EXPECT_EQ(*EffectSystem::VectorOf(effects[0], EntityRequestSlots::kDelayedVectorKey), (Vec4{1, 2, 3, 0}));
    // A negative value marks a record as idle and free to be used again.
    EXPECT_LT(slots_->delayed[0].value, 0.0f) << "idle again";
}

TEST_F(EntityRequestSlotsTest, DelayedEffectsAreRefusedInASessionForANegativeValueAndWhenAllAreActive) {
    DelayedPlayerEffect record{Vec4{}, 0, 1.0f, 0.0f};
    NetworkSessionFlag = 1;
    EXPECT_FALSE(EntityRequestSlots::AddDelayedPlayerEffect(slots_, record));
    NetworkSessionFlag = 0;
    // A negative value would make the stored record look idle, so it is refused at the door.
    record.value = -0.5f;
    EXPECT_FALSE(EntityRequestSlots::AddDelayedPlayerEffect(slots_, record));
    // Zero is the lowest value that counts as active, so these records fill the places.
    record.value = 0.0f;
    for (int i = 0; i < EntityRequestSlots::kDelayedCount; ++i)
        ASSERT_TRUE(EntityRequestSlots::AddDelayedPlayerEffect(slots_, record));
    ScopedLogCapture log;
    EXPECT_FALSE(EntityRequestSlots::AddDelayedPlayerEffect(slots_, record));
    EXPECT_TRUE(log.Contains("all 4 records are active"));
}

// Character code adds delayed effects from the frame's jobs while the frame thread fires them:
// every record added is fired exactly once, never taken twice or lost.
TEST_F(EntityRequestSlotsTest, DelayedEffectsAddedFromOtherThreadsFireOnceEach) {
    SetPlayerCharacter(MakeActor({0, 0, 0, 1}));
    // There are as many threads as records, so an add finds room even if nothing has fired yet.
    // That is why all of them must be accepted below.
    constexpr int kThreads = EntityRequestSlots::kDelayedCount;
    std::vector<std::thread> adders;
    std::atomic<int> accepted{0};
    for (int i = 0; i < kThreads; ++i)
        adders.emplace_back([&, i] {
            // The thread's number travels in x, which tells the fired effects apart. The delay is
            // 0, so a record is due as soon as it is stored.
            const DelayedPlayerEffect record{Vec4{static_cast<float>(i), 0, 0, 0}, 0, 0.0f, 1.0f};
            if (EntityRequestSlots::AddDelayedPlayerEffect(slots_, record)) ++accepted;
        });
    for (int frame = 0; frame < 50; ++frame) EntityRequestSlots::FireDueDelayedEffects(slots_);
    for (std::thread& adder : adders) adder.join();
    // The loop may end before the last thread has added its record, so one more pass after the
    // joins fires what is left.
    EntityRequestSlots::FireDueDelayedEffects(slots_);

    EXPECT_EQ(accepted.load(), kThreads);
    std::set<float> fired;
    for (const LiveEffect& effect : LiveEffects())
        fired.insert(EffectSystem::VectorOf(effect, EntityRequestSlots::kDelayedVectorKey)->x);
    // The two counts catch different faults: a record fired twice raises the number of effects,
    // while one lost or overwritten leaves a number missing from the set.
    EXPECT_EQ(LiveEffects().size(), static_cast<size_t>(kThreads));
    EXPECT_EQ(fired.size(), static_cast<size_t>(kThreads)) << "each record once";
}

// A value of 0 is an active record: it fires when due. Reset forgets every record and frees
// both ray queries.
TEST_F(EntityRequestSlotsTest, AZeroValueFiresAndResetFreesRecordsSlotsAndQueries) {
    SetPlayerCharacter(MakeActor({0, 0, 0, 1}));
    ASSERT_TRUE(
        EntityRequestSlots::AddDelayedPlayerEffect(slots_, DelayedPlayerEffect{Vec4{}, 0, 0.0f, 0.0f}));
    EntityRequestSlots::FireDueDelayedEffects(slots_);
    EXPECT_EQ(LiveEffects().size(), 1u);

    // This record waits 5 seconds, so it is still pending when Reset runs. It takes record 0,
    // which the one fired above has left idle.
    ASSERT_TRUE(
        EntityRequestSlots::AddDelayedPlayerEffect(slots_, DelayedPlayerEffect{Vec4{}, 0, 5.0f, 1.0f}));
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(MakeActor({1, 0, 0, 1}))));
    Frame();
    // Makes sure a query is really out, otherwise finding it free after the reset would prove
    // nothing.
    ASSERT_EQ(slots_->radialRays.state, ProbeQuery::State::Submitted);
    EntityRequestSlots::Reset(slots_);
    EXPECT_EQ(slots_->verticalRays.state, ProbeQuery::State::Free);
    EXPECT_EQ(slots_->radialRays.state, ProbeQuery::State::Free);
    EXPECT_EQ(slots_->slots[0].target.Resolve(), nullptr);
    EXPECT_LT(slots_->delayed[0].value, 0.0f);
}

// Every path out of the slots' calls gives their lock back.
TEST_F(EntityRequestSlotsTest, EveryPathOutOfAddReleasesTheLock) {
    ActorEntity* actor = MakeActor({0, 0, 0, 1});
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actor)));
    EXPECT_FALSE(slots_->lock.IsHeldExclusiveByThisThread());
    EXPECT_FALSE(EntityRequestSlots::Add(slots_, RequestFor(actor))) << "one request per entity";
    EXPECT_FALSE(slots_->lock.IsHeldExclusiveByThisThread());

    DelayedPlayerEffect record{Vec4{}, 0, 1.0f, 0.0f};
    // Runs one time more than there are records: with four of them, adds 0 to 3 are accepted and
    // add 4 is refused, so both ways out are checked.
    for (int i = 0; i <= EntityRequestSlots::kDelayedCount; ++i) {
        EntityRequestSlots::AddDelayedPlayerEffect(slots_, record);
        EXPECT_FALSE(slots_->lock.IsHeldExclusiveByThisThread()) << "add " << i;
    }
}

// The slope record's angle: ground steeper than it takes the directed effect; ground exactly
// as steep, or flatter, does not.
TEST_F(EntityRequestSlotsTest, GroundSteeperThanTheSlopeRecordTakesTheDirectedEffect) {
    const float kTilt = 0.2617994f;  // 15 degrees: steeper than flat, low enough for every radial ray
    // The normal leans 15 degrees towards +x, about (0.26, 0.97, 0), so the ground falls away in
    // that direction.
    SpatialScene::AddPlane({std::sin(kTilt), std::cos(kTilt), 0, 0}, 0.0f, {&ground_, 5, kEveryFilter});
    struct Case {
        float limitDegrees;
        bool directed;
    };
    // The limits lie on either side of the 15 degrees: 15 is above 5, so the effect is directed,
    // and below 20, so it is not.
    for (const Case c : {Case{5.0f, true}, Case{20.0f, false}}) {
        float angle[1] = {c.limitDegrees};
        // The registry is given a pointer to the local array, so the record is unregistered before
        // the array goes out of scope.
        NameRegistry::Register(EntityRequestSlots::kSlopeRecord, angle);
        ActorEntity* actor = MakeActor({0, 0, 0, 1});
        ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(actor)));
        Frame();
        Frame();
        const std::vector<LiveEffect> effects = LiveEffects();
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].name == EntityRequestSlots::kDirectedEffect, c.directed) << c.limitDegrees;
        const Vec4 normal{std::sin(kTilt), std::cos(kTilt), 0, 0};
        const Vec4 facing = Transform::Rotate(&effects[0].transform, Vec4{0, 0, 1, 0});
        // Checked for both limits: the plain effect leans by the same angle as the directed one.
        EXPECT_NEAR(std::acos(Dot3(facing, normal)), EntityRequestSlots::kTiltAngle, 1e-4f)
            << "the effect leans from the slope's normal by the tilt";
        EffectSystem::Reset(EffectSystem::Get());
        NameRegistry::Unregister(EntityRequestSlots::kSlopeRecord);
    }
}

TEST_F(EntityRequestSlotsTest, FlatGroundAtASlopeLimitOfZeroIsNotTooSteep) {
    AddGround();
    // The ground's angle and the limit are both 0 here. The comparison is strict, so an equal
    // angle does not count as steeper.
    float angle[1] = {0.0f};
    NameRegistry::Register(EntityRequestSlots::kSlopeRecord, angle);
    ASSERT_TRUE(EntityRequestSlots::Add(slots_, RequestFor(MakeActor({0, 0, 0, 1}))));
    Frame();
    Frame();
    const std::vector<LiveEffect> effects = LiveEffects();
    // Unregistered before the assertion, which would leave the function on failure with the
    // registry still pointing at the local array.
    NameRegistry::Unregister(EntityRequestSlots::kSlopeRecord);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].name, EntityRequestSlots::kGroundEffect);
}

}  // namespace
