/*
 * Checks when behaviour module 16 lets a character approach a record it knows, which record it
 * picks, how it walks there and how long it pauses after an end. A walker spawned by the
 * population fixture gets stub knowledge, and the tests edit that knowledge and the clock
 * directly. A run goes from Activate through a runner Sync into the record state, whose random
 * delay has to pass before the approach task is pushed. End stamps the time from which the retry
 * interval counts, and CanActivate reads it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module16.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/core/assert.h"
#include "engine/data/named_records.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/messages.h"
#include "gameplay/indexed_handle.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/action_tasks.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule16;

constexpr uint64_t kSettingsName = 0x5ca7000000000016;
// 5000 s in the upper 32 bits, which leaves room for the records dated 5 s and 50 s earlier.
constexpr GameTime kStart = GameTime{5000} << 32;

// A record in a group (or not), with its kind, its newest stamp, its last position and news.
class News : public KnowledgeEntryBase {
public:
    // A negative group gives back the default key, which the module reads as a record outside any
    // group. The const_cast is needed because the handle keeps a pointer to a non-const record.
    IndexedHandle GetIndexKey() const override {
        IndexedHandle key;
        if (group >= 0) key = IndexedHandle{const_cast<News*>(this), static_cast<uint16_t>(group), 1};
        return key;
    }
    GameTime* GetNewestStamp(GameTime* out) const override { return &(*out = stamp); }
    Vec4* GetReferencePosition(Vec4* out) const override { return &(*out = position); }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    int32_t group = 0;
    GameTime stamp = kStart;
    Vec4 position{10.0f, 0.0f, 0.0f, 1.0f};
    WorldEntity* subject = nullptr;
};

class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    void QueryRecords(PointerList64* out) const override {
        // Empties the caller's list first, so a reused list carries nothing over from an earlier
        // query.
        PointerList64::Clear(out);
        for (KnowledgeEntryBase* record : records) out->items[out->count++] = record;
    }
    KnowledgeEntryBase* primary = nullptr;
    std::vector<KnowledgeEntryBase*> records;
};

// A slot-4 component that takes every action and keeps it running, so the approach task stays.
class AcceptingActionComponent : public CharacterComponent4 {
public:
    bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
    bool IsActive() const override { return true; }
    bool IsRunning() const override { return true; }
};

// A subject that keeps the ids of the messages it was sent.
class Listener : public Character {
public:
    void HandleMessage(NamedMessage* message) override { heard.push_back(message->id); }
    std::vector<uint64_t> heard;
};

// A character on a manual clock that knows one grouped record of kind 3 as its primary.
class Module16Test : public PopulationFixture {
protected:
    // The walker belongs to the population fixture, so the base set-up runs first and the base
    // tear-down last. The module is built once the walker has its clock and knowledge.
    void SetUp() override {
        PopulationFixture::SetUp();
        walker_ = Spawn();
        walker_->behaviourState = BehaviourStateRecord::Create();  // released with the character
        walker_->clock = &clock_;
        walker_->knowledge = &knowledge_;
        record_.Kind = 3;
        knowledge_.primary = &record_;
        knowledge_.records = {&record_};
        // Registered but not yet referenced: until a test points approachSettingsRef at this name,
        // the module works with its own defaults.
        NameRegistry::Register(kSettingsName, &settings_);
        module_ = static_cast<Module*>(BuildBehaviourModule(16));
        ASSERT_NE(module_, nullptr);
        BehaviourModule::Init(module_, walker_, 16);
    }
    void TearDown() override {
        delete module_;
        TaskControllerBase::Clear(walker_->taskController);
        NameRegistry::Unregister(kSettingsName);
        // knowledge_ is a member of this fixture, so the walker must not still hold it when the
        // base fixture clears its population.
        walker_->knowledge = nullptr;
        PopulationFixture::TearDown();
    }
    bool CanActivate() {
        // Starts at 7 so that the check for 0 proves the module writes the value, whether it
        // answers yes or no.
        uint64_t value = 7;
        const bool answer = module_->CanActivate(walker_, &value);
        EXPECT_EQ(value, 0u);
        return answer;
    }
    void Advance(double seconds) { clock_.now += SecondsToTime(seconds); }
    // Moves the clock by raw ticks, to stop one tick short of a limit and then land exactly on it.
    void AdvanceTicks(GameTime ticks) { clock_.now += ticks; }
    // Null both when no task runs and when the current one is of another type, since the cast
    // fails either way.
    TaskFC99* CurrentApproach() const {
        return dynamic_cast<TaskFC99*>(TaskControllerBase::GetCurrentState(walker_->taskController));
    }
    // Activates, applies the switch and waits out the random delay of the record state.
    void StartOnRecord() {
        module_->Activate(walker_, 0, 0);
        StateRunner::Sync(&module_->runner);
        ASSERT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kApproachRecordState);
        EXPECT_EQ(CurrentApproach(), nullptr) << "the random delay runs first";
        // Taken to be longer than any delay the state may draw; a longer possible delay would
        // leave the tick below without an approach task.
        Advance(10.0);
        StateRunner::TickCurrent(&module_->runner);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, kStart, 0};
    ApproachSettings settings_{3.0f, 8.0f, 4.0f};
    Knowing knowledge_;
    News record_;
    Character* walker_ = nullptr;
    Module* module_ = nullptr;
};

// An ungrouped record shuts the grouped one out only when the kinds match: with the primary at
// kind 3, a loose record of kind 3 blocks the start and one of kind 5 does not.
TEST_F(Module16Test, StartsOnAGroupedRecordOfAKindNoUngroupedRecordCovers) {
    News loose;
    loose.group = -1;
    struct Case {
        const char* name;
        // The rows capture `loose` and the fixture by reference, which a plain function pointer
        // could not hold.
        std::function<void()> change;
        bool activates;
    };
    const Case cases[] = {
        {"grouped kind 3", [] {}, true},
        {"a kind-1 record", [&] { record_.Kind = 1; }, false},
        {"a kind-8 record", [&] { record_.Kind = 8; }, false},
        {"interaction mode 1", [&] { walker_->interactionModeWord = 1; }, false},
        {"suppressed", [&] { Entity::SetSuppressed(walker_, true); }, false},
        {"no record", [&] { knowledge_.primary = nullptr; }, false},
        {"kind 3 also outside a group",
         [&] {
             loose.Kind = 3;
             knowledge_.records.push_back(&loose);
         },
         false},
        {"another kind outside a group",
         [&] {
             loose.Kind = 5;
             knowledge_.records.push_back(&loose);
         },
         true},
    };
    for (const Case& c : cases) {
        // Restores what the rows change before the next one applies. The loose record's kind is
        // left as it is, since the rows that list it set its kind first.
        record_.Kind = 3;
        knowledge_.primary = &record_;
        knowledge_.records = {&record_};
        walker_->interactionModeWord = -1;
        Entity::SetSuppressed(walker_, false);
        c.change();
        EXPECT_EQ(CanActivate(), c.activates) << c.name;
    }
    Entity::ForgetActionLocks(walker_);
}

// After an end the module waits the retry interval: the default without a settings record,
// else the record's seconds.
TEST_F(Module16Test, WaitsTheRetryIntervalAfterAnEnd) {
    ASSERT_TRUE(CanActivate());
    module_->End(walker_);
    EXPECT_FALSE(CanActivate());
    AdvanceTicks(SecondsToTime(Module::kRetryDefault) - 1);
    EXPECT_FALSE(CanActivate());
    AdvanceTicks(1);
    EXPECT_TRUE(CanActivate()) << "exactly the interval has passed";

    // From here the record's retrySeconds replaces the default. The second End stamps anew, so the
    // time already waited does not count toward it.
    NamedRef::Init(&walker_->behaviourState->approachSettingsRef, kSettingsName, 0);
    module_->End(walker_);
    AdvanceTicks(SecondsToTime(settings_.retrySeconds) - 1);
    EXPECT_FALSE(CanActivate());
    AdvanceTicks(1);
    EXPECT_TRUE(CanActivate());
}

// The module is asked about a character other than the one it was initialised with. It has not
// ended yet, so no retry wait mixes in and the variant's own 5 s window decides alone.
TEST_F(Module16Test, AVariantEWaitsOutItsTimedWindow) {
    auto* variant = Spawn<CharacterVariantE>();
    variant->clock = &clock_;
    variant->knowledge = &knowledge_;
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(variant, &value));
    CharacterVariantE::SetTimedWindow(variant, 5.0f);
    EXPECT_FALSE(module_->CanActivate(variant, &value));
    Advance(5.0);
    EXPECT_TRUE(module_->CanActivate(variant, &value));
    variant->knowledge = nullptr;
}

// `older` lies 5 s before record_, and `loose` lies 50 s before it but is ungrouped, so `older`
// wins. `same` has the very stamp of `older` and comes later in the list: an equal stamp takes
// over from the one found first.
TEST_F(Module16Test, TheStalestGroupedRecordIsChosenAndATieGoesToTheLaterOne) {
    News older, same, loose;
    older.stamp = kStart - (GameTime{5} << 32);
    same.stamp = older.stamp;
    loose.stamp = kStart - (GameTime{50} << 32);
    loose.group = -1;
    knowledge_.records = {&record_, &older, &loose};
    EXPECT_EQ(Module::ChooseStalestRecord(walker_), &older) << "ungrouped records are not approached";
    knowledge_.records = {&record_, &older, &same};
    EXPECT_EQ(Module::ChooseStalestRecord(walker_), &same);
}

// The point's place along the segment is held between 0 and 1. On a segment from 0 to 4, x = -3
// gives -0.75 and becomes 0, x = 9 gives 2.25 and becomes 1, and x = 1 gives 0.25. The z of the
// point does not matter. A segment of a thousandth of a unit counts as a single point, the owner,
// instead of being divided by.
TEST(ApproachSegmentTest, TheOwnerToHolderProjectionClampsToItsEnds) {
    const Vec4 owner{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 holder{4.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        Vec4 point;
        Vec4 holder;
        float x;
    };
    const Case cases[] = {
        {{-3.0f, 0.0f, 2.0f, 1.0f}, holder, 0.0f},                     // behind the owner: s = 0
        {{9.0f, 0.0f, 2.0f, 1.0f}, holder, 4.0f},                      // past the holder: s = 1
        {{1.0f, 0.0f, 5.0f, 1.0f}, holder, 1.0f},                      // between
        {{3.0f, 0.0f, 3.0f, 1.0f}, {0.001f, 0.0f, 0.0f, 1.0f}, 0.0f},  // degenerate: the owner
    };
    for (const Case& c : cases) {
        const Vec4 at = Module::NearestOnSegment(c.point, owner, c.holder);
        EXPECT_FLOAT_EQ(at.x, c.x) << c.point.x;
        EXPECT_FLOAT_EQ(at.z, 0.0f);
    }
}

// After its random delay the record state walks to the record: directly (mode 4) inside the
// direct distance, else mode 2; a record with pending news tells its subject.
TEST_F(Module16Test, TheRecordStateWalksToTheRecordAndPassesItsNewsOn) {
    if (walker_->componentTable == nullptr) walker_->componentTable = CharacterComponentTable::Create();
    // Without a component that accepts the action and keeps it running, the approach task would
    // not last long enough to be inspected.
    ComponentTable::Set(walker_->componentTable, 4, new AcceptingActionComponent);
    NamedRef::Init(&walker_->behaviourState->approachSettingsRef, kSettingsName, 0);
    StartOnRecord();
    TaskFC99* task = CurrentApproach();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->params.actionKind, 2) << "10 m away, beyond the 4 m direct distance";
    EXPECT_NE(task->params.options & Module::kTaskFlagSet, 0);
    // The walk aims beside the record rather than at it: class offset 1 is added to the record's x
    // of 10.
    EXPECT_FLOAT_EQ(task->params.target.x, 10.0f + Character::classOffsets[1].x);
    module_->End(walker_);
    // End closes the module's run and Stop leaves the state it was in; with both done,
    // StartOnRecord can begin a second run.
    StateRunner::Stop(&module_->runner);

    Listener* subject = Spawn<Listener>(12.0f);
    // A real entry instead of the stub, because the pending news is a flag bit of the entry and
    // the subject is found through its perception.
    KnowledgeEntryA full;
    full.Initialise(walker_->GetHandle(), nullptr, 1);
    full.Kind = 3;
    full.Perception.subjectHandle = subject->GetHandle();
    full.Perception.lastPosition.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    full.SetIndexKey(IndexedHandle{&full, 2, 1});
    full.Flags1 |= KnowledgeEntry::kF1PendingPost;
    knowledge_.primary = &full;
    knowledge_.records = {&full};
    Advance(5.0);
    StartOnRecord();
    task = CurrentApproach();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->params.actionKind, 4) << "3 m away: direct";
    EXPECT_EQ(subject->heard, std::vector<uint64_t>{Module::kNewsMessage}) << "its news is passed on";
    module_->End(walker_);
    StateRunner::Stop(&module_->runner);
    // `full` is a local and goes out of scope here, so the knowledge is pointed back at the
    // fixture's record.
    knowledge_.primary = &record_;
    knowledge_.records = {&record_};
}

// The module stops for two reasons, a switch request or the loss of its record. The request lasts
// until the next activation clears it, and End writes the clock's time into lastEnd, from which
// the retry wait runs.
TEST_F(Module16Test, ASwitchRequestOrALostRecordEndsItAndTheEndStampsTheRetry) {
    module_->Activate(walker_, 0, 0);
    EXPECT_TRUE(module_->Update(walker_));
    module_->OnSwitchRequest(walker_, nullptr, nullptr);
    EXPECT_FALSE(module_->Update(walker_));
    module_->Activate(walker_, 0, 0);
    EXPECT_TRUE(module_->Update(walker_)) << "activation clears the request";
    knowledge_.primary = nullptr;
    EXPECT_FALSE(module_->Update(walker_));
    module_->End(walker_);
    EXPECT_EQ(module_->lastEnd, clock_.now);
}

}  // namespace
