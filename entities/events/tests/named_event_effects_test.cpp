/*
 * Checks what a named event's parameter list makes SpawnEventEffect do: start a free or attached
 * effect, spawn an entity, or start nothing. A test builds a list, lets NamedEvent::Init tie it to
 * a source entity, and passes the event with a position record to the handler. The results are
 * then read from the event's spawn settings, the returned entity handle and the live effect named
 * by the handler's value. The effect system and the suppression flag are global, so the fixture
 * releases live effects and clears the flag after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "engine/actors/actor_entity.h"
#include "engine/actors/inventory_entity.h"
#include "engine/actors/secondary_actor.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/effects/effect_entity.h"
#include "engine/effects/effect_system.h"
#include "engine/world/keyed_holder.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "entities/events/named_event_handler.h"

// Declared outside the unnamed namespace, since inside it the name would mean a different variable
// with internal linkage.
extern uint8_t EventEffectSuppression;

namespace {

// Parameters are pairs of 64-bit key and value. Number values are the bits of a 32-bit float,
// while names and assets are stored as they are.
constexpr uint64_t kEffectType = 0xc0d9313c7f55b23e;
constexpr uint64_t kAsset = 0xe0e0;
constexpr uint64_t kOne = 0x3f800000;  // 1.0 as a flag value
constexpr uint64_t kAttached = 0x13b672f7c938286f;
constexpr uint64_t kNoAttached = 0x6c5fe7a35a1849f5;

class NamedEventEffectsTest : public ::testing::Test {
protected:
    // Away from the origin, so an effect placed at the entity can be told from one placed at the
    // zero point.
    void SetUp() override { entity_.transform.position = Vec4{1, 2, 3, 1}; }
    void TearDown() override {
        EventEffectSuppression = 0;
        EffectSystem* system = EffectSystem::Get();
        // The effect system outlives the test, so its effects are released here, while entity_
        // still exists. Slots with an id of 0 hold no effect and are skipped.
        for (LiveEffect& effect : system->effects)
            if (effect.id != 0) EffectSystem::Release(system, EffectHandle{&effect, effect.id}, 1);
    }

    EntityHandle Spawn(std::initializer_list<std::pair<uint64_t, uint64_t>> parameters,
                       bool withList = true) {
        // The list is a member because the event, and an effect started from it, keep a pointer to
        // it after this function returns. Its first entry is the asset, so a test that passes two
        // pairs gets a count of 3.
        list_ = EventParams{};
        list_.name = kEffectType;
        list_.parameters[list_.count++] = {0xc4bcadba8e631b86, kAsset};
        for (const auto& [key, value] : parameters) list_.parameters[list_.count++] = {key, value};
        const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
        NamedEvent::Init(nullptr, &event_, &source, &entity_, nullptr, 0, 0);
        // Dropped only after Init has read the list. The asset is thus already known to the event,
        // and an effect still starts, with default settings for the rest.
        if (!withList) event_.params = nullptr;
        // The first vector is the point and the second a rotation as x, y, z, w, here no turn at
        // all.
        const Vec4 position[2] = {entity_.transform.position, Vec4{0, 0, 0, 1}};
        EntityHandle out;
        // Two results come back: the entity goes to out, and the handle of a started effect goes
        // to handler_.value.
        NamedEventHandler::SpawnEventEffect(&handler_, &out, &event_, position);
        return out;
    }

    // Gives null when the last spawn started no effect, which several tests rely on.
    LiveEffect* Effect() { return EffectSystem::GetRecord(EffectSystem::Get(), handler_.value); }

    ScopedAssertThrow assertThrow_;
    WorldEntity entity_;
    EventParams list_;
    NamedEvent event_;
    NamedEventHandler handler_;
};

TEST_F(NamedEventEffectsTest, WithoutParametersTheDefaultsStartAFreeEffectAtThePoint) {
    const EntityHandle out = Spawn({}, false);
    EXPECT_EQ(out, entity_.GetHandle());
    EXPECT_EQ(event_.spawnSettings.boneName, 0xa354fd1ff0c467c5u);
    EXPECT_EQ(event_.spawnSettings.offset, (Vec4{}));
    EXPECT_EQ(event_.spawnSettings.positionFrame, 2);
    EXPECT_EQ(event_.spawnSettings.rotationFrame, 2);
    LiveEffect* effect = Effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->name, kAsset);
    EXPECT_EQ(effect->transform.position, (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(effect->floatCount, 0) << "no count: no count parameter";
    EXPECT_EQ(effect->owner, entity_.GetHandle());
    EXPECT_FALSE(effect->parent.IsSet()) << "no second owner";

    WorldEntity second;
    // The event is used again without a new Init, so the effect owner is the only thing that
    // differs from the first spawn.
    event_.effectOwner = &second;
    EntityHandle again;
    const Vec4 position[2] = {entity_.transform.position, Vec4{0, 0, 0, 1}};
    NamedEventHandler::SpawnEventEffect(&handler_, &again, &event_, position);
    ASSERT_NE(Effect(), nullptr);
    EXPECT_EQ(Effect()->parent, second.GetHandle()) << "the event's effect owner rides along";
}

TEST_F(NamedEventEffectsTest, FrameFlagsKeepTheirPrecedence) {
    // The first two flags each choose a position frame when used alone, and the third chooses the
    // bone's frame for the rotation. Set together they must still come down to one frame each, 0
    // for the position and 4 for the rotation.
    Spawn({{0x90430a33e72eab6, kOne},
           {0x18527944492366d, kOne},
           {0xc7816a5d57b55b49, kOne},
           {0xdacb108865dc22fd, kOne}});
    EXPECT_EQ(event_.spawnSettings.positionFrame, 0);
    EXPECT_EQ(event_.spawnSettings.rotationFrame, 4);
    // This flag alone moves the position frame to 1 and leaves the rotation frame at its default
    // of 2.
    Spawn({{0x80c104696dba1a6b, kOne}});
    EXPECT_EQ(event_.spawnSettings.positionFrame, 1);
    EXPECT_EQ(event_.spawnSettings.rotationFrame, 2);
}

TEST_F(NamedEventEffectsTest, TheOffsetTurnsWithItsFrame) {
    const uint64_t two = 0x40000000;                                    // 2.0
    entity_.transform.rotation = Quat{0, 0.70710678f, 0, 0.70710678f};  // a quarter turn about y
    // In the world frame the entity's turn has no effect on the offset: x is 1 + 2 = 3.
    Spawn({{0xcb7b3b3576905b9c, two}, {0x18527944492366d, kOne}});      // world frame
    EXPECT_NEAR(Effect()->transform.position.x, 3.0f, 1e-5f);
    // The quarter turn about y takes the offset (2, 0, 0) to (0, 0, -2). Added to (1, 2, 3) that
    // gives x = 1 and z = 3 - 2 = 1.
    Spawn({{0xcb7b3b3576905b9c, two}, {0x90430a33e72eab6, kOne}});  // the source's frame
    EXPECT_NEAR(Effect()->transform.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(Effect()->transform.position.z, 1.0f, 1e-5f);
}

// Rotations are compared by what they do to a vector, because a quaternion and its negative stand
// for the same turn and would differ lane by lane.
Vec4 Turned(const Quat& rotation, const Vec4& v) {
    Transform turn;
    turn.rotation = rotation;
    return Transform::Rotate(&turn, v);
}

// Compares x, y and z only. The tolerance covers the rounding of 0.70710678.
void ExpectNear(const Vec4& a, const Vec4& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(NamedEventEffectsTest, TheAnglesTurnTheEffectInItsRotationFrame) {
    constexpr uint64_t kNinety = 0x42b40000;  // 90.0 degrees
    constexpr uint64_t kWorldRotation = 0x44774112a8376b67;
    constexpr uint64_t kSourceRotation = 0x28baf1eb2086f808;
    // About x, then about z: +y goes to +z, and +x to +y.
    Spawn({{0x273bd346991fed73, kNinety}, {0x273bd546991ff0d9, kNinety}, {kWorldRotation, kOne}});
    // These two checks fix the order of the turns. With z before x, +y would end at -x and +x at
    // +z.
    ExpectNear(Turned(Effect()->transform.rotation, {0, 1, 0, 0}), {0, 0, 1, 0});
    ExpectNear(Turned(Effect()->transform.rotation, {1, 0, 0, 0}), {0, 1, 0, 0});
    // About y in the source's frame, itself a quarter turn about y: half a turn.
    entity_.transform.rotation = Quat{0, 0.70710678f, 0, 0.70710678f};
    Spawn({{0x273bd246991febc0, kNinety}, {kSourceRotation, kOne}});
    ExpectNear(Turned(Effect()->transform.rotation, {0, 0, 1, 0}), {0, 0, -1, 0});
    ExpectNear(Turned(Effect()->transform.rotation, {1, 0, 0, 0}), {-1, 0, 0, 0});
}

TEST_F(NamedEventEffectsTest, TheZeroPointAndTheBoneFrameMoveAndTurnTheEffect) {
    const uint64_t two = 0x40000000;  // 2.0
    // The entity stands at x = 1, so an offset added to its position would give 3. The expected 2
    // shows that the zero point took its place.
    Spawn({{0x2751f65f27faaa0, kOne}, {0xcb7b3b3576905b9c, two}, {0x18527944492366d, kOne}});
    EXPECT_EQ(Effect()->transform.position, (Vec4{2, 0, 0, 1})) << "the offset from the zero point";

    // The default bone is not in the skeleton: its first bone gives the bone frame.
    const uint64_t names[2] = {0xb1, 0xb2};
    // Only the first bone is turned, a quarter turn about y that takes +z to +x. The second has no
    // turn, so the direction of +z tells which bone was used.
    const Transform bones[2] = {{{0, 0, 0, 1}, Quat{0, 0.70710678f, 0, 0.70710678f}}, {{0, 0, 0, 1}, Quat{}}};
    Skeleton skeleton{2, names, bones};
    PoseComponent pose{&skeleton};
    Entity::SetPoseComponent(&entity_, &pose);
    Spawn({{0xc7816a5d57b55b49, kOne}});
    ExpectNear(Turned(Effect()->transform.rotation, {0, 0, 1, 0}), {1, 0, 0, 0});
    Spawn({{0xc898189a3a4ab93e, 0xb2}, {0xc7816a5d57b55b49, kOne}});
    ExpectNear(Turned(Effect()->transform.rotation, {0, 0, 1, 0}),
               {0, 0, 1, 0});  // the named bone's own frame
    // The pose and the skeleton are local to this test, while entity_ lives on until the fixture
    // is destroyed. The pointer has to be taken back first.
    Entity::SetPoseComponent(&entity_, nullptr);
}

// The zero point replaces the position record whole: the effect stands at the origin in the
// default rotation, whatever the record's rotation was (the event point's frame is the default).
TEST_F(NamedEventEffectsTest, TheZeroPointTakesTheDefaultRotationToo) {
    list_ = EventParams{};
    list_.name = kEffectType;
    list_.parameters[list_.count++] = {0xc4bcadba8e631b86, kAsset};
    list_.parameters[list_.count++] = {0x2751f65f27faaa0, kOne};
    const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
    NamedEvent::Init(nullptr, &event_, &source, &entity_, nullptr, 0, 0);
    // Built here and not through Spawn, which passes a position record without a turn and so could
    // not show that the record's rotation is dropped.
    const Vec4 position[2] = {Vec4{4, 5, 6, 1}, Vec4{0, 0.70710678f, 0, 0.70710678f}};
    EntityHandle out;
    NamedEventHandler::SpawnEventEffect(&handler_, &out, &event_, position);
    ASSERT_NE(Effect(), nullptr);
    EXPECT_EQ(Effect()->transform.position, (Vec4{0, 0, 0, 1}));
    const Quat& rotation = Effect()->transform.rotation;
    // Compared exactly, since the default rotation is put in place of the record's and no
    // arithmetic rounds it.
    EXPECT_EQ((Vec4{rotation.x, rotation.y, rotation.z, rotation.w}), (Vec4{0, 0, 0, 1}));
}

TEST_F(NamedEventEffectsTest, ASuppressedAssetStartsNothing) {
    EventEffectSuppression = 1;
    list_.parameters[0].value = 0;
    handler_.value = EffectHandle{};
    EntityHandle out;
    EventParams list;
    list.name = kEffectType;
    list.parameters[list.count++] = {0xc4bcadba8e631b86, 0x3b6d0b5ad2f0a1c1};
    const NamedEventSource source{0x77, &list, 0, 0, 0, 0};
    NamedEvent::Init(nullptr, &event_, &source, &entity_, nullptr, 0, 0);
    // The effect system is shared with the other tests, so the number of effects created is
    // compared with its earlier value and not with a fixed one.
    const int64_t before = EffectSystem::Get()->created;
    const Vec4 position[2] = {};
    NamedEventHandler::SpawnEventEffect(&handler_, &out, &event_, position);
    EXPECT_EQ(out.id, 0);
    EXPECT_EQ(EffectSystem::Get()->created, before);

    EventEffectSuppression = 0;  // without the developer flag the same key starts its effect
    // The event is set up again before the second try, so nothing left from the suppressed spawn
    // decides the outcome.
    NamedEvent::Init(nullptr, &event_, &source, &entity_, nullptr, 0, 0);
    NamedEventHandler::SpawnEventEffect(&handler_, &out, &event_, position);
    EXPECT_EQ(EffectSystem::Get()->created, before + 1);
}

TEST_F(NamedEventEffectsTest, AnAttachedEffectKeepsItsOwnCopyOfTheList) {
    Spawn({{kAttached, kOne}, {0xb6fe5d234a8040a8, kOne}});
    LiveEffect* effect = Effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->boneName, 0xa354fd1ff0c467c5u);
    // The effect holds both: params still points at the caller's list, while ownedRecord is a
    // separate copy with the same count of 3, the asset and the two pairs.
    ASSERT_NE(effect->ownedRecord, nullptr);
    EXPECT_NE(effect->ownedRecord, &list_);
    EXPECT_EQ(static_cast<const EventParams*>(effect->ownedRecord)->count, list_.count);
    EXPECT_EQ(effect->options[0], 1);
    EXPECT_EQ(effect->options[1], 0);
    EXPECT_EQ(effect->params, &list_);

    // The same record again without a list keeps its settings (attached) and keeps no copy.
    event_.params = nullptr;
    const Vec4 position[2] = {entity_.transform.position, Vec4{0, 0, 0, 1}};
    EntityHandle out;
    NamedEventHandler::SpawnEventEffect(&handler_, &out, &event_, position);
    ASSERT_NE(Effect(), nullptr);
    EXPECT_EQ(Effect()->boneName, 0xa354fd1ff0c467c5u);
    EXPECT_EQ(Effect()->ownedRecord, nullptr);

    const int64_t before = EffectSystem::Get()->created;
    // Both flags are set and the second one wins. No free effect is started in place of the
    // attached one either, as the number created does not change.
    Spawn({{kAttached, kOne}, {kNoAttached, kOne}});
    EXPECT_EQ(EffectSystem::Get()->created, before) << "the attached form is suppressed";
}

// The attachment's flag word follows the effect's definition flags; a definition that needs a
// second record gets a first attachment made beforehand.
TEST_F(NamedEventEffectsTest, TheAttachedFormsFlagWordFollowsTheDefinition) {
    const struct {
        uint32_t definition;
        uint32_t flagWord;
        int64_t created;
    } cases[] = {{0, 512, 1}, {1, 580, 2}, {2, 514, 1}, {3, 834, 2}};
    for (const auto& c : cases) {
        EffectSystem::Reset(EffectSystem::Get());
        EffectSystem::RegisterDefinition(EffectSystem::Get(), kAsset, c.definition);
        // Read after the Reset, so the difference covers this case's spawn alone.
        const int64_t before = EffectSystem::Get()->created;
        Spawn({{kAttached, kOne}});
        ASSERT_NE(Effect(), nullptr) << c.definition;
        EXPECT_EQ(Effect()->flagWord, c.flagWord) << c.definition;
        EXPECT_EQ(EffectSystem::Get()->created - before, c.created) << c.definition;
    }
    EffectSystem::Reset(EffectSystem::Get());
}

TEST_F(NamedEventEffectsTest, APlayableEventWithoutAnAttachedEffectSpawnsTheApplicationsEffectEntity) {
    // The state lies in a block on the stack and is found through the service table, so it must be
    // unregistered before the test returns.
    alignas(16) unsigned char block[sizeof(AppState)];
    AppState* app = AppState::Construct(block);
    ServiceLocator::Register(AppState::kServiceId, app, sizeof(AppState));
    EffectEntity::Descriptor();
    // This field names the type of entity that a playable event spawns.
    app->defaultNameA = EffectEntity::kTypeHash;
    constexpr uint64_t kRange = 0x9fb7d47569c6ccc6;

    const EntityHandle out = Spawn({{kRange, 0}});  // a range of 0 makes it playable
    WorldEntity* spawned = out.Resolve();
    ASSERT_NE(spawned, nullptr);
    EXPECT_NE(EffectEntity::Cast(spawned), nullptr);
    EXPECT_EQ(Effect(), nullptr) << "no effect was started";
    // The spawned entity belongs to the test from here on. The fixture releases effects but does
    // not destroy entities.
    Entity::Destroy(spawned);

    // The attached flag takes precedence over the playable range: the source entity comes back and
    // an effect starts, although the application still names a type to spawn.
    EXPECT_EQ(Spawn({{kRange, 0}, {kAttached, kOne}}), entity_.GetHandle()) << "the attached form";
    EXPECT_NE(Effect(), nullptr);
    app->defaultNameA = 0;
    EXPECT_EQ(Spawn({{kRange, 0}}).id, 0) << "no type to spawn";
    // The fixture's TearDown does not touch the service table, so the entry would otherwise point
    // at a dead stack block in later tests.
    ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
}

TEST_F(NamedEventEffectsTest, EachOffsetParameterMovesItsOwnAxis) {
    // The bits of 1.0, 2.0 and 3.0. A different value for each axis makes swapped axes show.
    const uint64_t one = 0x3f800000, two = 0x40000000, three = 0x40400000;
    Spawn({{0xcb7b3b3576905b9c, one}, {0xcb7b3c3576905d4f, two}, {0xcb7b3d3576905f02, three}});
    EXPECT_EQ(event_.spawnSettings.offset, (Vec4{1, 2, 3, 2})) << "the fourth lane repeats y";
}

// A steered entity (carried or held) takes its height offset from the held-offset parameter.
TEST_F(NamedEventEffectsTest, ASteeredEntityTakesTheHeldHeightOffset) {
    const uint64_t two = 0x40000000, five = 0x40a00000;
    SecondaryActor actor;
    list_ = EventParams{};
    list_.name = kEffectType;
    // No asset is listed, since only the spawn settings are checked in the loop. Both height
    // parameters are present, and the entity's state picks one: 2.0 when it is not steered, 5.0
    // when it is.
    list_.parameters[list_.count++] = {0xcb7b3c3576905d4f, two};
    list_.parameters[list_.count++] = {0xd56dd6a8abed20f9, five};
    const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
    const Vec4 position[2] = {Vec4{0, 0, 0, 1}, Vec4{0, 0, 0, 1}};
    for (const uint8_t steered : {0, 1}) {
        actor.status.steered = steered;
        // A new event for each round, so the second cannot inherit the offset of the first.
        NamedEvent event;
        NamedEvent::Init(nullptr, &event, &source, &actor, nullptr, 0, 0);
        EntityHandle out;
        NamedEventHandler::SpawnEventEffect(&handler_, &out, &event, position);
        EXPECT_FLOAT_EQ(event.spawnSettings.offset.y, steered != 0 ? 5.0f : 2.0f) << int{steered};
        EXPECT_FLOAT_EQ(event.spawnSettings.offset.w, event.spawnSettings.offset.y);
    }
    // The same two parameters on a plain entity: the held height is ignored even though it is
    // given.
    Spawn({{0xcb7b3c3576905d4f, two}, {0xd56dd6a8abed20f9, five}});
    EXPECT_FLOAT_EQ(event_.spawnSettings.offset.y, 2.0f) << "an entity no one can steer";
}

TEST_F(NamedEventEffectsTest, TheSourcesTurnComposesWithTheEventsAngles) {
    constexpr uint64_t kNinety = 0x42b40000;
    const Quat quarterAboutX{0.70710678f, 0, 0, 0.70710678f};
    const Quat quarterAboutY{0, 0.70710678f, 0, 0.70710678f};
    entity_.transform.rotation = quarterAboutX;
    // The two turns are about different axes, so their order matters, unlike two turns about y.
    // The event's own turn comes first and the source's second: +z goes to +x and stays there,
    // while the other order would take it to -y.
    Spawn({{0x273bd246991febc0, kNinety}, {0x28baf1eb2086f808, kOne}});
    // Three perpendicular directions determine a rotation completely, so no wrong turn can match
    // all of them.
    for (const Vec4& v : {Vec4{1, 0, 0, 0}, Vec4{0, 1, 0, 0}, Vec4{0, 0, 1, 0}})
        ExpectNear(Turned(Effect()->transform.rotation, v), Turned(quarterAboutX, Turned(quarterAboutY, v)));
}

// An actor that hears of the effects attached to it.
class EffectAwareActor : public ActorEntity {
public:
    // Adds up the arguments it is given, so told stays at 0 as long as the handler does not call
    // it.
    void OnEventEffect(int32_t argument) override { told += argument; }
    int32_t told = 0;
};

TEST_F(NamedEventEffectsTest, OnlyAnActorOfTheAwareKindHearsOfItsAttachedEffect) {
    EffectAwareActor actor;
    list_ = EventParams{};
    list_.name = kEffectType;
    list_.parameters[list_.count++] = {0xc4bcadba8e631b86, kAsset};
    // The effect must be attached for this check to mean something, as the notice concerns
    // attached effects.
    list_.parameters[list_.count++] = {kAttached, kOne};
    const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    const Vec4 position[2] = {Vec4{0, 0, 0, 1}, Vec4{0, 0, 0, 1}};
    EntityHandle out;
    NamedEventHandler::SpawnEventEffect(&handler_, &out, &event_, position);
    ASSERT_NE(Effect(), nullptr);
    // Overriding OnEventEffect is not enough to be told. The handler goes by the kind of the
    // entity, and this class adds only the override to ActorEntity.
    EXPECT_EQ(actor.told, 0) << "a plain actor is not of the kind";
}

}  // namespace

TEST_F(NamedEventEffectsTest, TheCountAndTheHeldItemMarkerComeFromTheInventory) {
    InventoryEntity carrier;
    ItemContainer container{};
    // The count is sent only for a container of this kind. It is the capacity less what the
    // current entry has used: 6 - 2 = 4.
    container.kind = 0x197a6bbf56b32d7a;
    container.capacity = 6;
    container.currentEntry = 1;
    container.usedCounts[1] = 2;
    carrier.container = &container;
    KeyedHolder item;
    carrier.heldItemEntity = item.GetHandle();
    // Does the work of Spawn for an entity of the test's choice, and returns the started effect or
    // null. The list is rebuilt on each call, so flags from an earlier call do not carry over.
    const auto spawnOn = [&](WorldEntity* entity,
                             std::initializer_list<std::pair<uint64_t, uint64_t>> extra) {
        list_ = EventParams{};
        list_.name = kEffectType;
        list_.parameters[list_.count++] = {0xc4bcadba8e631b86, kAsset};
        for (const auto& [key, value] : extra) list_.parameters[list_.count++] = {key, value};
        const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
        NamedEvent::Init(nullptr, &event_, &source, entity, nullptr, 0, 0);
        const Vec4 position[2] = {Vec4{0, 0, 0, 1}, Vec4{0, 0, 0, 1}};
        EntityHandle out;
        NamedEventHandler::SpawnEventEffect(&handler_, &out, &event_, position);
        return Effect();
    };
    constexpr uint64_t kCount = 0x931468e3f51ffee5, kWithout = 0x2389560f0e318718, kWith = 0x0c2d9beab902df85;

    LiveEffect* counted = spawnOn(&carrier, {{kCount, kOne}});
    ASSERT_NE(counted, nullptr);
    ASSERT_EQ(counted->floatCount, 1);
    EXPECT_EQ(counted->floats[0].key, 0x15a15073644b52c4u);
    EXPECT_EQ(counted->floats[0].value, 4.0f);
    // The parameter is still present with the value 0.0, which differs from the cases below, where
    // no count is sent at all.
    container.usedCounts[1] = 6;  // the current entry used up: a count of 0 is still sent
    counted = spawnOn(&carrier, {{kCount, kOne}});
    ASSERT_EQ(counted->floatCount, 1);
    EXPECT_EQ(counted->floats[0].value, 0.0f);
    // The kind is not set back, so the marker cases further down run with this container too: the
    // marker check does not depend on the container's kind.
    container.kind = 0x77;
    EXPECT_EQ(spawnOn(&carrier, {{kCount, kOne}})->floatCount, 0) << "a container of another kind";
    // The effect itself still starts without an inventory. Only the count parameter is left out.
    EXPECT_EQ(spawnOn(&entity_, {{kCount, kOne}})->floatCount, 0) << "no inventory";

    // One flag asks for a held item without the marker, the other for one with it. The last case
    // shows that the marker alone does not satisfy the second flag: the item must also pass its
    // test.
    const struct {
        const char* what;
        bool marked;
        uint8_t passes;
        uint64_t flag;
        bool starts;
    } cases[] = {
        {"unmarked item, asks for none", false, 1, kWithout, true},
        {"marked item, asks for none", true, 1, kWithout, false},
        {"marked item, asks for the marker", true, 1, kWith, true},
        {"unmarked item, asks for the marker", false, 1, kWith, false},
        {"marked item that fails its test", true, 0, kWith, false},
    };
    for (const auto& c : cases) {
        // Removed first, so that a marker added in an earlier case does not reach the next one. In
        // the first round there is nothing to remove.
        KeyedHolder::Remove(&item, 0x4c2683c96aa8ba7a);
        if (c.marked) KeyedHolder::Add(&item, 0x4c2683c96aa8ba7a, nullptr);
        item.passesTest = c.passes;
        EXPECT_EQ(spawnOn(&carrier, {{c.flag, kOne}}) != nullptr, c.starts) << c.what;
    }
    // With no inventory there is no held item to look at, and the flag that asks for the marker
    // then starts nothing.
    EXPECT_EQ(spawnOn(&entity_, {{kWith, kOne}}), nullptr) << "no inventory has no marked item";
}
