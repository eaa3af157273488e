/*
 * Checks when a character may use a feature, through the plain question CanUseFeature and the
 * stricter CanUseFeatureB. The stricter one first passes a gate that looks at the feature, the
 * subject of the character's primary knowledge record, that subject's held item and where it
 * stands; only then does the group in the character's coordinator count. The fixture sets up a
 * character that has the feature but is alone in its group, and the tests change one input at a
 * time from there. Named records, the coordinator registry, the shared settings and the group size
 * flag are global, so they are put back after each test.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/data/named_records.h"
#include "engine/world/entity_item_data.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "tasks/task_controller.h"

namespace {

constexpr uint64_t kDefinitionName = 0xfea7;
constexpr uint64_t kSubjectKey = 0x5b1ec7;

// A knowledge record whose subject and position the test sets directly. Without a subject it
// answers with an empty handle and a zero position, but still claims to have a position.
class SubjectEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = subject != nullptr ? subject->transform.position : Vec4{};
        return out;
    }
    WorldEntity* subject = nullptr;
};

// Lets a test choose the primary record itself instead of having the knowledge pick one.
class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// The feature rule looks only at subjects of this variant class, and asks them for the item they
// hold.
class HoldingSubject : public CharacterVariantE {
public:
    void* GetHeldItem() const override { return item; }
    HeldItem* item = nullptr;
};

// Turns two of the class's own answers into switches: whether it opens the feature without the
// definition, and whether the rule asks for the position.
class GatedCharacter : public Character {
public:
    bool CanUseFeatureOverrideA() const override { return overrideA; }
    bool UsesFeaturePosition() const override { return usesPosition; }
    bool overrideA = false;
    bool usesPosition = false;
};

// A character allowed the feature whose primary record is about a variant-E subject, in a
// coordinator of its own with `members` characters in all (only it holds the record).
class FeatureRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        definition_.flagBytes[4] = 1;
        definition_.nearPointRadius = 5.0f;
        // The character finds its definition by name, so the name registered here and the one
        // given to its task controller must be the same.
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDefinitionName, &definition_);
        const TypedValue name = TypedValue::MakeKey(kDefinitionName);
        c_.taskController->SetParameter(kTaskParamDefinition, &name, 0);
        entry_.Key = kSubjectKey;
        entry_.subject = &subject_;
        knowledge_.primary = &entry_;
        knowledge_.AppendEntry(&entry_);
        subject_.transform.position = Vec4{30.0f, 0.0f, 0.0f, 1.0f};
        c_.knowledge = &knowledge_;
        registry_ = GetCoordinatorRegistry();
        // The registry is emptied so that the fixture's coordinator is the only one in it;
        // TearDown fills it again with its usual number of coordinators.
        CoordinatorRegistry::Clear(registry_);
        index_ = CoordinatorRegistry::Add(registry_, &coordinator_);
        ASSERT_GE(index_, 0);
        Character::Register(&c_, index_);
        savedRule_ = GetSharedSettingsRecord()->groupRule;
    }
    void TearDown() override {
        // The character is declared before the knowledge and so is destroyed after it. Its pointer
        // must be cleared here, or it would outlive the object it names.
        knowledge_.UnlinkEntry(&entry_);
        c_.knowledge = nullptr;
        others_[0].knowledge = nullptr;
        for (Character& other : others_) Character::LeaveCoordinator(&other);
        Character::LeaveCoordinator(&c_);
        CoordinatorRegistry::Clear(registry_);
        CoordinatorRegistry::Start(registry_, CoordinatorRegistry::kStartCount);
        NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDefinitionName);
        g_featureGroupSizeFlag = 0;
        GetSharedSettingsRecord()->groupRule = savedRule_;
    }
    // The count includes c_, which SetUp has already registered: Members(1) adds no one and
    // Members(3) adds both others. With two others to draw on, 3 is the highest count.
    void Members(int32_t count) {
        for (int32_t i = 1; i < count; ++i) Character::Register(&others_[i - 1], index_);
    }

    ScopedAssertThrow assertThrow_;
    CharacterDefinition definition_{};
    GatedCharacter c_;
    HoldingSubject subject_;
    SubjectEntry entry_;
    PrimaryKnowledge knowledge_;
    ActorCoordinator coordinator_;
    CoordinatorRegistry* registry_ = nullptr;
    int32_t index_ = -1;
    Character others_[2];
    uint8_t savedRule_ = 1;
};

TEST_F(FeatureRuleTest, AGroupOfTwoSkipsTheCountOnlyWithTheGroupSizeFlag) {
    const struct {
        int32_t members;
        uint8_t sizeFlag;
        bool answer;
    } cases[] = {
        {1, 0, false},  // one holder of the record is fewer than two
        {2, 0, false},
        {2, 1, true},  // a coordinator of two with the flag: the count is skipped
        {3, 1, false},
    };
    for (const auto& k : cases) {
        // Each row starts again from c_ alone; otherwise members of the row before would add to
        // the count.
        for (Character& other : others_) Character::LeaveCoordinator(&other);
        Members(k.members);
        ASSERT_EQ(ActorCoordinator::MemberCount(&coordinator_), k.members);
        g_featureGroupSizeFlag = k.sizeFlag;
        EXPECT_EQ(Character::CanUseFeatureB(&c_), k.answer)
            << k.members << " members, flag " << int(k.sizeFlag);
    }
}

TEST_F(FeatureRuleTest, TwoHoldersOfTheRecordAreEnoughAndAnEngagingItemClosesTheGate) {
    Members(2);
    SubjectEntry second;
    // The second record has no subject set and shares only its key with the first, so the key is
    // what makes the two members agree.
    second.Key = kSubjectKey;
    PrimaryKnowledge otherKnowledge;
    otherKnowledge.primary = &second;
    others_[0].knowledge = &otherKnowledge;
    EXPECT_TRUE(Character::CanUseFeatureB(&c_)) << "two members after the same subject";

    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    subject_.item = &item;
    EXPECT_TRUE(Character::CanUseFeatureB(&c_)) << "the item does not engage";
    // The item was already held in the check before, so the flag alone turns the answer to false.
    definition.flags = HeldItemDefinition::kEngagesWhenUsed;
    EXPECT_FALSE(Character::CanUseFeatureB(&c_));
    // The item and the second knowledge are locals of this test, while the characters that point
    // at them belong to the fixture and live longer.
    subject_.item = nullptr;
    others_[0].knowledge = nullptr;
}

TEST_F(FeatureRuleTest, TheGateOpensBeforeTheGroupIsAsked) {
    // The character is alone and the group size flag is 0, so the group would answer false. A true
    // answer in this test therefore comes from the gate, before the group is asked.
    c_.worldFlags |= Character::kPlayerTeamFlag;
    EXPECT_TRUE(Character::CanUseFeatureB(&c_)) << "an announced character always may";
    c_.worldFlags = 0;

    entry_.subject = nullptr;
    EXPECT_TRUE(Character::CanUseFeatureB(&c_)) << "a record without a subject";
    entry_.subject = &others_[0];  // not of the feature rule's class
    EXPECT_TRUE(Character::CanUseFeatureB(&c_));
    entry_.subject = &subject_;
    EXPECT_FALSE(Character::CanUseFeatureB(&c_)) << "the group of one is too small";

    // The group rule is switched off as well, so the false answer can only come from the missing
    // feature.
    definition_.flagBytes[4] = 0;
    GetSharedSettingsRecord()->groupRule = 0;
    EXPECT_FALSE(Character::CanUseFeatureB(&c_)) << "without the feature";
    c_.overrideA = true;
    EXPECT_FALSE(Character::CanUseFeatureB(&c_))
        << "the class opens the feature; no team-6 member knows the team";
    // With the group rule at 0 and the feature opened by the class, leaving the coordinator is the
    // one change that turns the answer from false to true.
    Character::LeaveCoordinator(&c_);
    c_.coordinatorIndex = -1;
    EXPECT_TRUE(Character::CanUseFeatureB(&c_)) << "without the group rule and a coordinator";
}

// Without a definition that allows the feature, the character's item data opens it when its
// source allows it and its task's definition is among the item tasks' definitions.
TEST_F(FeatureRuleTest, WithoutTheDefinitionsFeatureTheItemDataOpensItByItsSourceAndTask) {
    constexpr uint64_t kItemTaskGroup = 0x89c3b07b545891f;
    constexpr uint64_t kTaskDefinition = 0x7a5c;
    int taskDefinition = 0;
    // A plain int serves as the definition, since the test needs only a key that is found in the
    // group. It is a local, so the key is registered with null again at the end.
    NameRegistry::RegisterInGroup(kItemTaskGroup, kTaskDefinition, &taskDefinition);
    definition_.flagBytes[4] = 0;
    EntityItemSource source;
    EntityItemData data;
    data.taskDefinitionKey = kTaskDefinition;
    EXPECT_FALSE(Character::CanUseFeature(&c_)) << "no item data";
    ASSERT_TRUE(Entity::SetItemData(&c_, &data));
    const struct {
        bool hasSource;
        uint8_t featureByte;
        uint64_t task;
        bool allowed;
    } cases[] = {{true, 1, kTaskDefinition, true},
                 {false, 1, kTaskDefinition, false},
                 {true, 0, kTaskDefinition, false},
                 {true, 1, kTaskDefinition + 1, false}};
    // The first row is allowed, and each later row spoils one input: no source, a feature byte of
    // 0, or the task key 0x7a5d, which is not registered.
    for (const auto& k : cases) {
        source.featureByte = k.featureByte;
        data.source = k.hasSource ? &source : nullptr;
        data.taskDefinitionKey = k.task;
        EXPECT_EQ(Character::CanUseFeature(&c_), k.allowed)
            << k.hasSource << " byte " << int(k.featureByte) << " task " << k.task;
    }
    // The gate of the stricter form asks the same: the item data lets it past the feature.
    data.taskDefinitionKey = kTaskDefinition;
    // Without a subject the gate opens before the group is asked, so the answer now depends on the
    // feature alone. The last row left the source in place with its byte at 1.
    entry_.subject = nullptr;
    EXPECT_TRUE(Character::CanUseFeatureB(&c_));
    data.source = nullptr;
    EXPECT_FALSE(Character::CanUseFeatureB(&c_));
    Entity::SetItemData(&c_, nullptr);
    NameRegistry::RegisterInGroup(kItemTaskGroup, kTaskDefinition, nullptr);
}

TEST_F(FeatureRuleTest, APositionRuleClosesTheGateOnlyWhenItIsAsked) {
    g_featureGroupSizeFlag = 1;
    // Two members with the group size flag pass the group rule, so each change of the answer below
    // comes from the position.
    Members(2);
    EXPECT_TRUE(Character::CanUseFeatureB(&c_));
    c_.usesPosition = true;
    EXPECT_TRUE(Character::HasFeaturePosition(&c_));
    EXPECT_TRUE(Character::CanUseFeatureB(&c_)) << "the subject stands far off";
    // The subject moves from x = 30 to x = 1, while c_ stays where it was. That takes it from
    // outside the definition's nearPointRadius of 5 to inside it.
    subject_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(Character::CanUseFeatureB(&c_)) << "a tracked character stands near";
    c_.usesPosition = false;
    EXPECT_TRUE(Character::CanUseFeatureB(&c_)) << "the rule does not ask where it stands";
}

}  // namespace
