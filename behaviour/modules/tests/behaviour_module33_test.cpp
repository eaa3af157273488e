/*
 * Checks how BehaviourModule33 measures the hostiles around its owner, chooses a spot near the
 * distinguished character, picks partners and moves between its spot, use-point and target-task
 * states. Evaluate is the centre: it refreshes the distances and counts, then returns 0 to end the
 * module, 1 when it has switched state and 2 when the current state decides. The tests set stamps
 * relative to clock_ and call Evaluate, ChooseSpot, PickPartner or a state's tick directly.
 * Registry, team relations and the player character are shared by the process, so the fixture
 * resets what it changes. A derived fixture opens the second target's gates so that they can be
 * closed one at a time.
 */
#include <gtest/gtest.h>

#include "engine/actors/held_item.h"

#include <cfloat>
#include <functional>
#include <memory>
#include <vector>

#include "behaviour/modules/behaviour_module33.h"
#include "behaviour/modules/module_steps.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "components/ready_component.h"
#include "engine/animation/animation_selector.h"
#include "engine/interaction/object_registry.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/messages.h"
#include "engine/world/tag_set.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "entities/types/typed_object_entity.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/knowledge_tables.h"
#include "tasks/task_controller.h"
#include "world/attached_state.h"
#include "world/tests/population_fixture.h"

#include "tasks/task_types.h"
namespace {

using Module = BehaviourModule33;

constexpr uint8_t kOwnerTeam = 1;
constexpr uint8_t kHostileTeam = 2;

// What a hostile knows of the distinguished character: seen `age` ago, aware or not.
class SightingEntry : public KnowledgeEntryBase {
public:
    // The entity and its handle come from the same field, so both lookups agree on who is meant.
    WorldEntity* GetSubjectEntity() const override { return subject; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    bool HasSighting() const override { return true; }
    bool IsAware() const override { return aware; }
    const EntityClock* GetClock() const override { return clock; }
    GameTime* GetLastSeenStamp(GameTime* out, int32_t) const override {
        *out = clock->now - age;
        return out;
    }
    WorldEntity* subject = nullptr;
    const EntityClock* clock = nullptr;
    GameTime age = 0;
    bool aware = false;
};

// The distinguished character at the origin; a variant-D owner of team 1 at x = 10 with
// module 33 and an event tracker that has just registered the distinguished character.
class Module33Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        TypeRegistry::Build();
        // The module counts only characters of related teams, so this relation must exist before a
        // test adds a hostile.
        TeamRelations::SetHostile(TeamRelations::GetTable(), kOwnerTeam, kHostileTeam, true);
        player_ = EnterAt(0.0f);
        SetPlayerCharacter(player_);
        owner_ = EnterAt<CharacterVariantD>(10.0f);
        owner_->team = kOwnerTeam;
        owner_->clock = &clock_;
        // A stamp of this moment keeps the tracker's time limit from ending the module; tests that
        // need an old stamp move it back.
        tracker_.playerStamp = clock_.now;
        owner_->eventTracker = &tracker_;
        ASSERT_TRUE(BehaviourModule::Init(&module_, owner_, 33));
        // Lets the world take in the characters just entered, so the module's walk can find them.
        Settle();
        ObjectRegistry::Reset();
    }
    void TearDown() override {
        // The runner goes first, while the owner and the tracker its states work with are still in
        // place.
        StateRunner::Destroy(&module_.runner);
        owner_->eventTracker = nullptr;
        // Tests lend hostiles knowledge held in local variables, already gone by now; the
        // population must not be torn down with those pointers set.
        for (Character* h : hostiles_) h->knowledge = nullptr;
        ObjectRegistry::Reset();
        TeamRelations::Reset(TeamRelations::GetTable());
        PopulationFixture::TearDown();
    }
    Character* AddHostile(Vec4 at, bool watched = true) {
        Character* h = EnterAt(at.x);
        // Entering takes only an x, so the full position is written afterwards and settled with
        // the rest.
        h->transform.position = at;
        h->team = kHostileTeam;
        h->clock = &clock_;
        // Unwatched hostiles keep their own type. They still count as hostiles but do not qualify
        // as partners or make the module eligible.
        if (watched) h->typeRef.key = Module::kWatchedType;
        Settle();
        hostiles_.push_back(h);
        return h;
    }
    void FlagStandAside(Character* h) {
        const uint64_t key = Module::kStandAsideKey;
        SortedKeyInsertResult result;
        // The mark is a named value on the character itself, inserted or overwritten, so flagging
        // twice does no harm.
        LockedKeyVector::InsertOrAssign(h->GetNamedValues(), &result, &key, TypedValue::MakeBool(true));
    }
    RegistryObject* AddSpot(Vec4 at, float cost, uint64_t secondId = 0) {
        auto object = std::make_unique<RegistryObject>();
        object->position = at;
        object->kindKey = Module::kSpotKind;
        object->useLocation = at;
        object->useCost = cost;
        object->secondId = secondId;
        // The registry is given the raw pointer; ownership stays with spots_. Holding the objects
        // by unique_ptr keeps their addresses fixed when the vector grows.
        EXPECT_TRUE(ObjectRegistry::Add(object.get()));
        spots_.push_back(std::move(object));
        return spots_.back().get();
    }
    void Spot(LocationRef* location, Vec4* position, uint64_t* id, const Vec4& previous = kNoPosition) {
        *location = LocationRef{};
        // Starts from no position, so a test can tell a chosen spot from none. By default there is
        // no previous spot either, and each candidate pays its cost.
        location->position = kNoPosition;
        module_.ChooseSpot(location, position, id, previous);
    }

    EntityClock clock_{0, Units(100000), 0};
    Character* player_ = nullptr;
    CharacterVariantD* owner_ = nullptr;
    EventTracker tracker_;
    BehaviourModule33 module_;
    std::vector<Character*> hostiles_;
    std::vector<std::unique_ptr<RegistryObject>> spots_;
};

TEST_F(Module33Test, OnlyAVariantDCharacterStartsAndOnlyWithAWatchedRelatedCharacterAbout) {
    // Starts at a value other than 0, so the later check shows that a successful call writes it.
    uint64_t value = 5;
    EXPECT_FALSE(module_.CanActivate(owner_, &value)) << "no watched character stands about";
    Character* other = AddHostile(Vec4{20.0f, 0.0f, 0.0f, 1.0f}, false);
    EXPECT_FALSE(module_.CanActivate(owner_, &value)) << "of another type";
    // One character is changed step by step, so each answer turns on a single property: first its
    // type, then its team, then the distinguished character.
    other->typeRef.key = Module::kWatchedType;
    EXPECT_TRUE(module_.CanActivate(owner_, &value));
    EXPECT_EQ(value, 0u);
    other->team = kOwnerTeam;
    EXPECT_FALSE(module_.CanActivate(owner_, &value)) << "not in a related team";
    other->team = kHostileTeam;
    SetPlayerCharacter(nullptr);
    EXPECT_FALSE(module_.CanActivate(owner_, &value)) << "without the distinguished character";
    SetPlayerCharacter(player_);
    EXPECT_FALSE(Module::IsEligible(other)) << "not a variant-D character";
}

TEST_F(Module33Test, TheEvaluationMeasuresEveryCountedHostileAndSkipsTheStandAsideOnesDistances) {
    Character* near = AddHostile(Vec4{12.0f, 0.0f, 0.0f, 1.0f});
    Character* far = AddHostile(Vec4{4.0f, 0.0f, 0.0f, 1.0f});
    // At 0.5 m from the owner it would be the nearest of all, so a distance taken from it could
    // not go unnoticed.
    Character* aside = AddHostile(Vec4{10.5f, 0.0f, 0.0f, 1.0f});
    FlagStandAside(aside);
    CharacterKnowledge knowledge;
    SightingEntry entry;
    entry.subject = player_;
    entry.clock = &clock_;
    // Only this hostile has knowledge, so the shortest age and the aware count both come from this
    // one entry.
    entry.age = Units(40);
    entry.aware = true;
    knowledge.AppendEntry(&entry);
    far->knowledge = &knowledge;

    EXPECT_EQ(module_.Evaluate(owner_), 1) << "no spot taken yet: the spot state is entered at once";
    EXPECT_TRUE(module_.InState(Module::kPlayerSpotState));
    EXPECT_EQ(module_.hostileCount, 3) << "the stand-aside hostile counts";
    EXPECT_EQ(module_.awareCount, 1);
    EXPECT_EQ(module_.shortestKnowledgeAge, Units(40));
    // The owner is at x = 10 and the distinguished character at 0. The hostile at 12 is 2 from the
    // owner and 12 from the other; the one at 4 is 6 and 4. So the order of near and far is
    // reversed between the two measurements.
    EXPECT_FLOAT_EQ(module_.nearestHostile, 2.0f) << "not the stand-aside one at 0.5";
    EXPECT_FLOAT_EQ(module_.secondNearestHostile, 6.0f);
    EXPECT_FLOAT_EQ(module_.nearestHostileToPlayer, 4.0f);
    EXPECT_FLOAT_EQ(module_.secondNearestHostileToPlayer, 12.0f);
    EXPECT_EQ(module_.hostileNearestPlayer, far->transform.position);
    EXPECT_EQ(module_.nearestHostileTargeting, FLT_MAX) << "nobody targets the owner";
    (void)near;
    // Both objects are locals and the entry is destroyed first, so it leaves the list before that
    // happens.
    knowledge.UnlinkEntry(&entry);
}

TEST_F(Module33Test, AnAimingHostileIsMeasuredAtItsAimSegmentsNearestPoint) {
    Character* h = AddHostile(Vec4{10.0f, 0.0f, 20.0f, 1.0f});
    CharacterSnapshot snapshot;
    // The segment runs from the hostile at z = 20 to the aim at z = 4, straight towards the owner
    // at z = 0, so its near end is 4 m away.
    snapshot.aim = Vec4{10.0f, 0.0f, 4.0f, 1.0f};
    CharacterSnapshot::SetFlag(&snapshot, 0, 6, true);
    h->attachedState = &snapshot;
    module_.Evaluate(owner_);
    EXPECT_FLOAT_EQ(module_.nearestHostile, 4.0f) << "the aim's end stands 4 m from the owner";
    // Start and end coincide, a case where projecting onto the segment would divide by zero; the
    // result must be the plain distance of 20.
    snapshot.aim = h->transform.position;
    module_.Evaluate(owner_);
    EXPECT_FLOAT_EQ(module_.nearestHostile, 20.0f) << "a segment of no length is the hostile's position";
    // The aim point is put back but the flag is off: the point counts only while the flag is set.
    CharacterSnapshot::SetFlag(&snapshot, 0, 6, false);
    snapshot.aim = Vec4{10.0f, 0.0f, 4.0f, 1.0f};
    module_.Evaluate(owner_);
    EXPECT_FLOAT_EQ(module_.nearestHostile, 20.0f) << "a snapshot that does not aim";
    // The snapshot is a local, so the hostile must drop it before the test returns.
    h->attachedState = nullptr;
}

TEST_F(Module33Test, TheTrackerTimeEndsTheModuleOnlyPastItsLimitAndNoTrackerEndsItAtOnce) {
    module_.Activate(owner_, 0, 0);
    // The limit is inclusive: at exactly kTrackerLimit the module goes on, and a single time unit
    // more ends it.
    tracker_.playerStamp = clock_.now - Module::kTrackerLimit;
    EXPECT_NE(module_.Evaluate(owner_), 0) << "exactly 2220 s keeps the module";
    tracker_.playerStamp -= 1;
    EXPECT_EQ(module_.Evaluate(owner_), 0);
    EXPECT_FALSE(module_.Update(owner_));
    // Each cause is undone before the next is tried, so the 0 that follows can only come from the
    // new one.
    tracker_.playerStamp = clock_.now;
    SetPlayerCharacter(nullptr);
    EXPECT_EQ(module_.Evaluate(owner_), 0) << "no distinguished character";
    SetPlayerCharacter(player_);
    owner_->eventTracker = nullptr;
    EXPECT_EQ(module_.Evaluate(owner_), 0);
    owner_->eventTracker = &tracker_;
    // With tracker and distinguished character back in place, Update can only fail because of the
    // request.
    module_.OnSwitchRequest(owner_, "", "");
    EXPECT_FALSE(module_.Update(owner_)) << "the stop request ends it";
}

TEST_F(Module33Test, ThePartnerCursorRotatesAndWrapsToTheFirstQualifyingCharacter) {
    Character* a = AddHostile(Vec4{30.0f, 0.0f, 0.0f, 1.0f});
    Character* b = AddHostile(Vec4{40.0f, 0.0f, 0.0f, 1.0f});
    AddHostile(Vec4{50.0f, 0.0f, 0.0f, 1.0f}, false);  // of another type
    // A reference into the tracker, so it shows whatever the latest PickPartner wrote.
    const EventTracker::TargetSpec& spec = tracker_.targetSpecs[EventTracker::kPartnerSpec];
    struct Step {
        int32_t cursorBefore;
        const Character* chosen;
        int32_t cursorAfter;
    };
    // The cursor counts qualifying characters already served. With two of them, 0 takes the first
    // and 1 the second; 2 and 7 are both past the end, so they wrap to the first and leave the
    // cursor at 1, not at 3 or 8.
    const Step steps[] = {{0, a, 1}, {1, b, 2}, {2, a, 1}, {7, a, 1}};
    for (const Step& s : steps) {
        module_.partnerCursor = s.cursorBefore;
        module_.PickPartner();
        EXPECT_EQ(spec.entity, s.chosen->GetHandle()) << s.cursorBefore;
        EXPECT_EQ(module_.partnerCursor, s.cursorAfter);
    }
    EXPECT_EQ(spec.value, 18.5f);
    EXPECT_EQ(spec.secondValue, 0.15f);
    EXPECT_EQ(spec.bytes[0], 0);
    EXPECT_EQ(spec.bytes[1], 0) << "the byte the initialiser leaves is written 0";
    EXPECT_EQ(spec.bytes[3], 1);
    EXPECT_EQ(spec.pointMode, 0);
    EXPECT_EQ(spec.point, kNoPosition);

    // Ready less than 900 s ago, or standing aside: nobody qualifies, the spec stays cleared.
    CharacterComponent readyA, readyB;
    // One second short of the 900 s pause, so neither is ready to be picked again.
    readyA.stamp = readyB.stamp = clock_.now - Units(899);
    for (auto [c, ready] : {std::pair{a, &readyA}, std::pair{b, &readyB}}) {
        if (c->componentTable == nullptr) c->componentTable = CharacterComponentTable::Create();
        c->GetComponentTable()->readyComponent = ready;
    }
    module_.PickPartner();
    // The spec held a partner from the steps above, so an entity that is no longer live shows that
    // it is cleared even when nobody is found.
    EXPECT_FALSE(spec.entity.IsLive());
    EXPECT_EQ(spec.point, kNoPosition);
    // The ready components are locals; the tables outlive them and must not keep the pointers.
    for (Character* c : {a, b}) c->GetComponentTable()->readyComponent = nullptr;
}

TEST_F(Module33Test, TheSpotScoreWeighsThreatsAndDistanceAndSparesThePreviousSpotItsCost) {
    AddHostile(Vec4{-20.0f, 0.0f, 0.0f, 1.0f});  // a threat near the second spot
    // Half the distance to the distinguished character is taken off the score, so 3 m costs 1.5
    // and 8 m costs 4.
    RegistryObject* close = AddSpot(Vec4{3.0f, 0.0f, 0.0f, 1.0f}, 4.0f, 0x11);
    AddSpot(Vec4{-18.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0x22);
    AddSpot(Vec4{1.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0x33);  // too near the distinguished character
    RegistryObject* cheap = AddSpot(Vec4{0.0f, 0.0f, 8.0f, 1.0f}, 0.0f, 0x44);
    LocationRef location;
    Vec4 position;
    uint64_t id = 0;
    // close: 20 + 10 - 4 - 1.5 = 24.5; cheap: 20 + 10 - 0 - 4 = 26; the second stands 2 m
    // from the threat, inside its minimum distance.
    Spot(&location, &position, &id);
    EXPECT_EQ(id, 0x44u);
    EXPECT_EQ(position, cheap->position);
    EXPECT_EQ(LocationRef::GetPosition(location), cheap->useLocation);
    // The cost goes up from 4 to 6, which would give 22.5 and lose to 26. It wins only because the
    // previous spot, recognised by its position, is spared the cost: 20 + 10 - 1.5 = 28.5.
    close->useCost = 6.0f;
    Spot(&location, &position, &id, close->position);
    EXPECT_EQ(id, 0x11u) << "the previous spot is not charged its cost: 28.5";
    // While this is 0 the special spot gets 5 extra points; without them it scores 24 and loses to
    // the 26 of 0x44.
    tracker_.specialSpot = 0;
    AddSpot(Vec4{0.0f, 0.0f, -12.0f, 1.0f}, 0.0f, Module::kSpecialSpot);
    Spot(&location, &position, &id);
    EXPECT_EQ(id, Module::kSpecialSpot) << "20 + 10 - 6 + 5 = 29";
    tracker_.specialSpot = 1;
    Spot(&location, &position, &id);
    EXPECT_EQ(id, 0x44u) << "no bonus once the special spot was taken";
}

TEST_F(Module33Test, ACandidateListPastItsRoomKeepsTheFirstOnesInFilingOrder) {
    // The first of these, at z = 10, scores 25 and is the best that fits. The one filed last, at z
    // = 3, would score 28.5, so choosing id 100 shows that it was dropped and not swapped in.
    for (int32_t i = 0; i < Module::kCandidateCapacity; ++i)
        AddSpot(Vec4{0.0f, 0.0f, 10.0f + static_cast<float>(i), 1.0f}, 0.0f, 100 + i);
    AddSpot(Vec4{0.0f, 0.0f, 3.0f, 1.0f}, 0.0f, 0x99);  // the best, but the 65th
    LocationRef location;
    Vec4 position;
    uint64_t id = 0;
    Spot(&location, &position, &id);
    EXPECT_EQ(id, 100u);
}

TEST_F(Module33Test, ASpotWithinAThreatsMinimumDistanceIsNeverChosen) {
    AddHostile(Vec4{0.0f, 0.0f, 10.0f, 1.0f});
    AddSpot(Vec4{0.0f, 0.0f, 8.0f, 1.0f}, 0.0f, 0x44);  // 2 m from the threat
    LocationRef location;
    Vec4 position;
    uint64_t id = 0;
    Spot(&location, &position, &id);
    // The only candidate is refused outright, so nothing is chosen and the id stays 0; a low score
    // alone would still have let it win.
    EXPECT_EQ(id, 0u);
}

TEST_F(Module33Test, AThreatListPastItsRoomKeepsTheFirstOnesInWalkOrder) {
    // These fill the list from far away, near x = 200 and z = 200, where none of them affects the
    // spot at z = 8.
    for (int32_t i = 0; i < Module::kThreatCapacity; ++i)
        AddHostile(Vec4{200.0f + 3.0f * static_cast<float>(i), 0.0f, 200.0f, 1.0f});
    // At 1 m from the spot it would rule the spot out if it were counted. That the spot is still
    // chosen shows that the list ignores whatever comes after its capacity.
    AddHostile(Vec4{0.0f, 0.0f, 9.0f, 1.0f});  // beside the only spot, but the 33rd threat
    AddSpot(Vec4{0.0f, 0.0f, 8.0f, 1.0f}, 0.0f, 0x44);
    LocationRef location;
    Vec4 position;
    uint64_t id = 0;
    Spot(&location, &position, &id);
    EXPECT_EQ(id, 0x44u);
}

TEST_F(Module33Test, AnEndAfterTwoSpotUpdatesReleasesEachMarkerOnce) {
    AddSpot(Vec4{0.0f, 0.0f, 8.0f, 1.0f}, 0.0f, 0x44);
    // The counter is shared by the process, so only its growth from here is compared.
    const int32_t before = Handle16::ReleasedCount();
    Module::SwitchToState(&module_, Module::kPlayerSpotState);
    StateRunner::Sync(&module_.runner);
    const EntityHandle first = module_.marker;
    ASSERT_TRUE(first.IsLive()) << "the entry placed a marker";
    // The test takes over the marker entities, since the module releases only its handles; the
    // pointer is resolved now, while the module still holds the first one.
    std::unique_ptr<TypedObjectEntity> firstMarker(TypedObjectEntity::Cast(first.Resolve()));
    EXPECT_EQ(Handle16::ReleasedCount(), before);
    // The spot moves: with no task running and no target, a new marker replaces the first.
    spots_.back()->position = spots_.back()->useLocation = Vec4{0.0f, 0.0f, 9.0f, 1.0f};
    // A running task would keep the state from placing a new marker on this tick.
    ModuleSteps::CancelTask(owner_);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_.runner));
    ASSERT_TRUE(module_.marker.IsLive());
    EXPECT_NE(module_.marker, first);
    std::unique_ptr<TypedObjectEntity> secondMarker(TypedObjectEntity::Cast(module_.marker.Resolve()));
    // Replacing the marker gives back the old handle, one release; End gives back the second, and
    // a second End finds none left.
    EXPECT_EQ(Handle16::ReleasedCount(), before + 1);
    module_.End(owner_);
    EXPECT_EQ(Handle16::ReleasedCount(), before + 2);
    EXPECT_FALSE(module_.marker.IsLive());
    module_.End(owner_);
    EXPECT_EQ(Handle16::ReleasedCount(), before + 2) << "nothing is released twice";
    // Takes both entities out of the world before the unique pointers delete them.
    for (TypedObjectEntity* marker : {firstMarker.get(), secondMarker.get()}) marker->Remove();
}

TEST_F(Module33Test, AUsePointTickWithin450SecondsOfTheActivityStampDoesNothing) {
    Module::SwitchToState(&module_, Module::kUsePointState);
    StateRunner::Sync(&module_.runner);
    // One unit short of the full pause, the last moment at which the tick must still hold back.
    owner_->activityStamp = clock_.now - Module::kActivityPause + 1;
    EXPECT_TRUE(StateRunner::TickCurrent(&module_.runner));
    StateRunner::Sync(&module_.runner);
    EXPECT_TRUE(module_.InState(Module::kUsePointState));
}

}  // namespace

namespace {

TEST_F(Module33Test, TheTimeGatesChooseTheSpotOnlyOnceTheLastTargetTaskIsOver150SecondsPast) {
    struct Case {
        GameTime targetTaskAgo;
        bool holding;
        int32_t result;
    };
    // The gate is strict: at exactly 150 s nothing happens, and one unit later the spot state is
    // entered. Holding the linked item keeps it shut even after 400 s.
    const Case cases[] = {{Units(150), false, 2}, {Units(150) + 1, false, 1}, {Units(400), true, 2}};
    Character item;
    for (const Case& k : cases) {
        // An active state makes Evaluate answer 2 whatever the stamps say, so each case starts
        // with a stopped runner.
        StateRunner::Stop(&module_.runner);
        StateRunner::Sync(&module_.runner);
        module_.targetTaskEnd = clock_.now - k.targetTaskAgo;
        // A spot use ending now is the same in all the cases, so they differ only in targetTaskEnd
        // and in whether the item is held.
        module_.spotUseEnd = clock_.now;
        owner_->linkedObject = k.holding ? item.GetHandle() : EntityHandle{};
        owner_->linkedItemId = k.holding ? Module::kLinkedItem : 0;
        EXPECT_EQ(module_.Evaluate(owner_), k.result) << k.targetTaskAgo;
        EXPECT_EQ(module_.InState(Module::kPlayerSpotState), k.result == 1);
        // Evaluate also keeps the holding tag in step with the item: present when it is held,
        // absent otherwise.
        EXPECT_EQ(TagSet::Find(&owner_->engagement.tags, Module::kHoldingTag) >= 0, k.holding);
    }
    EXPECT_EQ(module_.Evaluate(owner_), 2) << "no switch while the state decides";
}

TEST_F(Module33Test, TheTargetTaskStateStampsItsEndAndFallsBackToUsingPoints) {
    Module::SwitchToState(&module_, Module::kTargetTaskState);
    StateRunner::Sync(&module_.runner);
    EXPECT_EQ(module_.Evaluate(owner_), 2) << "the evaluation never leaves it";
    // With no opportunity task to wait for, one tick is enough to stamp the end and ask for the
    // next state, which Sync then enters.
    EXPECT_TRUE(StateRunner::TickCurrent(&module_.runner));
    StateRunner::Sync(&module_.runner);
    EXPECT_EQ(module_.targetTaskEnd, clock_.now) << "no opportunity task runs";
    EXPECT_TRUE(module_.InState(Module::kUsePointState));
}

// Using points runs the repeated action task on the point controller; the target state runs
// the linked-item task on the tracker's set spec with the module's item, already in hand.
TEST_F(Module33Test, ThePointAndTargetStatesHandTheirTasksToTheController) {
    Module::SwitchToState(&module_, Module::kUsePointState);
    StateRunner::Sync(&module_.runner);
    const TaskNode* task = TaskControllerBase::GetCurrentState(owner_->taskController);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task, TaskF4A6::StaticType()));
    const auto* points = static_cast<const TaskF4A6*>(task);
    // Looks at bits 1 to 3 only: bit 1 must be set, bits 2 and 3 clear, and the others may be
    // anything.
    EXPECT_EQ(points->params.action.flags & 0x0e, 0x02);
    EXPECT_EQ(points->params.action.request.type, Module::kPointController);

    // The release needs the equip object to release with.
    owner_->componentTable = CharacterComponentTable::Create();  // the entity deletes it
    EquipObject equip;
    static_cast<CharacterComponentTable*>(owner_->componentTable)->equipObject = &equip;
    Character partner;
    // Only the second spec is filled; the first stays unset, so the state has to fall through to
    // this one.
    EventTracker::TargetSpec& second = tracker_.targetSpecs[EventTracker::kSecondSpec];
    second.entity = partner.GetHandle();
    second.values[0] = 0x55;
    second.flag = 1;
    Module::SwitchToState(&module_, Module::kTargetTaskState);
    StateRunner::Sync(&module_.runner);
    task = TaskControllerBase::GetCurrentState(owner_->taskController);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task, Task51FA::StaticType()));
    const Task51FAParams& record = static_cast<const Task51FA*>(task)->params;
    EXPECT_EQ(record.itemKey, Module::kLinkedItem);
    EXPECT_EQ(record.alreadySpawned, 1);
    EXPECT_EQ(record.endFlag, 0);
    EXPECT_EQ(record.linkedEntity, partner.GetHandle()) << "the second spec, the first being unset";
    // The state and its task end while the equip object is still attached; only then does the
    // table let go of this local.
    StateRunner::Stop(&module_.runner);
    TaskControllerBase::CancelCurrent(owner_->taskController);
    static_cast<CharacterComponentTable*>(owner_->componentTable)->equipObject = nullptr;
    // Empties the spec, because the partner its handle refers to is about to be destroyed.
    second = EventTracker::TargetSpec{};
}

// The linked object a thrower spawns, as the engine's class of that type would make it.
struct LinkedObject : WorldEntity {};
ClassDescriptor g_linkedObjectClass;
// Runs while globals are initialised, so the type is registered before a test body calls
// TypeRegistry::Build. The descriptor is declared above because it has to exist by then.
[[maybe_unused]] const bool kLinkedObjectRegistered = [] {
    TypeRegistry::Register(
        &g_linkedObjectClass, nullptr, CharacterVariantD::kLinkedObjectType,
        [](void*, void* place) { return FactoryCreate<LinkedObject>(place); }, 0, kWorldEntityTypeHash);
    return true;
}();

TEST_F(Module33Test, TheLinkedItemMessagesChangeWhatTheAnimationSelectorIsKeyedBy) {
    TypeRegistry::Build();
    AnimationSelector selector;
    SetAnimationSelector(owner_, &selector);
    NamedMessage message;
    message.id = Module::kSpawnLinkedMessage;
    module_.OnMessage(owner_, &message);
    WorldEntity* linked = owner_->linkedObject.Resolve();
    ASSERT_NE(linked, nullptr) << "spawned from the item";
    EXPECT_TRUE(module_.HoldsLinkedItem());
    // Kept for comparison: what matters is that the key differs between holding and not holding,
    // not its value.
    const uint64_t holdingKey = selector.key;
    message.id = Module::kDropLinkedMessage;
    module_.OnMessage(owner_, &message);
    EXPECT_FALSE(module_.HoldsLinkedItem());
    EXPECT_NE(selector.key, holdingKey);
    // One application for each of the two known messages; the unknown one below must not add a
    // third.
    EXPECT_EQ(selector.applies, 2u);
    message.id = 0x1234;
    module_.OnMessage(owner_, &message);
    EXPECT_EQ(selector.applies, 2u) << "any other message does nothing";
    SetAnimationSelector(owner_, nullptr);
    Entity::Destroy(linked);  // dropping lets the object go its own way; the test ends it
}

}  // namespace

namespace {

// What the owner knows of the second target: seen and aware, last seen `age` ago.
class SeenEntry : public SightingEntry {
public:
    bool IsSeen() const override { return true; }
};

// The owner holds the linked item; its tracker's second target G stands 20 m ahead of it, known
// for two minutes and met by the distinguished character 30 s ago.
class Module33TargetTest : public Module33Test {
protected:
    void SetUp() override {
        Module33Test::SetUp();
        // Handle and item id are both needed: the gate cases below close the gate by clearing the
        // id alone.
        owner_->linkedObject = item_.GetHandle();
        owner_->linkedItemId = Module::kLinkedItem;
        // Unwatched, so it is a target but no partner. It is also hostiles_[0], the only hostile
        // at first, so moving it changes both the target's place and the nearest hostile's
        // distance.
        target_ = AddHostile(Vec4{10.0f, 0.0f, 20.0f, 1.0f}, false);
        EventTracker::TargetSpec& second = tracker_.targetSpecs[EventTracker::kSecondSpec];
        second.entity = target_->GetHandle();
        second.pointMode = 0;
        seen_.subject = target_;
        seen_.clock = &clock_;
        seen_.age = Units(120);
        seen_.aware = true;
        knowledge_.AppendEntry(&seen_);
        owner_->knowledge = &knowledge_;
        pairs_.rows[0] = PairTimeRow{player_->GetHandle(), target_->GetHandle(), clock_.now - Units(30)};
        // The manager's own table is set aside and swapped for one with a single meeting, 30 s old
        // and so within the 90 s allowed.
        worldPairs_ = manager_->pairTimeTable;
        manager_->pairTimeTable = &pairs_;
        // The evaluations below leave the runner without a state.
        module_.spotUseEnd = module_.targetTaskEnd = clock_.now;
    }
    void TearDown() override {
        // Put back before the base fixture takes the world down, as pairs_ belongs to this test
        // and not to the manager.
        manager_->pairTimeTable = worldPairs_;
        owner_->knowledge = nullptr;
        knowledge_.UnlinkEntry(&seen_);
        Module33Test::TearDown();
    }
    bool Starts() {
        // ShouldStartTargetTask reads stored distances, so calling it after moving someone without
        // evaluating first would judge the old places.
        module_.Evaluate(owner_);  // the distances the test reads are the last evaluation's
        return module_.ShouldStartTargetTask();
    }

    Character item_;
    Character* target_ = nullptr;
    CharacterKnowledge knowledge_;
    SeenEntry seen_;
    PairTimeTable pairs_{};
    PairTimeTable* worldPairs_ = nullptr;  // the world's own, given back at the end
};

// A character holding an item the test describes.
class LinkHolder : public Character {
public:
    // Returns the field itself, so a later change to item shows up at the next query without a new
    // link.
    void* GetHeldItem() const override { return const_cast<HeldItem*>(&item); }
    HeldItem item{};
};

TEST_F(Module33TargetTest, TheSecondTargetTaskStartsOnlyWhenEveryGatePasses) {
    // All gates must be open at the start; otherwise the failures below would prove nothing about
    // the gate being closed.
    ASSERT_TRUE(Starts());
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    EventTracker::TargetSpec& first = tracker_.targetSpecs[EventTracker::kFirstSpec];
    PlayerMemberObject member;
    player_->memberObject = &member;
    const Case cases[] = {
        {"no linked item", [&] { owner_->linkedItemId = 0; },
         [&] { owner_->linkedItemId = Module::kLinkedItem; }},
        {"a first target is set", [&] { first.entity = item_.GetHandle(); },
         [&] { first.entity = EntityHandle{}; }},
        {"a hostile within 5 m",
         [&] {
             // At z = 4 the target is 4 m from the owner, inside the 5 m that a lone hostile must
             // keep.
             hostiles_[0]->transform.position = Vec4{10.0f, 0.0f, 4.0f, 1.0f};
         },
         [&] {
             hostiles_[0]->transform.position = Vec4{10.0f, 0.0f, 20.0f, 1.0f};
         }},
        {"quiet for less than 1500 s", [&] { tracker_.stampB = clock_.now - Units(1499); },
         [&] { tracker_.stampB = kNeverTime; }},
        {"known for less than 90 s", [&] { seen_.age = Units(89); }, [&] { seen_.age = Units(120); }},
        {"behind the owner",
         [&] {
             // The owner faces along positive z, so the same 20 m on the negative side fails on
             // direction and not on distance.
             target_->transform.position = Vec4{10.0f, 0.0f, -20.0f, 1.0f};
         },
         [&] {
             target_->transform.position = Vec4{10.0f, 0.0f, 20.0f, 1.0f};
         }},
        {"beyond the range",
         [&] {
             // Straight ahead and known as before, so the only thing changed is the distance, from
             // 20 m to 41.
             target_->transform.position = Vec4{10.0f, 0.0f, 41.0f, 1.0f};
         },
         [&] {
             target_->transform.position = Vec4{10.0f, 0.0f, 20.0f, 1.0f};
         }},
        {"met over 90 s ago", [&] { pairs_.rows[0].stamp = clock_.now - Units(91); },
         [&] { pairs_.rows[0].stamp = clock_.now - Units(30); }},
        {"a recent engine event", [&] { player_->engagement.eventStamp = clock_.now - Units(779); },
         [&] { player_->engagement.eventStamp = kNeverTime; }},
        {"the distinguished character's member object is active", [&] { member.active = true; },
         [&] { member.active = false; }},
        {"the target is gone",
         [&] { tracker_.targetSpecs[EventTracker::kSecondSpec].entity = EntityHandle{}; },
         [&] { tracker_.targetSpecs[EventTracker::kSecondSpec].entity = target_->GetHandle(); }},
    };
    // Each gate is closed alone and opened again. The second check shows that the refusal came
    // from that gate and that the next case starts with all of them open.
    for (const Case& k : cases) {
        k.spoil();
        EXPECT_FALSE(Starts()) << k.what;
        k.mend();
        EXPECT_TRUE(Starts()) << "mended: " << k.what;
    }
    // The member object is a local of this test, so the character must not keep a pointer to it.
    player_->memberObject = nullptr;
    // After a recent engine event only a link to a character holding a property-30 item lets it
    // start.
    player_->engagement.eventStamp = clock_.now - Units(779);
    LinkHolder linked;
    linked.item.propertyCount = 1;
    // The count is 1, so only the first property is in use; changing it from 29 to 30 is the
    // single difference between refusal and start.
    linked.item.properties[0] = 29;
    player_->linkedEntity = linked.GetHandle();
    EXPECT_FALSE(Starts()) << "another property";
    linked.item.properties[0] = 30;
    EXPECT_TRUE(Starts());
    player_->linkedEntity = EntityHandle{};
    EXPECT_FALSE(Starts()) << "no link";
    player_->engagement.eventStamp = kNeverTime;
    // Two hostiles: the nearer must keep 8 m.
    Character* second = AddHostile(Vec4{10.0f, 0.0f, 7.5f, 1.0f}, false);
    EXPECT_FALSE(Starts());
    second->transform.position = Vec4{10.0f, 0.0f, 8.0f, 1.0f};
    EXPECT_TRUE(Starts());
    // With every gate open the evaluation enters the task state after a spot use over 300 s ago.
    module_.spotUseEnd = clock_.now - Units(300);
    // The 300 s gate is strict as well: the exact value keeps the runner without a state, and a
    // second more enters the target-task state.
    EXPECT_EQ(module_.Evaluate(owner_), 2) << "exactly 300 s: holding, the state decides";
    module_.spotUseEnd = clock_.now - Units(301);
    // targetTaskEnd is still the current time, so the switch cannot come from the 150 s gate of
    // the spot state.
    EXPECT_EQ(module_.Evaluate(owner_), 1);
    EXPECT_TRUE(module_.InState(Module::kTargetTaskState));
    EXPECT_EQ(TagSet::Find(&owner_->engagement.tags, Module::kHoldingTag), -1) << "the holding tag goes";
}

}  // namespace
