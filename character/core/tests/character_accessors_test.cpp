#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "engine/core/assert.h"
#include "engine/data/named_records.h"
#include "engine/data/named_ref.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "tasks/data_record_registry.h"
#include "tasks/task_controller.h"

namespace {

TEST(CharacterAccessors, EffectiveNameHashFollowsItsOrderOfRules) {
    ScopedAssertThrow assertThrow;
    const struct {
        uint64_t name;
        uint64_t override;
        uint8_t variant;
        uint64_t expected;
    } cases[] = {
        {Character::kKeptNameHash, 0x77, 3, Character::kKeptNameHash},
        {0x11, 0x77, 3, 0x77},
        {0x11, 0, 3, Character::kVariantThreeNameHash},
        {0x11, 0, 2, 0x11},
    };
    for (const auto& k : cases) {
        Character c;
        c.nameHash = k.name;
        c.nameOverride = k.override;
        c.variantCode = k.variant;
        uint64_t out = 0;
        EXPECT_EQ(*Character::GetEffectiveNameHash(&c, &out), k.expected) << std::hex << k.name;
    }
}

class FallbackCharacter : public Character {
public:
    WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
    WorldEntity* fallback = nullptr;
};

// A valid (while `valid` is set) entry about one subject.
class SubjectEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool IsValid() const override { return valid; }
    EntityHandle subject;
    bool valid = true;
};

class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class TrackedAccessors : public ::testing::Test {
protected:
    void SetUp() override {
        knowledge_ = new PrimaryKnowledge;
        c_.knowledge = knowledge_;
        c_.eventTracker = &tracker_;
        knowledge_->primary = &primary_;
    }
    void TearDown() override { c_.eventTracker = nullptr; }

    ScopedAssertThrow assertThrow_;
    FallbackCharacter c_;
    PrimaryKnowledge* knowledge_ = nullptr;
    EventTracker tracker_;
    SubjectEntry primary_;
    SubjectEntry aboutOther_;
};

TEST_F(TrackedAccessors, AHandleWhoseSlotHoldsAnotherIdIsStale) {
    WorldEntity tracked;
    WorldEntity fallback;
    c_.fallback = &fallback;
    tracker_.tracked = tracked.GetHandle();
    EXPECT_EQ(Character::GetTrackedEntity(&c_), &tracked);

    tracker_.tracked.id = tracked.id + 1;  // the slot now names another entity
    tracked.touched = 0;
    EXPECT_EQ(Character::GetTrackedEntity(&c_), &fallback);
    EXPECT_EQ(Character::GetTrackedEntityAlt(&c_), nullptr);  // the touched fallback has no body
    EXPECT_EQ(tracked.touched, 0);
    EXPECT_EQ(Character::GetTrackedKnowledgeRecord(&c_), &primary_);
}

TEST_F(TrackedAccessors, ATrackedEntityThatIsNoCharacterGivesTheValidPrimaryRecord) {
    WorldEntity notACharacter;
    tracker_.tracked = notACharacter.GetHandle();
    EXPECT_EQ(Character::GetTrackedCharacterRecord(&c_), &primary_);

    primary_.valid = false;  // an invalid primary record is no answer
    EXPECT_EQ(Character::GetTrackedCharacterRecord(&c_), nullptr);

    // A tracked character with a valid record about it gives that record.
    primary_.valid = true;
    Character other;
    tracker_.tracked = other.GetHandle();
    aboutOther_.subject = other.GetHandle();
    knowledge_->AppendEntry(&aboutOther_);
    EXPECT_EQ(Character::GetTrackedCharacterRecord(&c_), &aboutOther_);
}

class ControllerParameters : public ::testing::Test {
protected:
    void TearDown() override { NameRegistry::Reset(); }
    static bool SetName(TaskController* controller, uint64_t id, uint64_t name) {
        const TypedValue value = TypedValue::MakeKey(name);
        return controller->SetParameter(id, &value, 0);
    }
    ScopedAssertThrow assertThrow_;
    Character c_;
};

TEST_F(ControllerParameters, AnUnregisteredDefinitionTakesTheDefaultElseStaysEmpty) {
    CharacterDefinition named{};
    named.auxOption = 5;
    CharacterDefinition fallback{};
    fallback.auxOption = 9;
    NameRegistry::RegisterNamed(kNamedRecordNamespace, 0x1111, &named);
    TaskController* controller = c_.taskController;

    EXPECT_TRUE(SetName(controller, kTaskParamDefinition, 0x1111));
    EXPECT_EQ(Character::GetDefinitionRecord(&c_), &named);

    EXPECT_TRUE(SetName(controller, kTaskParamDefinition, 0x2222));
    EXPECT_EQ(Character::GetDefinitionAuxOption(&c_), 0) << "neither registered";
    ASSERT_NE(Character::GetDefinitionRecord(&c_), nullptr) << "callers read it without a test";
    EXPECT_FALSE(NamedRef::IsSet(&controller->definitionRef));

    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDefaultDefinitionName, &fallback);
    EXPECT_TRUE(SetName(controller, kTaskParamDefinition, 0x2222));
    EXPECT_EQ(Character::GetDefinitionAuxOption(&c_), 9);
    EXPECT_EQ(controller->definitionName, 0x2222u);

    EXPECT_FALSE(SetName(controller, 0x5555, 1)) << "the base controller's";
}

TEST_F(ControllerParameters, ADataKeyMissingFromTheTableLeavesTheRecordNull) {
    int first = 1;
    int second = 2;
    const uint64_t keys[] = {10, 20};
    void* const records[] = {&first, &second};
    const DataRecordTable table{2, keys, records};
    DataRecordRegistry registry{&table};
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);

    const struct {
        uint64_t key;
        void* expected;
    } cases[] = {{20, &second}, {15, nullptr}, {10, &first}, {0xffffffffffffffff, nullptr}};
    for (const auto& k : cases) {
        EXPECT_TRUE(SetName(c_.taskController, kTaskParamDataKey, k.key));
        EXPECT_EQ(Character::GetDataRecord(&c_), k.expected) << k.key;
    }
}

}  // namespace
