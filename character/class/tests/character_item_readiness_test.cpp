/*
 * Checks three decisions: whether a character may act on its primary knowledge record, whether its
 * marked point is on screen, and whether an event tracker triggers or has expired. Small
 * subclasses turn the virtual answers, such as a record's age or CanActOnTarget, into plain fields
 * that a test can set. The fixture ties a definition, a knowledge object and one record to a
 * character. The first two tests then run tables of cases on that same character, so each case has
 * to set again what an earlier one may have changed.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "engine/data/named_records.h"
#include "engine/data/named_ref.h"
#include "engine/render/camera.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "tasks/task_controller.h"

namespace {

// One second is 1 << 32, which leaves the low 32 bits for fractions. The value is made a GameTime
// before the shift, because shifting a 32-bit int by 32 is undefined.
constexpr GameTime kSecond = GameTime{1} << 32;
constexpr uint64_t kDefinitionName = 0x5151;

class AgedRecord : public KnowledgeEntryBase {
public:
    // Stores the age in the caller's slot and returns that same slot: the assignment yields *out,
    // whose address is out again.
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    bool IsAlertable() const override { return alertable; }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    GameTime age = 0;
    bool alertable = false;
    WorldEntity* subject = nullptr;
};

// Stands in for a character's knowledge with a single record. It hands out whatever the test
// stored, and null until then.
class OneRecord : public ActorKnowledge {
public:
    OneRecord() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

// Refuses unless a test sets acts, so a target case can only succeed through this rule when it
// asked for it.
class Refusing : public Character {
public:
    bool CanActOnTarget() const override { return acts; }
    bool acts = false;
};

class ItemReadiness : public ::testing::Test {
public:
    void SetUp() override {
        // The character is given the name, not the address, and finds the definition through the
        // registry. The tests can therefore rewrite the member in place and the next call sees the
        // new rules.
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDefinitionName, &definition);
        const TypedValue value = TypedValue::MakeKey(kDefinitionName);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // character that has no definition.
        ASSERT_TRUE(character.taskController->SetParameter(kTaskParamDefinition, &value, 0));
        knowledge = new OneRecord;
        knowledge->record = &record;
        character.knowledge = knowledge;
        character.statusFlags[3] |= 0x20;
    }
    // The registry holds the address of a fixture member, so it is emptied before that member goes
    // away.
    void TearDown() override { NameRegistry::Reset(); }

    CharacterDefinition definition{};
    AgedRecord record;
    OneRecord* knowledge = nullptr;
    Refusing character;
};

// Acting on the primary record: the status bit and the feature come first, then the
// definition's rules, the record's age and, for a character subject, CanActOnTarget.
TEST_F(ItemReadiness, ActingOnThePrimaryRecordFollowsTheDefinitionTheAgeAndTheTarget) {
    Character subject;
    struct Case {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to; that is why the
        // fixture and the subject come in as arguments. Null means the case runs on the defaults.
        void (*prepare)(ItemReadiness* t, Character* subject);
        bool result;
    };
    const Case cases[] = {
        {"no target rule", nullptr, true},
        {"the status bit clear", [](ItemReadiness* t, Character*) { t->character.statusFlags[3] = 0; },
         false},
        {"the feature in use",
         [](ItemReadiness* t, Character*) {
             // Set together with actsAlways, so the false result shows that the feature is checked
             // ahead of the "always" rule.
             t->definition.flagBytes[4] = 1;
             t->definition.actsAlways = 1;
         },
         false},
        {"always, however old",
         [](ItemReadiness* t, Character*) {
             t->definition.actsAlways = 1;
             // Far beyond the 31 seconds that the next case finds too old, so only actsAlways can
             // explain the true result.
             t->record.age = 1000 * kSecond;
         },
         true},
        {"a record too old", [](ItemReadiness* t, Character*) { t->record.age = 31 * kSecond; }, false},
        {"only alertable records, this one is not",
         [](ItemReadiness* t, Character*) { t->definition.freshRecordOnly = 1; }, false},
        {"only alertable records, this one is",
         [](ItemReadiness* t, Character*) {
             t->definition.freshRecordOnly = 1;
             t->record.alertable = true;
         },
         true},
        {"a target rule, a character subject the character may not act on",
         [](ItemReadiness* t, Character* s) {
             t->definition.targetRule = 1;
             t->record.subject = s;
         },
         false},
        {"a target rule, a subject that is no character",
         [](ItemReadiness* t, Character*) { t->definition.targetRule = 1; }, true},
        {"a target rule, a character subject it may act on",
         [](ItemReadiness* t, Character* s) {
             t->definition.targetRule = 1;
             t->record.subject = s;
             t->character.acts = true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place so the registered address stays good. This and the lines below undo
        // the previous case; without them the cleared status bit of the second case would make the
        // later ones fail.
        definition = CharacterDefinition{};
        record.age = 0;
        record.alertable = false;
        record.subject = nullptr;
        character.statusFlags[3] = 0x20;
        character.acts = false;
        if (c.prepare != nullptr) c.prepare(this, &subject);
        EXPECT_EQ(Character::CanActOnPrimaryRecord(&character), c.result);
    }
}

// The marked point on screen: margin 0 takes the whole screen with its edges, a margin above
// one half the band of one minus it; nothing behind the view or with the view off.
TEST_F(ItemReadiness, TheMarkedPointIsOnScreenWithinTheMargin) {
    Camera* camera = Camera::Get(0);
    *camera = Camera{1, Vec4{0, 0, 0, 1}, Vec4{0, 0, 1, 0}, 0.70710678f, 100.0f};  // 90 degrees wide
    // At depth 10 a point's share of the screen width is (x + 10) / 20, so 3 gives 0.65 and 5
    // gives 0.75. Margin 0.3 accepts 0.3 to 0.7, which takes the first and not the second. Margin
    // 0.7 is above one half and becomes 1 - 0.7 = 0.3, with the same two results.
    struct Case {
        float x;
        float z;
        float margin;
        bool result;
    };
    // At depth 10 the screen spans x from -10 (left edge) to 10 (right edge).
    const Case cases[] = {
        {0.0f, 10.0f, 0.0f, true},  {9.99f, 10.0f, 0.0f, true},  {9.99f, 10.0f, 0.3f, false},
        {3.0f, 10.0f, 0.3f, true},  {5.0f, 10.0f, 0.3f, false},  {3.0f, 10.0f, 0.7f, true},
        {5.0f, 10.0f, 0.7f, false}, {0.0f, -10.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.z << " " << c.margin);
        character.transform.position = Vec4{c.x, 0.0f, c.z, 1.0f};
        EXPECT_EQ(Character::IsMarkedPointOnScreen(&character, c.margin), c.result);
    }
    // The point set next passed as the first case of the table, so the false result comes from the
    // inactive camera alone.
    camera->active = 0;
    character.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    EXPECT_FALSE(Character::IsMarkedPointOnScreen(&character, 0.0f));
    *camera = Camera{};
}

// The tracker's triggers, by the character's clock: a script stamp within 150 units, or the
// other party the script named.
TEST_F(ItemReadiness, TheTrackerTriggersOnARecentScriptStampOrTheNamedOtherParty) {
    EventTracker tracker;
    EntityClock clock{};
    clock.now = 1000 * kSecond;
    character.clock = &clock;
    const GameTime now = clock.now;
    Character other;
    EXPECT_FALSE(EventTracker::EvaluateTriggers(&tracker, &character, &other));
    // The limit is exclusive: a stamp 149 seconds old triggers and one exactly 150 seconds old
    // does not.
    tracker.triggerStamp = now - 149 * kSecond;
    EXPECT_TRUE(EventTracker::EvaluateTriggers(&tracker, &character, nullptr));
    tracker.triggerStamp = now - 150 * kSecond;
    EXPECT_FALSE(EventTracker::EvaluateTriggers(&tracker, &character, nullptr));
    // The stamp is still 150 seconds old, so the trigger below can only come from the named party.
    tracker.scriptEntityB = other.GetHandle();
    EXPECT_TRUE(EventTracker::EvaluateTriggers(&tracker, &character, &other));
    EXPECT_TRUE(EventTracker::HasExpired(&tracker, now)) << "a deadline never set has passed";
    // A deadline equal to the current time has not expired yet; it must lie strictly in the past.
    tracker.reactionDeadline = now;
    EXPECT_FALSE(EventTracker::HasExpired(&tracker, now));
    // The clock is a local and the character outlives it, so the pointer is taken back.
    character.clock = nullptr;
}

}  // namespace
