/*
 * Checks what the accessors of a character return when several sources could answer, and which
 * source wins. Small subclasses override virtual hooks to return plain fields, so a test decides
 * what the accessor under test will find. One fixture wires a character to an event tracker and a
 * knowledge object, and a second builds on it with a player, a settings record and a player
 * record. The name registry, the player character and player record 0 live outside the fixtures,
 * so tests that fill them must clear them again before the next test runs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/data/named_records.h"
#include "engine/data/named_ref.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "options/player_record80.h"
#include "tasks/data_record_registry.h"
#include "tasks/task_controller.h"
#include "tasks/taskaeaa.h"

namespace {

// Each row removes the reason the row before it won. The kept name beats an override of 0x77, any
// other name gives way to that override, an override of 0 counts as none and lets variant 3 choose
// its own name, and with variant 2 the plain name 0x11 comes through.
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

// Lets a test pick the entity that answers when the tracked handle can't be resolved.
class FallbackCharacter : public Character {
public:
    WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
    WorldEntity* fallback = nullptr;
};

// A valid (while `valid` is set) entry about one subject.
class SubjectEntry : public KnowledgeEntryBase {
public:
    // Fills the caller's handle and returns the same pointer, so a caller can use the result
    // directly in an expression.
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

// Character with a tracker and one primary entry already in place. The second entry, aboutOther_,
// is left out of the knowledge object until a test appends it.
class TrackedAccessors : public ::testing::Test {
protected:
    void SetUp() override {
        knowledge_ = new PrimaryKnowledge;
        c_.knowledge = knowledge_;
        c_.eventTracker = &tracker_;
        knowledge_->primary = &primary_;
    }
    // Members are destroyed in reverse order of declaration, so tracker_ goes before c_. Detaching
    // it here keeps the character from holding a pointer to a dead tracker while it is destroyed
    // itself.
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
    // Cleared after the successful lookup above, so that a non-zero value further down could come
    // only from the lookups made through the stale handle.
    tracked.touched = 0;
    EXPECT_EQ(Character::GetTrackedEntity(&c_), &fallback);
    EXPECT_EQ(Character::GetTrackedEntityAlt(&c_), nullptr);  // the touched fallback has no body
    EXPECT_EQ(tracked.touched, 0);
    // With no live tracked entity to search for, the record lookup settles on the primary entry.
    EXPECT_EQ(Character::GetTrackedKnowledgeRecord(&c_), &primary_);
}

TEST_F(TrackedAccessors, ATrackedEntityThatIsNoCharacterGivesTheValidPrimaryRecord) {
    WorldEntity notACharacter;
    tracker_.tracked = notACharacter.GetHandle();
    EXPECT_EQ(Character::GetTrackedCharacterRecord(&c_), &primary_);

    // Changes validity alone; the entry is still the primary one, so the null result comes from
    // the validity check.
    primary_.valid = false;  // an invalid primary record is no answer
    EXPECT_EQ(Character::GetTrackedCharacterRecord(&c_), nullptr);

    // A tracked character with a valid record about it gives that record.
    primary_.valid = true;
    Character other;
    tracker_.tracked = other.GetHandle();
    aboutOther_.subject = other.GetHandle();
    // Both entries are valid from here on, so the result shows that a record about the tracked
    // character is preferred to the primary one.
    knowledge_->AppendEntry(&aboutOther_);
    EXPECT_EQ(Character::GetTrackedCharacterRecord(&c_), &aboutOther_);
}

class ControllerParameters : public ::testing::Test {
protected:
    // The registered records are locals of the test bodies and are gone by now. Without the reset
    // a later test could look up a name and get a dangling pointer.
    void TearDown() override { NameRegistry::Reset(); }
    // Sends a name hash to the controller as a key value and passes on whether the controller
    // accepted that parameter id. True doesn't mean that the name was found.
    static bool SetName(TaskController* controller, uint64_t id, uint64_t name) {
        const TypedValue value = TypedValue::MakeKey(name);
        return controller->SetParameter(id, &value, 0);
    }
    ScopedAssertThrow assertThrow_;
    Character c_;
};

// The option values tell the records apart: 5 is the named one, 9 the default, and 0 means that
// neither was used.
TEST_F(ControllerParameters, AnUnregisteredDefinitionTakesTheDefaultElseStaysEmpty) {
    CharacterDefinition named{};
    named.auxOption = 5;
    CharacterDefinition fallback{};
    fallback.auxOption = 9;
    NameRegistry::RegisterNamed(kNamedRecordNamespace, 0x1111, &named);
    TaskController* controller = c_.taskController;

    EXPECT_TRUE(SetName(controller, kTaskParamDefinition, 0x1111));
    EXPECT_EQ(Character::GetDefinitionRecord(&c_), &named);

    // The earlier definition must not linger: the option reads 0 here, not the 5 of the record set
    // just before.
    EXPECT_TRUE(SetName(controller, kTaskParamDefinition, 0x2222));
    EXPECT_EQ(Character::GetDefinitionAuxOption(&c_), 0) << "neither registered";
    ASSERT_NE(Character::GetDefinitionRecord(&c_), nullptr) << "callers read it without a test";
    EXPECT_FALSE(NamedRef::IsSet(&controller->definitionRef));

    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDefaultDefinitionName, &fallback);
    // The same name is sent again now that a default exists. The default supplies the data, yet
    // the controller still keeps the requested name 0x2222.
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
    // A count followed by two parallel arrays: the key at an index belongs to the record at the
    // same index, so 20 leads to second.
    const DataRecordTable table{2, keys, records};
    DataRecordRegistry registry{&table};
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);

    // Hits and misses alternate on one controller, so the miss on 15 also shows that the record
    // found for 20 is dropped. 15 lies between the two keys and the last value lies above both.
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

namespace {

// A character whose held item the test names.
class Holding : public Character {
public:
    void* GetHeldItem() const override { return held; }
    HeldItem* held = nullptr;
};

// The team comes from the primary user of an item the character holds itself: its own item
// first, then the player character's; the character's own team otherwise.
TEST(CharacterAccessors, EffectiveTeamIsTheTeamOfTheHeldItemsUserElseTheCharactersOwn) {
    // The two teams that matter are 3 for the character itself and 5 for the item's user, so a
    // result of 5 shows that an item was followed to its user.
    Holding c, player;
    Character user, stranger;
    c.team = 3;
    user.team = 5;
    HeldItem own{}, players{};
    const struct {
        const char* what;
        HeldItem* ownItem;
        const WorldEntity* ownHolder;
        const WorldEntity* ownUser;
        HeldItem* playerItem;
        const WorldEntity* playerHolder;
        uint8_t expected;
    } cases[] = {
        {"no item", nullptr, nullptr, nullptr, nullptr, nullptr, 3},
        {"its own item's user", &own, &c, &user, nullptr, nullptr, 5},
        {"an item someone else holds", &own, &stranger, &user, nullptr, nullptr, 3},
        {"an item without a user", &own, &c, nullptr, nullptr, nullptr, 3},
        {"the player's item held by the character", nullptr, nullptr, nullptr, &players, &c, 5},
        {"the player's item held by the player", nullptr, nullptr, nullptr, &players, &player, 3},
    };
    SetPlayerCharacter(&player);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        own.holder = k.ownHolder != nullptr ? k.ownHolder->GetHandle() : EntityHandle{};
        own.user = k.ownUser != nullptr ? k.ownUser->GetHandle() : EntityHandle{};
        players.holder = k.playerHolder != nullptr ? k.playerHolder->GetHandle() : EntityHandle{};
        // Set in every row, so for the player's item the holder alone decides: held by c it gives
        // 5, held by the player it gives 3.
        players.user = user.GetHandle();
        c.held = k.ownItem;
        player.held = k.playerItem;
        // Starts at a value no row expects, so an accessor that left the output unwritten would
        // fail the check.
        uint8_t out = 0xff;
        EXPECT_EQ(*Character::GetEffectiveTeam(&c, &out), k.expected);
    }
    // The player is a local of this test, so the global pointer must be cleared before it goes out
    // of scope.
    SetPlayerCharacter(nullptr);
}

// Adds the sources a focus can come from to the tracked character: a player with a filled player
// record, and settings registered by name.
class FocusTransforms : public TrackedAccessors {
protected:
    void SetUp() override {
        TrackedAccessors::SetUp();
        // Byte i holds i + 1, so the first is 1 and the last equals the size. Checking both ends
        // shows that the whole block was copied, as long as the size fits in a byte.
        for (int32_t i = 0; i < FocusTransform::kSettingsBytes; ++i)
            settings_[i] = static_cast<uint8_t>(i + 1);
        NameRegistry::Register(0x89c3b07b545891f, settings_);
        SetPlayerCharacter(&player_);
        // Makes the primary record one about the player, which is the link that leads to the
        // player record filled below.
        primary_.subject = player_.GetHandle();
        record_ = PlayerRecord80::ByIndex(0);
        PlayerRecord80::Reset(record_, 0);
        record_->stateA = 1;
        // Elements 0 and 2 come back as the x and z of the focus position, 4 and 6.
        const float value[4] = {4.0f, 0.0f, 6.0f, 0.0f};
        std::memcpy(record_->value, value, sizeof(value));
    }
    // Runs even when an ASSERT ends a test early, so the pointers to test locals, the head task
    // and the registry entry, are dropped here before the character is destroyed.
    void TearDown() override {
        c_.taskController->head = nullptr;
        PlayerRecord80::Reset(record_, 0);
        SetPlayerCharacter(nullptr);
        NameRegistry::Register(0x89c3b07b545891f, nullptr);
        c_.registryEntry = nullptr;
        TrackedAccessors::TearDown();
    }
    uint8_t settings_[FocusTransform::kSettingsBytes];
    Character player_;
    PlayerRecord80* record_ = nullptr;
};

// Without an attack-slot task the focus is where the primary record's player stands, with the
// named settings copied after it; a coordinated character under status flag 3 has none.
TEST_F(FocusTransforms, ThePrimaryRecordsPlayerGivesTheFocusUnlessTheCoordinatedHookAnswers) {
    FocusTransform out{};
    ASSERT_TRUE(Character::GetFocusTransform(&c_, &out));
    EXPECT_FLOAT_EQ(out.position.x, 4.0f);
    EXPECT_FLOAT_EQ(out.position.z, 6.0f);
    EXPECT_EQ(out.settings[0], 1);
    EXPECT_EQ(out.settings[FocusTransform::kSettingsBytes - 1], FocusTransform::kSettingsBytes);

    // The hook needs both conditions. The entry together with the flag gives no focus, while the
    // entry alone leaves the player record to answer.
    EventPost entry;
    c_.registryEntry = &entry;
    c_.statusFlags[3] |= 0x08;
    EXPECT_FALSE(Character::GetFocusTransform(&c_, &out)) << "coordinated, under flag 3";
    c_.statusFlags[3] &= ~0x08;
    EXPECT_TRUE(Character::GetFocusTransform(&c_, &out)) << "coordinated only";

    // Without a named settings record the copy is all zero; without a task controller there
    // is no task to ask.
    NameRegistry::Register(0x89c3b07b545891f, nullptr);
    // Filled with 0xff first, so the zeros checked below must have been written by the call and
    // can't be left over.
    std::memset(out.settings, 0xff, sizeof(out.settings));
    TaskController* controller = c_.taskController;
    c_.taskController = nullptr;
    EXPECT_TRUE(Character::GetFocusTransform(&c_, &out));
    // Put back straight after the call, since tear-down reaches through this pointer to clear the
    // task list.
    c_.taskController = controller;
    EXPECT_EQ(out.settings[0], 0);
    EXPECT_EQ(out.settings[FocusTransform::kSettingsBytes - 1], 0);

    primary_.subject = EntityHandle{};
    EXPECT_FALSE(Character::GetFocusTransform(&c_, &out)) << "a record about no player";
    primary_.valid = false;
    EXPECT_FALSE(Character::GetFocusTransform(&c_, &out)) << "no valid primary record";
}

// A running attack-slot task answers first: its slot and index, until it has ended.
TEST_F(FocusTransforms, ARunningAttackSlotTaskGivesItsSlotAndEndedGivesNone) {
    TaskAEAAParams params;
    TaskAEAAParams::Init(&params);
    TaskAEAA task(&params);
    task.slotLocation = LocationRef::At(Vec4{-2.0f, 1.0f, 9.0f, 1.0f});
    task.slotIndex = 4;
    c_.taskController->head = &task;
    FocusTransform out{};
    ASSERT_TRUE(Character::GetFocusTransform(&c_, &out));
    EXPECT_FLOAT_EQ(out.position.x, -2.0f);
    EXPECT_FLOAT_EQ(out.position.z, 9.0f);
    EXPECT_EQ(out.value, 4);
    EXPECT_EQ(out.settings[1], 2);

    // The task stays at the head of the list and the player record is still filled in, so the
    // refusal comes from the status alone.
    task.status = kTaskFinished;
    EXPECT_FALSE(Character::GetFocusTransform(&c_, &out)) << "the player record is not asked then";
}

// A module that stores its two placements apart, so a test sees which one was read.
class PlacementModule : public BehaviourModule {
public:
    // Placement 0 gives x = 1 with rotation w = 0, and placement 1 gives x = 2 with w = 1, so
    // either value identifies the placement.
    void GetStoredPlacement(int32_t which, Vec4* position, Quat* rotation) const override {
        *position = Vec4{static_cast<float>(which + 1), 0.0f, 0.0f, 1.0f};
        *rotation = Quat{0.0f, which == 0 ? 1.0f : 0.0f, 0.0f, which == 0 ? 0.0f : 1.0f};
    }
};

// Two module kinds keep the focus ahead of any task: the first with its first placement, the
// second with its second one once it has raised request B, and no focus before that.
TEST_F(FocusTransforms, TheTwoFocusModulesAnswerBeforeATaskWithTheirOwnPlacements) {
    TaskAEAAParams params;
    TaskAEAAParams::Init(&params);
    TaskAEAA task(&params);
    task.slotLocation = LocationRef::At(Vec4{-2.0f, 1.0f, 9.0f, 1.0f});
    // The task stays available in every row, so x = -2 marks an answer from the task. In the row
    // with request A it could have answered too, yet the module's refusal stands.
    c_.taskController->head = &task;
    PlacementModule module;
    c_.activeModule = &module;
    const struct {
        uint64_t id;
        uint8_t flags;
        bool answers;
        float x;
        float rotationW;
    } cases[] = {
        {0x907fbe164f436596, 0, true, 1.0f, 0.0f},
        {0x2b6691a035a1dca, BehaviourModule::kRequestB, true, 2.0f, 1.0f},
        {0x2b6691a035a1dca, BehaviourModule::kRequestA, false, 0.0f, 0.0f},
        {0x1234, BehaviourModule::kRequestB, true, -2.0f, 1.0f},  // another module: the task answers
    };
    for (const auto& k : cases) {
        module.nameId = k.id;
        module.flags = k.flags;
        FocusTransform out{};
        EXPECT_EQ(Character::GetFocusTransform(&c_, &out), k.answers) << std::hex << k.id;
        if (!k.answers) continue;
        EXPECT_FLOAT_EQ(out.position.x, k.x) << std::hex << k.id;
        EXPECT_FLOAT_EQ(out.rotation.w, k.rotationW) << std::hex << k.id;
        EXPECT_EQ(out.settings[1], 2) << "the settings are copied first";
    }
    // The module is a local and the fixture's tear-down doesn't clear this pointer, so it has to
    // be done here.
    c_.activeModule = nullptr;
}

// Either override flag with a live override handle gives that handle; otherwise the valid
// primary record's subject answers.
TEST_F(TrackedAccessors, EitherOverrideFlagWithALiveHandleGivesTheOverrideFocus) {
    WorldEntity overridden, subject;
    primary_.subject = subject.GetHandle();
    // The first row has a live handle without a flag and the last a flag without a live handle;
    // both fall back to the subject, so neither is enough alone.
    const struct {
        uint8_t first, second;
        bool live;
        const WorldEntity* expected;
    } cases[] = {
        {0, 0, true, &subject},
        {1, 0, true, &overridden},
        {0, 1, true, &overridden},
        {0, 1, false, &subject},
    };
    for (const auto& k : cases) {
        c_.overrideFlags[0] = k.first;
        c_.overrideFlags[1] = k.second;
        c_.overrideHandle = k.live ? overridden.GetHandle() : EntityHandle{};
        EntityHandle out;
        EXPECT_EQ(Character::GetDefaultFocusHandle(&c_, &out)->Resolve(), k.expected)
            << int(k.first) << int(k.second) << k.live;
    }
}

// Only property 30 on the held item counts for a link; no item counts for nothing.
TEST(CharacterAccessors, AHeldItemCountsForALinkOnlyWithProperty30) {
    Holding c;
    HeldItem item{};
    EXPECT_FALSE(Character::HeldItemHasProperty30(&c)) << "no item";
    c.held = &item;
    // A neighbouring value comes first, and 30 is then added at index 1, so the search has to
    // compare exactly and go past the first entry. The count must grow with the list.
    item.properties[0] = 31;
    item.propertyCount = 1;
    EXPECT_FALSE(Character::HeldItemHasProperty30(&c));
    item.properties[1] = 30;
    item.propertyCount = 2;
    EXPECT_TRUE(Character::HeldItemHasProperty30(&c));
}

}  // namespace
