/*
 * Checks how a directed event finds its targets and what a hit does to them. A broadcast tests the
 * player and the walked pool against the event's source, type, reach and cone, and queues a
 * segment probe towards a named point of each entity that passes. The probe's answer arrives at
 * the frame end, where a hit spawns an effect owned by the target and may trigger a reaction.
 * Cases therefore read the pending probe count right after Broadcast, and effects only after
 * FrameEnd. The fixture swaps in its own pool walker and files its own event table, and undoes
 * both afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/actors/entity_reactions.h"
#include "engine/actors/parameter_set.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/data/named_ref.h"
#include "engine/effects/effect_entity.h"
#include "engine/spatial/segment_probe.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/base/world_walk_hook.h"
#include "entities/types/entity_request_slots.h"
#include "tools/owned_effects.h"

namespace {

// An arbitrary effect type for the second table entry, so that an effect can be traced back to the
// entry that spawned it.
constexpr uint64_t kSpawnArgument = 0x5eed;
// Two of the named points an event can aim at, the first and the ninth of the list. The gap
// between them lets a case show that a later point can win over an earlier one.
constexpr uint64_t kHead = EntityRequestSlots::kEventPoints[0];
constexpr uint64_t kFeet = EntityRequestSlots::kEventPoints[8];
constexpr uint32_t kEvery = 0xffffffffu;

// The walker is a plain function pointer whose context belongs to the visitor, so the pool and the
// walk counter have to be globals.
std::vector<WorldEntity*> g_pool;
int g_walks = 0;

// Stands in for the world's own walk: it stops when the visitor returns false, and returns the
// pool's size whether or not it got to the end.
uint32_t WalkTestPool(WorldEntityVisit visit, void* context, std::source_location) {
    ++g_walks;
    for (WorldEntity* entity : g_pool)
        if (!visit(entity, context)) break;
    return static_cast<uint32_t>(g_pool.size());
}

// The registry gets only the table's address, so the entries have to lie directly behind the head,
// and the head's count says how many are read. The first field of an entry is the mask compared
// with the event's type.
struct EventTable {
    DirectedEventTable head{2, 0};
    DirectedEventEntry entries[2] = {{0x4, 0, 0x0ddba11, 200.0f, 9.8f},
                                     {0x2, 0, kSpawnArgument, 200.0f, 9.8f}};
};

// Counts the effects of the whole world. It is needed where the target is destroyed and can no
// longer be asked which effects it owns.
int32_t CountEffects() {
    int32_t count = 0;
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            if (EffectEntity::Cast(entity) != nullptr) ++*static_cast<int32_t*>(context);
            return true;
        },
        &count);
    return count;
}

// A missing parameter gives NaN, which fails every near, equal and greater-than check, so an
// effect without the value cannot pass by accident.
float FloatOf(const EffectEntity* effect, uint64_t key) {
    const TypedValue* value = EffectEntity::GetParameter(effect, key);
    return value != nullptr ? value->GetFloat() : std::numeric_limits<float>::quiet_NaN();
}

// The members are public because the case table below changes them through a DirectedEventTest
// pointer from inside a derived test class, where protected access would not compile.
class DirectedEventTest : public ::testing::Test {
public:
    void SetUp() override {
        // The previous walker is kept so that TearDown can put it back.
        walker_ = GetWorldPoolWalker();
        SetWorldPoolWalker(&WalkTestPool);
        g_pool.clear();
        g_walks = 0;
        SpatialScene::Clear();
        SegmentProbe::DiscardPending();
        table_ = EventTable{};  // a case may have emptied it
        NameRegistry::Register(EntityRequestSlots::kEventTableRecord, &table_);
        target_ = MakeTarget({0, 0, 10, 1});
        ParameterSet::Set(&points_, kHead, {0, 1.5f, 10, 1}, {});
        Entity::SetPointParameterSet(target_, &points_);
        // The event starts at height 1.5 and runs along +z, straight at the head point 10 units
        // ahead. Its type mask of 2 matches only the second table entry.
        event_ = {{0, 1.5f, 0, 1}, {0, 0, 1, 0}, &source_, 0x2};
        // Has to differ from the targets' ids, which start at 101, because an entity sharing the
        // source's script id is passed over.
        source_.scriptId = 1;
    }
    // This also runs in the middle of a test, between the entries of the case table, so it must
    // leave the fixture ready for another SetUp. The target can be null because one case destroys
    // it early.
    void TearDown() override {
        if (target_ != nullptr) {
            Entity::SetPoseComponent(target_, nullptr);
            Entity::SetAnimationComponent(target_, nullptr);
        }
        // Effects and reaction state hang on the entity, and the parameter set is a fixture member
        // it points to, so all three are released while the entity still exists.
        for (auto& entity : entities_) {
            for (EffectEntity* effect : EffectsOwnedBy(entity.get())) Entity::Destroy(effect);
            Entity::SetPointParameterSet(entity.get(), nullptr);
            Entity::ForgetReactionState(entity.get());
        }
        entities_.clear();
        NameRegistry::Unregister(EntityRequestSlots::kEventTableRecord);
        SetPlayerCharacter(nullptr);
        SetWorldPoolWalker(walker_);
        SpatialScene::Clear();
        SegmentProbe::DiscardPending();
        g_pool.clear();
    }

    // entities_ owns the target while g_pool holds only its raw pointer, so a case that clears one
    // has to clear the other. Without the flag the broadcast would pass the entity over.
    WorldEntity* MakeTarget(const Vec4& at) {
        entities_.push_back(std::make_unique<WorldEntity>());
        WorldEntity* entity = entities_.back().get();
        entity->transform.position = at;
        entity->flags = kDirectedEventFlag;
        entity->scriptId = 100 + entities_.size();
        g_pool.push_back(entity);
        return entity;
    }
    void Broadcast() { EntityRequestSlots::BroadcastEvent(GetEntityRequestSlots(), event_); }
    // The frame end: the batch flips and the probes' answers come back.
    static void FrameEnd() {
        SpatialScene::FlipBatches();
        SegmentProbe::DeliverReady();
    }
    // A small sphere around the point, so a probe aimed at it is seen hitting it.
    void Shield(const Vec4& at, uint32_t kind) { SpatialScene::AddSphere(at, 0.3f, {&shape_, kind, kEvery}); }

    WorldPoolWalker walker_ = nullptr;
    EventTable table_;
    std::vector<std::unique_ptr<WorldEntity>> entities_;
    WorldEntity* target_ = nullptr;
    WorldEntity source_;
    ParameterSet points_;
    DirectedEvent event_{};
    int shape_ = 0;
};

TEST_F(DirectedEventTest, AHitSpawnsTheEntrysEffectAtTheTargetWithTheFlightDistanceAndProbeValues) {
    // The sphere's kind, 9, is what must come back below as the effect's second value.
    Shield({0, 1.5f, 10, 1}, 9);
    Broadcast();
    EXPECT_EQ(SegmentProbe::PendingCount(), 1);
    EXPECT_TRUE(EffectsOwnedBy(target_).empty()) << "the answer comes with the next frame";

    FrameEnd();
    const std::vector<EffectEntity*> effects = EffectsOwnedBy(target_);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->effectType, kSpawnArgument) << "the first entry sharing a bit with the type";
    // Launched from origin + offset x direction, (0, 1.5, 0.5); the sphere's near side is at z 9.7.
    EXPECT_NEAR(FloatOf(effects[0], EntityRequestSlots::kEventDistanceKey), 9.2f, 0.05f);
    EXPECT_GT(FloatOf(effects[0], EntityRequestSlots::kEventFirstValueKey), 0.0f);
    EXPECT_FLOAT_EQ(FloatOf(effects[0], EntityRequestSlots::kEventSecondValueKey), 9.0f);
    // The second round expects exactly one effect, so those of the first are destroyed before it.
    for (EffectEntity* effect : effects) Entity::Destroy(effect);

    event_.typeMask = 0x6;  // both entries answer: the first one is taken
    Broadcast();
    FrameEnd();
    const std::vector<EffectEntity*> first = EffectsOwnedBy(target_);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->effectType, 0x0ddba11u);
}

TEST_F(DirectedEventTest, EventsOutsideTheirReachOrTableProbeNothing) {
    struct Case {
        const char* what;
        std::function<void(DirectedEventTest*)> change;
    };
    // Each case breaks one condition of a setup that otherwise probes; the first breaks none and
    // serves as the control. The distance and height cases move only the entity and leave its
    // named point in place, so those limits are measured from the entity's own position.
    const Case cases[] = {
        {"nothing changed (probed)", [](DirectedEventTest*) {}},
        {"the target shares the source's script id",
         [](DirectedEventTest* t) { t->source_.scriptId = t->target_->scriptId; }},
        {"a type mask of 0", [](DirectedEventTest* t) { t->event_.typeMask = 0; }},
        {"no entry shares a bit", [](DirectedEventTest* t) { t->event_.typeMask = 0x8; }},
        {"an empty table", [](DirectedEventTest* t) { t->table_.head.count = 0; }},
        {"no table",
         [](DirectedEventTest*) { NameRegistry::Unregister(EntityRequestSlots::kEventTableRecord); }},
        {"beyond the radius", [](DirectedEventTest* t) { t->target_->transform.position.z = 31.0f; }},
        {"outside the cone",
         [](DirectedEventTest* t) {
             // The event now runs along +x while the target stands along +z, 90 degrees off its
             // line.
             t->event_.direction = {1, 0, 0, 0};
         }},
        {"not reacting to directed events", [](DirectedEventTest* t) { t->target_->flags = 0; }},
        {"no named point", [](DirectedEventTest* t) { Entity::SetPointParameterSet(t->target_, nullptr); }},
        {"a point not finite",
         [](DirectedEventTest* t) {
             // This replaces the target's only point, so there is no other one left to aim at.
             ParameterSet::Set(&t->points_, kHead, {NAN, 1.5f, 10, 1}, {});
         }},
        {"standing high above the flight",
         [](DirectedEventTest* t) { t->target_->transform.position.y = 3.0f; }},
    };
    // The whole fixture is rebuilt for each case, so a change such as the emptied table does not
    // carry over into the next. The control is recognised by its address and is the only case that
    // expects a probe.
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        c.change(this);
        Broadcast();
        EXPECT_EQ(SegmentProbe::PendingCount(), &c == &cases[0] ? 1 : 0) << c.what;
    }
}

TEST_F(DirectedEventTest, ThePlayerIsTestedBeforeTheWalkAndAgainInIt) {
    // MakeTarget has already put this entity in the pool, and the walk does not skip the player,
    // so it gets two probes.
    SetPlayerCharacter(target_);
    Broadcast();
    EXPECT_EQ(SegmentProbe::PendingCount(), 2) << "once before the walk, once in the pool";
    EXPECT_EQ(g_walks, 1);

    SegmentProbe::DiscardPending();
    g_pool.clear();
    Broadcast();
    EXPECT_EQ(SegmentProbe::PendingCount(), 1) << "a player outside the pool is tested once";
}

TEST_F(DirectedEventTest, TheProbeGoesToTheNamedPointTheFlightMeetsBest) {
    // The flight drops a little over its length: the later point lies nearer its estimate.
    ParameterSet::Set(&points_, kHead, {0, 0.8f, 10, 1}, {});
    // The event starts at height 1.5, so this point is 0.2 below its line and the head point 0.7.
    // The two spheres do not overlap and carry different kinds, so the effect's second value, 6
    // and not 5, tells which point was aimed at.
    ParameterSet::Set(&points_, kFeet, {0, 1.3f, 10, 1}, {});
    SpatialScene::AddSphere({0, 0.8f, 10, 1}, 0.2f, {&shape_, 5, kEvery});
    SpatialScene::AddSphere({0, 1.3f, 10, 1}, 0.2f, {&shape_, 6, kEvery});
    Broadcast();
    FrameEnd();
    const std::vector<EffectEntity*> effects = EffectsOwnedBy(target_);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_FLOAT_EQ(FloatOf(effects[0], EntityRequestSlots::kEventSecondValueKey), 6.0f);
}

TEST_F(DirectedEventTest, AMissOrATargetGoneByTheAnswerSpawnsNothing) {
    Broadcast();  // nothing in the scene to hit
    FrameEnd();
    EXPECT_TRUE(EffectsOwnedBy(target_).empty());

    Shield({0, 1.5f, 10, 1}, 9);
    Broadcast();
    // The probe is already under way when the target is destroyed. Its answer must notice that the
    // entity is gone, and since no owner is left to ask, the count covers the whole world.
    const int32_t before = CountEffects();
    Entity::SetPointParameterSet(target_, nullptr);
    entities_.clear();
    // Tells TearDown that there is no target to detach components from.
    target_ = nullptr;
    g_pool.clear();
    FrameEnd();
    EXPECT_EQ(CountEffects(), before);
}

TEST_F(DirectedEventTest, TheTargetReactsWhenTheHitIsNearItsBoneAndTheBoneFacesTheShot) {
    Shield({0, 1.5f, 10, 1}, 9);
    AnimationComponent animation{};
    Entity::SetAnimationComponent(target_, &animation);
    ReactionTarget reaction;
    Entity::SetReactionTarget(target_, &reaction);
    const uint64_t names[] = {EntityRequestSlots::kEventReactionBone};
    // The hit is at z 9.7, the near side of the sphere, so this bone is 0.1 away from it. The
    // quaternion with y = 1 and w = 0 is a half turn about y, which points the bone's z axis back
    // along -z.
    Transform bone{{0, 1.5f, 9.8f, 1}, Quat{0, 1, 0, 0}};  // turned half round: its axis faces the shot
    Skeleton skeleton{1, names, &bone};
    PoseComponent pose{&skeleton};
    Entity::SetPoseComponent(target_, &pose);

    Broadcast();
    FrameEnd();
    EXPECT_EQ(reaction.triggers, 1u);
    EXPECT_EQ(reaction.lastName, EntityRequestSlots::kEventReaction);
    EXPECT_EQ(reaction.mode, 4);
    EXPECT_FLOAT_EQ(reaction.weight, 1.0f);

    bone.rotation = Quat{};  // facing along the shot
    Broadcast();
    FrameEnd();
    // From 8.0 to the hit at 9.7 is 1.7 units, which is too far, while the rotation is right
    // again, so only the distance can hold the reaction back.
    bone = Transform{{0, 1.5f, 8.0f, 1}, Quat{0, 1, 0, 0}};  // facing it, but too far from the hit
    Broadcast();
    FrameEnd();
    // The bone goes back to the place that reacted at first, so the missing component is the only
    // difference in the next two rounds.
    bone = Transform{{0, 1.5f, 9.8f, 1}, Quat{0, 1, 0, 0}};
    Entity::SetAnimationComponent(target_, nullptr);  // no animation to react with
    Broadcast();
    FrameEnd();
    Entity::SetAnimationComponent(target_, &animation);
    Entity::SetPoseComponent(target_, nullptr);  // an animation without a pose
    Broadcast();
    FrameEnd();
    EXPECT_EQ(reaction.triggers, 1u);
    EXPECT_EQ(EffectsOwnedBy(target_).size(), 5u) << "every hit still spawns its effect";
}

// The flight runs from the launch point towards each named point: a target off to the side of
// the event's line, inside its cone, is aimed at as well as one straight ahead.
TEST_F(DirectedEventTest, ATargetToTheSideInsideTheConeIsAimedAt) {
    // 3 units aside at 10 ahead is about 17 degrees off the event's line. The entity and its point
    // move together, as both are tested.
    target_->transform.position = Vec4{3, 0, 10, 1};
    ParameterSet::Set(&points_, kHead, {3, 1.5f, 10, 1}, {});
    Broadcast();
    EXPECT_EQ(SegmentProbe::PendingCount(), 1);

    // An event from ahead of the target, coming back towards it, reaches it too.
    SegmentProbe::DiscardPending();
    // The target is back in the middle, 10 units in front of an event that starts at z 20 and
    // flies towards -z. This shows that reach and cone follow the event's direction and not the
    // world's +z.
    target_->transform.position = Vec4{0, 0, 10, 1};
    ParameterSet::Set(&points_, kHead, {0, 1.5f, 10, 1}, {});
    event_.origin = Vec4{0, 1.5f, 20, 1};
    event_.direction = Vec4{0, 0, -1, 0};
    Broadcast();
    EXPECT_EQ(SegmentProbe::PendingCount(), 1);
}

TEST_F(DirectedEventTest, EveryReactingEntityOfThePoolIsTested) {
    WorldEntity* second = MakeTarget({0.5f, 0, 10, 1});
    // Both entities share one parameter set and so the same points, which makes the two probes a
    // count of entities and not of points.
    Entity::SetPointParameterSet(second, &points_);
    Broadcast();
    EXPECT_EQ(SegmentProbe::PendingCount(), 2) << "the walk goes on past the first";
}

}  // namespace
