/*
 * Spawns a breakable through the normal spawn path, sends it hits and messages, and checks the
 * run's break counts, the pending removals and the messages passed on to its parent class.
 * Breaking only requests removal, so the entity can still be questioned until the teardown flushes
 * the requests. A test that leaves its entity unbroken destroys it itself.
 */
#include "entities/types/breakable_entity.h"

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"

namespace {

// The player's character as the breakable sees it: an entity of the player's class.
class PlayerStandIn : public WorldEntity {
public:
    static ClassDescriptor descriptor;
    PlayerStandIn() { typeRecord = ClassRecord<PlayerStandIn>(); }
};
// Defined ahead of the registration below, since objects in one source file are initialised in
// order of definition and the registration uses the class's descriptor.
ClassDescriptor PlayerStandIn::descriptor{};
// Initialising this constant performs the registration before any test runs; the value itself is
// not read.
const bool kPlayerRegistered = RegisterClass<PlayerStandIn>(
    BreakableEntity::kPlayerType, kWorldEntityTypeHash, 0, ClassFactoryOf<PlayerStandIn>);

constexpr uint64_t kOwnerDefinition = 0xb0a4d;

class BreakableTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        // The tests compare absolute totals, so breaks from an earlier test must not carry over.
        ResetBreakCounts();
        NameRegistry::Register(kOwnerDefinition, &definition_);
    }
    void TearDown() override {
        delete player_;
        // Carries out the removals that broken entities asked for, before the world state is
        // reset.
        Entity::FlushRemovalRequests();
        ResetWorldState();
    }

    // Passing 0 as the debris name gives a breakable that leaves no debris. The owner record is
    // passed by address, which stays valid because the constant has static storage.
    BreakableEntity* Spawn(uint64_t debris = BreakableEntity::kDefaultDebris) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, BreakableEntity::kTypeHash, nullptr,
                                 Transform{Vec4{1, 2, 3, 1}, Quat{}});
        SpawnParams::Init(&params);
        params.parameters.ownerRecord = &kOwnerDefinition;
        SpawnParameterSet::Set(&params.parameters, BreakableEntity::kDebrisKey, TypedValue::MakeKey(debris));
        return BreakableEntity::Cast(SpawnEntity(&params));
    }
    // The source handle is what tells the breakable who hit it. The counts are read right after
    // this call, so the event is handled before it returns.
    static void Hit(BreakableEntity* entity, const WorldEntity* source) {
        EventMessage record(kEventKindPlain);
        record.source = EntityHandle::FromEntity(source);
        SendEventMessage(&record, entity);
    }
    static void Send(BreakableEntity* entity, uint64_t id) {
        NamedMessage message;
        message.id = id;
        entity->HandleMessage(&message);
    }

    BreakDefinition definition_{7, 0, 0, 0};
    WorldEntity* player_ = new PlayerStandIn;
    WorldEntity other_;
};

TEST_F(BreakableTest, OnlyThePlayersHitBreaksItAndOnlyWhileItIsBreakable) {
    BreakableEntity* entity = Spawn();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetBreakKind(), BreakableEntity::kDefaultBreakKind);
    EXPECT_TRUE(Entity::IsDamageEnabled(entity));
    EXPECT_EQ(entity->damage.mode, 3);
    // The refused hit is swallowed: neither the break count nor the parent's message count moves.
    Hit(entity, &other_);
    EXPECT_EQ(GetBreakCounts().breaks, 0) << "a hit from anything but the player's class";
    EXPECT_EQ(entity->messagesTaken, 0u) << "consumed, not handed to the parent";
    Hit(entity, player_);
    EXPECT_EQ(GetBreakCounts().breaks, 1);
    EXPECT_EQ(GetBreakCounts().reported, 1) << "broken by the player's character";
    EXPECT_EQ(GetBreakCounts().debris, 1);
    EXPECT_NE(definition_.flags & 4u, 0u);
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u);

    // The entity is still there, awaiting removal. The same hit now takes the other path and
    // raises the parent's count from 0 to 1, with the break total left at 1.
    Hit(entity, player_);
    EXPECT_EQ(entity->messagesTaken, 1u) << "no longer breakable: the parent takes the event";
    EXPECT_EQ(GetBreakCounts().breaks, 1);
    // The pending removal covers only the broken entity, so the debris it spawned has to be
    // destroyed separately.
    Entity::Destroy(entity->debris.Resolve());
}

TEST_F(BreakableTest, TwoBreakMessagesBreakItOnceAndNoDebrisDefinitionSpawnsNone) {
    BreakableEntity* entity = Spawn(0);
    Send(entity, BreakableEntity::kBreak);
    // The second message finds the entity already broken, so neither the break count nor the
    // number of pending removals rises to 2.
    Send(entity, BreakableEntity::kBreak);
    const BreakCounts counts = GetBreakCounts();
    EXPECT_EQ(counts.breaks, 1);
    EXPECT_EQ(counts.debris, 0);
    EXPECT_EQ(counts.reported, 0) << "no instigator";
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u) << "removed all the same";

    NamedMessage query;
    query.id = BreakableEntity::kQuery;
    entity->HandleMessage(&query);
    // Only the type of the answer is checked. It shows that the query is answered even after the
    // break.
    EXPECT_EQ(query.result.tag, ValueTag::Bool);
}

TEST_F(BreakableTest, ANetworkedBreakOutsideASessionIsIgnoredWithAReport) {
    BreakableEntity* entity = Spawn();
    Send(entity, BreakableEntity::kNetworkedBreak);
    EXPECT_EQ(GetBreakCounts().ignored, 1);
    EXPECT_EQ(GetBreakCounts().breaks, 0);
    EXPECT_EQ(entity->breakable, 1);
    // An ignored break leaves no removal request for the teardown to flush.
    Entity::Destroy(entity);
}

TEST_F(BreakableTest, TheEffectScatterDrawsInOrderAndNeverGoesBelowThePoint) {
    BreakableEntity* entity = Spawn();
    SeedRandom(11);
    const float r1 = RandomFloat01();
    const float r2 = RandomFloat01();
    const float r3 = RandomFloat01();
    // Reseeding replays the same three draws inside EffectTransform. The first goes to z, the
    // second to y and the third to x, so a changed draw order fails here.
    SeedRandom(11);
    const Transform at = entity->EffectTransform(Vec4{0, 0, 0, 1});
    EXPECT_FLOAT_EQ(at.position.x, (r3 - 0.5f) * BreakableEntity::kScatter);
    // Height is not centred as x and z are: a draw of 0.25 gives y = 0.25 * kScatter but an x or z
    // of -0.25 * kScatter.
    EXPECT_FLOAT_EQ(at.position.y, r2 * BreakableEntity::kScatter);
    EXPECT_FLOAT_EQ(at.position.z, (r1 - 0.5f) * BreakableEntity::kScatter);
    for (int32_t i = 0; i < 50; ++i) EXPECT_GE(entity->EffectTransform(Vec4{0, 0, 0, 1}).position.y, 0.0f);
    Entity::Destroy(entity);
}

}  // namespace
