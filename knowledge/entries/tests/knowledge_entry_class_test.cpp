/*
 * Tests how knowledge entries treat subjects of the class that scripts name as class P, along with
 * the entry's area range, the subject's own sight and the aim points of a reach object. Which
 * class counts as class P is global state: the shared fixture only gives its entity a test class,
 * and a test makes that class count by calling SetScriptEntityClass, sometimes halfway through to
 * compare before and after. The area, group role and stand-down tests also drive global registries
 * and queues, so these are cleared before use and the coordinator registry again afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/shared_settings.h"
#include "engine/actors/subject_queue.h"
#include "engine/interaction/reach_object.h"
#include "engine/script/script_lookups.h"
#include "engine/spatial/spatial.h"
#include "engine/world/messages.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/tests/knowledge_fixture.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"

namespace {

// The class the game names class P, registered for these tests only.
ClassDescriptor* TestClassP() {
    return TestEntityClass("KnowledgeTestClassP");
}

// Answers the mode from a field, so a test can change it on a live entry without arranging the
// conditions that would lead to it.
class ModeEntry : public KnowledgeEntry {
public:
    int32_t GetMode() const override { return mode; }
    int32_t mode = 0;
};

class EntryClassTest : public KnowledgeFixture {
protected:
    // classP_ gets its type record here, but no class is named class P yet. A test that needs the
    // match has to name it itself.
    void SetUp() override {
        KnowledgeFixture::SetUp();
        SpatialScene::Clear();
        SharedSettingsRecord::Reset(GetSharedSettingsRecord());
        classP_.typeRecord = TypeRegistry::RecordOf(TestClassP());
    }
    void TearDown() override {
        // Tests name class P in their bodies and leave it named, so it is unset here. Otherwise
        // the next test would start with classP_ already counting as class P.
        SetScriptEntityClass(ScriptEntityClass::P, nullptr);
        SpatialScene::Clear();
        KnowledgeFixture::TearDown();
    }
    // Stands in for a real perception: it links the subject and copies its present position as the
    // last one known. Moving the subject later leaves that copy alone, so a test that wants
    // another perceived distance writes lastPosition.
    void StartAbout(KnowledgeEntry* entry, WorldEntity* subject, int32_t level = 2) {
        Start(entry, level);
        entry->Perception.subjectHandle = subject->GetHandle();
        entry->Perception.lastPosition.transform.position = subject->transform.position;
        entry->Perception.flags |= PerceptionRecord::kPositionUpdated;
    }

    WorldEntity classP_;
};

TEST_F(EntryClassTest, ClassPSubjectsTakeTheOverridesAndCountInMode3Only) {
    ModeEntry entry;
    StartAbout(&entry, &classP_);
    entry.mode = 3;
    // Both values are stored while no class is named, and the getters still answer 1.0. Storing an
    // override is therefore not enough; the subject's class decides at the time of the query.
    entry.SetForcedLevel(0.25f, false);
    entry.SetValue1(0.75f);
    EXPECT_FALSE(entry.IsClassPInMode3()) << "no class is class P until the game names one";
    EXPECT_FLOAT_EQ(entry.GetValueA(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(entry.GetValueB(0.0f), 1.0f);

    // Naming the class changes the answers of the existing entry, with no restart or update
    // between: 1.0 becomes the stored 0.25 and 0.75.
    SetScriptEntityClass(ScriptEntityClass::P, TestClassP());
    EXPECT_TRUE(entry.IsClassPInMode3());
    EXPECT_FLOAT_EQ(entry.GetValueA(0.0f), 0.25f);
    EXPECT_FLOAT_EQ(entry.GetValueB(0.0f), 0.75f);
    entry.mode = 2;
    EXPECT_FALSE(entry.IsClassPInMode3());

    // Same mode and forced level as the first entry, with class P still named, so the subject's
    // class is the only reason for the different answers.
    ModeEntry plain;
    StartAbout(&plain, &subject_);
    plain.mode = 3;
    plain.SetForcedLevel(0.25f, false);
    EXPECT_FALSE(plain.IsClassPInMode3());
    EXPECT_FLOAT_EQ(plain.GetValueA(0.0f), 1.0f) << "the override is for class-P subjects only";
}

TEST_F(EntryClassTest, TheAreaRangeHoldsWithoutAnAssignedAreaElseTheRangeMustExceedTheDistance) {
    // Taken from the freshly reset settings rather than written as a number, so the distances
    // below stay just outside and just inside whatever the default is.
    const float range = GetSharedSettingsRecord()->defaultRange;
    owner_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    subject_.transform.position = Vec4{0.0f, 0.0f, range + 5.0f, 1.0f};
    KnowledgeEntry entry;
    StartAbout(&entry, &subject_);
    // The perceived distance is range + 5, yet the answer is true: without an assigned area the
    // distance is not held against the entry.
    EXPECT_TRUE(entry.IsInsideAreaRange()) << "no assigned area";

    AreaPool* pool = GetAreaPool();
    AreaHandle area;
    ASSERT_TRUE(AreaPool::Add(pool, 77, Transform{}, &area));
    // The coordinator's area assignment gives the owner its area.
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    // The order matters: the registry must be running before the owner joins a coordinator, and
    // the owner must have joined before an area is assigned to it through that coordinator.
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    Character::JoinCoordinator(&owner_);
    AreaAssignment::AssignArea(&owner_, area);
    EXPECT_FALSE(entry.IsInsideAreaRange()) << "beyond the range";
    // Only the perceived position moves; the subject itself stays at range + 5. The true answer
    // shows that the entry measures to where it believes the subject to be.
    entry.Perception.lastPosition.transform.position = Vec4{0.0f, 0.0f, range - 1.0f, 1.0f};
    EXPECT_TRUE(entry.IsInsideAreaRange());
    // The assignment is not cleared, but its handle no longer leads to an area in the pool. That
    // counts like having no area, so range + 5 is inside again.
    AreaPool::Remove(pool, area);
    entry.Perception.lastPosition.transform.position = Vec4{0.0f, 0.0f, range + 5.0f, 1.0f};
    EXPECT_TRUE(entry.IsInsideAreaRange()) << "the area is gone";
    AreaAssignment::ClearAssignments();
    Character::LeaveCoordinator(&owner_);
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

TEST_F(EntryClassTest, TheSubjectsOwnSightNeedsItsSightOnAndAClearLine) {
    Character seer;
    // The subject looks at the owner here, not the other way round: the seer stands at the origin
    // and the target ten units along z.
    seer.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    owner_.transform.position = Vec4{0.0f, 1.6f, 10.0f, 1.0f};
    KnowledgeEntry entry;
    StartAbout(&entry, &seer);
    EXPECT_TRUE(entry.SubjectSightTest(&owner_));
    EXPECT_FALSE(entry.SubjectSightTest(nullptr));
    seer.sightState |= Character::kSightSuppressed;
    EXPECT_FALSE(entry.SubjectSightTest(&owner_)) << "sight suppressed";
    // Sight is switched on again so that the box alone can explain the next failure. It spans z 4
    // to 5 and y 0 to 3; a straight line between the two positions crosses it at heights of about
    // 0.64 to 0.8.
    seer.sightState &= static_cast<uint8_t>(~Character::kSightSuppressed);
    ASSERT_GE(SpatialScene::AddBox({-1, 0, 4, 1}, {1, 3, 5, 1}, {nullptr, 0, 1}), 0);
    EXPECT_FALSE(entry.SubjectSightTest(&owner_)) << "the line is blocked";

    KnowledgeEntry plain;
    StartAbout(&plain, &subject_);
    EXPECT_FALSE(plain.SubjectSightTest(&owner_)) << "a subject that is no character";
}

TEST_F(EntryClassTest, AReachSubjectAimsEveryDescribedPointAtOnePlace) {
    ReachObject reach;
    reach.transform.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    KnowledgeEntry entry;
    StartAbout(&entry, &reach);
    TargetDescription plain{};
    ASSERT_TRUE(entry.GetTargetDescription(&plain));
    EXPECT_EQ(plain.bytes[2], 0) << "no reach points offered";

    reach.reachCount = 2;
    TargetDescription out{};
    ASSERT_TRUE(entry.GetTargetDescription(&out));
    EXPECT_EQ(out.bytes[2], 1);
    // Both offsets are added to the object's own position, and every point of the description must
    // equal this sum, whichever point a reader picks.
    const Vec4 at =
        reach.transform.position + KnowledgeEntry::kThirdOffset + KnowledgeEntry::kDescriptionBase;
    for (const Vec4& p : out.points) {
        EXPECT_FLOAT_EQ(p.x, at.x);
        EXPECT_FLOAT_EQ(p.y, at.y);
        EXPECT_FLOAT_EQ(p.z, at.z);
    }
    // The heights differ between the two descriptions, so offering reach points really replaces
    // the ordinary aim point.
    EXPECT_NE(plain.points[0].y, out.points[0].y);
}

}  // namespace

namespace {

std::vector<uint64_t> g_standDownOwners;

// The id is read through the pointer that GetInt returns; the local only lends it storage.
void RecordStandDown(void* /*context*/, NamedMessage* message) {
    uint64_t id = 0;
    g_standDownOwners.push_back(*EventArg::GetInt(message->Arg(0), &id, 0));
}

}  // namespace

TEST_F(EntryClassTest, ALowSearchReturnsToWatchingButForgetsAClassPSubjectWhateverTheOwnerDoes) {
    SetScriptEntityClass(ScriptEntityClass::P, TestClassP());
    SubjectQueue::Clear();
    struct Case {
        const char* what;
        bool classP;
        bool busy;
        int32_t kind;
        // 3 means the search goes on, 0 that it ended. Being forgotten and returning to watching
        // both show as 0 here.
        int32_t level;  // the level after the low window
        bool posted;    // the subject went to the engine's subject queue
        uint64_t role;  // the group role the owner holds; 0 for none
    } cases[] = {
        {"a plain subject returns to watching", false, false, 0, 0, false, 0},
        {"a busy owner keeps searching a plain subject", false, true, 0, 3, false, 0},
        {"a class-P subject is forgotten even by a busy owner", true, true, 0, 0, false, 0},
        {"forgetting a kind-12 class-P subject posts it instead", true, false, 12, 3, true, 0},
        {"the search-hold role keeps a class-P search", true, false, 0, 3, false, 0x2a0c89412e1d5910},
        {"so does the search-keep role", true, false, 0, 3, false, 0x2e0cb1c10862e622},
        {"a plain subject is left whatever the role", false, false, 0, 0, false, 0x2e0cb1c10862e622},
    };
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    Character::JoinCoordinator(&owner_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActorCoordinator* group = Character::GetCoordinator(&owner_);
        ASSERT_NE(group, nullptr);
        if (c.role != 0) {
            ASSERT_TRUE(ActorCoordinator::TakeRole(group, &owner_, c.role, 0));
        }
        Character::BusyFlags(&owner_) = c.busy ? Character::kBusy : 0;
        SubjectQueue::Clear();
        KnowledgeEntryA entry;
        StartAbout(&entry, c.classP ? &classP_ : &subject_, 3);
        // Two updates are needed: the first opens the window, and the second, 151 units later,
        // finds it run out and decides what becomes of the search.
        entry.Update();  // the low window opens
        Advance(151);
        entry.Kind = c.kind;  // the update derives it from the subject
        entry.Update();
        EXPECT_EQ(entry.CurrentState()->GetLevel(), c.level);
        EXPECT_EQ(SubjectQueue::Count() != 0, c.posted);
        // The owner stays in the same group for the whole table, so a role left in place would
        // carry over into the next case.
        if (c.role != 0) ActorCoordinator::DropRole(group, &owner_, c.role);
    }
    Character::LeaveCoordinator(&owner_);
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    Character::BusyFlags(&owner_) = 0;
    SubjectQueue::Clear();
}

TEST_F(EntryClassTest, AMode3AlertAboutAClassPSubjectHoldsItsReactionUntilItsFirstUpdate) {
    SetScriptEntityClass(ScriptEntityClass::P, TestClassP());
    struct Case {
        const char* what;
        int32_t mode;
        bool classP;
        bool updated;
        bool reacts;
    } cases[] = {
        {"mode 3 about class P, just alerted", 3, true, false, false},
        {"after the state's first update", 3, true, true, true},
        {"mode 2 about class P", 2, true, false, true},
        {"mode 3 about a plain subject", 3, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModeEntry entry;
        entry.mode = c.mode;
        StartAbout(&entry, c.classP ? &classP_ : &subject_);
        // The cast also checks that level 2 runs an AlertState, whose ReactTest is asked directly
        // below.
        auto* state = dynamic_cast<AlertState*>(entry.CurrentState());
        ASSERT_NE(state, nullptr);
        if (c.updated) state->Update();
        EXPECT_EQ(state->ReactTest(), c.reacts);
    }
}

TEST_F(EntryClassTest, StandingDownFromAClassPSubjectPostsTheOwnersId) {
    owner_.scriptId = 0x77;
    g_standDownOwners.clear();
    GetGlobalMessageQueue()->Clear();
    RegisterNamedMessageListener(0x7332fdb4f7cac915, RecordStandDown, nullptr);
    const auto standDownFrom = [&](KnowledgeEntry* entry, WorldEntity* subject) {
        entry->Initialise(owner_.GetHandle(), nullptr, 1);
        entry->Perception.subjectHandle = subject->GetHandle();
        // SwitchToLevel leaves the change pending; SyncRunner then carries it out, which is when
        // the entry stands down.
        entry->SwitchToLevel(4);
        entry->SyncRunner();
    };
    KnowledgeEntryA unnamed;
    standDownFrom(&unnamed, &classP_);  // class P is not named yet
    SetScriptEntityClass(ScriptEntityClass::P, TestClassP());
    KnowledgeEntryA plain;
    standDownFrom(&plain, &subject_);
    KnowledgeEntryA entry;
    standDownFrom(&entry, &classP_);
    // The listener runs while the queue is pumped, so it must still be registered here. The three
    // entries share one owner, hence a single 0x77 means that just one of them posted.
    GetGlobalMessageQueue()->Pump();
    UnregisterNamedMessageListener(0x7332fdb4f7cac915, RecordStandDown, nullptr);
    EXPECT_EQ(g_standDownOwners, std::vector<uint64_t>{0x77});
}
