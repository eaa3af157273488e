/*
 * Sets the conditions of one character by hand and checks what it then reports: hits crossing
 * thresholds, distraction, disengagement, animation keys, bone names, points and status bits. The
 * queries under test reach the character's virtual methods, which Probe answers from plain fields,
 * so a test changes a field and asks again. One character and one hand-set clock serve a whole
 * test, so a value stays in force until it is put back and the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "components/character_component27.h"
#include "engine/actors/component_table.h"
#include "engine/actors/parameter_set.h"
#include "engine/bodies/entity_parts.h"
#include "engine/bodies/hit_response_base.h"
#include "engine/core/assert.h"
#include "engine/data/name_key_table.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

class Probe : public Character {
public:
    const HitThresholdRecord* GetHitThresholdRecord(const EventMessage*, float) const override {
        return record;
    }
    bool IsVetoedByLink() const override { return vetoed; }
    bool IsInSecondaryState() const override { return secondary; }
    bool IsInOverrideState() const override { return overridden; }
    bool IsStateBlockG() const override { return blockG; }
    bool IsCarried() const override { return carried; }
    void* GetHeldItem() const override { return holds ? const_cast<Probe*>(this) : nullptr; }
    void* GetCurrentTarget() const override { return target; }
    bool IsActionAllowed() const override { return allowed; }
    int32_t GetStateWhenAllowed() const override { return 4; }
    int32_t GetStateWhenBlocked() const override { return 9; }

    const HitThresholdRecord* record = nullptr;
    bool vetoed = false, secondary = false, overridden = false, blockG = false, carried = false,
         holds = false;
    bool allowed = true;
    void* target = nullptr;
};

class NearEntry : public KnowledgeEntryBase {
public:
    float GetDistance() const override { return distance; }
    // Starts out of range: at 100 the entry does not distract, and the test lowers it to 1 to
    // bring it near.
    float distance = 100.0f;
};

class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class StateQueries : public ::testing::Test {
protected:
    // The character reads time through a pointer, so a clock owned by the fixture lets a test
    // choose the exact tick. TearDown puts the shared clock back while the character still exists.
    void SetUp() override { c_.clock = &clock_; }
    void TearDown() override { c_.clock = GetEntityClock(); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Probe c_;
};

TEST_F(StateQueries, AHitCrossesWhenItPassesMoreThresholdsThanTheZonesMarked) {
    // Fractions of the maximum, from high to low. With a maximum of 100, a hit of 60 leaves 0.4
    // and passes 0.5 alone; a hit of 75 leaves 0.25 and passes 0.5 and 0.3.
    const float thresholds[] = {0.5f, 0.3f, 0.1f};
    HitThresholdRecord record{};
    record.thresholdCount = 3;
    record.thresholds = thresholds;
    c_.vitals.maxPoints = 100;
    // A hit crosses when the thresholds passed outnumber the zone bits marked in mode 1. Two
    // passed against mask 0x1 is 2 > 1, so true; against 0x3 it is 2 > 2, so false; the same 0x3
    // in mode 2 counts as no zones. The depleted and lethal rows carry mask 0xff, eight bits
    // against three thresholds at most, so their true answer cannot come from the count.
    const struct {
        int32_t points;
        float damage;
        bool hasRecord;
        uint16_t zoneMask, zoneMode;
        bool want;
        const char* what;
    } cases[] = {
        {100, 10.0f, false, 0, 0, true, "no threshold record"},
        {0, 10.0f, true, 0xff, 1, true, "already depleted"},
        {100, 100.0f, true, 0xff, 1, true, "lethal"},
        {100, 60.0f, true, 0x0, 1, true, "one threshold crossed, no zone marked"},
        {100, 60.0f, true, 0x1, 1, false, "one crossed, one zone"},
        {100, 50.0f, true, 0x1, 1, false, "a threshold exactly at the remaining fraction counts once"},
        {100, 75.0f, true, 0x1, 1, true, "two crossed, one zone"},
        {100, 75.0f, true, 0x3, 1, false, "two crossed, two zones"},
        {100, 75.0f, true, 0x3, 2, true, "zones in another mode never count"},
    };
    for (const auto& k : cases) {
        c_.vitals.points = k.points;
        c_.record = k.hasRecord ? &record : nullptr;
        // Sixteen bits in the counting mode would outweigh all three thresholds, so the rows that
        // expect true from the count would fail if this entry were included.
        c_.hitZoneMasks[0] = Character::HitZoneMask{0xffff, 1};  // the body's own entry never counts
        c_.hitZoneMasks[1] = Character::HitZoneMask{k.zoneMask, k.zoneMode};  // the first that counts
        EXPECT_EQ(Character::WouldCrossHitThreshold(&c_, k.damage), k.want) << k.what;
    }
    // Without a maximum there is no fraction to compare, and the answer falls to true, just as it
    // does with no record.
    c_.vitals.points = 100;
    c_.vitals.maxPoints = 0;
    EXPECT_TRUE(Character::WouldCrossHitThreshold(&c_, 1.0f)) << "a body without a maximum";
    c_.vitals.maxPoints = 100;
    record.thresholds = nullptr;
    EXPECT_TRUE(Character::WouldCrossHitThreshold(&c_, 1.0f)) << "a record without its list";
}

TEST_F(StateQueries, DistractionTakesTheForceTheNearRecordTheOldLinkVetoOrTheSecondaryState) {
    EXPECT_FALSE(Character::IsDistracted(&c_));
    c_.forceCondition = 1;
    EXPECT_TRUE(Character::IsDistracted(&c_));
    c_.forceCondition = 0;

    auto* knowledge = new PrimaryKnowledge;
    c_.knowledge = knowledge;
    NearEntry entry;
    knowledge->primary = &entry;
    EXPECT_FALSE(Character::IsDistracted(&c_)) << "a far record";
    entry.distance = 1.0f;
    EXPECT_TRUE(Character::IsDistracted(&c_)) << "a near record";
    // The entry is taken away again because at distance 1 it would keep the answer true in the
    // checks that follow.
    knowledge->primary = nullptr;

    c_.vetoed = true;
    c_.linkStamp = Units(1000);
    // The limit is exclusive: an age of exactly 600 units is not yet old, one tick more is. Age
    // and veto are both required, as the check after the veto is withdrawn shows.
    clock_.now = c_.linkStamp + Units(600);
    EXPECT_FALSE(Character::IsDistracted(&c_)) << "exactly 600 units after the link";
    clock_.now += 1;
    EXPECT_TRUE(Character::IsDistracted(&c_)) << "one tick later";
    c_.vetoed = false;
    EXPECT_FALSE(Character::IsDistracted(&c_)) << "an old link without its veto";

    c_.secondary = true;
    EXPECT_TRUE(Character::IsDistracted(&c_));
}

TEST_F(StateQueries, DisengagedNeedsTheFullPartsAQuietTableAnOldTargetAndNoOverride) {
    EngineObject target{};
    c_.flags &= static_cast<uint8_t>(~0x02);
    EXPECT_FALSE(Character::IsDisengaged(&c_)) << "without the full parts";
    c_.flags |= 0x02;
    EXPECT_TRUE(Character::IsDisengaged(&c_)) << "no components, no target";

    c_.target = &target;
    // Moved at 10 and asked at 160, the target is 150 units old and already counts as old, so this
    // limit is inclusive, unlike the 600 units of the link.
    c_.movedStamp = Units(10);
    clock_.now = Units(160);
    EXPECT_TRUE(Character::IsDisengaged(&c_)) << "a target exactly 150 units old";
    clock_.now -= 1;
    EXPECT_FALSE(Character::IsDisengaged(&c_)) << "a tick younger";
    c_.target = nullptr;

    // The target is gone by now, so the override state is the one reason left for a false answer.
    c_.overridden = true;
    EXPECT_FALSE(Character::IsDisengaged(&c_));
}

TEST_F(StateQueries, TheAnimationKeyTakesTheFirstMatchingSituation) {
    EngineObject target{};
    target.kind = EngineObject::kWorldKind;
    // Rows stand in order of precedence. The first has a stored key and all four booleans set; the
    // next four switch off one winner at a time and leave the later ones on, so a changed order in
    // the query would return another row's key. The fifth row joins the held item with target
    // flags 0x7c00, and the last has flags that match nothing.
    const struct {
        uint64_t stored;
        bool blockG, carried, overridden, holds;
        uint32_t targetFlags;
        uint64_t want;
    } cases[] = {
        {0x77, true, true, true, true, 0x7c00, 0x77},
        {0, true, true, true, true, 0x7c00, 0xb928688adfbb60c5},
        {0, false, true, true, true, 0x7c00, 0xcf0d3d2518907c4d},
        {0, false, false, true, true, 0x7c00, 0x9565553d163fc92a},
        {0, false, false, false, true, 0x7c00, 0xb78dfc2e510485db},
        {0, false, false, false, false, 0x100000, 0x15a477e9f9a165ad},
        {0, false, false, false, false, 0x0200, Character::kDefaultAnimationKey},
    };
    c_.target = &target;
    for (const auto& k : cases) {
        c_.animationReasonKey = k.stored;
        c_.blockG = k.blockG;
        c_.carried = k.carried;
        c_.overridden = k.overridden;
        c_.holds = k.holds;
        target.useFlags = k.targetFlags;
        uint64_t out = 0;
        EXPECT_EQ(*Character::GetAnimationKey(&c_, &out), k.want) << std::hex << k.want;
    }
    // The last row left the booleans off, so the selected entry alone leads here, to the same key
    // that blockG gives.
    c_.selectedEntry = 1;
    uint64_t out = 0;
    EXPECT_EQ(*Character::GetAnimationKey(&c_, &out), 0xb928688adfbb60c5u) << "selected entry 1";
    c_.selectedEntry = 0;
    c_.target = nullptr;

    // In the override state the slot-27 component's own key goes first.
    auto* table = new ComponentTable;
    ASSERT_TRUE(ComponentTable::Init(table, 32));
    CharacterComponent27* keyed = CharacterComponent27::Create(&c_);
    ASSERT_NE(keyed, nullptr);
    keyed->graphName = 0x2727;
    ComponentTable::Set(table, 27, ActionNodeComponent::TableInterface(keyed));
    c_.componentTable = table;
    c_.animationReasonKey = 0;
    c_.blockG = c_.carried = false;
    c_.overridden = true;
    EXPECT_EQ(*Character::GetAnimationKey(&c_, &out), 0x2727u);
    // A zero graphName counts as no key, and the query goes on to the ordinary key of the override
    // state.
    keyed->graphName = 0;
    EXPECT_EQ(*Character::GetAnimationKey(&c_, &out), 0x9565553d163fc92au) << "a component without a key";
}

TEST_F(StateQueries, BoneNamesAreThoseOfTheSharedListInTheFirst128Bones) {
    // With 140 bones, index 128 really exists, so its name is left out because of the limit and
    // not because it is missing.
    std::vector<uint64_t> boneNames(140);
    for (size_t i = 0; i < boneNames.size(); ++i) boneNames[i] = 0x1000 + i;
    std::vector<Transform> bones(boneNames.size());
    Skeleton skeleton{static_cast<int32_t>(boneNames.size()), boneNames.data(), bones.data()};
    PoseComponent pose{};
    pose.skeleton = &skeleton;
    WorldEntity entity;
    EXPECT_EQ(Character::CollectPresentBoneNames(&entity, nullptr, 4), 0) << "no skeleton";
    Entity::SetPoseComponent(&entity, &pose);

    // Results follow the order of this list, not of the skeleton: 5, 127, 0, 3. No bone is called
    // 0x9999 and index 128 is past the limit, so six names give four.
    const uint64_t listed[] = {0x1000 + 5, 0x9999, 0x1000 + 127, 0x1000 + 128, 0x1000 + 0, 0x1000 + 3};
    struct {
        int32_t count;
        const uint64_t* names;
    } list{6, listed};
    uint64_t out[8] = {};
    EXPECT_EQ(Character::CollectPresentBoneNames(&entity, out, 8), 0) << "no list";

    const uint64_t keys[] = {Character::kBoneNameListKey};
    const void* records[] = {&list};
    const NameKeyTable group{1, keys, records};
    NameRegistry::RegisterTable(0x89c3b07b545891f, &group);

    ASSERT_EQ(Character::CollectPresentBoneNames(&entity, out, 8), 4);
    EXPECT_EQ(out[0], 0x1000u + 5);
    EXPECT_EQ(out[1], 0x1000u + 127) << "index 127 is the last that counts";
    EXPECT_EQ(out[2], 0x1000u + 0) << "128 and beyond are left out; bone 0 counts";
    EXPECT_EQ(out[3], 0x1000u + 3);
    EXPECT_EQ(Character::CollectPresentBoneNames(&entity, out, 2), 2) << "stops at the maximum";
    // The registry outlives the test while the group and its list are locals, so the entry is
    // withdrawn before they are destroyed.
    NameRegistry::RegisterTable(0x89c3b07b545891f, nullptr);
    Entity::SetPoseComponent(&entity, nullptr);
}

TEST_F(StateQueries, FiveNamesReadTheirSocketsAndTheRestTheEnginesPoints) {
    ParameterSet sockets{};
    ASSERT_TRUE(ParameterSet::Set(&sockets, 0xe5986422566daccf, Vec4{1, 2, 3, 1}, Vec4{}));
    ASSERT_TRUE(ParameterSet::Set(&sockets, 0xde75e557e1bbbaee, Vec4{4, 5, 6, 1}, Vec4{}));
    c_.socketSet = &sockets;
    Vec4 out{};
    for (uint64_t name : {0x64eba9cab4cfd43dull, 0xe9def6abca4afabeull}) {
        ASSERT_TRUE(c_.GetNamedPoint(name, &out)) << std::hex << name;
        EXPECT_EQ(out, (Vec4{1, 2, 3, 1}));
    }
    ASSERT_TRUE(c_.GetNamedPoint(0xaa3fb72a47b9dc8b, &out));
    EXPECT_EQ(out, (Vec4{4, 5, 6, 1}));
    // A mapped name fails when the set lacks its socket, so a caller has to check the result
    // before it uses the point.
    EXPECT_FALSE(c_.GetNamedPoint(0x9571c9e6999977c3, &out)) << "a mapped name whose socket is missing";

    // Other names, and every name without sockets, are the engine's.
    const uint64_t other = 0x5151;
    c_.sight.points[0].name = other;
    c_.sight.pointCount = 1;
    EXPECT_TRUE(c_.GetNamedPoint(other, &out));
    c_.socketSet = nullptr;
    EXPECT_TRUE(c_.GetNamedPoint(other, &out));
    c_.sight.pointCount = 0;
}

TEST_F(StateQueries, StatusBitsAndSmallKeys) {
    using Test = bool (*)(const Character*);
    // Each query sees two bytes, every bit but its own and then its own alone, so reading a wrong
    // bit fails. For 0x08 these are 0xf7 and 0x08. The first query asks whether its bit is clear,
    // hence whenSet is false.
    const struct {
        int32_t byte;
        uint8_t bit;
        Test test;
        bool whenSet;
    } bits[] = {
        {8, 0x08, &Character::IsStatusB8Bit3Clear, false}, {7, 0x10, &Character::GetStatusB7Bit4, true},
        {12, 0x08, &Character::GetStatusB12Bit3, true},    {3, 0x02, &Character::GetStatusB3Bit1, true},
        {9, 0x10, &Character::GetStatusB9Bit4, true},
    };
    for (const auto& k : bits) {
        c_.statusFlags[k.byte] = static_cast<uint8_t>(~k.bit);
        EXPECT_EQ(k.test(&c_), !k.whenSet) << k.byte;
        c_.statusFlags[k.byte] = k.bit;
        EXPECT_EQ(k.test(&c_), k.whenSet) << k.byte;
        c_.statusFlags[k.byte] = 0;
    }
    // Starting from a full byte shows that the other bits are kept: 0xff without 0x04 is 0xfb.
    c_.statusFlags[9] = 0xff;
    Character::ClearStatusB9Bit2(&c_);
    EXPECT_EQ(c_.statusFlags[9], 0xfb);
    Character::SetStatusB7Bit0(&c_);
    EXPECT_EQ(c_.statusFlags[7], 0x01);
    Character::ClearStatusB7Bit0(&c_);
    EXPECT_EQ(c_.statusFlags[7], 0x00);
    c_.flags2 = 0x03;
    Character::ClearDownFlag(&c_);
    EXPECT_EQ(c_.flags2, 0x02);

    c_.behaviourState = BehaviourStateRecord::Create();
    // Four different values show that the last two components are zeroed and the first two kept.
    c_.behaviourState->targetPoint = Vec4{1, 2, 3, 4};
    Character::ClearModuleTargetHigh(&c_);
    EXPECT_EQ(c_.behaviourState->targetPoint, (Vec4{1, 2, 0, 0}));

    EXPECT_EQ(Character::GetStateByPermission(&c_), 4);
    c_.allowed = false;
    EXPECT_EQ(Character::GetStateByPermission(&c_), 9);
    uint64_t key = 0;
    EXPECT_EQ(*Character::GetActionKey(&key, true), 0x7fc668a6051191feu);
    EXPECT_EQ(*Character::GetActionKey(&key, false), 0x39b709926dc2a60du);
    EXPECT_EQ(Character::GetRuleKey(), 0x20f8d119253bcc70u);
}

}  // namespace
