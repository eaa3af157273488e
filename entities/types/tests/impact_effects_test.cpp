/*
 * Tests how a hit record turns into effects on the entity that was struck. SpawnImpactEffects
 * looks up the hit's source definition, lets a rate rule choose the effect type, and then handles
 * the impacts: a referenced part without a name gets an effect entity, a named part gets a pair of
 * wound requests. The fixture supplies one owner with one part, one rule and one source, and a hit
 * that lands on that part. The returned number has several meanings, such as an entry count, an
 * effect type or an address, so the tests check which one applies.
 */
#include "entities/types/impact_effects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/effects/effect_entity.h"
#include "engine/effects/effect_system.h"
#include "engine/effects/impact_sources.h"
#include "engine/platform/session.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/part_ref.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/spatial.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "tools/owned_effects.h"

namespace {

constexpr uint64_t kDefaultType = 0xd0d0;
constexpr uint64_t kSourceId = 0x5151;
constexpr uint64_t kPartName = 0x9a97;

// Lets a test decide whether the struck entity counts as out of action, which affects the severity
// of a wound.
class Owner : public WorldEntity {
public:
    bool IsOutOfAction() const override { return outOfAction; }
    bool outOfAction = false;
};

class ImpactEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetImpactRateRecords();
        ImpactSources::Reset();
        EffectSystem::Reset(EffectSystem::Get());
        NetworkSessionFlag = 0;
        NameRegistry::Register(kImpactRuleName, &rule_);
        ImpactSources::Register(ImpactSources::Table::Source, kSourceId, &definition_);
        // Far beyond the rule's 10 seconds, so the first hit of a test counts as coming after a
        // quiet period.
        GetEntityClock()->now = SecondsToWorldTime(1000);
        part_.name = kPartName;
        parts_.count = 1;
        parts_.parts = &part_;
        owner_.physicsParts = &parts_;
        hit_ = ImpactHitRecord{};
        hit_.firstSourceId = kSourceId;
        hit_.impactCount = 1;
        // The impact refers to its part by key and carries no part name. The wound tests clear the
        // key and set the name to get the other path.
        PartRef ref;
        PartRef::Set(&ref, &part_);
        hit_.impacts[0].partKey = ref.value;  // a referenced part without a name: an effect entity
        hit_.impacts[0].position = Vec4{0, 1, 0, 1};
    }
    void TearDown() override {
        TakeEffectTypes(&owner_);
        NameRegistry::Unregister(kImpactRuleName);
        ImpactSources::Reset();
        EffectSystem::Reset(EffectSystem::Get());
    }
    // Strikes once and gives the type of the single effect this made, or 0 when there was none or
    // more than one. The effects are taken off the owner as they are read, so hits do not add up.
    uint64_t HitOnce() {
        SpawnImpactEffects(&owner_, &hit_, false);
        const std::vector<uint64_t> types = TakeEffectTypes(&owner_);
        return types.size() == 1 ? types[0] : 0;
    }
    void Advance(int64_t seconds) { GetEntityClock()->now += SecondsToWorldTime(seconds); }

    // A window of 10 seconds, a limit of 3 hits, and the type used for hits within both.
    ImpactRule rule_{10.0f, 3, kDefaultType};
    // The last two numbers are the values carried by the outer and the inner wound request.
    ImpactSourceDefinition definition_{0, nullptr, 0.5f, 0.25f};
    BodyPart part_;
    BodyPartList parts_{};
    Owner owner_;
    ImpactHitRecord hit_{};
};

TEST_F(ImpactEffectsTest, TheRateRuleGivesTheKindTypeAfterAQuietPeriodAndPastTheLimit) {
    const ImpactCounts before = GetImpactCounts();
    std::vector<uint64_t> types;
    for (int i = 0; i < 6; ++i) types.push_back(HitOnce());
    // The first hit resets the count to 0 and gets the kind's own type. Hits two to four count 1,
    // 2 and 3 and get the rule's type. The fifth would pass the limit of 3, so it resets the count
    // and gets the kind's type again, and the sixth leaves the count at 1.
    const std::vector<uint64_t> expected = {kImpactEffectPlain, kDefaultType,       kDefaultType,
                                            kDefaultType,       kImpactEffectPlain, kDefaultType};
    EXPECT_EQ(types, expected);
    EXPECT_EQ(GetImpactRateRecord(&owner_).impactCount, 1);
    const ImpactCounts after = GetImpactCounts();
    EXPECT_EQ(after.ruled - before.ruled, 6u);
    EXPECT_EQ(after.ownType - before.ownType, 2u);
    EXPECT_EQ(after.placed - before.placed, 6u);
    EXPECT_EQ(after.woundRequests, before.woundRequests) << "referenced parts without a name get no wounds";
}

// The effect keeps where on its part the impact struck: the point in the part's own frame.
TEST_F(ImpactEffectsTest, ThePlacedEffectKeepsTheImpactsPlaceOnItsPart) {
    part_.transform.position = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
    hit_.impacts[0].position = Vec4{2.0f, 1.0f, 0.5f, 1.0f};
    // Called directly because HitOnce would take the effect away before its parameter could be
    // read.
    SpawnImpactEffects(&owner_, &hit_, false);
    const std::vector<EffectEntity*> effects = EffectsOwnedBy(&owner_);
    ASSERT_EQ(effects.size(), 1u);
    const TypedValue* offset = EffectEntity::GetParameter(effects[0], kImpactOffsetKey);
    ASSERT_NE(offset, nullptr);
    // The part stands at (2, 0, 0), so the impact at (2, 1, 0.5) is (0, 1, 0.5) from it. The last
    // lane is 0 because this is an offset and not a point.
    EXPECT_EQ(offset->GetVector(), (Vec4{0.0f, 1.0f, 0.5f, 0.0f}));
}

TEST_F(ImpactEffectsTest, TheWindowRunsFromTheLastResetNotFromTheLastHit) {
    EXPECT_EQ(HitOnce(), kImpactEffectPlain);
    Advance(6);
    EXPECT_EQ(HitOnce(), kDefaultType);
    Advance(5);  // 5 s after the last hit, 11 s after the reset
    EXPECT_EQ(HitOnce(), kImpactEffectPlain);
}

TEST_F(ImpactEffectsTest, TheKindTypeDependsOnKindThreeAndTheNetworkGame) {
    hit_.kind = 3;
    EXPECT_EQ(HitOnce(), kImpactEffectKindThree);
    // Without this the next hit would fall inside the window and get the rule's type, whatever its
    // kind.
    ResetImpactRateRecords();
    hit_.kind = 0;
    NetworkSessionFlag = 1;
    EXPECT_EQ(HitOnce(), kImpactEffectNetwork);
    NetworkSessionFlag = 0;
}

TEST_F(ImpactEffectsTest, ASuppressedRecordOrAMissingDefinitionChangesNothing) {
    HitOnce();
    hit_.suppressed = 1;
    EXPECT_EQ(SpawnImpactEffects(&owner_, &hit_, false), 0u);
    // The first hit left the count at 0, and a counted second hit would have made it 1.
    EXPECT_EQ(GetImpactRateRecord(&owner_).impactCount, 0) << "not even the counter";
    hit_.suppressed = 0;
    hit_.firstSourceId = 0x777;
    EXPECT_EQ(SpawnImpactEffects(&owner_, &hit_, false), 0u);
    // The first id is still unknown here, so the effect can only come from the second id. This hit
    // is also the one that brings the count to 1.
    hit_.kind = 4;
    hit_.secondSourceId = 0x888;
    ImpactSources::Register(ImpactSources::Table::Item, 0x888, &definition_);
    EXPECT_EQ(HitOnce(), kDefaultType) << "the second id is looked up as an item for kind 4";
    definition_.noEffects = 1;
    // Here the return value is the address of the definition, neither a count nor an effect.
    EXPECT_EQ(SpawnImpactEffects(&owner_, &hit_, false), reinterpret_cast<uint64_t>(&definition_));
    EXPECT_EQ(GetImpactRateRecord(&owner_).impactCount, 1) << "a definition without effects counts nothing";
    EXPECT_EQ(SpawnImpactEffects(nullptr, &hit_, false), 0u);
    EXPECT_EQ(SpawnImpactEffects(&owner_, nullptr, false), 0u);
}

TEST_F(ImpactEffectsTest, TheHitRecordTakesAtMostItsRoomOfTheEventsPoints) {
    EventMessage event(0);
    event.hit.pointCount = 2;
    event.hit.partCount = 1;
    event.hit.partNames[0] = 0x51;
    ImpactHitRecord record;
    ImpactHitRecord::FromEventMessage(&record, &event);
    EXPECT_EQ(record.impactCount, 2);
    EXPECT_EQ(record.impacts[0].partName, 0x51u);
    EXPECT_EQ(record.impacts[1].partName, 0u) << "only one part was named";
    // More points than the record has room for: the count is cut to the room, so later loops over
    // the impacts stay inside the array.
    event.hit.pointCount = ImpactHitRecord::kMaxImpacts + 3;
    ImpactHitRecord::FromEventMessage(&record, &event);
    EXPECT_EQ(record.impactCount, ImpactHitRecord::kMaxImpacts);
}

TEST_F(ImpactEffectsTest, WoundRequestsCarryTheSeverityAndDepthFlags) {
    hit_.impacts[0].partKey = 0;
    hit_.impacts[0].partName = kPartName;  // a named part: wound requests, no effect entity
    hit_.amount = 150.0f;
    // Each row expects one severity bit (64, 128 or 256) and one depth bit (4 or 8). An amount of
    // 50 gives 64 even for an owner out of action, while 150 gives 128 for an active owner. The
    // depth bit is 8 in the row whose record carries the depth flag.
    const struct {
        bool outOfAction;
        float amount;
        uint8_t flags;
        uint32_t expected;
    } cases[] = {
        {false, 150.0f, 0, 128 | 4},
        {true, 150.0f, ImpactHitRecord::kWoundDepthFlag, 256 | 8},
        {true, 50.0f, 0, 64 | 4},
    };
    EXPECT_EQ(GetImpactRateRecord(&owner_).woundMark, 0);
    const ImpactCounts before = GetImpactCounts();
    for (const auto& c : cases) {
        owner_.outOfAction = c.outOfAction;
        hit_.amount = c.amount;
        hit_.flags = c.flags;
        SpawnImpactEffects(&owner_, &hit_, false);
        // Index 0 is the newest request. The inner wound is requested first because the outer one
        // links to its id, and the owner's record then keeps the outer id, from which both can be
        // reached.
        const EffectRequest* outer = EffectSystem::RecentRequest(EffectSystem::Get(), 0);
        const EffectRequest* inner = EffectSystem::RecentRequest(EffectSystem::Get(), 1);
        ASSERT_NE(outer, nullptr);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->kind, kInnerWoundRequest);
        EXPECT_EQ(outer->kind, kOuterWoundRequest);
        EXPECT_EQ(inner->flags, c.expected) << c.amount;
        EXPECT_EQ(inner->recordFlags, 0x10u);
        EXPECT_FLOAT_EQ(inner->value, 0.25f);
        EXPECT_FLOAT_EQ(outer->value, 0.5f);
        EXPECT_EQ(outer->link.id, inner->id);
        EXPECT_EQ(GetImpactRateRecord(&owner_).woundSlot.id, outer->id);
        EXPECT_EQ(GetImpactRateRecord(&owner_).woundMark, 0) << "an owner whose state does not say woundable";
    }
    EXPECT_TRUE(TakeEffectTypes(&owner_).empty());
    EXPECT_EQ(GetImpactCounts().woundRequests - before.woundRequests, 6u) << "two for each hit";
    EXPECT_EQ(GetImpactCounts().placed, before.placed);
    // The mark needs this state bit: the same hit left it at 0 in the loop above.
    owner_.stateFlags |= 0x01;
    SpawnImpactEffects(&owner_, &hit_, false);
    EXPECT_EQ(GetImpactRateRecord(&owner_).woundMark, 1);
    owner_.stateFlags &= ~uint64_t{0x01};
}

TEST_F(ImpactEffectsTest, TheInnerWoundRunsInFromTheOriginOrAlongAPiercingHit) {
    hit_.impacts[0].partKey = 0;
    hit_.impacts[0].partName = kPartName;
    hit_.impacts[0].firstDirection = Vec4{1, 0, 0, 0};
    // The impact is at (0, 1, 0), so the line from this origin runs along +z, at right angles to
    // the impact's own direction of +x. The two cases cannot be mistaken for each other.
    hit_.origin.position = Vec4{0, 1, -10, 1};
    const struct {
        int32_t kind;
        Vec4 along;  // the wound's direction from the impact point
    } cases[] = {{0, {0, 0, 1, 0}}, {5, {1, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        hit_.kind = c.kind;
        SpawnImpactEffects(&owner_, &hit_, false);
        const EffectRequest* inner = EffectSystem::RecentRequest(EffectSystem::Get(), 1);
        ASSERT_NE(inner, nullptr);
        const Vec4 deep = inner->points[0] - hit_.impacts[0].position;
        const Vec4 shallow = inner->points[1] - hit_.impacts[0].position;
        // A zero offset would pass the direction check below, so its length is tested first.
        EXPECT_GT(Length3(shallow), 0.0f);
        // The dot product with a unit vector equals the full length only when both point the same
        // way.
        EXPECT_NEAR(Dot3(shallow, c.along), Length3(shallow), 1e-5f) << "along the wound's direction";
        EXPECT_NEAR(Length3(deep), 7.0f * Length3(shallow), 1e-4f);
    }
}

// The inner wound's depth is the struck part's size: its body's bounding radius, or for a
// box-like body half its half sizes along each axis; the default without a body.
TEST_F(ImpactEffectsTest, TheInnerWoundIsAsDeepAsThePartsBody) {
    hit_.impacts[0].partKey = 0;
    hit_.impacts[0].partName = kPartName;
    hit_.impacts[0].position = Vec4{0, 1, 0, 1};
    hit_.origin.position = Vec4{-3, 1, -4, 1};  // u = (0.6, 0, 0.8)
    PhysicsBody body;
    body.sphereRadius = 0.4f;
    body.extents = Vec4{2, 1, 4, 0};
    const struct {
        const char* what;
        PhysicsBody* body;
        uint32_t kind;
        Vec4 shallow;  // the inner request's second point less the impact point: 0.5 I
    } cases[] = {
        {"no body", nullptr, 0, {0.03f, 0, 0.04f, 0}},     {"a round body", &body, 1, {0.12f, 0, 0.16f, 0}},
        {"a box of kind 2", &body, 2, {0.3f, 0, 0.8f, 0}}, {"a box of kind 3", &body, 3, {0.3f, 0, 0.8f, 0}},
        {"kind 4", &body, 4, {0.12f, 0, 0.16f, 0}},
    };
    for (const auto& c : cases) {
        part_.physics = c.body;
        // The kind of body is read from its status, so one body can serve all the rows.
        body.status = c.kind;
        SpawnImpactEffects(&owner_, &hit_, false);
        const EffectRequest* inner = EffectSystem::RecentRequest(EffectSystem::Get(), 1);
        ASSERT_NE(inner, nullptr) << c.what;
        const Vec4 shallow = inner->points[1] - hit_.impacts[0].position;
        EXPECT_NEAR(shallow.x, c.shallow.x, 1e-5f) << c.what;
        EXPECT_NEAR(shallow.y, c.shallow.y, 1e-5f) << c.what;
        EXPECT_NEAR(shallow.z, c.shallow.z, 1e-5f) << c.what;
    }
    // The body is a local, and the part belongs to the fixture and outlives it.
    part_.physics = nullptr;
}

TEST_F(ImpactEffectsTest, NoMoreEntriesAreUsedThanTheRecordHolds) {
    // The count claims far more than the array holds, so the number of entries used has to come
    // from the array's size. A negative count uses none.
    hit_.impactCount = 1000;
    for (ImpactEntry& entry : hit_.impacts) entry = hit_.impacts[0];
    EXPECT_EQ(SpawnImpactEffects(&owner_, &hit_, false), static_cast<uint64_t>(ImpactHitRecord::kMaxImpacts));
    EXPECT_EQ(TakeEffectTypes(&owner_).size(), static_cast<size_t>(ImpactHitRecord::kMaxImpacts));
    hit_.impactCount = -5;
    EXPECT_EQ(SpawnImpactEffects(&owner_, &hit_, false), 0u);
}

TEST_F(ImpactEffectsTest, TheNoEffectTypeEndsTheHitAfterTheRule) {
    rule_.defaultType = kNoImpactEffect;
    // Uses up the first hit after the quiet period, which gets the kind's own type. The next hit
    // gets the rule's type, which now says no effect, and that type is returned.
    HitOnce();
    EXPECT_EQ(SpawnImpactEffects(&owner_, &hit_, false), kNoImpactEffect);
    EXPECT_TRUE(TakeEffectTypes(&owner_).empty());
}

// A source whose named values name a secondary effect traces one ray from the hit's origin
// along its forward direction: where it lands an effect of that type is spawned (owned by no
// one) and returned, with the two debug lines when the switch is on. A ray that meets nothing
// spawns none, and the entries' count is returned as without the value.
TEST_F(ImpactEffectsTest, ASecondaryEffectLandsWhereTheRayFromTheHitsOriginMeetsTheLevel) {
    constexpr uint64_t kSecondaryType = 0x5ec0;
    // The wanted key comes second, so the search has to go past an entry that does not match.
    const ImpactNamedValue values[] = {{0x77, 1}, {kSecondaryEffectKey, kSecondaryType}};
    const ImpactNamedValueList list{2, values};
    definition_.namedValues = &list;
    hit_.origin.position = Vec4{0.0f, 1.0f, 0.0f, 1.0f};  // identity rotation: forward is +z
    int shape = 0;
    SpatialScene::Clear();
    // The ray starts at z = 0 and runs along +z at the height of the sphere's centre, so it meets
    // the near side at 7 - 1 = 6.
    SpatialScene::AddSphere(Vec4{0.0f, 1.0f, 7.0f, 1.0f}, 1.0f, {&shape, 1, 0xffffffffu});
    DebugDraw::Reset();
    EXPECT_EQ(ImpactDebugLines, 0) << "the developer switch starts off";
    ImpactDebugLines = 1;
    const ImpactCounts before = GetImpactCounts();

    const uint64_t result = SpawnImpactEffects(&owner_, &hit_, false);
    // The result is either the entry count or an address. It has to be told apart here, before the
    // cast, as 1 is not a pointer that can be followed.
    ASSERT_NE(result, 1u) << "the entry count: the ray met nothing";
    auto* effect = reinterpret_cast<WorldEntity*>(result);
    ASSERT_NE(EffectEntity::Cast(effect), nullptr);
    EXPECT_EQ(EffectEntity::Cast(effect)->effectType, kSecondaryType);
    EXPECT_NEAR(effect->transform.position.z, 6.0f, 1e-3f) << "the sphere's near side";
    EXPECT_EQ(GetImpactCounts().secondary, before.secondary + 1);
    ASSERT_EQ(DebugDraw::LineCount(), 2u);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0xff00ffffu);
    EXPECT_NEAR(DebugDraw::LineAt(0).to.z, 6.0f, 1e-3f);
    EXPECT_EQ(DebugDraw::LineAt(1).colour, 0xff0000ffu);
    // The secondary effect has no owner, so taking the owner's effects would not remove it and the
    // test destroys it itself.
    Entity::Destroy(effect);

    ImpactDebugLines = 0;
    DebugDraw::Reset();
    // Moves past the rule's window, so this hit starts a new one as the first did.
    Advance(100);
    auto* again = reinterpret_cast<WorldEntity*>(SpawnImpactEffects(&owner_, &hit_, false));
    ASSERT_NE(EffectEntity::Cast(again), nullptr);
    EXPECT_EQ(DebugDraw::LineCount(), 0u) << "no lines with the switch off";
    Entity::Destroy(again);
    TakeEffectTypes(&owner_);

    SpatialScene::Clear();
    Advance(100);
    EXPECT_EQ(SpawnImpactEffects(&owner_, &hit_, false), 1u) << "a ray that meets nothing: the entry count";
    // Two in all: the ray that met nothing added none.
    EXPECT_EQ(GetImpactCounts().secondary, before.secondary + 2);
    // The list and its values are locals, while the definition lives as long as the fixture.
    definition_.namedValues = nullptr;
}

}  // namespace
