/*
 * Drives two modifier components directly, with no world running: AmountScaleComponent, which
 * scales events and pushes physics bodies, and OwnerRegistrationComponent, which files owners and
 * reports their status. A typical test fills an event record, adds points that lead through a part
 * to a body and its object, and hands it to HandleMessage, OnEvent or ApplyImpulses. Results are
 * read back from the message and from the counters and last-push fields on bodies and objects.
 * Those counters add up over calls, so the order of calls within a test matters. The impulse
 * switches and the owner registry are global, and the fixture resets them after each test.
 */
#include "entities/types/modifier_components.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/assert.h"
#include "engine/memory/zone_scope.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/entity_component.h"
#include "engine/world/entity_state.h"
#include "engine/world/owner_registry.h"
#include "engine/world/world.h"
#include "entities/events/blast_event_message.h"

namespace {

// Status bit 19. The kind that the item-mode test ORs into the low bits does not touch it. Bit 18
// also lets a body be pushed by a blast, but item mode does not accept bit 18 in its place.
constexpr uint32_t kPushable = 1u << 19;

// Bodies a test's event points name: each part has its body, each body its simulated object.
struct Bodies {
    static constexpr int32_t kCount = 4;
    BodyPart parts[kCount] = {};
    PhysicsBody bodies[kCount];
    PhysicsObject objects[kCount];

    // Links the arrays of this one object: parts[i] to bodies[i] to objects[i]. A copy of a Bodies
    // would still point into the one it was copied from, so the tests build it in place and pass
    // it by reference.
    Bodies() {
        for (int32_t i = 0; i < kCount; ++i) {
            bodies[i].id = static_cast<uint32_t>(100 + i);
            bodies[i].status = kPushable;
            bodies[i].object = &objects[i];
            parts[i].physics = &bodies[i];
        }
    }
};

// Appends at pointCount and raises it, so the point counts at once; a test that wants a leftover
// point lowers the count afterwards. The caller keeps body below Bodies::kCount and the number of
// points within the record's array.
void AddPoint(EventMessage* record, const Bodies& bodies, int32_t body, const Vec4& position,
              float value = 0.0f) {
    HitPoint& point = record->hit.points[record->hit.pointCount++];
    point.position = position;
    point.direction = {0.0f, 0.0f, 1.0f, 0.0f};
    // The cast lets the helper take a const Bodies. The tests declare their Bodies non-const, so
    // the component may still change the counters reached through this part.
    PartRef::Set(&point.part, const_cast<BodyPart*>(&bodies.parts[body]));
    point.value = value;
}

// Wraps the record as the message's first argument. Tests read a scaled strength back with
// GetFirstListItem on the message, not from the record they passed in.
NamedMessage EventMessageCarrying(const EventMessage& record, uint64_t id = kEventMessageId) {
    NamedMessage message;
    message.id = id;
    TypedValue value;
    TypedValue::Assign(&value, &record);
    message.AddArg(value);
    return message;
}

class ModifierComponentsTest : public ::testing::Test {
protected:
    // A switch left changed would carry over into the next test in the same process. GoogleTest
    // runs TearDown after a failed ASSERT too, so a test that stops early still restores them. A
    // test that changes a further global has to have it reset here as well.
    void TearDown() override {
        OwnerRegistry::Reset();
        ImpulsesEnabled = 1;
        BlastImpulseScale = 1.0f;
        CharacterImpulseScale = 1.0f;
    }

    SpawnParameterSet Params(std::initializer_list<std::pair<uint64_t, TypedValue>> values) {
        SpawnParameterSet set;
        for (const auto& [key, value] : values) SpawnParameterSet::Set(&set, key, value);
        return set;
    }

    ScopedAssertThrow assertThrow_;
    Bodies bodies_;
};

TEST_F(ModifierComponentsTest, AnOwnerIsRegisteredOnlyWhenItsSpawnAsks) {
    WorldEntity owner;
    OwnerRegistrationComponent quiet;
    // The code starts at 7 so that the check for 0 shows SpawnInit writing it, rather than a
    // default that was there already.
    SpawnResult result{7, nullptr};
    const SpawnParameterSet none = Params({});
    quiet.SpawnInit(&result, &owner, &none);
    EXPECT_EQ(result.code, 0);
    EXPECT_FALSE(quiet.IsRegistered());
    EXPECT_EQ(OwnerRegistry::Count(), 0);

    OwnerRegistrationComponent registered;
    const SpawnParameterSet asks = Params({{kRegisterOwnerKey, TypedValue::MakeBool(true)}});
    registered.SpawnInit(&result, &owner, &asks);
    EXPECT_EQ(registered.flag, 1);
    EXPECT_TRUE(OwnerRegistry::Contains(owner.GetHandle()));

    // Both components were spawned with the same owner, so removal has to go by the component's
    // own registered state. Going by the owner's handle alone would drop the count to 0 here.
    quiet.RemoveFromOwner(&owner);
    EXPECT_EQ(OwnerRegistry::Count(), 1) << "an unregistered component removes nothing";
    registered.RemoveFromOwner(&owner);
    EXPECT_FALSE(registered.IsRegistered());
    EXPECT_EQ(OwnerRegistry::Count(), 0);

    registered.SpawnInit(&result, nullptr, &asks);
    EXPECT_TRUE(OwnerRegistry::Contains(EntityHandle{})) << "a null owner files the empty handle";
    registered.RemoveFromOwner(nullptr);
    EXPECT_EQ(OwnerRegistry::Count(), 0);
}

TEST_F(ModifierComponentsTest, SpawnScalesFollowTheKindZeroScaleWhenLeftAtMinusOne) {
    struct Case {
        // A list can be a member here because the table is brace-initialised in place, which keeps
        // the lists' backing arrays alive as long as the table. A Case copied out of this scope
        // would hold a dangling list.
        std::initializer_list<std::pair<uint64_t, TypedValue>> params;
        // The order is kind 0, kind 2, kind 1, and the rows fill these by position.
        float kind0, kind2, kind1, overrideValue;
    };
    // Exactly -1 means "follow kind 0", whether it is passed or comes from an absent key. With
    // kind 0 at 3, rows two and three give 3 for all kinds. In the last row 0.5 and -2 are kept as
    // given, so another negative number is an ordinary scale. The override stays at 1 unless it is
    // set and never follows kind 0.
    const Case cases[] = {
        {{}, 1.0f, 1.0f, 1.0f, 1.0f},
        {{{AmountScaleComponent::kKind0ScaleKey, TypedValue::MakeFloat(3.0f)}}, 3.0f, 3.0f, 3.0f, 1.0f},
        {{{AmountScaleComponent::kKind0ScaleKey, TypedValue::MakeFloat(3.0f)},
          {AmountScaleComponent::kKind2ScaleKey, TypedValue::MakeFloat(-1.0f)},
          {AmountScaleComponent::kKind1ScaleKey, TypedValue::MakeFloat(-1.0f)}},
         3.0f,
         3.0f,
         3.0f,
         1.0f},
        {{{AmountScaleComponent::kKind2ScaleKey, TypedValue::MakeFloat(0.5f)},
          {AmountScaleComponent::kKind1ScaleKey, TypedValue::MakeFloat(-2.0f)},
          {AmountScaleComponent::kOverrideKey, TypedValue::MakeFloat(4.0f)}},
         1.0f,
         0.5f,
         -2.0f,
         4.0f},
    };
    for (const Case& c : cases) {
        AmountScaleComponent component;
        WorldEntity owner;
        SpawnResult result;
        const SpawnParameterSet params = Params(c.params);
        component.SpawnInit(&result, &owner, &params);
        EXPECT_EQ(component.kind0Scale, c.kind0);
        EXPECT_EQ(component.kind2Scale, c.kind2);
        EXPECT_EQ(component.kind1Scale, c.kind1);
        EXPECT_EQ(component.overrideValue, c.overrideValue);
    }
}

TEST_F(ModifierComponentsTest, ArrivingEventsAreScaledByTheirKind) {
    AmountScaleComponent component;
    component.kind0Scale = 2.0f;
    component.kind1Scale = 3.0f;
    component.kind2Scale = 4.0f;
    component.overrideValue = 0.25f;
    ImpulsesEnabled = 0;
    for (int32_t kind : {0, 1, 2, 7}) {
        EventMessage record(kind);
        record.strength = 1.0f;
        NamedMessage message = EventMessageCarrying(record);
        // An event message returns 0. The scale message in the next test returns its own id
        // although it is acted on, so a non-zero return does not mean that a message was ignored.
        EXPECT_EQ(component.HandleMessage(nullptr, &message), 0u);
        // Kinds 1 and 2 have their own scale and the others tried here use that of kind 0, so kind
        // 7 expects 1 * 2 = 2. Starting from strength 1 makes the result equal the factor. The
        // override goes to strengthFactor whatever the kind and leaves strength alone.
        const float expected = kind == 2 ? 4.0f : kind == 1 ? 3.0f : 2.0f;
        EXPECT_EQ(GetFirstListItem(&message)->strength, expected) << kind;
        EXPECT_EQ(GetFirstListItem(&message)->strengthFactor, 0.25f);
    }
    // The second event message is handed on unscaled; other messages are not taken.
    EventMessage record(0);
    record.strength = 1.0f;
    NamedMessage second = EventMessageCarrying(record, kSecondEventMessageId);
    EXPECT_EQ(component.HandleMessage(nullptr, &second), 0u);
    EXPECT_EQ(GetFirstListItem(&second)->strength, 1.0f);
    NamedMessage other = EventMessageCarrying(record, 0x1234);
    EXPECT_EQ(component.HandleMessage(nullptr, &other), 0x1234u);
    NamedMessage empty;
    empty.id = kEventMessageId;
    EXPECT_EQ(component.HandleMessage(nullptr, &empty), 0u) << "no record: nothing to scale or push";
}

TEST_F(ModifierComponentsTest, TheScaleMessageSetsKindZeroAndKindTwo) {
    AmountScaleComponent component;
    component.kind1Scale = 5.0f;
    NamedMessage message;
    message.id = kSetAmountScalesMessage;
    EXPECT_EQ(component.HandleMessage(nullptr, &message), kSetAmountScalesMessage);
    EXPECT_EQ(component.kind0Scale, 1.0f) << "no argument: nothing changes";
    message.AddArg(TypedValue::MakeFloat(2.5f));
    component.HandleMessage(nullptr, &message);
    EXPECT_EQ(component.kind0Scale, 2.5f);
    EXPECT_EQ(component.kind2Scale, 2.5f);
    EXPECT_EQ(component.kind1Scale, 5.0f);
    // The message now carries 2.5 and 0.5. The first argument sets kind 0, and the second, when
    // present, sets kind 2 in place of the first. Kind 1 keeps its 5 in both cases.
    message.AddArg(TypedValue::MakeFloat(0.5f));
    component.HandleMessage(nullptr, &message);
    EXPECT_EQ(component.kind0Scale, 2.5f);
    EXPECT_EQ(component.kind2Scale, 0.5f);
    EXPECT_EQ(component.kind1Scale, 5.0f);
}

TEST_F(ModifierComponentsTest, WithImpulsesOffNothingIsPushedButTheRecordIsScaled) {
    AmountScaleComponent component;
    component.kind0Scale = 2.0f;
    ImpulsesEnabled = 0;
    EventMessage record(kEventKindCharacter);
    record.strength = 3.0f;
    AddPoint(&record, bodies_, 0, {1.0f, 0.0f, 0.0f, 1.0f});
    NamedMessage message = EventMessageCarrying(record);
    component.HandleMessage(nullptr, &message);
    EXPECT_EQ(GetFirstListItem(&message)->strength, 6.0f);
    EXPECT_EQ(bodies_.bodies[0].impactCount, 0u);
    EXPECT_EQ(bodies_.objects[0].impulseCount, 0u);

    ImpulsesEnabled = 1;
    CharacterImpulseScale = 0.5f;
    // Handling the same message twice compounds the scale, because the carried record is changed
    // in place: 3 * 2 = 6 the first time, 6 * 2 = 12 now. The push then works on a copy at 12 *
    // 0.5 = 6.
    component.HandleMessage(nullptr, &message);
    EXPECT_EQ(GetFirstListItem(&message)->strength, 12.0f) << "the handed record keeps its own strength";
    EXPECT_EQ(bodies_.bodies[0].lastImpact.strength, 6.0f) << "the copy is scaled by the switch";
    EXPECT_EQ(bodies_.objects[0].impulseCount, 1u);
    // Kinds other than blasts and character events push nothing.
    EventMessage external(kEventKindExternal);
    external.strength = 3.0f;
    AddPoint(&external, bodies_, 1, {1.0f, 0.0f, 0.0f, 1.0f});
    // OnEvent does this filtering by kind. ApplyImpulses called directly with the same kind does
    // record an impact, as a later test shows.
    component.OnEvent(nullptr, &external, nullptr);
    EXPECT_EQ(bodies_.bodies[1].impactCount, 0u);
}

// The event's temporary scope ends before it returns, so the caller's scope is innermost again.
TEST_F(ModifierComponentsTest, AnEventEndsItsZoneScopeBeforeItReturns) {
    ZoneRecord zone = {"caller", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    AmountScaleComponent component;
    EventMessage record(kEventKindCharacter);
    record.strength = 1.0f;
    AddPoint(&record, bodies_, 0, {1.0f, 0.0f, 0.0f, 1.0f});
    component.OnEvent(nullptr, &record, nullptr);
    EXPECT_EQ(bodies_.bodies[0].impactCount, 1u);
    // TempAlloc takes from the innermost open scope. Had the event left its own scope open, these
    // 16 bytes would be charged there and the caller's zone would not show them.
    ASSERT_NE(TempAlloc(16), nullptr);
    EXPECT_EQ(zone.bytesUsed, 16u) << "taken from the caller's scope";
    ZoneScope::End(&scope);
}

TEST_F(ModifierComponentsTest, ABlastFallsOffBetweenItsRadii) {
    struct Case {
        float inner, outer, distance;
        float strength;
        float reach;
    };
    // Between the radii the strength is 10 * (outer - distance) / (outer - inner), and the reach
    // is outer - distance, not below 0. At distance 4 with radii 2 and 6 that gives 10 * 2 / 4 = 5
    // and a reach of 2. Equal radii would make the divisor 0, so that case needs its own branch.
    // In the last row 3.5 lies within the inner radius 4 but past the outer 3: full strength,
    // reach 0.
    const Case cases[] = {
        {2.0f, 6.0f, 0.0f, 10.0f, 6.0f},
        {2.0f, 6.0f, 2.0f, 10.0f, 4.0f},
        {2.0f, 6.0f, 4.0f, 5.0f, 2.0f},
        {2.0f, 6.0f, 6.0f, 0.0f, 0.0f},
        {2.0f, 6.0f, 8.0f, 0.0f, 0.0f},
        // Radii with no band between them: full within, nothing beyond.
        {3.0f, 3.0f, 2.0f, 10.0f, 1.0f},
        {3.0f, 3.0f, 4.0f, 0.0f, 0.0f},
        {4.0f, 3.0f, 3.5f, 10.0f, 0.0f},
    };
    AmountScaleComponent component;
    for (const Case& c : cases) {
        // Built anew for each row, since the counts below are expected to be exactly 1.
        Bodies bodies;
        BlastEventMessage blast;
        blast.strength = 10.0f;
        blast.origin = {0.0f, 0.0f, 0.0f, 1.0f};
        blast.innerRadius = c.inner;
        blast.outerRadius = c.outer;
        AddPoint(&blast, bodies, 0, {0.0f, c.distance, 0.0f, 1.0f});
        component.OnEvent(nullptr, &blast, nullptr);
        const PhysicsBody& body = bodies.bodies[0];
        // A body beyond the outer radius is still pushed, with strength 0: the impact, impulse and
        // notice counts are 1 in every row. Code that counts impacts cannot take a count as proof
        // of a force.
        ASSERT_EQ(body.impactCount, 1u) << c.distance;
        EXPECT_FALSE(std::isnan(body.lastImpact.strength));
        EXPECT_FLOAT_EQ(body.lastImpact.strength, c.strength)
            << c.inner << " " << c.outer << " " << c.distance;
        EXPECT_FLOAT_EQ(body.lastImpact.record.vector.y, c.reach) << c.distance;
        EXPECT_EQ(body.lastImpact.kind, -1);
        EXPECT_EQ(body.lastImpact.tag, AmountScaleComponent::kPointImpactTag);
        EXPECT_EQ(body.lastImpact.extra, 0);
        EXPECT_NE(body.lastImpact.record.flags & ImpactParameters::kPerPointFlag, 0u);
        EXPECT_EQ(bodies.objects[0].impulseCount, 1u);
        EXPECT_FALSE(bodies.objects[0].lastImpulse.atPoint);
        EXPECT_EQ(body.noticeCount, 1u);
    }
}

TEST_F(ModifierComponentsTest, ABlastPushesOnlyBodiesThatMayBePushedAndTheirObjects) {
    AmountScaleComponent component;
    BlastEventMessage blast;
    blast.strength = 10.0f;
    blast.outerRadius = 10.0f;
    bodies_.bodies[0].status = 0;         // may not be pushed
    bodies_.bodies[1].status = 1u << 18;  // may
    bodies_.bodies[2].object = nullptr;   // nothing simulates it
    // The three points share one position, so the differences come from the bodies alone: body 0
    // gets nothing, body 1 an impact and an impulse, body 2 an impact but no impulse.
    for (int32_t i = 0; i < 3; ++i) AddPoint(&blast, bodies_, i, {1.0f, 0.0f, 0.0f, 1.0f});
    WorldEntity source;
    source.team = 4;
    blast.source = source.GetHandle();
    component.OnEvent(nullptr, &blast, nullptr);
    EXPECT_EQ(bodies_.bodies[0].impactCount, 0u);
    EXPECT_EQ(bodies_.bodies[1].impactCount, 1u);
    EXPECT_EQ(bodies_.objects[1].instigatorTeam, 4) << "the source's team";
    EXPECT_EQ(bodies_.objects[1].instigatorValue, Impact::GetSourceValue());
    EXPECT_EQ(bodies_.bodies[2].impactCount, 1u);
    EXPECT_EQ(bodies_.objects[2].impulseCount, 0u);
    EXPECT_EQ(blast.strength, 10.0f) << "the handed record is not changed";

    // Parameters handed with the event start the record; without a source they stay.
    ImpactParameters parameters;
    parameters.team = 9;
    parameters.value = 2.0f;
    blast.source = {};
    component.OnEvent(nullptr, &blast, &parameters);
    EXPECT_EQ(bodies_.objects[1].instigatorTeam, 9);
    EXPECT_EQ(bodies_.objects[1].instigatorValue, 2.0f);
}

TEST_F(ModifierComponentsTest, OnlyTheRecordsCountedPointsArePushed) {
    AmountScaleComponent component;
    BlastEventMessage blast;
    blast.strength = 10.0f;
    blast.outerRadius = 10.0f;
    AddPoint(&blast, bodies_, 0, {1.0f, 0.0f, 0.0f, 1.0f});
    AddPoint(&blast, bodies_, 1, {1.0f, 0.0f, 0.0f, 1.0f});
    blast.hit.pointCount = 1;  // the second point is left over from an earlier use
    component.OnEvent(nullptr, &blast, nullptr);
    EXPECT_EQ(bodies_.bodies[0].impactCount, 1u);
    EXPECT_EQ(bodies_.bodies[1].impactCount, 0u);
    EventMessage character(kEventKindCharacter);
    character.strength = 1.0f;
    AddPoint(&character, bodies_, 2, {1.0f, 0.0f, 0.0f, 1.0f});
    AddPoint(&character, bodies_, 3, {1.0f, 0.0f, 0.0f, 1.0f});
    character.hit.pointCount = 1;
    // Checks the same bound on the path that groups points by body, which walks the points
    // separately from the blast path above.
    component.ApplyImpulses(&character, nullptr);
    EXPECT_EQ(bodies_.bodies[2].impactCount, 1u);
    EXPECT_EQ(bodies_.bodies[3].impactCount, 0u);
    EXPECT_NE(bodies_.bodies[2].lastImpact.constants, nullptr);
}

TEST_F(ModifierComponentsTest, TheItemModeRoundsThePointValueOfQualifyingBodies) {
    AmountScaleComponent component;
    BlastEventMessage blast;
    blast.strength = 10.0f;
    blast.outerRadius = 10.0f;
    bodies_.bodies[0].status = kPushable | 3;
    AddPoint(&blast, bodies_, 0, {1.0f, 0.0f, 0.0f, 1.0f}, 1.6f);
    EXPECT_EQ(component.ItemMode(&blast, 0), -1) << "the impulse mode is off";
    component.impulseMode = 1;
    struct Case {
        uint32_t status;
        uint32_t flags2;
        float value;
        int32_t mode;
    };
    // The mode is the point's value rounded to the nearest whole number: 1.6 gives 2, 1.4 gives 1,
    // 0.2 gives 0. It is -1 unless the kind is in the set, bit 19 is set, bit 20 is clear and bit
    // 16 of flags2 is clear. Zero and -1 differ: 0 skips the point, while -1 means that item mode
    // does not apply to it.
    const Case cases[] = {
        {kPushable | 3, 0, 1.6f, 2},         {kPushable | 38, 0, 1.4f, 1},
        {kPushable | 4, 0, 1.6f, -1},        {kPushable | (1u << 20) | 3, 0, 1.6f, -1},
        {kPushable | 3, 1u << 16, 1.6f, -1}, {(1u << 18) | 3, 0, 1.6f, -1},
        {kPushable | 17, 0, 0.2f, 0},
    };
    for (const Case& c : cases) {
        bodies_.bodies[0].status = c.status;
        bodies_.bodies[0].flags2 = c.flags2;
        blast.hit.points[0].value = c.value;
        EXPECT_EQ(component.ItemMode(&blast, 0), c.mode) << c.status << " " << c.value;
    }
    // Every kind of the set, and the kinds beside them, with a value that rounds to 2.
    blast.hit.points[0].value = 1.6f;
    bodies_.bodies[0].flags2 = 0;
    for (uint32_t kind = 0; kind < 64; ++kind) {
        const bool inSet = kind == 3 || kind == 17 || kind == 18 || kind == 25 || kind == 27 || kind == 30 ||
                           kind == 31 || kind == 37 || kind == 38;
        bodies_.bodies[0].status = kPushable | kind;
        EXPECT_EQ(component.ItemMode(&blast, 0), inSet ? 2 : -1) << "kind " << kind;
    }
    EXPECT_EQ(component.ItemMode(&blast, -1), -1);
    EXPECT_EQ(component.ItemMode(&blast, static_cast<int32_t>(kMaxHitPoints)), -1) << "no such point";
    EventMessage character(kEventKindCharacter);
    AddPoint(&character, bodies_, 0, {1.0f, 0.0f, 0.0f, 1.0f}, 1.6f);
    bodies_.bodies[0].status = kPushable | 3;
    EXPECT_EQ(component.ItemMode(&character, 0), -1) << "only blast records";

    // A point of mode 0 is skipped; a positive mode reaches as far as the class's fixed reach.
    bodies_.bodies[0].status = kPushable | 17;
    blast.hit.points[0].value = 0.2f;
    // The impulse mode is still on from above. Only the point's value changes between the two
    // calls: 0.2 rounds to mode 0 and leaves the body untouched, 1.6 rounds to 2 and pushes it.
    component.OnEvent(nullptr, &blast, nullptr);
    EXPECT_EQ(bodies_.bodies[0].impactCount, 0u);
    blast.hit.points[0].value = 1.6f;
    component.OnEvent(nullptr, &blast, nullptr);
    EXPECT_EQ(bodies_.bodies[0].lastImpact.record.vector.y, AmountScaleComponent::kFixedReach);
}

TEST_F(ModifierComponentsTest, OtherEventsPushEachBodyOnceWithItsPointsGrouped) {
    AmountScaleComponent component;
    EventMessage record(kEventKindCharacter);
    record.strength = 2.0f;
    record.baseRange = 0.5f;
    AddPoint(&record, bodies_, 1, {0.0f, 0.0f, 0.0f, 1.0f});
    AddPoint(&record, bodies_, 0, {5.0f, 5.0f, 5.0f, 1.0f});
    // Body 1 comes back after body 0, so its points are not neighbours in the record. Grouping has
    // to look up the body among the groups made so far, not just compare with the previous point.
    AddPoint(&record, bodies_, 1, {4.0f, 0.0f, 2.0f, 1.0f});
    record.hit.points[0].direction = {1.0f, 0.0f, 0.0f, 0.0f};
    component.ApplyImpulses(&record, nullptr);

    const PhysicsBody& first = bodies_.bodies[1];
    ASSERT_EQ(first.impactCount, 1u);
    // The event's strength counts once per point in the group: 2 * 2 = 4 for body 1, and 2 for
    // body 0 with its single point.
    EXPECT_EQ(first.lastImpact.strength, 4.0f) << "two points";
    EXPECT_EQ(first.lastImpact.kind, kEventKindCharacter);
    EXPECT_EQ(first.lastImpact.tag, AmountScaleComponent::kGroupedImpactTag);
    EXPECT_EQ(first.lastImpact.extra, 0);
    // The midpoint of (0, 0, 0) and (4, 0, 2).
    EXPECT_EQ(first.lastImpact.record.position, (Vec4{2.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(first.lastImpact.record.direction, (Vec4{1.0f, 0.0f, 0.0f, 0.0f})) << "the first point's";
    // The base range plus half the distance between the two points: sqrt(16 + 4) is about 4.47, so
    // 0.5 + 2.24 is about 2.74.
    EXPECT_FLOAT_EQ(first.lastImpact.record.vector.y, 0.5f + 0.5f * std::sqrt(20.0f));
    EXPECT_EQ(first.lastImpact.record.vector.z, AmountScaleComponent::kGroupedValue);
    EXPECT_NE(first.lastImpact.record.flags & ImpactParameters::kGroupedFlag, 0u);
    // A grouped push acts at a point, while a blast's push in the falloff test does not.
    EXPECT_TRUE(bodies_.objects[1].lastImpulse.atPoint);
    EXPECT_EQ(bodies_.objects[1].lastImpulse.strength, 4.0f);
    EXPECT_EQ(first.noticeCount, 1u);
    EXPECT_EQ(bodies_.bodies[0].lastImpact.strength, 2.0f);
    EXPECT_EQ(bodies_.bodies[0].lastImpact.record.position, (Vec4{5.0f, 5.0f, 5.0f, 1.0f}));
    EXPECT_EQ(bodies_.bodies[2].impactCount, 0u);

    // Groups keep the order in which their bodies were first met: with one object behind both
    // bodies, the last push is the second body's.
    PhysicsObject shared;
    bodies_.bodies[0].object = &shared;
    bodies_.bodies[1].object = &shared;
    component.ApplyImpulses(&record, nullptr);
    EXPECT_EQ(shared.impulseCount, 2u);
    // The groups carry 4 for body 1 and 2 for body 0, so 2 here shows that body 0 came last
    // although its index is lower.
    EXPECT_EQ(shared.lastImpulse.strength, 2.0f);

    // A kind-1 event pushes the objects only when it asks for it.
    Bodies bodies;
    EventMessage external(kEventKindExternal);
    external.strength = 1.0f;
    AddPoint(&external, bodies, 0, {0.0f, 0.0f, 0.0f, 1.0f});
    component.ApplyImpulses(&external, nullptr);
    EXPECT_EQ(bodies.bodies[0].impactCount, 1u);
    EXPECT_EQ(bodies.objects[0].impulseCount, 0u);
    // Without the flag the body still records its impact and the object is still told its
    // instigator; just the impulse is held back.
    EXPECT_EQ(bodies.objects[0].instigatorCalls, 1u);
    external.flags2 |= kEventApplyImpulse;
    component.ApplyImpulses(&external, nullptr);
    EXPECT_EQ(bodies.objects[0].impulseCount, 1u);

    external.strength = 0.0f;
    component.ApplyImpulses(&external, nullptr);
    EXPECT_EQ(bodies.bodies[0].impactCount, 2u) << "no strength: nothing";
    // A null record is accepted, and the call simply has to return.
    component.ApplyImpulses(nullptr, nullptr);
}

TEST_F(ModifierComponentsTest, CategoryAndStatusOfTheGroup) {
    OwnerRegistrationComponent component;
    uint64_t category = 0;
    EXPECT_EQ(*component.GetCategory(&category), kModifierCategory);
    ModifierStatus status;
    EXPECT_EQ(component.GetDefaultStatus(nullptr, &status), kModifierCategory);
    EXPECT_EQ(status.value, 100.0f);
    EXPECT_EQ(status.flag, 0);

    WorldEntity owner;
    // This owner has neither of the tags below and does not override IsOutOfAction, so it gets the
    // group's own category and a fixed value.
    EXPECT_EQ(component.GetOwnerStatus(&owner, &status), kModifierCategory);
    EXPECT_EQ(status.value, OwnerRegistrationComponent::kStatusValue);
    EntityComponent main{42};
    owner.mainComponent = &main;
    // Each tag is enough by itself to put the owner out of action. A new entity for each one keeps
    // the first tag from hiding a failure of the second. The reported value, 42, is then the main
    // component's.
    for (uint64_t tag : {0x1a3285dd7b068426ull, 0xc14646a9a824a345ull}) {
        WorldEntity tagged;
        tagged.mainComponent = &main;
        Entity::AddTag(&tagged, tag);
        EXPECT_EQ(component.GetOwnerStatus(&tagged, &status), kOwnerOutOfActionCategory);
        EXPECT_EQ(status.flag, 1);
        EXPECT_EQ(status.value, 42.0f);
        EXPECT_EQ(status.category, kOwnerOutOfActionCategory);
    }
    // Carries no tag, so the virtual call alone has to decide. With no main component to read, the
    // value falls back to 0, and a null owner below gets the same answer.
    class Fallen : public WorldEntity {
    public:
        bool IsOutOfAction() const override { return true; }
    } fallen;
    EXPECT_EQ(component.GetOwnerStatus(&fallen, &status), kOwnerOutOfActionCategory);
    EXPECT_EQ(status.value, 0.0f) << "no main component";
    EXPECT_EQ(component.GetOwnerStatus(nullptr, &status), kOwnerOutOfActionCategory);
    EXPECT_EQ(status.value, 0.0f);
    EXPECT_EQ(component.PassThrough(77), 77u);
}

}  // namespace
