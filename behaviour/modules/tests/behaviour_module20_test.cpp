/*
 * Tests behaviour module 20, with which characters of one coordinator investigate a record as a
 * group. The first fixture gives two characters a module each and checks activation, roles,
 * messages, events and what the end puts back. The later ones enter single states of the runner
 * and tick them on a manual clock, with points, navigation areas and walls added as a case needs
 * them. A state asks for its successor as a pending switch, which takes effect on the next Sync,
 * so many tests read that pending switch. Registries, tables and spawned events are shared between
 * tests and are reset by those that use them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module20.h"
#include "character/class/area_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/class/interrupt_record.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "components/ready_component.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/component_table.h"
#include "engine/actors/sight_world.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_ref.h"
#include "engine/events/event_instance.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/interaction/point_type_codes.h"
#include "engine/memory/memory.h"
#include "engine/navigation/nav_query.h"
#include "engine/navigation/nav_region.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/volume_sources.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_model.h"
#include "engine/world/entity_notices.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"
#include "engine/world/messages.h"
#include "engine/world/tag_set.h"
#include "engine/world/world.h"
#include "entities/types/typed_object_entity.h"
#include "events/delayed_event.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/response_rules.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/event_tracker.h"
#include "navigation/area_pool.h"
#include "navigation/nav_agent.h"
#include "navigation/object_reaction.h"
#include "navigation/timed_status.h"
#include "options/team_index.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule20;

// A character that may carry an event participant, through which it takes part in requests.
class GroupMember : public Character {
public:
    // Null until a test attaches a participant, so by default the character takes part in no
    // request.
    EntityRequestHandler* GetFamilyBEntity() override { return participant; }
    void* GetCurrentTarget() const override { return target; }
    FamilyBEntity* participant = nullptr;
    EngineObject* target = nullptr;
};

// Two characters of one coordinator, each with its own module 20.
class GroupInvestigationTest : public ::testing::Test {
protected:
    // The handle table is shared by all instances of the module, so it is emptied both before and
    // after a test. Owner and runner are set directly and no state is entered, which lets a test
    // check the module while its runner is in no state and then enter the state it wants.
    void SetUp() override {
        SharedHandleTable::Reset(SharedHandleTable::Get());
        for (int32_t i = 0; i < 2; ++i) {
            modules_[i] = static_cast<Module*>(BuildBehaviourModule(20));
            ASSERT_NE(modules_[i], nullptr);
            modules_[i]->owner = &characters_[i];
            ASSERT_TRUE(
                StateRunner::Init(&modules_[i]->runner, modules_[i], modules_[i]->GetLargestStateSize(), 0));
        }
    }
    void TearDown() override {
        // The characters outlive the modules, being destroyed after this function, so they must
        // not keep a pointer to a module that is deleted next.
        for (Character& c : characters_) c.activeModule = nullptr;
        for (Module* module : modules_) delete module;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        SharedHandleTable::Reset(SharedHandleTable::Get());
    }
    // Kept out of the set-up so that tests can also check a character without a coordinator. A
    // character finds its coordinator by index, and the coordinator finds its characters through
    // the member set; one without the other leaves the role functions half blind.
    void JoinCoordinator() {
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        for (Character& c : characters_) {
            c.coordinatorIndex = index;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, c.GetHandle()));
        }
    }
    // Sends a message to the first module and returns it, since the module writes its answer into
    // the message's result.
    NamedMessage Ask(uint64_t id, std::initializer_list<TypedValue> args = {}) {
        NamedMessage message;
        message.id = id;
        for (const TypedValue& arg : args) message.AddArg(arg);
        modules_[0]->OnMessage(&characters_[0], &message);
        return message;
    }

    // A record about a plain character, of kind 3, at x on the ground, held `duration` and
    // first noted at `firstStamp`.
    class StampedRecord : public KnowledgeEntryBase {
    public:
        HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
            HandleAndTransform::Init(out);
            out->transform.position = Vec4{x, 0.0f, 0.0f, 1.0f};
            return out;
        }
        GameTime* GetDuration(GameTime* out) const override { return &(*out = duration); }
        GameTime* GetFirstStamp(GameTime* out) const override { return &(*out = firstStamp); }
        EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
        WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
        float x = 0.0f;
        EntityHandle subject;
        // Duration and first stamp start at never; a test that depends on time sets both against
        // its own clock.
        GameTime duration = kNeverTime;
        GameTime firstStamp = kNeverTime;
    };
    class InvestigatedKnowledge : public ActorKnowledge {
    public:
        InvestigatedKnowledge() : ActorKnowledge(0) { record.Kind = 3; }
        KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
        StampedRecord record;
        // Points at the object's own record. A test clears it to take the record away, or points
        // it at another record.
        KnowledgeEntryBase* secondary = &record;
    };
    InvestigatedKnowledge* GiveRecord(Character& c) {
        auto* knowledge = new InvestigatedKnowledge;  // the character owns it
        c.knowledge = knowledge;
        return knowledge;
    }

    ScopedAssertThrow assertThrow_;
    GroupMember characters_[2];
    Module* modules_[2] = {};
    ActorCoordinator coordinator_;
};

TEST_F(GroupInvestigationTest, MembersKnowTheModuleByItsId) {
    EXPECT_EQ(modules_[0]->nameId, 0x200914eeea20dd39u);
}

TEST_F(GroupInvestigationTest, ActivationStartsAfreshAndTheModuleRunsOnlyInACoordinatorsGroup) {
    Module* module = modules_[0];
    // Leftovers of an earlier run: the flags and the contact must both be gone after Activate,
    // which is what the checks below look for.
    module->flagsA = 0xff;
    module->contact = characters_[1].GetHandle();
    module->Activate(&characters_[0], 0, 0);
    StateRunner::Sync(&module->runner);
    EXPECT_EQ(module->runner.GetCurrentDescriptor(), Module::GetStateDescriptor(0));
    EXPECT_EQ(module->flagsA, 0);
    EXPECT_FLOAT_EQ(module->pointDistance, -1.0f);
    EXPECT_FALSE(module->contact.IsValid());
    EXPECT_FALSE(module->Update(&characters_[0])) << "no coordinator";
    JoinCoordinator();
    // In a coordinator but without a record the module still refuses. GiveRecord supplies the
    // second of the two conditions, and Update then says yes without leaving the first state.
    EXPECT_FALSE(module->Update(&characters_[0])) << "nothing to investigate";
    InvestigatedKnowledge* knowledge = GiveRecord(characters_[0]);
    EXPECT_TRUE(module->Update(&characters_[0]));
    StateRunner::Sync(&module->runner);
    EXPECT_EQ(module->runner.GetCurrentDescriptor(), Module::GetStateDescriptor(0));

    // Losing the record sends the runner to wait; with the leader's role the module goes on.
    knowledge->secondary = nullptr;
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleA, 0));
    // With the record gone, the character goes on because it holds role A and an announcement is
    // pending; the runner is sent to the wait state instead of being stopped.
    module->flagsA |= Module::kAnnouncePending;
    EXPECT_TRUE(module->Update(&characters_[0]));
    StateRunner::Sync(&module->runner);
    EXPECT_EQ(module->runner.GetCurrentDescriptor(), Module::GetStateDescriptor(Module::kWaitState));
    module->OnSwitchRequest(&characters_[0], "", "");
    EXPECT_FALSE(module->Update(&characters_[0]));
}

class AreaKeepingKnowledge : public ActorKnowledge {
public:
    AreaKeepingKnowledge() : ActorKnowledge(0), areas(std::make_unique<AreaList>()) {}
    const AreaList* GetAreaList() const override { return areas.get(); }
    std::unique_ptr<AreaList> areas;
};

// The ready state found at activation is kept in componentValue, and End acts on that value, not
// on what it finds. Starting at 5 leaves the equipment alone; starting at 0 sets it back to 0 with
// readySecond 1, whatever it became in between.
TEST_F(GroupInvestigationTest, ActivationNotesATargetOfType4AndTheReadyStateThatTheEndPutsBack) {
    Module* module = modules_[0];
    GroupMember& c = characters_[0];
    EngineObject target{};
    c.target = &target;
    for (const uint8_t kind : {uint8_t{4}, uint8_t{3}}) {
        // Kind 4 sets the flag and kind 3 does not. As the second round starts with the bit still
        // set from the first, it also shows that activation clears it.
        target.kind = kind;
        module->Activate(&c, 0, 0);
        EXPECT_EQ((module->flagsA & Module::kTargetOfType4) != 0, kind == 4) << int(kind);
    }
    c.target = nullptr;

    c.componentTable = CharacterComponentTable::Create();
    auto* table = static_cast<CharacterComponentTable*>(c.componentTable);
    ASSERT_NE(table, nullptr);
    table->equipment = ComponentBase::Create<EquipmentComponent>(&c);
    EquipmentObject* equipment = CharacterComponentTable::GetEquipmentObject(c.GetComponentTable());
    ASSERT_NE(equipment, nullptr);
    equipment->SetReady(5, 0, 0);
    module->Activate(&c, 0, 0);
    EXPECT_EQ(module->componentValue, 5);
    module->End(&c);
    EXPECT_EQ(equipment->GetReadyState(), 5) << "a state that was not 0 at the start stays";

    equipment->SetReady(0, 0, 0);
    module->Activate(&c, 0, 0);
    // Changed while the module runs, so that End has something to put back.
    equipment->SetReady(7, 0, 0);
    if (c.controllerSlots != nullptr) ControllerSlots::SetApplyFlag(c.controllerSlots, true);
    module->End(&c);
    EXPECT_EQ(equipment->GetReadyState(), 0);
    EXPECT_EQ(equipment->readySecond, 1);
    ASSERT_NE(c.controllerSlots, nullptr);
    EXPECT_FALSE(ControllerSlots::GetApplyFlag(c.controllerSlots)) << "the end lets the slots go";

    // A knowledge that still keeps an area leaves the equipment as the module found it.
    AreaKeepingKnowledge* knowledge = new AreaKeepingKnowledge;  // the character owns it
    c.knowledge = knowledge;
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed);
        // `used` is how many entries of the list count, and `listed[0]` says whether that one is
        // still kept. When it is, the 7 survives the end; when not, the equipment goes back to 0.
        knowledge->areas->used = 1;
        knowledge->areas->listed[0] = listed ? 1 : 0;
        equipment->SetReady(0, 0, 0);
        module->Activate(&c, 0, 0);
        equipment->SetReady(7, 0, 0);
        module->End(&c);
        EXPECT_EQ(equipment->GetReadyState(), listed ? 7 : 0);
    }
}

// A record that another character of the group investigates beyond its start keeps this one
// out, unless this one leads or founded the group; a valid primary record ends it at once.
TEST_F(GroupInvestigationTest, AnotherMemberInvestigatingBeyondItsStartKeepsTheCharacterOut) {
    JoinCoordinator();
    GiveRecord(characters_[0]);
    characters_[0].scriptId = 1;
    characters_[1].scriptId = 2;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    // The fifth argument is the place within the group. The other character is the first member
    // and this one the second, so the exception for a group's founder does not apply here.
    CharacterGroupRegistry::JoinGroupLocked(registry, &characters_[1], 2, 1, 1, 0);
    CharacterGroupRegistry::JoinGroupLocked(registry, &characters_[0], 2, 1, 2, 0);
    // A member's module is found through its activeModule, which the fixture leaves null.
    characters_[1].activeModule = modules_[1];
    Module* module = modules_[0];
    EXPECT_FALSE(Module::MayContinue(module, &characters_[0])) << "the other member's runner is in no state";
    // SwitchToState records a request and Sync enters the state. Without the Sync the other module
    // would still count as being in no state.
    Module::SwitchToState(modules_[1], Module::kStartState);
    StateRunner::Sync(&modules_[1]->runner);
    EXPECT_TRUE(Module::MayContinue(module, &characters_[0])) << "it starts";
    Module::SwitchToState(modules_[1], Module::kHoldState);
    StateRunner::Sync(&modules_[1]->runner);
    EXPECT_TRUE(Module::MayContinue(module, &characters_[0])) << "it holds";
    Module::SwitchToState(modules_[1], Module::kSearchState);
    StateRunner::Sync(&modules_[1]->runner);
    EXPECT_FALSE(Module::MayContinue(module, &characters_[0]));
    // The answers above have several ways out; a depth of 0 shows that the registry's shared lock
    // was released on each of them.
    EXPECT_EQ(registry->lock.SharedDepthOfThisThread(), 0);
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleB, 0));
    EXPECT_TRUE(Module::MayContinue(module, &characters_[0])) << "a role of its own";
    ActorCoordinator::DropRole(&coordinator_, &characters_[0], Module::kRoleB);
    // The role was given up just above, so this flag alone decides the next answer.
    module->flagsB |= Module::kRestartRequested;
    EXPECT_TRUE(Module::MayContinue(module, &characters_[0])) << "a restart is pending";
    const int32_t index = characters_[0].coordinatorIndex;
    characters_[0].coordinatorIndex = -1;
    EXPECT_FALSE(Module::MayContinue(module, &characters_[0])) << "outside a coordinator nothing goes on";
    characters_[0].coordinatorIndex = index;
    CharacterGroupRegistry::Shutdown(registry);
}

// The record must have been held for 30 units or more: 29 fails even with a first stamp 10 units
// old. After that the first stamp must be less than 300 units back, so 299 passes and 300 does
// not, or the record must lie near the character, where x = 7 passes and x = 100 does not.
TEST_F(GroupInvestigationTest, ActivationWantsALongEnoughRecordAndThenAFreshSubjectOrOneNearby) {
    JoinCoordinator();
    uint8_t teamTwo = 0;
    GetTeamConst2(&teamTwo);
    characters_[0].team = 1;
    // Team 1 has to be hostile to the team that GetTeamConst2 names. The last check takes the
    // hostility away and the module stays out, although role B is free by then.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, teamTwo, true);
    EntityClock clock{0, GameTime{10000} << 32, 0};
    characters_[0].clock = &clock;
    InvestigatedKnowledge* knowledge = GiveRecord(characters_[0]);
    StampedRecord& record = knowledge->record;
    characters_[1].transform.position = Vec4{100.0f, 0.0f, 0.0f, 1.0f};
    // Role B is taken: the character cannot start by taking it.
    ASSERT_TRUE(ActorCoordinator::SetRoleLimit(&coordinator_, Module::kRoleB, 1));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[1], Module::kRoleB, 0));
    const GameTime unit = GameTime{1} << 32;
    const struct {
        const char* what;
        GameTime duration;
        GameTime firstAge;
        float recordX;
        bool activates;
    } cases[] = {
        {"a record held too briefly", 29 * unit, 10 * unit, 100.0f, false},
        {"a fresh subject", 30 * unit, 299 * unit, 100.0f, true},
        {"an old subject far away", 30 * unit, 300 * unit, 100.0f, false},
        {"an old subject near its record", 30 * unit, 300 * unit, 7.0f, true},
    };
    uint64_t value = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        record.duration = k.duration;
        // Stamps are dated back from the manual clock, so a row's age is exact and the 299 and 300
        // rows differ by one unit and nothing else.
        record.firstStamp = clock.now - k.firstAge;
        record.x = k.recordX;
        EXPECT_EQ(modules_[0]->CanActivate(&characters_[0], &value), k.activates);
    }
    // A record distance of 0 still takes a record where the character stands; a negative one
    // turns the nearness to the record off.
    SharedSettingsRecord* settings = GetSharedSettingsRecord();
    // The settings record is shared with other tests, so the distance is kept here and put back
    // once both special values have been tried.
    const float recordDistance = settings->investigationRecordDistance;
    settings->investigationRecordDistance = 0.0f;
    record.x = 0.0f;
    EXPECT_TRUE(modules_[0]->CanActivate(&characters_[0], &value)) << "the record where it stands";
    settings->investigationRecordDistance = -10.0f;
    record.x = 7.0f;
    EXPECT_FALSE(modules_[0]->CanActivate(&characters_[0], &value)) << "an old subject near its record";
    settings->investigationRecordDistance = recordDistance;
    ActorCoordinator::DropRole(&coordinator_, &characters_[1], Module::kRoleB);
    EXPECT_TRUE(modules_[0]->CanActivate(&characters_[0], &value)) << "a free role B starts it at once";
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, teamTwo, false);
    EXPECT_FALSE(modules_[0]->CanActivate(&characters_[0], &value))
        << "a faction that team 2 does not concern";
    // The table of team relations outlives the test.
    TeamRelations::Reset(TeamRelations::GetTable());
}

// Whatever holds the character back keeps it from starting, though its record would start it:
// a blocking component, an interruption, a special use of an object moments ago while it
// holds a use point for one of the watchers, or a request whose role bits hold its role back.
TEST_F(GroupInvestigationTest, ActivationStaysOutWhileSomethingHoldsTheCharacterBack) {
    JoinCoordinator();
    uint8_t teamTwo = 0;
    GetTeamConst2(&teamTwo);
    GroupMember& c = characters_[0];
    c.team = 1;
    c.scriptId = 71;
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, teamTwo, true);
    EntityClock clock{0, GameTime{10000} << 32, 0};
    c.clock = &clock;
    StampedRecord& record = GiveRecord(c)->record;
    record.duration = GameTime{30} << 32;
    record.firstStamp = clock.now;
    record.x = 100.0f;
    characters_[1].transform.position = Vec4{100.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(ActorCoordinator::SetRoleLimit(&coordinator_, Module::kRoleB, 1));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[1], Module::kRoleB, 0));
    uint64_t value = 0;
    ASSERT_TRUE(modules_[0]->CanActivate(&c, &value)) << "a fresh subject starts it";

    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    c.componentTable = table;
    CharacterComponent blocker;
    // The blocker is a local object hung into the table. blockingE is switched on and off in
    // place, so the same component first stops the start and then allows it.
    table->componentE = &blocker;
    blocker.blockingE = 1;
    EXPECT_FALSE(modules_[0]->CanActivate(&c, &value)) << "a blocking component";
    blocker.blockingE = 0;
    EXPECT_TRUE(modules_[0]->CanActivate(&c, &value));

    InterruptRecord interruption;
    c.interrupt = &interruption;
    EXPECT_FALSE(modules_[0]->CanActivate(&c, &value)) << "an interruption";
    c.interrupt = nullptr;

    // The record is about one of the watchers, near the character (that alone starts it), and
    // the character holds a kind-4 point.
    record.x = 7.0f;
    CharacterVariantE watcher;
    record.subject = watcher.GetHandle();
    CharacterComponent13* use = CharacterComponent13::Create(&c);
    // Slot 13 holds the component with the times of special uses, which the rows below write
    // directly.
    ASSERT_NE(use, nullptr);
    ComponentTable::Set(table, 13, use);
    InteractionRecord point;
    InteractionRecord::Init(&point);
    point.type = Module::kWatchedUsePointKind;
    point.pointId = 1;
    c.interaction = point;
    const GameTime unit = GameTime{1} << 32;
    // A use blocks while it is less than 300 units old and the held point is of kind 4. So 299
    // units blocks, 300 does not, and a use 10 units old is ignored when the point is of kind 5.
    const struct {
        const char* what;
        GameTime useAge;  // 0: never used
        uint8_t pointKind;
        bool activates;
    } uses[] = {
        {"never used", 0, 4, true},
        {"used 299 units ago", 299 * unit, 4, false},
        {"used 300 units ago", 300 * unit, 4, true},
        {"used moments ago, holding a point of another kind", 10 * unit, 5, true},
    };
    for (const auto& k : uses) {
        SCOPED_TRACE(k.what);
        // An age of 0 in the table means no use at all and is written as kNeverTime, not as a use
        // at this moment.
        use->lastMode3UseTime = k.useAge == 0 ? kNeverTime : clock.now - k.useAge;
        c.interaction.type = k.pointKind;
        EXPECT_EQ(modules_[0]->CanActivate(&c, &value), k.activates);
    }
    // Clears the mode-3 time first, so the mode-1 time is the only recent use when the next check
    // refuses.
    use->lastMode3UseTime = kNeverTime;
    use->lastMode1UseTime = clock.now - 10 * unit;
    c.interaction.type = Module::kWatchedUsePointKind;
    EXPECT_FALSE(modules_[0]->CanActivate(&c, &value)) << "a mode-1 use counts as well";
    use->lastMode1UseTime = kNeverTime;
    // Takes the watcher and the nearness away again, which returns the record to the far but fresh
    // one that starts the module.
    record.subject = EntityHandle{};
    record.x = 100.0f;

    // A request in which the character holds the role of bit 2.
    EventInstance::InitSystem();
    FamilyBEntity participant;
    c.participant = &participant;
    c.flags &= static_cast<uint8_t>(~0x01);  // the character takes part in events
    EventInstance::Create(&participant.instance, 0x51, 0);
    ASSERT_TRUE(participant.instance.IsLive());
    EventInstance::SetRoleMember(&participant.instance, c.scriptId, 0xa9faa808256bdf62);
    EXPECT_TRUE(modules_[0]->CanActivate(&c, &value)) << "the request holds no role back";
    // 0x04 is bit 2 alone, the bit of the role the character holds. The 0xfb further down sets the
    // other seven bits and leaves bit 2 clear, so it does not hold this character back.
    participant.instance.instance->recordBytes[0] = 0x04;
    EXPECT_FALSE(modules_[0]->CanActivate(&c, &value)) << "the request holds its role back";
    participant.instance.instance->recordBytes[0] = 0xfb;
    EXPECT_TRUE(modules_[0]->CanActivate(&c, &value)) << "other roles' bits";
    participant.instance.instance->recordBytes[0] = 0x04;
    // The role goes to script id 99 while bit 2 stays set. The bit matters only to whoever holds
    // the role, so the character may start until it is made the holder again.
    EventInstance::SetRoleMember(&participant.instance, 99, 0xa9faa808256bdf62);
    EXPECT_TRUE(modules_[0]->CanActivate(&c, &value)) << "another character took the role";
    EventInstance::SetRoleMember(&participant.instance, c.scriptId, 0xa9faa808256bdf62);
    EXPECT_FALSE(modules_[0]->CanActivate(&c, &value));
    // The instance is ended before its handle is released. The participant is a local, so the
    // character's pointer to it is cleared afterwards.
    EventInstance::End(&participant.instance);
    EventInstanceHandle::Release(&participant.instance);
    EXPECT_TRUE(modules_[0]->CanActivate(&c, &value)) << "an ended request holds nothing back";
    c.participant = nullptr;

    // Taken from the character before the test deletes the table, so the character is not left
    // holding a deleted one.
    c.componentTable = nullptr;
    delete table;
    TeamRelations::Reset(TeamRelations::GetTable());
}

// The characters are kept in a vector of owning pointers so that their 33 handles stay distinct
// and alive for the whole test. Of these, indexes 0 to 31 fit and index 32 is refused.
TEST_F(GroupInvestigationTest, TheSharedTableHoldsEachHandleOnceAndAtMost32) {
    std::vector<std::unique_ptr<Character>> many;
    SharedHandleTable* table = SharedHandleTable::Get();
    for (int32_t i = 0; i < 33; ++i) {
        many.push_back(std::make_unique<Character>());
        EXPECT_EQ(SharedHandleTable::Add(table, many.back()->GetHandle()), i < 32) << i;
    }
    EXPECT_EQ(table->count, 32);
    EXPECT_FALSE(SharedHandleTable::Contains(table, many[32]->GetHandle()));
    // The handle is already present; the table is also full at this point, so either reason would
    // refuse it.
    EXPECT_FALSE(SharedHandleTable::Add(table, many[5]->GetHandle()));

    // Removal moves the last entry into the freed place and clears the vacated one.
    SharedHandleTable::Remove(table, many[5]->GetHandle());
    EXPECT_EQ(table->count, 31);
    // With 32 entries and number 5 removed, entry 31 fills the gap. The order of entries is
    // therefore not kept, and an index into the table does not survive a removal.
    EXPECT_EQ(table->entries[5], many[31]->GetHandle());
    EXPECT_EQ(table->entries[31], EntityHandle{});
    EXPECT_FALSE(SharedHandleTable::Contains(table, EntityHandle{})) << "the cleared entry lies past the end";
    // The handle refused earlier now fits, because the removal left one of the 32 places free.
    EXPECT_TRUE(SharedHandleTable::Add(table, many[32]->GetHandle()));

    // A module's end takes its character out.
    SharedHandleTable::Reset(table);
    ASSERT_TRUE(SharedHandleTable::Add(table, characters_[0].GetHandle()));
    modules_[0]->End(&characters_[0]);
    EXPECT_EQ(table->count, 0);
}

TEST_F(GroupInvestigationTest, MessagesAnswerTheStageTheReportAndTheRoleQuery) {
    modules_[0]->leadStage = 4;
    modules_[0]->reportValue = 2.5f;
    // The tag is checked along with the value, as the sender has to read the result by the right
    // type: an integer for the stage, a float for the report.
    const NamedMessage stage = Ask(Module::kLeadStageMessage);
    EXPECT_EQ(stage.result.tag, ValueTag::Int32);
    EXPECT_EQ(stage.result.GetInt(), 4);
    const NamedMessage report = Ask(Module::kReportMessage);
    EXPECT_EQ(report.result.tag, ValueTag::Float);
    EXPECT_FLOAT_EQ(report.result.GetFloat(), 2.5f);

    const TypedValue yes = TypedValue::MakeBool(true);
    const TypedValue no = TypedValue::MakeBool(false);
    // The three arguments choose which roles are asked about, and one held role among them is
    // enough for a yes. Holding role A answers the first and the second question but not the
    // third, and without a coordinator the answer is no even with all three asked.
    NamedMessage query = Ask(Module::kRoleQueryMessage, {yes, yes, yes});
    EXPECT_EQ(query.result.tag, ValueTag::Bool);
    EXPECT_FALSE(query.result.GetBool()) << "no coordinator";

    JoinCoordinator();
    EXPECT_FALSE(Ask(Module::kRoleQueryMessage, {yes, no, no}).result.GetBool());
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleA, 0));
    EXPECT_TRUE(Ask(Module::kRoleQueryMessage, {yes, no, no}).result.GetBool());
    EXPECT_TRUE(Ask(Module::kRoleQueryMessage, {no, yes, no}).result.GetBool());
    EXPECT_FALSE(Ask(Module::kRoleQueryMessage, {no, no, yes}).result.GetBool());
}

TEST_F(GroupInvestigationTest, AReplacedEntityIsReplacedInTheContactAndPartner) {
    Character replacement;
    modules_[0]->contact = characters_[1].GetHandle();
    modules_[0]->partnerHandle = characters_[1].GetHandle();
    // The first argument is the handle to look for and the second the one to put in its place.
    // Contact and partner both match here, so both must change.
    Ask(Module::kReplaceEntityMessage, {TypedValue::MakeHandle(characters_[1].GetHandle()),
                                        TypedValue::MakeHandle(replacement.GetHandle())});
    EXPECT_EQ(modules_[0]->contact, replacement.GetHandle());
    EXPECT_EQ(modules_[0]->partnerHandle, replacement.GetHandle());
}

// A member asks the leader of its own matter, and sees at most stage 1 of its answer.
TEST_F(GroupInvestigationTest, AMemberSeesAtMostStageOneOfTheLeaders) {
    EXPECT_EQ(Module::GetLeadStage(modules_[1]), 0) << "nobody leads";
    JoinCoordinator();
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleA, 0));
    // The leader's stage is read through its active module, so holding the role alone would not be
    // enough.
    characters_[0].activeModule = modules_[0];
    modules_[0]->leadStage = 2;
    EXPECT_EQ(Module::GetLeadStage(modules_[1]), 0) << "the leader investigates nothing the member does";
    GiveRecord(characters_[0]);
    InvestigatedKnowledge* theirs = GiveRecord(characters_[1]);
    EXPECT_EQ(Module::GetLeadStage(modules_[1]), 1);
    EXPECT_EQ(Module::FindRoleHolder(modules_[1], Module::kRoleA), &characters_[0]);

    // The same subject far apart and of other durations is another matter.
    theirs->record.x = 50.0f;
    theirs->record.duration = GameTime{100} << 32;
    static_cast<InvestigatedKnowledge*>(characters_[0].knowledge)->record.duration = GameTime{10} << 32;
    EXPECT_EQ(Module::FindRoleHolder(modules_[1], Module::kRoleA), nullptr);
    theirs->record.duration = GameTime{40} << 32;
    EXPECT_EQ(Module::FindRoleHolder(modules_[1], Module::kRoleA), &characters_[0]) << "close in duration";

    // The coordinator picks for a role the first member of the same matter it wants there.
    EXPECT_EQ(Module::FindMemberForRole(modules_[1], Module::kRoleB, 0), &characters_[0]);
    EXPECT_TRUE(Module::CanTakeRole(modules_[1], Module::kRoleB));

    // With the lead free, the candidate for it is the successor of another member; the
    // candidate itself is followed by the next in line.
    ActorCoordinator::DropRole(&coordinator_, &characters_[0], Module::kRoleA);
    EXPECT_EQ(Module::FindRoleSuccessor(modules_[1]), &characters_[0]);
    EXPECT_EQ(Module::FindRoleSuccessor(modules_[0]), &characters_[1]);
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleA, 0));

    // Behind the lead the investigate state has a name of its own.
    Module::SwitchToState(modules_[1], Module::kInvestigateState);
    StateRunner::Sync(&modules_[1]->runner);
    EXPECT_STREQ(modules_[1]->GetStateName(), "investigating behind the lead");
    Module::SwitchToState(modules_[0], Module::kInvestigateState);
    StateRunner::Sync(&modules_[0]->runner);
    EXPECT_STREQ(modules_[0]->GetStateName(), "BehaviourModule20::InvestigateState") << "the leader";
}

// A knowledge whose secondary record the test sets, and which keeps the records it is told.
class SharingKnowledge : public ActorKnowledge {
public:
    SharingKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    void Begin(Iterator* out) const override { *out = first; }
    // Nothing is stored as a real entry: the fields the tests look at are copied into `told`. The
    // cast takes the descriptor for a TrackedRecordB, so this stub suits tests in which the module
    // passes records of that type.
    void Perceive(const TrackedRecord* descriptor) override {
        const auto* record = static_cast<const TrackedRecordB*>(descriptor);
        told.push_back({record->kind, record->perception.subjectHandle,
                        record->perception.lastPosition.transform.position,
                        record->perception.descriptorValue, record->flags2, record->perception.sourceHandle});
    }
    struct Told {
        int32_t kind;
        EntityHandle subject;
        Vec4 position;
        uint64_t value;
        uint8_t flags2;
        EntityHandle source;
    };
    KnowledgeEntryBase* secondary = nullptr;
    KnowledgeEntryBase* first = nullptr;  // the entries, linked by Next
    std::vector<Told> told;
};

// A record about a plain character at x = 12, of a kind other than 1.
class AboutSomeone : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = Vec4{12.0f, 0.0f, 0.0f, 1.0f};
        return out;
    }
    WorldEntity* subject = nullptr;
};

// The repeat count lives on the character, so it goes on across the ends of the module. Rounds 1
// and 2 set the first escalation alone; round 3 sets a higher one as well and passes a single
// record on about the player character.
TEST_F(GroupInvestigationTest, TheThirdRepeatWithinTheWindowEscalatesAndSharesAtOnce) {
    Character player;
    SetPlayerCharacter(&player);
    Character someone;
    AboutSomeone record;
    record.Kind = 3;
    record.subject = &someone;
    auto* knowledge = new SharingKnowledge;  // the character owns it
    knowledge->secondary = &record;
    Character& c = characters_[0];
    c.knowledge = knowledge;
    EntityClock clock{0, GameTime{1000} << 32, 0};
    c.clock = &clock;
    Module* module = modules_[0];

    for (int32_t repeat = 1; repeat <= 3; ++repeat) {
        module->Activate(&c, 0, 0);
        EXPECT_NE(module->flagsA & Module::kEscalation1, 0);
        const bool third = repeat == 3;
        EXPECT_EQ((module->flagsA & (Module::kEscalation2 | Module::kEscalation3)) != 0, third) << repeat;
        EXPECT_EQ(knowledge->told.size(), third ? 1u : 0u) << repeat;
        module->End(&c);
        // Ten units between rounds keep all three inside the repeat window.
        clock.now += GameTime{10} << 32;
    }
    ASSERT_EQ(knowledge->told.size(), 1u);
    EXPECT_EQ(knowledge->told[0].kind, Module::kSharedRecordKind);
    EXPECT_EQ(knowledge->told[0].subject, player.GetHandle()) << "about the distinguished character";
    EXPECT_FLOAT_EQ(knowledge->told[0].position.x, 12.0f) << "where the investigation is";
    EXPECT_NE(module->flagsB & Module::kShared, 0);

    // Past the window the count starts again.
    clock.now += SecondsToTime(Module::kDefaultRepeatWindow + 1.0);
    module->Activate(&c, 0, 0);
    EXPECT_EQ(module->flagsA & Module::kEscalation2, 0);
    EXPECT_EQ(c.investigationRepeatCount, 1);
    SetPlayerCharacter(nullptr);
}

// A record with a key and a kind in a plain knowledge container.
class KeyedRecord : public KnowledgeEntryBase {
public:
    KeyedRecord(uint64_t key, int32_t kind) {
        Key = key;
        Kind = kind;
    }
};

class KeyedRecordWithPerception : public KeyedRecord {
public:
    using KeyedRecord::KeyedRecord;
    // Supplies the perception that the hand-over test expects to reach the contact; the plain
    // KeyedRecord leaves the base class's answer in place.
    const PerceptionRecord* GetPerception() const override { return &perception; }
    PerceptionRecord perception = Empty();

private:
    // Initialises the record before it becomes the member's value, so the class can take over its
    // base's constructors and still start with a proper perception.
    static PerceptionRecord Empty() {
        PerceptionRecord record{};
        PerceptionRecord::Init(&record);
        return record;
    }
};

class MarkingKnowledge : public CharacterKnowledge {
public:
    // Notes the mark instead of acting on it. The entries therefore stay linked even when they are
    // marked to be forgotten, and the tests unlink them themselves before the records go out of
    // scope.
    void Mark(KnowledgeEntryBase* entry, int32_t code) override { marks.push_back({entry->Key, code}); }
    std::vector<std::pair<uint64_t, int32_t>> marks;
};

// The message names the old record's key and then the new one's. Without a record under the new
// key nothing changes; with one, the module keeps that key and its place for the next
// investigation, escalates, gives role A up and moves to the search.
TEST_F(GroupInvestigationTest, AHandedOverSightingOfAKind12RecordSendsTheLeaderToSearch) {
    JoinCoordinator();
    Character& c = characters_[0];
    auto* knowledge = new MarkingKnowledge;  // the character owns it
    c.knowledge = knowledge;
    KeyedRecord heard(0x12, 12);
    KeyedRecord seen(0x1, 1);
    knowledge->AppendEntry(&heard);
    knowledge->AppendEntry(&seen);
    Module* module = modules_[0];

    Ask(Module::kHandOverMessage, {TypedValue::MakeKey(0x12), TypedValue::MakeKey(0x99)});
    EXPECT_EQ(module->altRecordKey, 0u) << "no record under the new key: nothing changes";
    EXPECT_TRUE(knowledge->marks.empty());

    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &c, Module::kRoleA, 0));
    Ask(Module::kHandOverMessage, {TypedValue::MakeKey(0x12), TypedValue::MakeKey(0x1)});
    EXPECT_EQ(module->altRecordKey, 0x1u);
    EXPECT_NE(module->flagsA & Module::kUseAltLocation, 0);
    EXPECT_NE(module->flagsA & Module::kEscalation2, 0);
    EXPECT_FALSE(Module::HoldsRole(&c, Module::kRoleA)) << "the leader gives its role up";
    ASSERT_GE(knowledge->marks.size(), 2u);
    // Two marks reach the old record in this order: code 8 and then code 0, the one that forgets
    // it. The order matters, since a forgotten record could no longer be marked.
    EXPECT_EQ(knowledge->marks[0], std::make_pair(uint64_t{0x12}, 8));
    EXPECT_EQ(knowledge->marks[1], std::make_pair(uint64_t{0x12}, 0)) << "and forgets the old record";
    StateRunner::Sync(&module->runner);
    ASSERT_NE(module->runner.GetCurrent(), nullptr);
    EXPECT_EQ(module->runner.GetCurrent()->descriptor, Module::GetStateDescriptor(Module::kSearchState));
    // Both records are locals, so they leave the container before they are destroyed.
    knowledge->UnlinkEntry(&heard);
    knowledge->UnlinkEntry(&seen);
}

// The delayed events the module spawned, by event key.
std::vector<uint64_t> SpawnedEventKeys() {
    std::vector<uint64_t> keys;
    ForEachInWorldList(
        nullptr, WorldGroup::ServiceObjects,
        [](WorldEntity* entity, void* context) {
            if (const DelayedEventObject* object = DelayedEventObject::Cast(entity))
                static_cast<std::vector<uint64_t>*>(context)->push_back(object->eventKey);
            return true;
        },
        &keys, 0);
    return keys;
}

// Takes the spawned delayed events out of the world again.
void DestroySpawnedEvents() {
    // Collects first and destroys afterwards, so the world list is not changed while it is being
    // walked.
    std::vector<WorldEntity*> spawned;
    ForEachInWorldList(
        nullptr, WorldGroup::ServiceObjects,
        [](WorldEntity* entity, void* context) {
            if (DelayedEventObject::Cast(entity) != nullptr)
                static_cast<std::vector<WorldEntity*>*>(context)->push_back(entity);
            return true;
        },
        &spawned, 0);
    for (WorldEntity* entity : spawned) Entity::Destroy(entity);
}

TypedValue EventValue(Module* module, uint64_t key) {
    // If the key is absent the value keeps its initial tag None, which is how the tests recognise
    // that something was not said.
    TypedValue value;
    LockedKeyVector::TryGetValue(&module->eventValues, &key, &value);
    return value;
}

// A record of a given kind about a given subject, whose sighting stamp the test sets.
class SightingRecord : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    // The stamp with index 5 is the one the sighting rows depend on; other indexes answer never.
    GameTime* StampD(GameTime* out, int32_t index) const override {
        return &(*out = index == 5 ? seen : kNeverTime);
    }
    const EntityClock* GetClock() const override { return &clock; }
    bool BlockTestB() const override { return blocking; }
    EntityHandle subject;
    GameTime seen = kNeverTime;
    // The record brings its own clock, and the ages in the sighting rows are taken from it and not
    // from the character's clock.
    EntityClock clock{0, GameTime{1000} << 32, 0};
    bool blocking = false;
};

class SightingKnowledge : public ActorKnowledge {
public:
    SightingKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    KnowledgeEntryBase* secondary = nullptr;
};

// What the event values say of the record and of the investigation itself.
TEST_F(GroupInvestigationTest, TheEventValuesDescribeTheRecordAndTheInvestigation) {
    Module* module = modules_[0];
    GroupMember& c = characters_[0];
    auto* knowledge = new SightingKnowledge;  // the character owns it
    c.knowledge = knowledge;
    Character someone;
    SightingRecord record;
    record.subject = someone.GetHandle();
    record.Key = 0x51;
    record.Kind = 3;
    knowledge->secondary = &record;

    module->flagsA = Module::kEscalation2;
    module->flagsB = Module::kShared;
    // The value tells the repeats after the first investigation: a count of 3 is told as 2. A
    // count of 0 further down is told as 0 and not as a negative number.
    c.investigationRepeatCount = 3;
    module->WriteEventValues();
    EXPECT_EQ(EventValue(module, Module::kSubjectClassValue).GetKey(), 0x51u) << "the record's own key";
    EXPECT_EQ(EventValue(module, Module::kSubjectTypeValue).GetKey(),
              HashName64(std::string_view(CharacterTypeRef::GetStaticDescriptor(&someone.typeRef))));
    EXPECT_TRUE(EventValue(module, Module::kEscalation2Value).GetBool());
    EXPECT_FALSE(EventValue(module, Module::kEscalation3Value).GetBool());
    EXPECT_TRUE(EventValue(module, Module::kSharedValue).GetBool());
    EXPECT_EQ(EventValue(module, Module::kRepeatValue).tag, ValueTag::Int);
    EXPECT_EQ(EventValue(module, Module::kRepeatValue).GetInt(), 2);
    EXPECT_EQ(EventValue(module, Module::kSightingValue).tag, ValueTag::None) << "only for a sighting";
    EXPECT_EQ(EventValue(module, Module::kCounterSetValue).tag, ValueTag::None)
        << "only for a blocking kind-12 record";

    // A key 0 names the subject by its id; a new write forgets what the last one said.
    record.Key = 0;
    someone.scriptId = 77;
    module->flagsA = 0;
    c.investigationRepeatCount = 0;
    module->WriteEventValues();
    EXPECT_EQ(EventValue(module, Module::kSubjectClassValue).GetKey(), 77u);
    EXPECT_FALSE(EventValue(module, Module::kEscalation2Value).GetBool());
    EXPECT_EQ(EventValue(module, Module::kRepeatValue).GetInt(), 0);

    // A blocking kind-12 record tells the group's counter and whether its subject is grouped.
    JoinCoordinator();
    record.Kind = 12;
    record.blocking = true;
    // A counter above zero is what makes the group's value true. It is told because the record is
    // now a blocking one of kind 12.
    LockedCounter::Increment(&coordinator_.sharedCounter);
    module->WriteEventValues();
    EXPECT_TRUE(EventValue(module, Module::kCounterSetValue).GetBool());
    EXPECT_FALSE(EventValue(module, Module::kSubjectGroupedValue).GetBool());

    // A sighting: plain while fresh, then named by what was seen.
    record.Kind = 1;
    record.Key = 0x9a46777ffcbf5cb0;
    const GameTime unit = GameTime{1} << 32;
    // Below 300 units the sighting gets one plain value. From 300 on it is told by the record's
    // own key, or by a different value when the subject is the module's partner. The clock does
    // not move; the rows differ in how far back the stamp lies.
    const struct {
        const char* what;
        GameTime age;
        bool ofPartner;
        uint64_t said;
    } sightings[] = {
        {"fresh", 299 * unit, false, 0x236661952d476585},
        {"old, a search record", 300 * unit, false, 0x9a46777ffcbf5cb0},
        {"old, of the partner", 300 * unit, true, 0xaa9f68d5206998df},
    };
    for (const auto& k : sightings) {
        SCOPED_TRACE(k.what);
        record.seen = record.clock.now - k.age;
        module->partnerHandle = k.ofPartner ? someone.GetHandle() : EntityHandle{};
        module->WriteEventValues();
        EXPECT_EQ(EventValue(module, Module::kSightingValue).GetKey(), k.said);
    }
    EXPECT_EQ(EventValue(module, Module::kCounterSetValue).tag, ValueTag::None);

    // The contact is another character than the bound one; the two roles are held apart by
    // members of the same matter.
    auto* theirs = new SightingKnowledge;  // the contact owns it
    // The same record on both sides makes the two characters investigate the same matter, without
    // which the second one's role A would not be counted.
    characters_[1].knowledge = theirs;
    theirs->secondary = &record;
    module->contact = characters_[1].GetHandle();
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[1], Module::kRoleA, 0));
    module->WriteEventValues();
    EXPECT_TRUE(EventValue(module, Module::kOtherContactValue).GetBool());
    EXPECT_TRUE(EventValue(module, Module::kRolesDifferValue).GetBool());
    module->contact = c.GetHandle();
    module->WriteEventValues();
    EXPECT_FALSE(EventValue(module, Module::kOtherContactValue).GetBool()) << "the character itself";
    // The record is a local, so both knowledges drop it before it goes.
    knowledge->secondary = nullptr;
    theirs->secondary = nullptr;
}

// The target event waits to be raised, and the character joins the shared table; a spot
// event waits while another character stays in the table.
TEST_F(GroupInvestigationTest, TargetAndSpotEventsAreDelayedAndTheSpotWaitsForTheSharedTable) {
    // Events spawned by earlier tests may still be in the world and would be counted here.
    DestroySpawnedEvents();
    Module* module = modules_[0];
    GroupMember& c = characters_[0];
    EntityClock clock{0, GameTime{1000} << 32, 0};
    c.clock = &clock;
    auto* knowledge = new SightingKnowledge;  // the character owns it
    c.knowledge = knowledge;
    SightingRecord record;
    record.Kind = 1;
    record.subject = characters_[1].GetHandle();
    knowledge->secondary = &record;
    module->contact = characters_[1].GetHandle();

    module->RaiseTargetEvent(false);
    EXPECT_EQ(SpawnedEventKeys(), std::vector<uint64_t>{Module::kSightingEvent});
    EXPECT_TRUE(SharedHandleTable::Contains(SharedHandleTable::Get(), c.GetHandle()));
    record.Kind = 3;
    module->RaiseTargetEvent(true);
    module->RaiseTargetEvent(false);
    EXPECT_EQ(SpawnedEventKeys(), (std::vector<uint64_t>{Module::kSightingEvent, Module::kTargetEventValued,
                                                         Module::kTargetEventPlain}));
    EXPECT_EQ(SharedHandleTable::Get()->count, 1) << "once";

    // Another character's raised target event holds the spot back.
    Character other;
    // The spot event needs a table without other characters. The refused call still takes this
    // character out of the table, so after the other one is removed the second call finds it empty
    // and succeeds.
    ASSERT_TRUE(SharedHandleTable::Add(SharedHandleTable::Get(), other.GetHandle()));
    DestroySpawnedEvents();
    EXPECT_FALSE(module->RaiseSpotEvent(2.0f));
    EXPECT_TRUE(SpawnedEventKeys().empty());
    EXPECT_FALSE(SharedHandleTable::Contains(SharedHandleTable::Get(), c.GetHandle()))
        << "it leaves the table";
    SharedHandleTable::Remove(SharedHandleTable::Get(), other.GetHandle());
    EXPECT_TRUE(module->RaiseSpotEvent(2.0f));
    EXPECT_EQ(SpawnedEventKeys(), std::vector<uint64_t>{Module::kSpotEvent});
    knowledge->secondary = nullptr;
    EXPECT_FALSE(module->RaiseSpotEvent(2.0f)) << "no record";
    DestroySpawnedEvents();
}

// A contact learns of a handed-over record the whole of what it says, marked as handed over
// by the character.
TEST_F(GroupInvestigationTest, AHandedOverRecordReachesTheContactWithItsPayload) {
    Character& c = characters_[0];
    auto* knowledge = new MarkingKnowledge;  // the character owns it
    c.knowledge = knowledge;
    KeyedRecordWithPerception seen(0x1, 1);
    seen.perception.subjectHandle = characters_[1].GetHandle();
    seen.perception.lastPosition.transform.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    seen.perception.descriptorValue = 0x1234;
    knowledge->AppendEntry(&seen);
    // The contact's knowledge notes what it is told, so the copy that was passed on can be
    // compared field by field with the record handed over.
    auto* theirs = new SharingKnowledge;  // the contact owns it
    characters_[1].knowledge = theirs;
    modules_[0]->contact = characters_[1].GetHandle();

    Ask(Module::kHandOverMessage, {TypedValue::MakeKey(0x12), TypedValue::MakeKey(0x1)});
    ASSERT_EQ(theirs->told.size(), 1u);
    EXPECT_EQ(theirs->told[0].kind, 1);
    EXPECT_EQ(theirs->told[0].subject, characters_[1].GetHandle());
    EXPECT_FLOAT_EQ(theirs->told[0].position.z, 4.0f);
    EXPECT_EQ(theirs->told[0].value, 0x1234u) << "the whole payload";
    // The flag and the source handle let the receiver see that it did not perceive this itself,
    // and from whom it came.
    EXPECT_NE(theirs->told[0].flags2 & TrackedRecordB::kHandedOver, 0);
    EXPECT_EQ(theirs->told[0].source, c.GetHandle());
    knowledge->UnlinkEntry(&seen);
}

// The end tells the world the investigation is over, and a character that may not go on
// forgets the record it had to forget.
TEST_F(GroupInvestigationTest, TheEndForgetsARecordToBeForgottenAndSaysSo) {
    GetGlobalMessageQueue()->Clear();
    Character& c = characters_[0];
    c.scriptId = 5;
    auto* knowledge = new MarkingKnowledge;  // the character owns it
    c.knowledge = knowledge;
    KeyedRecord investigated(0x12, 12);
    knowledge->AppendEntry(&investigated);
    Module* module = modules_[0];
    module->recordKey = 0x12;
    module->flagsB = Module::kForgetAtEnd;
    module->End(&c);
    EXPECT_TRUE(knowledge->marks.empty()) << "a character that may go on keeps it";
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u);

    // BusyFlags gives a reference to the flags, so the bit is set and later cleared in place.
    Character::BusyFlags(&c) |= Character::kBusy;
    module->flagsB = Module::kForgetAtEnd;
    module->End(&c);
    ASSERT_EQ(knowledge->marks.size(), 1u);
    EXPECT_EQ(knowledge->marks[0], std::make_pair(uint64_t{0x12}, 0));
    Character::BusyFlags(&c) &= static_cast<uint8_t>(~Character::kBusy);
    knowledge->UnlinkEntry(&investigated);
    GetGlobalMessageQueue()->Clear();
}

// Whoever the agent travelled beside, after the end it travels on its own character's account.
TEST_F(GroupInvestigationTest, TheEndLeavesTheNavigationAgentHoldingTheCharacter) {
    Character& c = characters_[0];
    // An index of 0 counts as registered, and the end then sets the companion to the character
    // itself. With kUnbound in its place the same end leaves the companion as it was.
    c.navAgent.index = 0;
    c.navAgent.companion = characters_[1].GetHandle();
    modules_[0]->End(&c);
    EXPECT_EQ(c.navAgent.companion, c.GetHandle());

    c.navAgent.index = NavAgentRecord::kUnbound;
    c.navAgent.companion = characters_[1].GetHandle();
    modules_[0]->End(&c);
    EXPECT_EQ(c.navAgent.companion, characters_[1].GetHandle()) << "an unregistered agent is left alone";
    GetGlobalMessageQueue()->Clear();
}

// A kind-12 record the character may drop with the investigated one: resolved, holding the
// character back, and held at least as long as it is old.
class ForgettableRecord : public KeyedRecord {
public:
    ForgettableRecord(uint64_t key, int32_t kind) : KeyedRecord(key, kind) {}
    bool IsResolved(int32_t /*zero*/) const override { return resolved; }
    bool BlockTestB() const override { return blocking; }
    GameTime* GetDuration(GameTime* out) const override { return &(*out = held); }
    GameTime* GetLastStamp(GameTime* out) const override { return &(*out = last); }
    bool resolved = true;
    bool blocking = true;
    GameTime held = kNeverTime;
    GameTime last = kNeverTime;
};

// Forgetting the investigated record takes with it the others that are over and done with;
// the count says how many went.
TEST_F(GroupInvestigationTest, ForgettingTheRecordsTakesTheSettledKind12OnesAlong) {
    Character& c = characters_[0];
    const GameTime unit = GameTime{1} << 32;
    EntityClock clock{0, 1000 * unit, 0};
    c.clock = &clock;
    auto* knowledge = new MarkingKnowledge;  // the character owns it
    c.knowledge = knowledge;
    // The investigated record would qualify itself: it is still forgotten only once.
    ForgettableRecord investigated(0x10, 12);
    investigated.held = 100 * unit;
    investigated.last = clock.now - 10 * unit;
    knowledge->AppendEntry(&investigated);

    struct Case {
        const char* what;
        int32_t kind;
        bool resolved;
        bool blocking;
        int32_t heldUnits;  // -1: never
        int32_t ageUnits;   // -1: never stamped
        bool forgotten;
    };
    const Case cases[] = {
        {"settled", 12, true, true, 100, 50, true},
        {"held exactly as long as it is old", 12, true, true, 50, 50, true},
        {"older than it was held", 12, true, true, 49, 50, false},
        {"not resolved", 12, false, true, 100, 50, false},
        {"holds nobody back", 12, true, false, 100, 50, false},
        {"of another kind", 3, true, true, 100, 50, false},
        {"never held", 12, true, true, -1, 50, false},
        {"never stamped", 12, true, true, 100, -1, false},
    };
    std::vector<std::unique_ptr<ForgettableRecord>> records;
    // Starts at 1 for the investigated record, which is counted besides the rows that qualify.
    int32_t expected = 1;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        // Each row gets a key of its own from 0x100 upwards, which is how the marks are matched to
        // the rows afterwards.
        auto record = std::make_unique<ForgettableRecord>(0x100 + i, k.kind);
        record->resolved = k.resolved;
        record->blocking = k.blocking;
        record->held = k.heldUnits < 0 ? kNeverTime : k.heldUnits * unit;
        record->last = k.ageUnits < 0 ? kNeverTime : clock.now - k.ageUnits * unit;
        knowledge->AppendEntry(record.get());
        records.push_back(std::move(record));
        if (k.forgotten) ++expected;
    }

    Module* module = modules_[0];
    module->recordKey = 0x10;
    int32_t count = 0;
    module->ForgetRecords(&count);
    EXPECT_EQ(count, expected);
    auto forgotten = [&](uint64_t key) {
        // Counts marks with code 0, the one for forgetting. A result of 2 would mean that a record
        // was handled twice, once as the investigated one and once as a settled one.
        return std::count(knowledge->marks.begin(), knowledge->marks.end(), std::make_pair(key, 0));
    };
    EXPECT_EQ(forgotten(0x10), 1) << "the investigated record";
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(forgotten(0x100 + i), cases[i].forgotten ? 1 : 0) << cases[i].what;
    // Forgetting walks the container under its lock; a depth of 0 shows that the lock was released
    // again.
    EXPECT_EQ(knowledge->Lock.SharedDepthOfThisThread(), 0);

    for (const auto& record : records) knowledge->UnlinkEntry(record.get());
    knowledge->UnlinkEntry(&investigated);
    c.clock = nullptr;
}

// Whether the test hands the character a free variant-C second member of its pair group, and
// whether it asks, outside the lead, for a leading bound character first.
class ModalCharacter : public Character {
public:
    bool IsActBlocked() const override { return blocked; }
    bool blocked = false;
};

TEST_F(GroupInvestigationTest, AMemberAlreadyEngagesWhenAVariantCSecondMemberIsFree) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    Module* module = modules_[0];
    Character& c = characters_[0];
    CharacterGroupRegistry::JoinGroupLocked(registry, &c, 1, 1, 1, 0);
    CharacterVariantC member;
    ModalCharacter bound;
    AttachedStateB controller;
    bound.attachedState = &controller;

    // `role` is the member's place in the group, and the remaining columns describe its bound
    // character. A mark on the bound character blocks unless its mode is 3, and being unable to
    // act blocks as well.
    struct Case {
        const char* what;
        int32_t role;
        bool hasBound;
        int32_t mode;
        bool marked;
        bool blocked;
        bool engaged;
    };
    for (const Case& k : {
             Case{"a free second member", 2, true, 0, false, false, true},
             Case{"the first member", 1, true, 0, false, false, false},
             Case{"without a bound character", 2, false, 0, false, false, false},
             Case{"its bound character is marked", 2, true, 0, true, false, false},
             Case{"marked but in mode 3", 2, true, 3, true, false, true},
             Case{"its bound character may not act", 2, true, 0, false, true, false},
         }) {
        // The member is taken out and joins again because its place in the group changes from row
        // to row.
        CharacterGroupRegistry::RemoveCharacter(registry, &member);
        CharacterGroupRegistry::JoinGroupLocked(registry, &member, 1, 1, k.role, 0);
        member.boundCharacter = k.hasBound ? bound.GetHandle() : EntityHandle{};
        bound.modeWord = k.mode;
        controller.markByte = k.marked ? AttachedStateB::kMarked : 0;
        bound.blocked = k.blocked;
        EXPECT_EQ(Module::IsMemberAlreadyEngaged(module, &c), k.engaged) << k.what;
    }
    // The registry is read under its shared lock, which must be free again after the early answers
    // as well as the late ones.
    EXPECT_EQ(registry->lock.SharedDepthOfThisThread(), 0);

    // Outside the lead the character's own bound character must lead first.
    member.boundCharacter = bound.GetHandle();
    controller.markByte = 0;
    bound.blocked = false;
    JoinCoordinator();
    EXPECT_FALSE(Module::IsMemberAlreadyEngaged(module, &c)) << "outside the lead without a bound character";
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &c, Module::kRoleA, 0));
    EXPECT_TRUE(Module::IsMemberAlreadyEngaged(module, &c)) << "the lead asks only the group";

    member.coordinatorIndex = c.coordinatorIndex;
    bound.coordinatorIndex = c.coordinatorIndex;
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, member.GetHandle()));
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, bound.GetHandle()));
    EXPECT_FALSE(Module::IsMemberAlreadyEngaged(module, &member)) << "its bound character does not lead";
    // The lead moves from the character to the bound one with nothing else changed, so the answer
    // for the member turns on that role alone.
    ActorCoordinator::DropRole(&coordinator_, &c, Module::kRoleA);
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &bound, Module::kRoleA, 0));
    EXPECT_TRUE(Module::IsMemberAlreadyEngaged(module, &member)) << "its bound character leads";
    // The controller is a local that goes out of scope before the bound character does.
    bound.attachedState = nullptr;
    CharacterGroupRegistry::Shutdown(registry);
}

// The world hears, with the character's id, when its alert move starts and when it ends.
TEST_F(GroupInvestigationTest, TheAlertMoveTellsTheWorldWhenItStartsAndEnds) {
    GetGlobalMessageQueue()->Clear();
    characters_[0].scriptId = 0x77;
    using Heard = std::vector<std::pair<uint64_t, uint64_t>>;
    Heard heard;
    // A listener is a plain function with a context pointer, so the lambda captures nothing and
    // gets the list through that pointer. The id defaults to 0 when the argument cannot be read,
    // which would not match the expected 0x77.
    const NamedMessageListener listen = [](void* context, NamedMessage* message) {
        uint64_t id = 0;
        EventArg::GetInt(message->Arg(0), &id, 0);
        static_cast<Heard*>(context)->push_back({message->id, id});
    };
    RegisterNamedMessageListener(Module::kAlertMoveStartEvent, listen, &heard);
    RegisterNamedMessageListener(Module::kAlertMoveEndEvent, listen, &heard);
    Module* module = modules_[0];

    Module::SwitchToState(module, Module::kAlertMoveState);
    StateRunner::Sync(&module->runner);
    // The events wait in the global queue until it is pumped, so the checks pump it before they
    // look.
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(heard, (Heard{{Module::kAlertMoveStartEvent, 0x77}}));
    EXPECT_TRUE(StateRunner::TickCurrent(&module->runner)) << "the move itself goes on";
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(heard.size(), 1u);

    // Entering another state leaves the alert move, and that is what sends the end event. The tick
    // before it showed that the running move adds no message.
    Module::SwitchToState(module, Module::kHoldState);
    StateRunner::Sync(&module->runner);
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(heard, (Heard{{Module::kAlertMoveStartEvent, 0x77}, {Module::kAlertMoveEndEvent, 0x77}}));

    // Removed with the same three values they were registered with. The list is a local, so a
    // listener left behind would write into memory that is gone.
    UnregisterNamedMessageListener(Module::kAlertMoveStartEvent, listen, &heard);
    UnregisterNamedMessageListener(Module::kAlertMoveEndEvent, listen, &heard);
}

// The vector of event values points into storage inside the module itself. When the module's
// memory moves by 4096 bytes, that pointer has to move by the same amount, or it would still lead
// to the old place.
TEST_F(GroupInvestigationTest, TheEventValuesMoveWithTheModule) {
    Module* module = modules_[0];
    KeyedValue* inline_ = module->eventValueStorage;
    ASSERT_EQ(module->eventValues.vector.items, inline_);
    const ptrdiff_t delta = 4096;
    // The two addresses bound the storage that is moving, from its first element to one past the
    // last.
    module->Relocate(delta, inline_, inline_ + Module::kEventValueCapacity);
    EXPECT_EQ(reinterpret_cast<char*>(module->eventValues.vector.items),
              reinterpret_cast<char*>(inline_) + delta);
    module->eventValues.vector.items = inline_;  // the module did not really move
}

// Activation notes the distinguished character in the tracker, where the character stands
// and looks, the control record to give back at the end, and, for a kind-12 record, restamps
// the timed statuses of its group (never past now) and restarts them.
TEST_F(GroupInvestigationTest, ActivationNotesThePlayerThePlaceTheControlAndTheGroupsStatuses) {
    Character player;
    SetPlayerCharacter(&player);
    GroupMember& c = characters_[0];
    c.scriptId = 1;
    characters_[1].scriptId = 2;
    EntityClock clock{0, GameTime{5000} << 32, 0};
    c.clock = &clock;
    EventTracker tracker;
    c.eventTracker = &tracker;
    auto* knowledge = new SightingKnowledge;  // the character owns it
    c.knowledge = knowledge;
    SightingRecord record;
    record.Kind = 12;
    knowledge->secondary = &record;
    c.transform.position = Vec4{1.0f, 0.0f, 2.0f, 1.0f};
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    CharacterGroupRegistry::JoinGroupLocked(registry, &c, 1, 1, 1, 0);
    CharacterGroupRegistry::JoinGroupLocked(registry, &characters_[1], 1, 1, 1, 0);
    TimedStatus status;
    TimedStatus::Init(&status);
    const GameTime unit = GameTime{1} << 32;
    // An activation moves the floor stamp 3000 units later but not past the present. From 4000
    // units back it comes to 1000 units back; from 10 units back it would lie 2990 ahead and is
    // cut to now.
    status.floorStamp = clock.now - 4000 * unit;
    characters_[1].timedStatus = &status;
    Module* module = modules_[0];
    module->controlMode = 2;
    c.control.reason = 7;
    c.control.flagBits = 1;
    const Vec4 blockPoint{3.0f, 0.0f, 4.0f, 1.0f};
    c.reference.transform.position = blockPoint;

    module->Activate(&c, 0, 0);
    EXPECT_EQ(module->savedBlock.transform.position, blockPoint);
    EXPECT_NE(c.reference.transform.position, blockPoint) << "the block is reset while the module runs";
    EXPECT_EQ(tracker.tracked, player.GetHandle());
    Vec4 probe;
    c.GetProbePosition(&probe);
    EXPECT_FLOAT_EQ(module->probeTransform.position.x, probe.x);
    EXPECT_FLOAT_EQ(module->lookAheadPoint.z, probe.z + Module::kLookAheadOffset.z)
        << "ahead along its facing";
    EXPECT_EQ(status.floorStamp, clock.now - 1000 * unit) << "3000 units later";
    EXPECT_EQ(status.mode, 1);
    status.floorStamp = clock.now - 10 * unit;
    // The first activation reset the block, so it is filled again for the second activation to
    // save.
    c.reference.transform.position = blockPoint;
    module->Activate(&c, 0, 0);
    EXPECT_EQ(status.floorStamp, clock.now) << "never past now";

    // The end gives the control record back.
    c.control.reason = 9;
    c.controlFlags = 0;
    c.reference.transform.position = Vec4{};
    module->End(&c);
    EXPECT_EQ(c.control.reason, 7);
    EXPECT_EQ(c.controlFlags & 1, 1) << "from the restored record";
    EXPECT_EQ(c.reference.transform.position, blockPoint);
    // Once given back, the saved copies return to their defaults, so a later end has nothing old
    // to restore.
    EXPECT_NE(module->savedBlock.transform.position, blockPoint);
    EXPECT_EQ(module->savedControl.reason, CharacterControlRecord{}.reason);
    EXPECT_EQ(registry->lock.SharedDepthOfThisThread(), 0);
    characters_[1].timedStatus = nullptr;
    c.eventTracker = nullptr;
    knowledge->secondary = nullptr;
    CharacterGroupRegistry::Shutdown(registry);
    SetPlayerCharacter(nullptr);
}

}  // namespace

// A record about nobody at x, resolved or not.
class PlainRecord : public KnowledgeEntryBase {
public:
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = Vec4{x, 0.0f, 0.0f, 1.0f};
        return out;
    }
    bool IsResolved(int32_t /*zero*/) const override { return resolved; }
    bool StateTestB() const override { return engaged; }
    bool IsSeen() const override { return seen; }
    WorldEntity* GetSubjectEntity() const override {
        // Without a subject set by the test the base class answers, which keeps a record about
        // nobody the default.
        return subject != nullptr ? subject : KnowledgeEntryBase::GetSubjectEntity();
    }
    WorldEntity* subject = nullptr;
    float x = 0.0f;
    bool resolved = true;
    bool engaged = false;
    bool seen = false;
};

// Gives both characters a knowledge that notes what they are told, but only the first has a
// record. Tests that need both on the same matter set the second one's as well.
class InvestigationStatesTest : public GroupInvestigationTest {
protected:
    void SetUp() override {
        GroupInvestigationTest::SetUp();
        for (int32_t i = 0; i < 2; ++i) {
            knowledge_[i] = new SharingKnowledge;  // the character owns it
            characters_[i].knowledge = knowledge_[i];
            characters_[i].clock = &clock_;
        }
        knowledge_[0]->secondary = &record_;
        record_.Kind = 3;
    }
    // Asks for the state, enters it at once and checks that the runner arrived. Entering a state
    // this way also leaves the previous one, which some tests use to see what leaving does.
    void Enter(int32_t state) {
        Module::SwitchToState(module(), state);
        StateRunner::Sync(&module()->runner);
        ASSERT_EQ(module()->runner.GetCurrentDescriptor(), Module::GetStateDescriptor(state));
    }
    // Ticks without a Sync after it. A switch the state asks for therefore stays pending, where a
    // test can read it, and has to be cleared before the next case.
    bool Tick() { return StateRunner::TickCurrent(&module()->runner); }
    void CancelTask() { TaskControllerBase::CancelCurrent(characters_[0].taskController); }
    Module* module() { return modules_[0]; }

    EntityClock clock_{0, GameTime{1000} << 32, 0};
    SharingKnowledge* knowledge_[2] = {};
    PlainRecord record_;
};

// The investigate state decides on its fourth tick at the earliest, and never before its
// deadline; its decision for a resolved record outside any group is to investigate afresh.
TEST_F(InvestigationStatesTest, TheInvestigateStateDecidesOnlyAfterItsCountdownAndItsDeadline) {
    DestroySpawnedEvents();
    struct Case {
        const char* name;
        float recordX;       // 45 puts the deadline at least 2 s away
        GameTime waitFirst;  // the clock moves before the first tick
        int32_t decidingTick;
    };
    const Case cases[] = {
        {"deadline passed at once: the countdown holds", 45.0f, GameTime{60} << 32, 4},
        {"deadline ahead: the ticks wait for the clock", 45.0f, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        record_.x = k.recordX;
        // Set to 3 so that entering the state has to bring it back to 0.
        module()->leadStage = 3;
        Enter(Module::kInvestigateState);
        EXPECT_EQ(module()->leadStage, 0) << "the investigation starts from the first stage";
        clock_.now += k.waitFirst;
        int32_t decided = -1;
        for (int32_t tick = 1; tick <= 6 && decided < 0; ++tick) {
            EXPECT_TRUE(Tick());
            CancelTask();  // the look never finishes by itself
            if (module()->runner.HasPendingSwitch()) decided = tick;
        }
        EXPECT_EQ(decided, k.decidingTick);
        if (decided < 0) {
            // The countdown is over by now, so the first tick past the deadline pushes the look
            // and the one after it decides.
            clock_.now += GameTime{60} << 32;
            EXPECT_TRUE(Tick()) << "past the deadline it looks first";
            CancelTask();
            EXPECT_FALSE(module()->runner.HasPendingSwitch());
            EXPECT_TRUE(Tick());
            EXPECT_EQ(module()->runner.GetPendingSwitch(),
                      Module::GetStateDescriptor(Module::kInvestigateState));
        }
        module()->runner.ClearPendingSwitch();
    }
    for (const uint64_t key : SpawnedEventKeys())
        EXPECT_TRUE(key != Module::kTargetEventValued && key != Module::kTargetEventPlain)
            << "without role B no target event";
    record_.resolved = false;
    Enter(Module::kInvestigateState);
    clock_.now += GameTime{60} << 32;
    // Three ticks use up the countdown. The fourth decides, and with an unresolved record the
    // decision is to end.
    for (int32_t tick = 1; tick < 4; ++tick) EXPECT_TRUE(Tick());
    CancelTask();
    EXPECT_FALSE(Tick()) << "an unresolved record ends the investigation";
}

// An investigator holding role B hands the matter on at its countdown's third step: the
// successor tracks it and is told the record, and becomes its contact, the old contact its
// partner.
TEST_F(InvestigationStatesTest, AnInvestigatorHoldingRoleBHandsTheMatterToItsSuccessor) {
    class PerceivedRecord : public PlainRecord {
    public:
        // Supplies a perception, because the successor is told what the record perceived and not
        // merely its place.
        PerceivedRecord() { PerceptionRecord::Init(&perception); }
        const PerceptionRecord* GetPerception() const override { return &perception; }
        PerceptionRecord perception{};
    };
    DestroySpawnedEvents();
    PerceivedRecord seen;
    seen.Kind = record_.Kind;
    Character subject;
    seen.perception.subjectHandle = subject.GetHandle();
    // The successor has to be on the same matter as the investigator, so both are given the same
    // record.
    knowledge_[0]->secondary = knowledge_[1]->secondary = &seen;  // the same matter
    JoinCoordinator();
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleB, 0));
    ASSERT_EQ(Module::FindRoleSuccessor(module()), &characters_[1]);
    Character former;
    module()->contact = former.GetHandle();
    // At 45 units the deadline is still some way off, which keeps the decision out of the first
    // ticks.
    seen.x = 45.0f;
    Enter(Module::kInvestigateState);
    EXPECT_TRUE(Tick());
    CancelTask();
    EXPECT_EQ(characters_[1].trackedHandle, characters_[0].GetHandle());
    ASSERT_EQ(knowledge_[1]->told.size(), 1u);
    EXPECT_EQ(knowledge_[1]->told[0].kind, record_.Kind);
    EXPECT_EQ(knowledge_[1]->told[0].subject, subject.GetHandle()) << "what the record perceived";
    EXPECT_EQ(module()->contact, characters_[1].GetHandle());
    EXPECT_EQ(module()->partnerHandle, former.GetHandle());
    // A second tick adds nothing to the successor's list, so the hand-over belongs to one step of
    // the countdown and is not repeated.
    EXPECT_TRUE(Tick());
    CancelTask();
    EXPECT_EQ(knowledge_[1]->told.size(), 1u) << "handed on once";
    // At the countdown's end the holder of role B raises the target event, once.
    EXPECT_TRUE(SpawnedEventKeys().empty());
    // Ticks 3 to 5 run past the end of the countdown. One event in the end means that the ticks
    // after it do not raise the event again.
    for (int32_t tick = 3; tick <= 5; ++tick) {
        EXPECT_TRUE(Tick());
        CancelTask();
    }
    EXPECT_EQ(SpawnedEventKeys().size(), 1u);
    DestroySpawnedEvents();
    ActorCoordinator::DropRole(&coordinator_, &characters_[0], Module::kRoleB);
    // `seen` is a local, so both knowledges let go of it before it is destroyed.
    knowledge_[0]->secondary = &record_;
    knowledge_[1]->secondary = nullptr;
}

// The investigation takes a handed-over record's key and place once, then its own record's.
TEST_F(InvestigationStatesTest, TheInvestigationTakesAHandedOverPlaceOnceThenItsRecords) {
    record_.x = 30.0f;
    record_.Key = 0x51;
    module()->altRecordKey = 0x77;
    HandleAndTransform::Init(&module()->altLocation);
    module()->altLocation.transform.position = Vec4{-5.0f, 0.0f, 0.0f, 1.0f};
    module()->flagsA = Module::kUseAltLocation;
    const struct {
        const char* what;
        uint64_t key;
        float x;
    } entries[] = {{"handed over", 0x77, -5.0f}, {"its own", 0x51, 30.0f}};
    for (const auto& k : entries) {
        SCOPED_TRACE(k.what);
        Enter(Module::kInvestigateState);
        EXPECT_EQ(module()->recordKey, k.key);
        EXPECT_FLOAT_EQ(module()->recordLocation.transform.position.x, k.x);
        EXPECT_EQ(module()->flagsA & Module::kUseAltLocation, 0);
        CancelTask();
    }
}

// The message arrives before the look in the first round and after it in the second. The tick that
// follows answers false in the first and true in the second, so the expected value is `looked`
// itself.
TEST_F(InvestigationStatesTest, TheHoldMessageEndsTheInvestigateStateOnlyBeforeItLooked) {
    record_.x = 45.0f;
    for (const bool looked : {false, true}) {
        Enter(Module::kInvestigateState);
        if (looked) {
            clock_.now += GameTime{60} << 32;
            EXPECT_TRUE(Tick()) << "the first tick past the deadline looks";
        }
        NamedMessage message;
        message.id = Module::kStateHoldMessage;
        module()->OnMessage(&characters_[0], &message);
        EXPECT_EQ(Tick(), looked);
        CancelTask();
    }
}

// What the response handling was handed for the group event.
struct HeardGroupEvent {
    int32_t count = 0;
    uint64_t firstRole = 0;
    uint64_t secondRole = 0;
    uint64_t thirdRole = 0;
    bool counted = false;
    bool many = false;
    bool escalated = false;
    bool watcherNamed = false;
    uint64_t watcherId = 0;
};
// The observer is a plain function without a context, so what it hears has to go into a global. A
// test that counts from zero resets it first.
HeardGroupEvent g_heardGroupEvent;
void HearGroupEvent(uint64_t key, LockedKeyVector* values) {
    // Other events may be handled while the observer is set; they must not disturb the count.
    if (key != Module::kGroupEvent) return;
    ++g_heardGroupEvent.count;
    g_heardGroupEvent.firstRole = ResponseRules::FindValue(values, kEventRoleKeys[0]).GetKey();
    g_heardGroupEvent.secondRole = ResponseRules::FindValue(values, kEventRoleKeys[1]).GetKey();
    g_heardGroupEvent.thirdRole = ResponseRules::FindValue(values, kEventRoleKeys[2]).GetKey();
    g_heardGroupEvent.counted = ResponseRules::FindValue(values, Module::kCounterSetValue).GetBool();
    g_heardGroupEvent.many = ResponseRules::FindValue(values, 0xe531015c4e4eb719).GetBool();
    g_heardGroupEvent.escalated = ResponseRules::FindValue(values, 0x5f8c66b2f0f5efd3).GetBool();
    g_heardGroupEvent.watcherNamed = ResponseRules::FindValue(values, 0x8f04d42893c60e84).GetBool();
    g_heardGroupEvent.watcherId = ResponseRules::FindValue(values, 0xbf851f3120ce8d7b).GetKey();
}

// The group event names the character first and says whether the group's counter runs, whether
// several take part and whether it escalated; it raises the group's announce stamp to at least
// the role time plus the spacing, never lowers it, and leaves it alone without a role time.
TEST_F(InvestigationStatesTest, TheGroupEventTellsWhoAndKeepsTheAnnouncementsSpaced) {
    JoinCoordinator();
    // The mode is kept and put back at the end, because the event service is shared. At 1 an event
    // is handled as it is raised, so the observer has heard it by the time RaiseGroupEvent
    // returns.
    const uint8_t mode = GetEventServiceGlobals()->immediateMode;
    GetEventServiceGlobals()->immediateMode = 1;
    EventService::ObserveHandling(&HearGroupEvent);
    characters_[0].scriptId = 0x2001;
    constexpr GameTime kRole = GameTime{5000} << 32;
    // The earliest stamp allowed after an announcement: the role time plus the spacing. The third
    // row starts one tick beyond it to show that a later stamp is not pulled back.
    constexpr GameTime kSpaced = kRole + Module::kAnnounceSpacing;
    const struct Case {
        const char* name;
        GameTime roleTime;
        GameTime stampBefore;
        GameTime stampAfter;
    } cases[] = {
        {"no stamp yet: the spaced time", kRole, kNeverTime, kSpaced},
        {"an earlier stamp: raised", kRole, kRole, kSpaced},
        {"a later stamp: kept", kRole, kSpaced + 1, kSpaced + 1},
        {"no role time: the stamp is kept", kNeverTime, kRole, kRole},
        {"no role time and no stamp", kNeverTime, kNeverTime, kNeverTime},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        coordinator_.roleTime = k.roleTime;
        coordinator_.announceStamp = k.stampBefore;
        module()->RaiseGroupEvent(false, 1);
        EXPECT_EQ(coordinator_.announceStamp, k.stampAfter);
    }
    EXPECT_EQ(g_heardGroupEvent.count, 5);
    EXPECT_EQ(g_heardGroupEvent.firstRole, 0x2001u);
    EXPECT_FALSE(g_heardGroupEvent.counted);
    EXPECT_FALSE(g_heardGroupEvent.many);
    EXPECT_FALSE(g_heardGroupEvent.escalated);

    // With the counter above zero, the escalation argument true and two taking part, the three
    // answers that were false in the loop turn true together.
    LockedCounter::Increment(&coordinator_.sharedCounter);
    module()->RaiseGroupEvent(true, 2);
    EXPECT_EQ(g_heardGroupEvent.count, 6);
    EXPECT_TRUE(g_heardGroupEvent.counted);
    EXPECT_TRUE(g_heardGroupEvent.many);
    EXPECT_TRUE(g_heardGroupEvent.escalated);
    EXPECT_FALSE(g_heardGroupEvent.watcherNamed);

    // The first member with an active status is named when it is a variant A with a live bound
    // character, busy or not.
    CharacterVariantA watcher;
    Character bound;
    TimedStatus status;
    TimedStatus::Init(&status);
    // No floor and a current stamp of now make the status active, which is what gets the watcher
    // noticed.
    status.floorStamp = kNeverTime;
    status.current.stamp = clock_.now;
    watcher.timedStatus = &status;
    watcher.scriptId = 0x2002;
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, watcher.GetHandle()));
    const struct {
        bool hasBound;
        // The first row lacks a bound character and is not named. The other two differ in the busy
        // bit and are both named, so being busy does not matter.
        bool busy;
    } watchers[] = {{false, false}, {true, true}, {true, false}};
    for (const auto& w : watchers) {
        SCOPED_TRACE(testing::Message() << "bound " << w.hasBound << " busy " << w.busy);
        watcher.boundCharacter = w.hasBound ? bound.GetHandle() : EntityHandle{};
        Character::BusyFlags(&watcher) = w.busy ? Character::kBusy : 0;
        module()->RaiseGroupEvent(false, 1);
        EXPECT_EQ(g_heardGroupEvent.watcherNamed, w.hasBound);
        EXPECT_EQ(g_heardGroupEvent.watcherId, w.hasBound ? 0x2002u : 0u);
    }
    // The observer is taken off before the mode is put back; it would otherwise hear the events of
    // later tests.
    EventService::ObserveHandling(nullptr);
    GetEventServiceGlobals()->immediateMode = mode;
}

// The group event takes one character near the owner as its second role, however many stand
// near, and still goes out when nobody does.
TEST_F(InvestigationStatesTest, TheGroupEventNamesOneCharacterNearby) {
    JoinCoordinator();
    const uint8_t mode = GetEventServiceGlobals()->immediateMode;
    GetEventServiceGlobals()->immediateMode = 1;
    EventService::ObserveHandling(&HearGroupEvent);
    characters_[0].scriptId = 0x2001;
    characters_[1].scriptId = 0x2002;
    Character third;
    third.scriptId = 0x2003;
    constexpr Vec4 kNear{2.0f, 0.0f, 0.0f, 1.0f};
    constexpr Vec4 kFar{500.0f, 0.0f, 0.0f, 1.0f};
    const struct Case {
        const char* name;
        Vec4 second;
        Vec4 third;
        bool oneNamed;
    } cases[] = {
        {"two near: one is taken", kNear, kNear, true},
        {"one near", kNear, kFar, true},
        {"nobody near", kFar, kFar, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        characters_[1].transform.position = k.second;
        third.transform.position = k.third;
        // Cleared for each row, so a name from the row before cannot pass for this row's answer.
        g_heardGroupEvent = {};
        module()->RaiseGroupEvent(false, 1);
        EXPECT_EQ(g_heardGroupEvent.count, 1);
        EXPECT_EQ(g_heardGroupEvent.firstRole, 0x2001u);
        EXPECT_EQ(g_heardGroupEvent.secondRole != 0, k.oneNamed);
        EXPECT_EQ(g_heardGroupEvent.thirdRole, 0u);
    }
    EventService::ObserveHandling(nullptr);
    GetEventServiceGlobals()->immediateMode = mode;
}

TEST_F(InvestigationStatesTest, TheAnnouncementSharesWithEveryMemberOnlyAfter600UnitsOfIt) {
    Character player;
    SetPlayerCharacter(&player);
    JoinCoordinator();
    // The length is counted from the start of the announcement to the moment the state is left:
    // 599 units share nothing with the other member, 600 share one record.
    for (const GameTime lasted : {GameTime{599} << 32, GameTime{600} << 32}) {
        knowledge_[1]->told.clear();
        // Taken again in each round, because leaving the announcement gives role A up.
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleA, 0));
        Enter(Module::kAnnounceState);
        EXPECT_NE(module()->flagsA & Module::kAnnouncePending, 0);
        EXPECT_TRUE(Tick()) << "the announcement starts";
        EXPECT_EQ(LockedCounter::Get(&coordinator_.sharedCounter) != 0, true);
        clock_.now += lasted;
        // Entering the wait state leaves the announcement. That is the moment its length is
        // judged, the pending flag cleared and the role dropped.
        Enter(Module::kWaitState);
        EXPECT_EQ(module()->flagsA & Module::kAnnouncePending, 0);
        EXPECT_FALSE(Module::HoldsRole(&characters_[0], Module::kRoleA)) << "the announcer gives up the lead";
        EXPECT_EQ(knowledge_[1]->told.size(), lasted >= (GameTime{600} << 32) ? 1u : 0u);
    }
    // One that never started shares with nobody else.
    knowledge_[1]->told.clear();
    // A blocked equipment keeps the announcement from starting. Though 900 units pass, well over
    // the 600, the other member is told nothing.
    characters_[0].equipBlocked = 1;
    Enter(Module::kAnnounceState);
    EXPECT_TRUE(Tick());
    clock_.now += GameTime{900} << 32;
    Enter(Module::kWaitState);
    EXPECT_TRUE(knowledge_[1]->told.empty());
    SetPlayerCharacter(nullptr);
}

// An announcement by task tags the character with the investigated place (its position, the
// identity rotation, both flags, type 12); the remove takes the tag off.
TEST_F(InvestigationStatesTest, AnAnnouncementByTaskTagsTheCharacterWithTheInvestigatedPlace) {
    Character player;
    SetPlayerCharacter(&player);
    JoinCoordinator();
    Character& c = characters_[0];
    Enter(Module::kAnnounceState);
    // Set after the state was entered, since entering takes the place from the record; the first
    // tick then reads this one for the tag.
    module()->recordLocation.transform.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    EXPECT_TRUE(Tick());
    const TagValue* tag = TagSet::GetValue(&c.engagement.tags, Module::kLocationTag);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->position.x, 3.0f);
    EXPECT_EQ(tag->position.z, 4.0f);
    // A w of 1 belongs to the identity rotation, so the tag carries the place without a direction
    // of its own.
    EXPECT_EQ(tag->rotation.w, 1.0f);
    EXPECT_EQ(tag->flags, TagValue::kFlagA | TagValue::kFlagB);
    EXPECT_EQ(tag->type, Module::kLocationTagType);
    module()->RemoveLocationTag();
    EXPECT_FALSE(TagSet::Has(&c.engagement.tags, Module::kLocationTag));
    SetPlayerCharacter(nullptr);
}

// With its request on the character's action component, the announcement lasts while the
// request runs, then ends the module unless a handed-over record waits.
TEST_F(InvestigationStatesTest, TheAnnouncementOnTheComponentLastsWhileItsRequestRuns) {
    Character& c = characters_[0];
    c.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(c.componentTable, nullptr);
    CharacterComponent4* component = CharacterComponent4::Create(&c);
    ASSERT_NE(component, nullptr);
    ComponentTable::Set(c.componentTable, 4, component);
    for (const bool handedOver : {false, true}) {
        // With the approach marked as running, the announcement goes to the action component as a
        // request and not to the task controller.
        module()->flagsB |= Module::kApproachRunning;
        module()->flagsA = handedOver ? Module::kUseAltLocation : 0;
        Enter(Module::kAnnounceState);
        EXPECT_TRUE(Tick());
        EXPECT_EQ(component->lastRequest.type, 0x5a2a8b2adf35ae2eu);
        EXPECT_FALSE(TagSet::Has(&c.engagement.tags, Module::kLocationTag)) << "only a task tags the place";
        EXPECT_TRUE(Tick()) << "the request runs";
        // Nothing here finishes the request by itself, so the test ends it; the next tick is the
        // first to notice.
        CharacterComponent4::EndRequest(component);
        EXPECT_EQ(Tick(), handedOver);
        EXPECT_EQ(module()->runner.GetPendingSwitch(),
                  handedOver ? Module::GetStateDescriptor(Module::kStartState) : nullptr);
        module()->runner.ClearPendingSwitch();
    }
}

// The start state walks to the record and shares it, looks once its walk is over, and then
// waits for the lead.
TEST_F(InvestigationStatesTest, TheStartWalksToTheRecordThenLooksThenAwaitsTheLead) {
    Character player;
    SetPlayerCharacter(&player);
    record_.x = 12.0f;
    // An action component that takes the look, so the look task runs.
    class AcceptingComponent : public CharacterComponent4 {
    public:
        // Accepting every action keeps the look task alive long enough to be inspected.
        bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
    };
    Character& c = characters_[0];
    c.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(c.componentTable, nullptr);
    void* block = MemAlloc(sizeof(AcceptingComponent));
    ASSERT_NE(block, nullptr);
    auto* component = new (block) AcceptingComponent();
    component->entity = &c;
    ComponentTable::Set(c.componentTable, 4, component);
    Enter(Module::kStartState);
    ASSERT_EQ(knowledge_[0]->told.size(), 1u) << "the record is shared on the way";
    TaskNode* walk = TaskControllerBase::GetCurrentState(characters_[0].taskController);
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, MoveToTask::StaticType()));
    EXPECT_EQ(static_cast<MoveToTask*>(walk)->params.settings.intSettingA, 0) << "both integer options 0";
    EXPECT_EQ(static_cast<MoveToTask*>(walk)->params.settings.intSettingB, 0);
    EXPECT_EQ(LocationRef::GetPosition(static_cast<MoveToTask*>(walk)->params.destination).x, 12.0f)
        << "to the record's place";
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module()->runner.HasPendingSwitch()) << "the walk runs";
    CancelTask();
    EXPECT_TRUE(Tick()) << "the look starts";
    EXPECT_FALSE(module()->runner.HasPendingSwitch());
    TaskNode* look = TaskControllerBase::GetCurrentState(characters_[0].taskController);
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(look, TaskFC99::StaticType()));
    EXPECT_EQ(static_cast<TaskFC99*>(look)->params.requestValue, 256u) << "the value 256";
    EXPECT_EQ(static_cast<TaskFC99*>(look)->params.actionKind, 2) << "mode 2";
    CancelTask();
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module()->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kAwaitLeadState));
    // Taken away last: the state checks its record on every tick, so a loss ends the start however
    // far it has come.
    knowledge_[0]->secondary = nullptr;
    EXPECT_FALSE(Tick()) << "no record, no start";
    SetPlayerCharacter(nullptr);
}

// Once the look is over, the object the record is about sets off its reaction for state 1,
// spawned where the object stands; a state without a reaction, an unknown state or an object
// that is gone sets off nothing.
TEST_F(InvestigationStatesTest, TheStartsLookSetsOffTheReactionOfTheRecordsObject) {
    // The spawned object is recognised by its type when it is cast, so the type registry has to be
    // built first.
    TypeRegistry::Build();
    ObjectReactions::Reset();
    Character object;
    object.transform.position = Vec4{12.0f, 0.0f, 3.0f, 1.0f};
    record_.subject = &object;
    // A definition holds one key for each of the states 0 to 3, and here just state 1 has one.
    // States 0 and 2 are therefore empty, while 4 and -1 lie outside the list; all of them spawn
    // nothing.
    const ObjectReactionDefinition definition{0x5eac7, {0, 0x5eac71, 0, 0}};
    const auto reactionOf = [&](const EntityHandle& handle) {
        ObjectReaction made;
        made.object = handle;
        made.definition = &definition;
        return made;
    };
    ASSERT_TRUE(ObjectReactions::Attach(reactionOf(object.GetHandle())));
    Enter(Module::kStartState);
    CancelTask();
    EXPECT_TRUE(Tick()) << "the look starts";
    ObjectReaction* reaction = ObjectReactions::Find(&object);
    ASSERT_NE(reaction, nullptr);
    // Not yet: the look has started but is not over. The reaction belongs to the tick after the
    // look.
    EXPECT_FALSE(reaction->triggered);
    CancelTask();
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(reaction->triggered);
    EXPECT_EQ(reaction->triggeredState, 1);
    auto* spawned = TypedObjectEntity::Cast(reaction->spawned.Resolve());
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->description.recordKey, 0x5eac71u);
    EXPECT_EQ(spawned->transform.position.z, 3.0f);
    // The test owns the spawned object, so it takes it out of the world before deleting it.
    spawned->Remove();
    delete spawned;

    for (const int32_t state : {0, 2, 4, -1}) {
        ObjectReaction other = reactionOf(object.GetHandle());
        EXPECT_EQ(ObjectReaction::Trigger(&other, state), nullptr) << state;
        EXPECT_FALSE(other.triggered);
    }
    ObjectReaction gone = reactionOf(EntityHandle{});
    EXPECT_EQ(ObjectReaction::Trigger(&gone, 1), nullptr);
    EXPECT_EQ(ObjectReaction::Trigger(nullptr, 1), nullptr) << "an object without a record";
    record_.subject = nullptr;
    ObjectReactions::Reset();
}

// The hold notes an unavailable contact once, holds 300 units, then waits, unless the character
// last ended the blocking module.
TEST_F(InvestigationStatesTest, TheHoldNotesAnUnavailableContactOnceAndWaitsAfter300Units) {
    Character::SetBusy(&characters_[1], true);  // busy: the contact is unavailable
    module()->contact = characters_[1].GetHandle();
    // 57 is the index of the blocking module. If the character ended that one last, the hold ends
    // the investigation instead of passing to the wait state.
    for (const int32_t lastEnded : {-1, 57}) {
        knowledge_[0]->told.clear();
        characters_[0].lastEndedModuleIndex = lastEnded;
        Enter(Module::kHoldState);
        EXPECT_TRUE(Tick());
        EXPECT_TRUE(Tick());
        ASSERT_EQ(knowledge_[0]->told.size(), 1u) << "noted once";
        EXPECT_EQ(knowledge_[0]->told[0].kind, 3);
        EXPECT_EQ(knowledge_[0]->told[0].subject, characters_[1].GetHandle());
        clock_.now += (GameTime{300} << 32) - 1;
        EXPECT_TRUE(Tick());
        EXPECT_FALSE(module()->runner.HasPendingSwitch());
        clock_.now += 1;
        EXPECT_EQ(Tick(), lastEnded != 57);
        EXPECT_EQ(module()->runner.GetPendingSwitch(),
                  lastEnded != 57 ? Module::GetStateDescriptor(Module::kWaitState) : nullptr);
        module()->runner.ClearPendingSwitch();
    }
}

// Off the navigation mesh the search visits one point, spread wide (kind 69), then gives way to
// the lead once its wait after the visit is over; after a visit a kind-2 record is announced.
TEST_F(InvestigationStatesTest, TheSearchVisitsOnePointOffTheMeshThenAwaitsTheLeadOrAnnounces) {
    InteractionPoints::Reset();
    InteractionKindDef definition;
    definition.kind = 69;
    InteractionKindTable::File(GetInteractionKindTable(), definition);
    InteractionPoints::PlaceOnObject(3, Transform{Vec4{4.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 69, 0);
    // A second point of the same kind lies ready, so a visit count of 1 at the end is the search's
    // own choice and not a lack of points.
    InteractionPoints::PlaceOnObject(4, Transform{Vec4{6.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 69, 0);
    for (const int32_t kind : {3, 2}) {
        SCOPED_TRACE(kind);
        record_.Kind = kind;
        RefreshInteractionList(&characters_[0], 69);
        Enter(Module::kSearchState);
        clock_.now += 1;
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module()->visitCount, 1u);
        EXPECT_TRUE(InteractionRecord::IsValid(Character::GetInteractionRecord(&characters_[0])));
        CancelTask();
        EXPECT_TRUE(Tick()) << "it waits after the visit";
        EXPECT_FALSE(module()->runner.HasPendingSwitch());
        // 149 units after the wait began nothing has happened, and the one unit added next
        // completes the 150.
        clock_.now += GameTime{149} << 32;
        EXPECT_TRUE(Tick());
        EXPECT_FALSE(module()->runner.HasPendingSwitch()) << "the wait is 150";
        clock_.now += GameTime{1} << 32;
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module()->visitCount, 1u) << "one point when the record is off the mesh";
        EXPECT_EQ(module()->runner.GetPendingSwitch(),
                  Module::GetStateDescriptor(kind == 2 ? Module::kAnnounceState : Module::kAwaitLeadState));
        module()->runner.ClearPendingSwitch();
        // Gives the held point back through an empty record, so the next round starts without one.
        InteractionRecord none;
        InteractionRecord::Init(&none);
        Character::SetInteractionRecord(&characters_[0], none, false);
    }
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

// The task-612E state ends when another member leads, else goes on leading or investigating.
TEST_F(InvestigationStatesTest, TheHoldingTaskEndsUnderAnotherLeaderAndElseLeadsOrInvestigates) {
    JoinCoordinator();
    characters_[0].scriptId = 1;
    characters_[1].scriptId = 2;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    CharacterGroupRegistry::JoinGroupLocked(registry, &characters_[0], 1, 1, 1, 0);
    CharacterGroupRegistry::JoinGroupLocked(registry, &characters_[1], 1, 1, 2, 0);
    Enter(Module::kTask612EState);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module()->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kInvestigateState));
    module()->runner.ClearPendingSwitch();
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleA, 0));
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module()->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kAlertMoveState));
    module()->runner.ClearPendingSwitch();
    ActorCoordinator::DropRole(&coordinator_, &characters_[0], Module::kRoleA);
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[1], Module::kRoleA, 0));
    EXPECT_FALSE(Tick()) << "another member leads";
    CharacterGroupRegistry::Shutdown(registry);
}

// Leaving the task-612E state after a stop request, a variant C takes the mode flag of its
// live bound character; without the request it keeps its own.
TEST_F(GroupInvestigationTest, AStoppedHoldOfAVariantCTakesTheModeFlagOfItsBoundCharacter) {
    CharacterVariantC variant;
    Character bound;
    bound.modeFlag = 1;
    variant.boundCharacter = bound.GetHandle();
    // Declared after the variant that owns the state, so it is destroyed first, while its owner is
    // still there.
    std::unique_ptr<Module> module(static_cast<Module*>(BuildBehaviourModule(20)));
    ASSERT_NE(module, nullptr);
    module->owner = &variant;
    ASSERT_TRUE(StateRunner::Init(&module->runner, module.get(), module->GetLargestStateSize(), 0));
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        variant.modeFlag = 0;
        module->flagsA = stopped ? Module::kStopRequested : 0;
        Module::SwitchToState(module.get(), Module::kTask612EState);
        StateRunner::Sync(&module->runner);
        // Entering another state leaves the task-612E state, and the flag is taken over at that
        // moment and no sooner.
        Module::SwitchToState(module.get(), Module::kWaitState);
        StateRunner::Sync(&module->runner);
        EXPECT_EQ(variant.modeFlag, stopped ? 1 : 0);
    }
}

// Announcing and investigating write four developer lines about the distinguished character
// over the character, unless the developer switch is on.
TEST_F(InvestigationStatesTest, TheAnnouncementAndTheInvestigationDescribeTheDistinguishedCharacter) {
    Character player;
    player.transform.position = Vec4{3, 0, 4, 1};
    // The type code gives the player a description that differs from the character's own, so the
    // first two lines cannot be mistaken for each other.
    CharacterTypeRecord playerType{};
    playerType.typeCode = 1;
    player.typeRef.typeRecord = &playerType;
    const std::string ownText = CharacterTypeRef::GetStaticDescriptor(&characters_[0].typeRef);
    const std::string playerText = CharacterTypeRef::GetStaticDescriptor(&player.typeRef);
    ASSERT_NE(ownText, playerText);
    const struct {
        const char* what;
        bool withPlayer;
        uint8_t off;
        int32_t mode;
        const char* state;  // null: no lines
    } cases[] = {
        {"in state 2", true, 0, 2, "state: 2"},
        {"in state 3", true, 0, 3, "state: 3"},
        {"in no state", true, 0, -1, "state: none"},
        {"in state 4", true, 0, 4, "state: other"},
        {"in another state", true, 0, 7, "state: other"},
        {"below no state", true, 0, -2, "state: other"},
        {"the switch on", true, 1, 2, nullptr},
        {"no distinguished character", false, 0, 2, nullptr},
    };
    for (const int32_t state : {Module::kAnnounceState, Module::kInvestigateState}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(k.what);
            SetPlayerCharacter(k.withPlayer ? &player : nullptr);
            Module::investigationLinesOff = k.off;
            player.modeWord = k.mode;
            DebugDraw::Clear();
            // Each entry draws afresh, and the texts are cleared just before, so the count of 4
            // belongs to this one entry.
            Enter(state);
            if (k.state == nullptr) {
                EXPECT_EQ(DebugDraw::TextCount(), 0u);
                continue;
            }
            ASSERT_EQ(DebugDraw::TextCount(), 4u);
            EXPECT_EQ(DebugDraw::TextAt(0).text, ownText);
            EXPECT_EQ(DebugDraw::TextAt(1).text, playerText);
            // The player stands 3 along x and 4 along z from the character at the origin, which
            // makes 5.
            EXPECT_STREQ(DebugDraw::TextAt(2).text, "distance: 5");
            EXPECT_STREQ(DebugDraw::TextAt(3).text, k.state);
            EXPECT_GT(DebugDraw::TextAt(3).position.y, DebugDraw::TextAt(0).position.y) << "stacked upwards";
        }
    }
    Module::investigationLinesOff = 0;
    SetPlayerCharacter(nullptr);
    // The type record is a local declared after the player and so destroyed before it; the pointer
    // has to go first.
    player.typeRef.typeRecord = nullptr;
    DebugDraw::Clear();
}

// A kind-12 investigation heads for the record's place, or for the entity a subject that
// changed its state less than 150 units ago is linked to, while the world finds it by its id.
TEST_F(InvestigationStatesTest, AKind12InvestigationHeadsForTheLinkedEntityOfASubjectThatJustChanged) {
    Character& subject = characters_[1];
    record_.Kind = 12;
    record_.subject = &subject;
    record_.x = 4.0f;
    WorldEntity linked;
    linked.transform.position = Vec4{9, 0, 2, 1};
    subject.linkedEntity = linked.GetHandle();
    const struct {
        const char* what;
        int64_t changedAgo;
        uint64_t linkedId;
        float x, z;
    } cases[] = {
        {"changed 149 units ago", 149, 0x11a7, 9, 2},
        {"changed 150 units ago", 150, 0x11a7, 4, 0},
        {"a linked entity the world cannot find", 10, 0, 4, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        subject.stateStamp = clock_.now - (GameTime{k.changedAgo} << 32);
        // The world finds entities by script id, so an id of 0 makes the entity unreachable
        // although the handle to it still holds.
        linked.scriptId = k.linkedId;
        module()->flagsB = 0;
        Enter(Module::kInvestigateState);
        EXPECT_NE(module()->flagsB & Module::kShareFromSecond, 0);
        EXPECT_EQ(module()->secondLocation.transform.position.x, k.x);
        EXPECT_EQ(module()->secondLocation.transform.position.z, k.z);
    }
    subject.linkedEntity = EntityHandle{};
    record_.subject = nullptr;
}

// Entering the investigation lets the tracked character go unless the character keeps it.
TEST_F(InvestigationStatesTest, TheInvestigationLetsTheTrackedCharacterGoUnlessItKeepsIt) {
    record_.x = 45.0f;  // the first decision waits: no look clears the keep bit
    for (const bool keep : {false, true}) {
        characters_[0].trackedHandle = characters_[1].GetHandle();
        module()->flagsB = keep ? Module::kKeepTracked : 0;
        Enter(Module::kInvestigateState);
        // The handle's validity equals the keep flag: cleared without it, untouched with it.
        EXPECT_EQ(characters_[0].trackedHandle.IsValid(), keep);
    }
}

// Standing behind a leader whose stage rose, the character looks for a lead point for 300
// units; then it takes the stage and holds.
TEST_F(InvestigationStatesTest, TheStandTakesTheRisenStageAndHoldsAfter300Units) {
    JoinCoordinator();
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleA, 0));
    record_.engaged = true;  // the leader's engaged record is stage 2
    Enter(Module::kStandState);
    ASSERT_NE(characters_[0].controllerSlots, nullptr);
    EXPECT_EQ(characters_[0].controllerSlots->bankA[1].type, 0xe6f6650598473e2bu)
        << "a character whose definition does not announce looks about as it stands";
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module()->runner.HasPendingSwitch()) << "a lead point is looked for first";
    // The stage is not taken over while the search for a point goes on, so the rise is still
    // visible to the next tick.
    EXPECT_EQ(module()->leadStage, 0);
    clock_.now += GameTime{300} << 32;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module()->leadStage, 2);
    EXPECT_EQ(module()->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kTask612EState));
}

// A character whose component holds it back does not look: its equipment stays down.
// With the stage risen and a free lead point, the stand walks to it facing the record: the
// point is held and the move names no object for a point that has none.
TEST_F(InvestigationStatesTest, TheStandWalksToAFreeLeadPointOnceTheStageRose) {
    InteractionPoints::Reset();
    InteractionKindDef definition;
    definition.kind = 71;
    InteractionKindTable::File(GetInteractionKindTable(), definition);
    InteractionPoints::PlaceOnObject(5, Transform{Vec4{8.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 71, 0);
    RefreshInteractionList(&characters_[0], 71);
    JoinCoordinator();
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleA, 0));
    record_.engaged = true;  // stage 2
    Enter(Module::kStandState);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module()->leadStage, 2);
    const auto* move =
        static_cast<const MoveToTask*>(TaskControllerBase::GetCurrentState(characters_[0].taskController));
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(move->descriptor, MoveToTask::StaticType());
    EXPECT_EQ(move->params.destinationObject, ObjectId::kNone);
    EXPECT_FLOAT_EQ(move->params.destination.position.x, 8.0f) << "to the point";
    EXPECT_EQ(move->params.settings.intSettingA, 0);
    EXPECT_EQ(move->params.settings.intSettingB, 0);
    EXPECT_EQ(move->params.hasFacingPoint, 1) << "facing the record on the way";
    EXPECT_FLOAT_EQ(move->params.facingPoint.x, module()->recordLocation.transform.position.x);
    EXPECT_EQ(move->params.settings.flagA, 0) << "a near point";
    // The point is held from the moment the walk starts, which keeps it from being handed out as
    // free meanwhile.
    EXPECT_EQ(Character::GetInteractionRecord(&characters_[0])->pointId, 5);
    CancelTask();
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

TEST_F(InvestigationStatesTest, AHeldBackCharacterDoesNotLook) {
    Character& c = characters_[0];
    c.componentTable = CharacterComponentTable::Create();
    auto* table = static_cast<CharacterComponentTable*>(c.componentTable);
    ASSERT_NE(table, nullptr);
    table->equipment = ComponentBase::Create<EquipmentComponent>(&c);
    CharacterComponent blocker;
    table->componentE = &blocker;
    for (const uint8_t blocking : {uint8_t{1}, uint8_t{0}}) {
        blocker.blockingE = blocking;
        // Lowered before each round, so that a raised state can only come from the look that
        // follows.
        table->equipment->Lower();
        module()->StartLook(&module()->flagsA);
        EXPECT_EQ(table->equipment->raised, blocking == 0 ? 1 : 0) << int(blocking);
    }
    // The blocker is a local; the character's table outlives it and must not keep the pointer.
    table->componentE = nullptr;
}

// A character whose request is the blocking kind stops its alert move at once.
TEST_F(InvestigationStatesTest, ABlockingRequestEndsTheAlertMove) {
    Character& c = characters_[0];
    // A real request holder, which the character owns from here on. It is empty at first, so the
    // move can start before the request comes in.
    c.requestSlot = CreateRequestHolder<ActionRequestHolder>(c.GetHandle());
    Enter(Module::kAlertMoveState);
    EXPECT_TRUE(Tick()) << "the move starts";
    TypedPayloadA9a0 payload{};
    TypedPayloadA9a0::Construct(&payload, EntityHandle{}, 0, 0, 0, 0);
    // Once this payload is assigned, the very next tick answers false without waiting for the move
    // to finish.
    RequestHolder::Assign(c.requestSlot, &payload);
    EXPECT_FALSE(Tick());
}

// A variant-A character whose cue player has a cue ready plays it at level 2 when it starts to
// investigate.
TEST_F(InvestigationStatesTest, AVariantAStartingToInvestigatePlaysItsReadyCue) {
    CharacterVariantA investigator;
    investigator.clock = &clock_;
    auto* knowledge = new SharingKnowledge;  // the character owns it
    knowledge->secondary = &record_;
    investigator.knowledge = knowledge;
    const CueRecord cue{0xc0e2};
    CuePlayer player;
    CuePlayer::Init(&player, &investigator, 0, nullptr);
    player.current = &cue;
    investigator.cuePlayer = &player;
    // A module of its own, because the fixture's modules belong to plain characters and the cue is
    // a matter of variant A.
    auto* module = static_cast<Module*>(BuildBehaviourModule(20));
    ASSERT_NE(module, nullptr);
    module->owner = &investigator;
    ASSERT_TRUE(StateRunner::Init(&module->runner, module, module->GetLargestStateSize(), 0));
    Module::SwitchToState(module, Module::kInvestigateState);
    StateRunner::Sync(&module->runner);
    EXPECT_EQ(player.playCount, 1u);
    EXPECT_EQ(player.last.cue, 0xc0e2u);
    EXPECT_EQ(player.last.level, 2);
    // Leaves the state while the character, its knowledge and the cue player are still there,
    // since the state may use them on its way out.
    StateRunner::Stop(&module->runner);
    delete module;
    investigator.activeModule = nullptr;
}

namespace {

// The search faces the default way on entry unless its target is of type 4; the lead wait
// stays while a task runs, then stands.
// While the walk to a visited point runs, the search waits for it, however long it takes.
TEST_F(InvestigationStatesTest, TheSearchWaitsWhileItsWalkToAPointRuns) {
    InteractionPoints::Reset();
    InteractionKindDef definition;
    definition.kind = 69;
    InteractionKindTable::File(GetInteractionKindTable(), definition);
    InteractionPoints::PlaceOnObject(3, Transform{Vec4{4.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 69, 0);
    record_.Kind = 1;
    RefreshInteractionList(&characters_[0], 69);
    Enter(Module::kSearchState);
    clock_.now += 1;
    EXPECT_TRUE(Tick());
    const TaskNode* walk = TaskControllerBase::GetCurrentState(characters_[0].taskController);
    ASSERT_NE(walk, nullptr);
    clock_.now += GameTime{1000} << 32;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(TaskControllerBase::GetCurrentState(characters_[0].taskController), walk);
    EXPECT_FALSE(module()->runner.HasPendingSwitch());
    EXPECT_EQ(module()->visitCount, 1u);
    CancelTask();
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

// Once its visits are used up the search visits again only for a lead stage that rose past the
// one of its last visit; at the same stage it awaits the lead.
TEST_F(InvestigationStatesTest, TheSearchVisitsPastItsLimitOnlyForARisenStage) {
    InteractionPoints::Reset();
    InteractionKindDef definition;
    definition.kind = 69;
    InteractionKindTable::File(GetInteractionKindTable(), definition);
    InteractionPoints::PlaceOnObject(3, Transform{Vec4{4.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 69, 0);
    JoinCoordinator();
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[0], Module::kRoleA, 0));
    record_.Kind = 1;
    record_.engaged = true;  // the leader's engaged record is stage 2
    RefreshInteractionList(&characters_[0], 69);
    Enter(Module::kSearchState);
    clock_.now += 1;
    EXPECT_TRUE(Tick());
    ASSERT_EQ(module()->visitCount, 1u);
    ASSERT_EQ(module()->leadStage, 2);
    CancelTask();
    EXPECT_TRUE(Tick());  // the retry wait
    // One unit past the 150 of the wait, after which the list is refreshed so that a point could
    // be found if the search still wanted one.
    clock_.now += GameTime{151} << 32;
    RefreshInteractionList(&characters_[0], 69);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module()->visitCount, 1u) << "no second visit at the same stage";
    EXPECT_EQ(module()->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kAwaitLeadState));
    CancelTask();
    InteractionRecord none;
    InteractionRecord::Init(&none);
    Character::SetInteractionRecord(&characters_[0], none, false);
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

// A search walk that failed has the character face about for a while; one that arrived does not.
TEST_F(InvestigationStatesTest, AFailedSearchWalkFacesAboutAndAnArrivedOneDoesNot) {
    InteractionPoints::Reset();
    InteractionKindDef definition;
    definition.kind = 69;
    InteractionKindTable::File(GetInteractionKindTable(), definition);
    InteractionPoints::PlaceOnObject(3, Transform{Vec4{4.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 69, 0);
    record_.Kind = 1;
    // The two ways a walk can end: kTaskFinished is the one that failed and leads to a face
    // request, kTaskCompleted the one that arrived and leads to none.
    for (const uint32_t status : {uint32_t{kTaskFinished}, uint32_t{kTaskCompleted}}) {
        SCOPED_TRACE(status);
        RefreshInteractionList(&characters_[0], 69);
        Enter(Module::kSearchState);
        clock_.now += 1;
        EXPECT_TRUE(Tick());
        TaskNode* walk = TaskControllerBase::GetCurrentState(characters_[0].taskController);
        ASSERT_NE(walk, nullptr);
        walk->status = status;
        // Entering the search sets a face request of its own, so it is cleared here to let the
        // next tick's request show.
        characters_[0].faceRequest = Character::FaceRequest{};
        EXPECT_TRUE(Tick());
        EXPECT_EQ(characters_[0].faceRequest.kind,
                  status == kTaskFinished ? Character::FaceRequest::kDefault : Character::FaceRequest::kNone);
        CancelTask();
        InteractionRecord none;
        InteractionRecord::Init(&none);
        Character::SetInteractionRecord(&characters_[0], none, false);
    }
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

// On the first visit's walk a linked character tells its contact once, when it has come more
// than half of the way and is still more than a unit off the point.
TEST_F(InvestigationStatesTest, TheFirstSearchWalkTellsTheContactOnceHalfWayThere) {
    InteractionPoints::Reset();
    InteractionKindDef definition;
    definition.kind = 69;
    InteractionKindTable::File(GetInteractionKindTable(), definition);
    InteractionPoints::PlaceOnObject(3, Transform{Vec4{4.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 69, 0);
    record_.Kind = 1;
    const struct {
        const char* name;
        bool linked;
        float x;  // where the character stands after the walk's first tick
        bool tells;
        // Has a default, so the rows that do not concern the path distance can leave it out.
        bool noPath = false;
    } cases[] = {
        {"past half way, linked", true, 2.5f, true},
        {"not linked", false, 2.5f, false},
        {"a quarter of the way", true, 1.0f, false},
        {"within a unit of the point", true, 3.5f, false},
        {"exactly half way", true, 2.0f, false},
        {"exactly a unit off the point", true, 3.0f, false},
        {"past half way with no path distance", true, 2.5f, true, true},
    };
    NavQuery::Context* navigation = NavQuery::Global();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DestroySpawnedEvents();
        NavQuery::Reset(navigation);
        // No path distance to the point: the way is measured straight, at the start and on the way.
        if (c.noPath)
            NavQuery::SetPathDistance(navigation, static_cast<uint32_t>(characters_[0].id),
                                      Vec4{4.0f, 0.0f, 0.0f, 1.0f}, kNoNavDistance, false);
        // Back to the start of the walk, because the length of the way is taken when the walk
        // begins.
        characters_[0].transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        characters_[0].linkedEntity = c.linked ? characters_[1].GetHandle() : EntityHandle{};
        RefreshInteractionList(&characters_[0], 69);
        Enter(Module::kSearchState);
        clock_.now += 1;
        EXPECT_TRUE(Tick());
        ASSERT_EQ(module()->visitCount, 1u);
        EXPECT_TRUE(SpawnedEventKeys().empty()) << "not at the start";
        characters_[0].transform.position = Vec4{c.x, 0.0f, 0.0f, 1.0f};
        // Two ticks at the same spot, and still one event at most, so the telling is not repeated
        // while the condition goes on being met.
        EXPECT_TRUE(Tick());
        EXPECT_TRUE(Tick());
        const std::vector<uint64_t> told{Module::kContactEvent};
        EXPECT_EQ(SpawnedEventKeys(), c.tells ? told : std::vector<uint64_t>{});
        CancelTask();
        InteractionRecord none;
        InteractionRecord::Init(&none);
        Character::SetInteractionRecord(&characters_[0], none, false);
    }
    DestroySpawnedEvents();
    NavQuery::Reset(navigation);
    characters_[0].linkedEntity = EntityHandle{};
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

// Drawn from afar, the search only looks: at the point it would visit it turns to the record
// instead, unless its target is of type 4, and it visits no further point.
TEST_F(InvestigationStatesTest, ASearchDrawnFromAfarTurnsToTheRecordUnlessItsTargetIsOfType4) {
    InteractionPoints::Reset();
    InteractionKindDef definition;
    definition.kind = 69;
    InteractionKindTable::File(GetInteractionKindTable(), definition);
    InteractionPoints::PlaceOnObject(3, Transform{Vec4{4.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 69, 0);
    record_.Kind = 1;
    for (const bool type4 : {false, true}) {
        SCOPED_TRACE(type4);
        RefreshInteractionList(&characters_[0], 69);
        module()->flagsA = type4 ? Module::kTargetOfType4 : 0;
        module()->flagsB = Module::kDrawnFromFar;
        // Behind the character and to its side, so that facing the record really requires a turn.
        module()->recordLocation.transform.position = Vec4{-10.0f, 0.0f, 5.0f, 1.0f};  // behind, aside
        Enter(Module::kSearchState);
        clock_.now += 1;
        EXPECT_TRUE(Tick());
        EXPECT_NE(module()->flagsB & Module::kLookOnly, 0);
        const TaskNode* task = TaskControllerBase::GetCurrentState(characters_[0].taskController);
        if (type4) {
            EXPECT_EQ(task, nullptr);
        } else {
            ASSERT_NE(task, nullptr);
            EXPECT_EQ(task->descriptor, Task5E3E::StaticType());
        }
        CancelTask();
        EXPECT_EQ(module()->visitCount, 0u) << "it looks, it does not go";
    }
    module()->flagsA = module()->flagsB = 0;
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

TEST_F(InvestigationStatesTest, TheSearchFacesUnlessItsTargetIsOfType4AndTheLeadWaitStaysWhileATaskRuns) {
    Character& c = characters_[0];
    for (const bool type4 : {false, true}) {
        SCOPED_TRACE(type4);
        // Cleared before each round, so the request found afterwards comes from entering the
        // search.
        c.faceRequest = Character::FaceRequest{};
        module()->flagsA = type4 ? Module::kTargetOfType4 : 0;
        Enter(Module::kSearchState);
        EXPECT_EQ(c.faceRequest.kind == Character::FaceRequest::kDefault, !type4);
    }
    module()->flagsA = 0;

    Enter(Module::kAwaitLeadState);
    MoveToTaskParams walk;
    MoveToTaskParams::Init(&walk);
    walk.destination = LocationRef::At(Vec4{20.0f, 0.0f, 0.0f, 1.0f});
    // The lead wait does not care which task runs, so a plain walk is pushed by hand. As long as
    // it is current the wait stays, and after it is cancelled the next tick asks for the stand
    // state.
    TaskControllerBase::Push(c.taskController, 2, MoveToTaskParams::kTypeId, &walk, sizeof walk);
    ASSERT_NE(TaskControllerBase::GetCurrentState(c.taskController), nullptr);
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module()->runner.HasPendingSwitch()) << "while the task runs";
    CancelTask();
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module()->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kStandState));
    module()->runner.ClearPendingSwitch();
}

}  // namespace

namespace {

// A walkable box round the origin (the record and the points lie on it), a definition that
// lets the search visit three points, and one point of each kind the search takes.
class SearchOnTheMeshTest : public InvestigationStatesTest {
protected:
    void SetUp() override {
        InvestigationStatesTest::SetUp();
        // The origin, where the record and the character are, lies inside this box, as do the
        // points placed by the tests.
        NavigationService::AddWalkableArea(Vec4{-50.0f, -5.0f, -50.0f, 1.0f}, Vec4{50.0f, 5.0f, 50.0f, 1.0f});
        // An index of 0 counts as a bound agent. Tear-down sets it back to unbound before the
        // navigation service is reset.
        characters_[0].navAgent.index = 0;
        characters_[0].navAgent.position = characters_[0].transform.position;
        definition_.investigationVisitLimit = 3;
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&characters_[0].taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        for (const int32_t kind : {67, 68, 69}) {
            InteractionKindDef definition;
            definition.kind = kind;
            InteractionKindTable::File(GetInteractionKindTable(), definition);
        }
        characters_[0].areaRecord = &areas_;
    }
    void TearDown() override {
        // The area record and the definition are members of this fixture, so the character lets go
        // of both before the base tear-down runs.
        characters_[0].areaRecord = nullptr;
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        NamedRef::InitEmpty(&characters_[0].taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        characters_[0].navAgent.index = NavAgentRecord::kUnbound;
        NavigationService::Reset();
        GroupInvestigationTest::TearDown();
    }
    // The character's own area: a 10-unit box round x.
    void OwnAreaAt(float x) {
        Transform at;
        at.position = Vec4{x, 0.0f, 0.0f, 1.0f};
        ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 531, at, &areas_.ownArea));
        AreaPool::Edit(GetAreaPool(), areas_.ownArea)->halfExtents = Vec4{5.0f, 5.0f, 5.0f, 0.0f};
    }
    static constexpr uint64_t kDefinitionName = 0x20dede;
    CharacterDefinition definition_{};
    AreaRecord areas_;
};

// With the record's place on the mesh and inside the character's own area the search goes on
// to its definition's limit, starting near the record (kind 67); outside the area the place
// counts as unsearchable: the search spreads (kind 69) and stops after one point. The place
// is judged by the navigation data alone, whatever the character's own agent reaches.
TEST_F(SearchOnTheMeshTest, TheSearchVisitsItsLimitOnlyWhereTheRecordLiesInTheAllowedAreas) {
    const struct {
        float areaX;
        bool agentBound;
        int32_t firstKind;
        uint32_t visits;
    } cases[] = {{0.0f, true, 67, 2}, {30.0f, true, 69, 1}, {0.0f, false, 67, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.areaX);
        SCOPED_TRACE(k.agentBound);
        characters_[0].navAgent.index = k.agentBound ? 0 : NavAgentRecord::kUnbound;
        OwnAreaAt(k.areaX);
        InteractionPoints::Reset();
        for (const int32_t kind : {67, 68, 69}) {
            // The kind also serves as id and sets the place: 67 lies at x = 2, 68 at 3 and 69 at
            // 4, so no two points share a spot.
            InteractionPoints::PlaceOnObject(
                static_cast<uint32_t>(kind),
                Transform{Vec4{static_cast<float>(kind - 65), 0.0f, 0.0f, 1.0f}, Quat{}}, kind, 0);
            RefreshInteractionList(&characters_[0], kind);
        }
        Enter(Module::kSearchState);
        clock_.now += 1;
        EXPECT_TRUE(Tick());
        ASSERT_EQ(module()->visitCount, 1u);
        EXPECT_EQ(InteractionRecord::GetKind(Character::GetInteractionRecord(&characters_[0])), k.firstKind);
        CancelTask();
        EXPECT_TRUE(Tick()) << "the wait after the visit begins";
        clock_.now += GameTime{150} << 32;
        // Refreshed after the clock moved, so that the second visit has current lists to choose
        // from.
        for (const int32_t kind : {67, 68, 69}) RefreshInteractionList(&characters_[0], kind);
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module()->visitCount, k.visits);
        EXPECT_EQ(module()->runner.HasPendingSwitch(), k.visits == 1) << "one point: the lead is awaited";
        module()->runner.ClearPendingSwitch();
        CancelTask();
        InteractionRecord none;
        InteractionRecord::Init(&none);
        Character::SetInteractionRecord(&characters_[0], none, false);
        AreaPool::Remove(GetAreaPool(), areas_.ownArea);
        // An invalid handle again, so that the character does not refer to the area just removed.
        areas_.ownArea = AreaHandle{0xffffffffu, 0xffff};
    }
}

// A character of the visiting class that walked to a point of type code 1 or 2 (an object's
// point) visits no further point, unless the record is of kind 1; any other type code, or a
// character of another class, goes on to a second point.
TEST_F(SearchOnTheMeshTest, AVisitToAnObjectsPointEndsTheVisitsOfAVisitingCharacter) {
    constexpr uint64_t kVisitingClass = 0x94e6e728cc40f9ba;
    // Static, because the type registry keeps the pointer beyond this test; it is registered once,
    // the first time it is not found.
    static ClassDescriptor visiting{};
    if (TypeRegistry::Find(kVisitingClass) == nullptr) {
        TypeRegistry::Register(&visiting, nullptr, kVisitingClass, nullptr, 0, Character::kTypeHash);
        TypeRegistry::Build();
    }
    const TypeRecord* ownType = characters_[0].typeRecord;
    const struct {
        int32_t typeCode;
        bool visitingClass;
        int32_t recordKind;
        uint32_t visits;
    } cases[] = {{1, true, 3, 1}, {2, true, 3, 1},  {1, true, 1, 2}, {0, true, 3, 2},
                 {3, true, 3, 2}, {-1, true, 3, 2}, {2, false, 3, 2}};
    OwnAreaAt(0.0f);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typeCode);
        SCOPED_TRACE(k.visitingClass);
        SCOPED_TRACE(k.recordKind);
        // The class is changed through the type record alone and the character stays the same
        // object. The original is put back at the end.
        characters_[0].typeRecord =
            k.visitingClass ? TypeRegistry::RecordOf(TypeRegistry::Find(kVisitingClass)) : ownType;
        record_.Kind = k.recordKind;
        InteractionPoints::Reset();
        // A record of kind 1 visits only kind-69 points, so there are two of those.
        const struct {
            uint16_t id;
            uint8_t kind;
        } points[] = {{67, 67}, {68, 68}, {69, 69}, {70, 69}};
        for (const auto& p : points)
            InteractionPoints::PlaceOnObjectWithType(
                p.id, Transform{Vec4{static_cast<float>(p.id - 65), 0.0f, 0.0f, 1.0f}, Quat{}}, p.kind, 0,
                k.typeCode);
        for (const int32_t kind : {67, 68, 69}) RefreshInteractionList(&characters_[0], kind);
        Enter(Module::kSearchState);
        clock_.now += 1;
        EXPECT_TRUE(Tick());
        ASSERT_EQ(module()->visitCount, 1u);
        // Remembered so that a second visit can be shown to lead to another point and not back to
        // the first.
        const uint16_t first = Character::GetInteractionRecord(&characters_[0])->pointId;
        CancelTask();
        EXPECT_TRUE(Tick()) << "the wait after the visit begins";
        clock_.now += GameTime{150} << 32;
        for (const int32_t kind : {67, 68, 69}) RefreshInteractionList(&characters_[0], kind);
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module()->visitCount, k.visits);
        if (k.visits == 2) {
            EXPECT_NE(Character::GetInteractionRecord(&characters_[0])->pointId, first) << "a second point";
        }
        EXPECT_EQ(module()->runner.HasPendingSwitch(), k.visits == 1)
            << "no second point: the lead is awaited";
        module()->runner.ClearPendingSwitch();
        CancelTask();
        InteractionRecord none;
        InteractionRecord::Init(&none);
        Character::SetInteractionRecord(&characters_[0], none, false);
    }
    characters_[0].typeRecord = ownType;
    AreaPool::Remove(GetAreaPool(), areas_.ownArea);
    areas_.ownArea = AreaHandle{0xffffffffu, 0xffff};
}

// With no visit left (a limit of 0, a negative one counting as 0) or no free point, the search
// of a kind-12 record starts afresh; another record is let go to the lead, at once or, once
// the search escalated twice, after the definition's linger time since the search began.
TEST_F(SearchOnTheMeshTest, TheSearchPastItsVisitsStartsAfreshForAKind12RecordOrLingersBeforeTheLead) {
    constexpr int32_t kNone = -1;
    const struct {
        const char* what;
        int32_t limit;
        bool point;
        int32_t recordKind;
        bool escalated;
        int64_t sinceEntry;  // seconds on the search's clock at the tick
        uint32_t visits;
        int32_t next;
        bool listed = true;  // the character holds a fresh list of the points
    } cases[] = {
        {"no visit allowed", 0, true, 3, false, 0, 0, Module::kAwaitLeadState},
        {"a negative limit", -2, true, 3, false, 0, 0, Module::kAwaitLeadState},
        {"a kind-12 record", 0, true, 12, false, 0, 0, Module::kSearchState},
        {"no free point", 3, false, 3, false, 0, 0, kNone},
        {"no list of points yet", 3, true, 3, false, 0, 0, kNone, false},
        {"escalated, early", 0, true, 3, true, 0, 0, kNone},
        {"escalated, just before the linger ends", 0, true, 3, true, 9, 0, kNone},
        {"escalated, the linger over", 0, true, 3, true, 10, 0, Module::kAwaitLeadState},
    };
    OwnAreaAt(0.0f);
    // The linger time of 10 seconds counts from the entry into the search: at 9 seconds and one
    // tick nothing happens, and at exactly 10 the lead is awaited.
    definition_.investigationLingerTime = 10.0f;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        definition_.investigationVisitLimit = k.limit;
        record_.Kind = k.recordKind;
        module()->flagsA = k.escalated ? Module::kEscalation2 : 0;
        InteractionPoints::Reset();
        for (const int32_t kind : {67, 70}) {
            if (k.point)
                InteractionPoints::PlaceOnObject(static_cast<uint32_t>(kind),
                                                 Transform{Vec4{2.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, kind, 0);
            RefreshInteractionList(&characters_[0], kind);
            // A list stamp of 0 makes the character's list count as not refreshed, although points
            // of the kind exist.
            if (!k.listed) characters_[0].interactionListStamps[kind] = 0;
        }
        Enter(Module::kSearchState);
        // One tick is added so that the clock has moved in every row. The row with 10 takes it
        // back, to land exactly on the limit.
        clock_.now += (GameTime{k.sinceEntry} << 32) + 1;
        if (k.sinceEntry == 10) clock_.now -= 1;  // exactly the linger time
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module()->visitCount, k.visits);
        if (k.next == kNone)
            EXPECT_FALSE(module()->runner.HasPendingSwitch());
        else
            EXPECT_EQ(module()->runner.GetPendingSwitch(), Module::GetStateDescriptor(k.next));
        module()->runner.ClearPendingSwitch();
        CancelTask();
    }
    module()->flagsA = 0;
}

// A member whose leader reached a stage (a member sees it as stage 1) visits once more although
// its own visits are used up; at the stage of its last visit it awaits the lead.
TEST_F(SearchOnTheMeshTest, AMembersSearchVisitsPastItsLimitWhenTheLeaderReachedStageOne) {
    PlainRecord leaders;
    leaders.Kind = 3;
    knowledge_[1]->secondary = &leaders;
    JoinCoordinator();
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &characters_[1], Module::kRoleA, 0));
    // The leader's stage is read from its active module, so the lead has to have one.
    characters_[1].activeModule = modules_[1];
    modules_[1]->leadStage = 2;
    ASSERT_EQ(Module::GetLeadStage(module()), 1);
    OwnAreaAt(0.0f);
    definition_.investigationVisitLimit = 0;
    InteractionPoints::PlaceOnObject(67, Transform{Vec4{2.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 67, 0);
    for (const int32_t ownStage : {0, 1}) {
        SCOPED_TRACE(ownStage);
        module()->leadStage = ownStage;
        RefreshInteractionList(&characters_[0], 67);
        Enter(Module::kSearchState);
        clock_.now += 1;
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module()->visitCount, ownStage == 0 ? 1u : 0u);
        EXPECT_EQ(module()->leadStage, 1);
        EXPECT_EQ(module()->runner.HasPendingSwitch(), ownStage == 1) << "no visit: the lead is awaited";
        module()->runner.ClearPendingSwitch();
        CancelTask();
        InteractionRecord none;
        InteractionRecord::Init(&none);
        Character::SetInteractionRecord(&characters_[0], none, false);
    }
    // The leader's record is a local and must not be reached after the test.
    knowledge_[1]->secondary = nullptr;
}

// While its walk runs, the search of a kind-12 record approaches the subject only when
// it stands on the navigation surface and nothing lies between the two.
TEST_F(InvestigationStatesTest, TheSearchApproachesAReachableSubjectInTheClear) {
    NavigationService::AddWalkableArea(Vec4{-10.0f, -1.0f, -10.0f, 1.0f}, Vec4{10.0f, 1.0f, 10.0f, 1.0f});
    NavRegions::Add({{-10, -1, -10, 1}, {10, 1, 10, 1}, nullptr, NavRegions::kAllObjects});
    JoinCoordinator();
    Character& c = characters_[0];
    Character& subject = characters_[1];
    c.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    c.navAgent.index = 0;
    c.navAgent.position = c.transform.position;
    subject.transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    record_.Kind = 12;
    record_.subject = &subject;
    const struct {
        const char* what;
        bool onSurface, wall, approaches;
    } cases[] = {
        {"in the clear", true, false, true},
        {"off the surface", false, false, false},
        {"behind a wall", true, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SpatialScene::Clear();
        // The wall stands from x = 3 to 3.5 and reaches from below the ground to a height of 3, so
        // it cuts the straight line between the two.
        if (k.wall)
            SpatialScene::AddBox(Vec4{3.0f, -1.0f, -2.0f, 1.0f}, Vec4{3.5f, 3.0f, 2.0f, 1.0f},
                                 SceneShapeInfo{nullptr, 0, 0xffffffffu});
        subject.navigationLocation =
            k.onSurface ? LocationRef::FromPoint(subject.transform.position) : LocationRef{};
        module()->flagsB = 0;
        Enter(Module::kSearchState);
        MoveToTaskParams walk;
        MoveToTaskParams::Init(&walk);
        walk.destination = LocationRef::At(Vec4{2.0f, 0.0f, 0.0f, 1.0f});
        // The approach is considered while a walk runs, so one is pushed by hand instead of
        // waiting for the search to find a point.
        TaskControllerBase::Push(c.taskController, 2, MoveToTaskParams::kTypeId, &walk, sizeof walk);
        clock_.now += 1;
        EXPECT_TRUE(Tick());
        EXPECT_EQ((module()->flagsB & Module::kApproachRunning) != 0, k.approaches);
        CancelTask();
    }
    SpatialScene::Clear();
    subject.navigationLocation = LocationRef{};
    c.navAgent.index = NavAgentRecord::kUnbound;
    NavRegions::Reset();
    NavigationService::Reset();
    record_.subject = nullptr;
}

// The approach stands off from the subject's place on the surface toward the character, or
// along the subject's bone line turned to the character's side; the character walks to where
// its named point (or the module's offset) meets the approach, dropped onto the surface. The
// subject needs a place on the surface in a region, and the character must reach it there.
class SubjectApproachTest : public InvestigationStatesTest {
protected:
    static constexpr uint64_t kBoneA = 0xbe6ac5ccc444e6cc;
    static constexpr uint64_t kBoneB = 0x48372f989dc9d75a;
    static constexpr uint64_t kMeetingPoint = 0x5a2a8b2adf35ae2e;
    void SetUp() override {
        InvestigationStatesTest::SetUp();
        // The surface lies at half the height of the box: from -1 to 1 it is at 0, the height at
        // which both characters stand.
        NavigationService::AddWalkableArea(Vec4{-10, -1, -10, 1}, Vec4{10, 1, 10, 1});
        NavRegions::Add({{-10, -1, -10, 1}, {10, 1, 10, 1}, nullptr, NavRegions::kAllObjects});
        JoinCoordinator();
        record_.Kind = 12;
        record_.subject = &characters_[1];
        characters_[0].navAgent.index = 0;
        characters_[0].navAgent.position = Vec4{0, 0, 0, 1};
        characters_[1].transform.position = Vec4{5, 0, 0, 1};
        // The bones are read from the model's parameters. As bones_ is a member, a test can
        // rewrite it between cases without setting the model again.
        model_.parameters = &bones_;
        Entity::SetModel(&characters_[1], &model_);
    }
    void TearDown() override {
        // The model is a member of this fixture and is taken off the subject before it goes.
        Entity::SetModel(&characters_[1], nullptr);
        SpatialScene::Clear();
        NavRegions::Reset();
        characters_[0].navAgent.index = NavAgentRecord::kUnbound;
        NavigationService::Reset();
        record_.subject = nullptr;
        InvestigationStatesTest::TearDown();
    }
    bool Approach() { return module()->ComputeApproachTransform(&destination_, &approach_); }

    EntityParameterSet bones_;
    EntityModel model_;
    Vec4 destination_{};
    Transform approach_;
};

// The base place is 1 unit from the subject at x = 5 toward the character, so x = 4. Without a
// named point the character's goal lies half a unit further along the facing, at 3.5; with a point
// 1.5 ahead of it the goal is 4 - 1.5 = 2.5, so that the point itself meets the approach.
TEST_F(SubjectApproachTest, TheApproachFacesTheSubjectAlongItsBonesAndMeetsItWithTheNamedPoint) {
    const Quat quarterTurn{0.0f, 0.70710678f, 0.0f, 0.70710678f};
    const float r5 = std::sqrt(5.0f);
    // A stand-off of 1 toward the character; a bones' line moves it by half its length.
    const Vec4 standOff{4, 0, 0, 1}, towardCharacter{-1, 0, 0, 0}, offsetEnd{3.5f, 0, 0, 1};
    const Vec4 noBone{}, nearBone{5, 1, 0, 1}, farBone{4, 1, 2, 1}, leftBone{5, 1, -1, 1},
        rightBone{5, 1, 1, 1};
    // From (5, 0) to (4, 2) the bones' line is (-1, 2), and half of it moves the place from (4, 0)
    // to (3.5, 1). The goal lies another half unit along the line, whose length is the root of 5,
    // which gives the 0.5 / r5 and 1 / r5.
    const Vec4 alongBones{3.5f, 0, 1, 1}, boneLine{-1, 0, 2, 0}, boneEnd{3.5f - 0.5f / r5, 0, 1 + 1 / r5, 1};
    // This line runs across the way to the character, so neither direction points more toward it
    // and the line is used as the bones give it. Half of (0, 2) moves the place to (4, 1) and the
    // offset takes the goal to 1.5.
    const Vec4 acrossBones{4, 0, 1, 1}, acrossLine{0, 0, 2, 0}, acrossEnd{4, 0, 1.5f, 1};
    // A point 20 ahead puts the goal at 4 - 20 = -16, outside the surface, which ends at -10. It
    // is not dropped onto the surface and so keeps the point's height of 0.8.
    const Vec4 namedEnd{2.5f, 0, 0, 1}, offSurfaceEnd{-16, 0.8f, 0, 1};
    const struct {
        const char* what;
        bool wall;
        Vec4 boneA, boneB;  // w 0: the model names no such bone
        float namedAhead;   // how far ahead of the character its meeting point lies; 0: none
        Quat turn;          // the character's own rotation
        Vec4 at, facing, destination;
    } cases[] = {
        {"toward the character", false, noBone, noBone, 0, Quat{}, standOff, towardCharacter, offsetEnd},
        {"along the bones", false, nearBone, farBone, 0, Quat{}, alongBones, boneLine, boneEnd},
        {"along the bones turned to the character", false, farBone, nearBone, 0, Quat{}, alongBones, boneLine,
         boneEnd},
        {"across the bones, as they lie", false, leftBone, rightBone, 0, Quat{}, acrossBones, acrossLine,
         acrossEnd},
        {"two bones in one place give no line", false, nearBone, nearBone, 0, Quat{}, standOff,
         towardCharacter, offsetEnd},
        {"the named point, on the surface", false, noBone, noBone, 1.5f, Quat{}, standOff, towardCharacter,
         namedEnd},
        {"the named point in the character's frame", false, noBone, noBone, 1.5f, quarterTurn, standOff,
         towardCharacter, namedEnd},
        {"a named point off the surface stays where it is", false, noBone, noBone, 20, Quat{}, standOff,
         towardCharacter, offSurfaceEnd},
        {"a wall on the way lets it through", true, noBone, noBone, 0, Quat{}, standOff, towardCharacter,
         offsetEnd},
    };
    Character& c = characters_[0];
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SpatialScene::Clear();
        if (k.wall)
            SpatialScene::AddBox(Vec4{4.6f, -1, -2, 1}, Vec4{4.8f, 3, 2, 1},
                                 SceneShapeInfo{nullptr, 0, 0xffffffffu});
        // The rotation changes in one row. The named point is given in the character's own frame,
        // so turning the character leaves the result as it was.
        c.transform = Transform{Vec4{0, 0, 0, 1}, k.turn};
        c.sight.pointCount = 0;
        if (k.namedAhead != 0.0f) {
            ASSERT_TRUE(Entity::SetNamedPoint(&c, kMeetingPoint, Vec4{0.0f, 0.8f, k.namedAhead, 1.0f}));
        }
        bones_ = EntityParameterSet{};
        if (k.boneA.w != 0.0f) EntityParameterSet::Add(&bones_, kBoneA, k.boneA);
        if (k.boneB.w != 0.0f) EntityParameterSet::Add(&bones_, kBoneB, k.boneB);
        ASSERT_TRUE(Approach());
        EXPECT_NEAR(approach_.position.x, k.at.x, 1e-4f);
        EXPECT_NEAR(approach_.position.z, k.at.z, 1e-4f);
        const Quat facing = Quat::FromForward(k.facing);
        const Quat& r = approach_.rotation;
        // A rotation and its negative are the same turn, so the absolute value of the product is
        // compared with 1.
        EXPECT_NEAR(std::fabs(r.x * facing.x + r.y * facing.y + r.z * facing.z + r.w * facing.w), 1.0f,
                    1e-4f);
        EXPECT_NEAR(destination_.x, k.destination.x, 1e-4f);
        EXPECT_NEAR(destination_.y, k.destination.y, 1e-4f);
        EXPECT_NEAR(destination_.z, k.destination.z, 1e-4f);
    }
    c.sight.pointCount = 0;
    c.transform = Transform{};
}

// A record about the distinguished character that allows a link event.
class LinkAllowingRecord : public KnowledgeEntryBase {
public:
    bool AllowsLinkEvent() const override { return true; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    EntityHandle subject;
};

// Starts from a set-up that approaches, then breaks one condition at a time and repairs it. If a
// repair were left out, the later refusals would no longer show their own reason.
TEST_F(SubjectApproachTest, NoApproachUnlessTheRecordTheGroupAndTheGroundAllowIt) {
    ASSERT_TRUE(Approach()) << "the set-up approaches";
    Character& c = characters_[0];
    Character& subject = characters_[1];

    record_.Kind = 3;
    EXPECT_FALSE(Approach()) << "a record not of kind 12";
    record_.Kind = 12;
    module()->flagsA |= Module::kEscalation2;
    EXPECT_FALSE(Approach()) << "escalated";
    module()->flagsA = 0;
    record_.subject = nullptr;
    EXPECT_FALSE(Approach()) << "no subject";
    record_.subject = &subject;

    // The distinguished character's newest record allows a link: only with a live contact.
    Character player;
    SetPlayerCharacter(&player);
    LinkAllowingRecord link;
    link.subject = player.GetHandle();
    // The record is placed at the head of the entries, where a walk over the knowledge finds it.
    // It allows a link, and from then on the approach depends on the contact.
    knowledge_[0]->first = &link;
    EXPECT_FALSE(Approach()) << "a link allowed and no contact";
    module()->contact = subject.GetHandle();
    EXPECT_TRUE(Approach()) << "a link allowed with a live contact";
    knowledge_[0]->first = nullptr;
    SetPlayerCharacter(nullptr);

    // With the group's shared counter set, only the variant A bound to the character.
    LockedCounter::Increment(&coordinator_.sharedCounter);
    // Refused because the subject is a plain character; the counter is then set back to zero
    // directly, so that the next checks do not depend on it.
    EXPECT_FALSE(Approach()) << "the shared counter set and a plain subject";
    coordinator_.sharedCounter.value = 0;

    // Character and agent both move onto the subject, which leaves no direction between them.
    c.transform.position = subject.transform.position;
    c.navAgent.position = subject.transform.position;
    EXPECT_FALSE(Approach()) << "the character on the subject's place has no way to face";
    c.transform.position = Vec4{0, 0, 0, 1};
    c.navAgent.position = Vec4{0, 0, 0, 1};

    NavRegions::Reset();
    EXPECT_FALSE(Approach()) << "no region under the subject";
    NavRegions::Add({{-10, -1, -10, 1}, {10, 1, 10, 1}, nullptr, NavRegions::kAllObjects});
    subject.transform.position = Vec4{15, 0, 0, 1};
    EXPECT_FALSE(Approach()) << "the subject off the surface";
    subject.transform.position = Vec4{5, 0, 0, 1};
    c.navAgent.index = NavAgentRecord::kUnbound;
    EXPECT_FALSE(Approach()) << "a character that cannot reach it";
    c.navAgent.index = 0;

    // On a raised floor (its surface at 3) the subject may stand at most 1 off the surface.
    NavigationService::AddWalkableArea(Vec4{20, 1, -5, 1}, Vec4{30, 5, 5, 1});
    NavRegions::Add({{20, 1, -5, 1}, {30, 5, 5, 1}, nullptr, NavRegions::kAllObjects});
    // The character and its agent move to the raised floor too, because the approach also requires
    // that the character can reach the subject there.
    c.transform.position = Vec4{21, 3, 0, 1};
    c.navAgent.position = c.transform.position;
    subject.transform.position = Vec4{25, 3.5f, 0, 1};
    EXPECT_TRUE(Approach()) << "half a unit above the raised surface";
    subject.transform.position = Vec4{25, 4.5f, 0, 1};
    EXPECT_FALSE(Approach()) << "one and a half above it";
    c.transform.position = Vec4{0, 0, 0, 1};

    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    EXPECT_FALSE(Approach()) << "no coordinator";
}

// Walking to a point near an ally's seen record, the search stops watching on the way; a
// stranger's record keeps the walk watching.
TEST_F(InvestigationStatesTest, TheSearchWalkStopsWatchingNearItsPointForAnAlly) {
    InteractionPoints::Reset();
    InteractionKindDef definition;
    definition.kind = 69;
    InteractionKindTable::File(GetInteractionKindTable(), definition);
    InteractionPoints::PlaceOnObject(3, Transform{Vec4{2.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 69, 0);
    record_.seen = true;
    record_.subject = &characters_[1];
    characters_[0].team = 5;
    characters_[1].team = 6;
    for (const bool allied : {false, true}) {
        SCOPED_TRACE(allied);
        TeamRelations::SetAllied(TeamRelations::GetTable(), 5, 6, allied);
        RefreshInteractionList(&characters_[0], 69);
        Enter(Module::kSearchState);
        clock_.now += 1;
        EXPECT_TRUE(Tick());
        auto* move = static_cast<MoveToTask*>(Character::GetCurrentMoveToTask(&characters_[0]));
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->params.waitWhenBlocked, 1) << "a seen record: the walk watches";
        EXPECT_TRUE(Tick());
        EXPECT_EQ(move->params.waitWhenBlocked, allied ? 0 : 1);
        CancelTask();
        InteractionRecord none;
        InteractionRecord::Init(&none);
        Character::SetInteractionRecord(&characters_[0], none, false);
    }
    // The relation between teams 5 and 6 is kept in a shared table and is taken back for later
    // tests.
    TeamRelations::SetAllied(TeamRelations::GetTable(), 5, 6, false);
    record_.subject = nullptr;
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

// The look, the visit, the lead-point move and the alert move's measure each run inside their
// profile scope; a visit without a point is not measured.
TEST_F(InvestigationStatesTest, TheSharedStepsRunInsideTheirProfileScopes) {
    // The counters go on rising over the whole run of the program, so the test compares with the
    // values found at its start instead of with fixed numbers.
    const auto count = [](int32_t step) -> uint32_t { return Module::GetStepProfile(step)->count; };
    const uint32_t look = count(Module::kLookProfile);
    const uint32_t visit = count(Module::kVisitProfile);
    const uint32_t lead = count(Module::kLeadPointProfile);
    const uint32_t alert = count(Module::kAlertMoveProfile);
    ASSERT_TRUE(module()->PushLookTask());
    EXPECT_EQ(count(Module::kLookProfile), look + 1);
    uint8_t flags = 0;
    float distance = 0.0f;
    // An initialised but empty point is not valid, so the visit answers false before it reaches
    // its measured part and the counter stays as it was.
    InteractionRecord::Init(&module()->point);
    EXPECT_FALSE(module()->VisitSearchPoint(&flags, &distance));
    EXPECT_EQ(count(Module::kVisitProfile), visit);
    module()->GoToLeadPoint();
    EXPECT_EQ(count(Module::kLeadPointProfile), lead + 1);
    CancelTask();

    InteractionPoints::Reset();
    InteractionKindDef definition;
    definition.kind = 69;
    InteractionKindTable::File(GetInteractionKindTable(), definition);
    InteractionPoints::PlaceOnObject(3, Transform{Vec4{2.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 69, 0);
    RefreshInteractionList(&characters_[0], 69);
    Enter(Module::kSearchState);
    clock_.now += 1;
    // This time the search has a real point, and the same counter goes up by exactly one.
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module()->visitCount, 1u);
    EXPECT_EQ(count(Module::kVisitProfile), visit + 1);
    CancelTask();
    InteractionRecord none;
    InteractionRecord::Init(&none);
    Character::SetInteractionRecord(&characters_[0], none, false);
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());

    Enter(Module::kAlertMoveState);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(count(Module::kAlertMoveProfile), alert + 1);
}

// The mode codes the states share: the one saved at activation comes back, and the look's
// code says who looks.
TEST_F(InvestigationStatesTest, TheLookAndTheRestoreSetTheModeCodesTheyName) {
    module()->savedModeCode = 7;
    module()->RestoreModeCode();
    EXPECT_EQ(characters_[0].modeCode, 7);
    module()->ApplyLookModeCode();
    EXPECT_EQ(characters_[0].modeCode, 5) << "a plain character, no announcing definition";
}

}  // namespace
