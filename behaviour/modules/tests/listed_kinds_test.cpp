// The start-up data's watcher type, listing the follow, roam, approach, point-engage, local
// reaction, track, route, persistent-task and search kinds beside its own: a character of that
// type builds each kind, and the six set up here each activate when their own conditions hold
// (the others refuse them) and then tick their state.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "behaviour/behaviour_module_table.h"
#include "behaviour/character_type_records.h"
#include "behaviour/modules/behaviour_module13.h"
#include "behaviour/modules/behaviour_module36.h"
#include "behaviour/modules/behaviour_module38.h"
#include "behaviour/modules/behaviour_module42.h"
#include "behaviour/modules/behaviour_module54.h"
#include "behaviour/modules/behaviour_module57.h"
#include "behaviour/modules/module_steps.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/data/data_loader.h"
#include "engine/data/service_records.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/world/world.h"
#include "engine/world/world_answers.h"
#include "engine/world/world_build.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "navigation/routes/graph_cache.h"
#include "navigation/routes/route_settings.h"
#include "navigation/routes/tests/route_fixture.h"
#include "navigation/timed_status.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"
#include "world/tests/population_fixture.h"

namespace {

constexpr uint64_t kNetwork = 0x11573d000000042;
constexpr uint64_t kDefinitionName = 0x11573d000000054;
constexpr uint64_t kEngageDefinitionName = 0x11573d000000038;
// Nine slots, each checked as built for each character under test. Six of them are also expected
// to become active; 16, 39 and 41 are checked only for being built.
constexpr int kListedSlots[] = {13, 16, 36, 38, 39, 41, 42, 54, 57};
constexpr uint8_t kTeam = 5;

// Given to the data service as its key hash. The text comes with a length and may not end in a
// zero, so it is copied into a string before ParseKeyText, which takes a C string, sees it.
uint64_t KeyOfName(const char* text, size_t length) {
    return WorldBuild::ParseKeyText(std::string(text, length).c_str());
}

// Lets a unique_ptr hand the data back to the service that loaded it instead of calling delete on
// it.
struct ReleaseData {
    void operator()(StartupData* data) const { StartupDataService::Release(data); }
};

// The data file's watcher type record with the four kinds listed ahead of its own, as JSON.
std::string ListedWatcherType() {
    // A file that can't be opened leaves the text empty, which counts as a parse error, so the
    // function returns an empty string and the assertion in SetUp reports it.
    std::ifstream file(std::string(GAME_SOURCE_DIR) + "/data/startup.json");
    std::stringstream text;
    text << file.rdbuf();
    rapidjson::Document document;
    document.Parse(text.str().c_str());
    if (document.HasParseError()) return {};
    for (rapidjson::Value& type : document["records"]["types"].GetArray()) {
        if (std::string(type["key"].GetString()) != "watch") continue;
        rapidjson::Value modules(rapidjson::kArrayType);
        // The listed slots go in first and the type's own follow in their old order: a type with
        // modules [a, b] ends up as [13, 16, 36, 38, 39, 41, 42, 54, 57, a, b]. Duplicates are not
        // filtered out.
        for (const int slot : kListedSlots) modules.PushBack(slot, document.GetAllocator());
        for (const rapidjson::Value& slot : type["modules"].GetArray())
            modules.PushBack(slot.GetInt(), document.GetAllocator());
        // This assignment moves the array in rapidjson, so modules is null afterwards. Its
        // elements came from the document's allocator because the document now holds them.
        type["modules"] = modules;
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        type.Accept(writer);
        return out.GetString();
    }
    // Reached when no type has the key "watch"; the caller treats the empty string as a failure.
    return {};
}

// Answers with whatever entry the test points it at, null until then. The entry is borrowed, so it
// has to be kept alive by the test.
class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A subject in sight, which keeps its character from roaming.
class InSight : public KnowledgeEntryBase {
public:
    bool PassesRoamTest() const override { return false; }
    bool IsSeen() const override { return true; }
    bool StateTestC() const override { return true; }
};

class ListedKindsTest : public PopulationFixture {
protected:
    // Loads the one-type data, files it under kTypeKey and looks it up again, in that order, so
    // that Typed can give every character the same record. A fatal assertion here skips the test
    // body, but TearDown still runs, with typed_ empty.
    void SetUp() override {
        PopulationFixture::SetUp();
        const std::string json = ListedWatcherType();
        ASSERT_FALSE(json.empty()) << "the start-up data has its watcher type";
        // Static, so it outlasts the fixture object, whose data_ is released only when that object
        // is destroyed.
        static StartupDataService service{};
        StartupDataService::SetKeyHash(&service, &KeyOfName);
        const StartupDataLoadParams params = {nullptr, "types.json", json.c_str(), json.size(),
                                              65536,   16,           {},           false};
        data_.reset(StartupDataService::Load(&service, params));
        ASSERT_NE(data_, nullptr);
        const char* why = "";
        ASSERT_TRUE(CharacterTypeRecords::AddFromData(kTypeKey, &data_->root, &why)) << why;
        type_ = static_cast<const CharacterTypeRecord*>(LookupDataRecord3(kTypeKey));
        ASSERT_NE(type_, nullptr);
        // The game mode, the alliance and the graph cache are shared by the whole process, so
        // TearDown has to put each of them back. The alliance makes team 5 friendly to itself,
        // which covers the follower and its leader.
        WorldQuery::SetGameMode(2);
        TeamRelations::SetAllied(TeamRelations::GetTable(), kTeam, kTeam, true);
        GetGraphCache()->Reset();
    }
    // Takes each typed character apart before the base fixture does its own teardown, then resets
    // the shared registries so that a later test doesn't find this one's points, kinds,
    // coordinators or types.
    void TearDown() override {
        for (Character* c : typed_) {
            // The active module is ended while the module table still exists; deleting the table
            // first would leave activeModule pointing at a freed module.
            if (c->activeModule != nullptr) Character::EndActiveModule(c);
            delete c->behaviourModules;
            c->behaviourModules = nullptr;
            TaskControllerBase::Clear(c->taskController);
            // The state record belongs to states_ and the other three are set to locals of the
            // test body. The character owns none of them, so it must let go of them before the
            // base teardown.
            c->behaviourState = nullptr;
            c->eventTracker = nullptr;
            c->knowledge = nullptr;
            c->timedStatus = nullptr;
        }
        SetPlayerCharacter(nullptr);
        TeamRelations::SetAllied(TeamRelations::GetTable(), kTeam, kTeam, false);
        WorldQuery::SetGameMode(0);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        GetGraphCache()->Reset();
        CharacterTypeRecords::Reset();
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        PopulationFixture::TearDown();
    }
    // A character of the listed type with its table built and every kind enabled.
    template <typename T = Character>
    T* Typed(float x) {
        // T picks the character class, for modules that accept one variant only; the follower asks
        // for CharacterVariantD.
        T* c = Spawn<T>(x);
        c->team = kTeam;
        // The type and the behaviour state are set before the table is created, since Create gets
        // nothing but the character to work from.
        CharacterTypeRef::FromKey(&c->typeRef, kTypeKey, type_);
        // Each record is allocated on its own, so the raw pointer stored in the character stays
        // valid when the vector grows for the next one.
        states_.push_back(std::make_unique<BehaviourStateRecord>());
        c->behaviourState = states_.back().get();
        // All 64 bits are set, so no slot is masked out and the choice is left to the modules' own
        // conditions.
        c->behaviourState->enableMask = ~0ull;
        c->behaviourModules = BehaviourModuleTable::Create(c);
        typed_.push_back(c);
        return c;
    }
    // One selection and, when a module is active, one tick of its runner.
    static void Frame(Character* c) {
        // Selection may leave the character with no module at all, hence the null check before the
        // tick.
        Character::SelectModule(c, true);
        if (c->activeModule != nullptr) StateRunner::TickCurrent(&c->activeModule->runner);
    }

    static constexpr uint64_t kTypeKey = 0x11573d0000000001;
    ScopedAssertThrow assertThrow_;
    std::unique_ptr<StartupData, ReleaseData> data_;
    // Borrowed from the type records, which TearDown resets; it must not be used after that.
    const CharacterTypeRecord* type_ = nullptr;
    std::vector<std::unique_ptr<BehaviourStateRecord>> states_;
    std::vector<Character*> typed_;
};

TEST_F(ListedKindsTest, EachListedKindIsBuiltActivatesWhereItMayAndTicks) {
    // Module 54: a definition that allows the feature.
    CharacterDefinition definition{};
    definition.flagBytes[4] = 1;
    // The registry is given the address of a local, so the name has to be unregistered before the
    // test returns. Registration also comes before the reference that names it is set up.
    NameRegistry::Register(kDefinitionName, &definition);
    Character* watcher = Typed(0.0f);
    NamedRef::Init(&watcher->taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);

    // Module 42: a network of one route and the default route settings.
    TestRoutes routes;
    // The route runs from x = 10 to x = 20 and the traveller is spawned at 10, so it stands at the
    // route's first point.
    routes.AddNetwork(kNetwork, {routes.Add({P(10, 0, 0), P(20, 0, 0)})});
    // The settings point to the table and the table to this one entry. All three are locals that
    // must stay alive while the default settings key is registered.
    RouteSpeedEntry speed{0.0f, 1, 0x176112caa3b9e8c, 1, {}};
    RouteSpeedTable table{1, &speed};
    RouteSettings settings{30.0f, &table, 1.0f, nullptr};
    NameRegistry::Register(BehaviourModule42::kDefaultSettingsKey, &settings);
    Character* traveller = Typed(10.0f);
    traveller->behaviourState->routeNetworkKey = kNetwork;
    // No destination yet: the first travel draws a point of the network.
    static_cast<BehaviourModule42*>(BehaviourModuleTable::GetModule(traveller->behaviourModules, 42))
        ->destination = Vec4{0.0f, kNoPosition.z, 0.0f, 0.0f};

    // Module 36: a class-D follower in contact with the distinguished character.
    Character* leader = Spawn(30.0f);
    // The leader comes from Spawn, not Typed, so it has no module table and takes no part in the
    // selections below. At 30 it stands 2 units from the follower at 28, on the same team.
    leader->team = kTeam;
    SetPlayerCharacter(leader);
    EventTracker tracker;
    CharacterVariantD* follower = Typed<CharacterVariantD>(28.0f);
    follower->eventTracker = &tracker;
    // Both stamps take the follower's own current time, so the contact is as recent as it can be
    // when the module is selected.
    tracker.playerStamp = tracker.contactStamp = follower->clock->now;
    tracker.contactValue = 1.0f;

    // Module 13: a member of a coordinator's group that knows of a subject.
    Knowing knowledge;
    // A plain entry with the base class's answers. The InSight entry used for the engager would
    // refuse the roam test and keep this character from roaming.
    KnowledgeEntryBase record;
    knowledge.primary = &record;
    ActorCoordinator coordinator;
    Character* roamer = Typed(-10.0f);
    roamer->knowledge = &knowledge;
    // One free roaming point of sub-kind 4, a walk.
    InteractionKindDef roam;
    roam.kind = BehaviourModule13::kRoamKind;
    // The kind is filed before a point of that kind is placed. The list is refreshed last, once
    // the point and its flags are in place, because the roamer draws its points from that list.
    InteractionKindTable::File(GetInteractionKindTable(), roam);
    Transform at;
    Transform::InitIdentity(&at);
    // 4 units from the roamer, which is spawned at -10.
    at.position = P(-14, 0, 0);
    InteractionPoints::PlaceOnObject(40, at, BehaviourModule13::kRoamKind, 0);
    InteractionPoints::SetFlags(40, 4);
    RefreshInteractionList(roamer, BehaviourModule13::kRoamKind);
    // Membership is recorded on both sides: the character keeps the coordinator's index and the
    // coordinator keeps the character's handle.
    roamer->coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, roamer->GetHandle()));

    // Module 38: a character on the navigation surface that sees its subject, in a group of its
    // own, whose definition lets it engage.
    CharacterDefinition engageDefinition{};
    engageDefinition.alwaysEngage = 1;
    NameRegistry::Register(kEngageDefinitionName, &engageDefinition);
    Knowing engagerKnowledge;
    InSight inSight;
    engagerKnowledge.primary = &inSight;
    ActorCoordinator engagerGroup;
    Character* engager = Typed(50.0f);
    engager->knowledge = &engagerKnowledge;
    // Taken from the character's own position, so the navigation location and the transform agree.
    engager->navigationLocation = LocationRef::At(engager->transform.position);
    NamedRef::Init(&engager->taskController->definitionRef, kEngageDefinitionName, 0x89c3b07b545891f);
    engager->coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &engagerGroup);
    ASSERT_TRUE(MemberSet::Add(&engagerGroup.members, engager->GetHandle()));

    // Module 57: a character whose timed status holds a report it has not dealt with.
    Character* searcher = Typed(70.0f);
    TimedStatus status;
    TimedStatus::Init(&status);
    status.linked = searcher->GetHandle();
    TimedStatusRecord report;
    // The report is stamped with the present and placed 12 units away from the searcher on the
    // third axis, so there is somewhere else to search.
    report.stamp = searcher->clock->now;
    report.location = LocationRef::At(P(70, 0, 12));
    TimedStatus::Adopt(&status, report);
    // GameTime keeps its whole part in the upper 32 bits, so the shift makes this 600 whole units
    // from now; the status can't run out during the two frames below.
    status.endTime = searcher->clock->now + (GameTime{600} << 32);
    searcher->timedStatus = &status;
    Settle();

    // Pairs each character with the slot that must win its selection. Since every character has
    // all nine listed modules, a wrong activation condition in one of them can show up as another
    // slot's number.
    const struct {
        Character* character;
        int32_t slot;
    } expected[] = {{watcher, 54}, {traveller, 42}, {follower, 36},
                    {roamer, 13},  {engager, 38},   {searcher, 57}};
    for (const auto& e : expected) {
        for (const int32_t slot : kListedSlots)
            EXPECT_NE(BehaviourModuleTable::GetModule(e.character->behaviourModules, slot), nullptr) << slot;
        // The first frame has to pick the module. The second selects again, so it also proves that
        // the module keeps its place once it has ticked.
        Frame(e.character);
        EXPECT_EQ(e.character->activeModuleIndex, e.slot);
        ASSERT_NE(e.character->activeModule, nullptr) << e.slot;
        // The roamer's activation empties its point list; the world's list job fills it again.
        if (e.character == roamer) RefreshInteractionList(roamer, BehaviourModule13::kRoamKind);
        Frame(e.character);
        EXPECT_EQ(e.character->activeModuleIndex, e.slot) << "still running after its tick";
        // Slot 54 is let off having a runner state; its work is looked for in the watcher's task
        // controller further down.
        EXPECT_TRUE(e.character->activeModule->runner.GetCurrent() != nullptr || e.slot == 54) << e.slot;
    }
    // Beyond being active, these modules must have reached the particular state their setup leads
    // to: following, walking to the point, travelling and engaging.
    EXPECT_TRUE(ModuleSteps::IsInState(follower->activeModule->runner, &BehaviourModule36::kFollowState));
    EXPECT_TRUE(ModuleSteps::IsInState(roamer->activeModule->runner, &BehaviourModule13::kWalkToPointState));
    EXPECT_TRUE(ModuleSteps::IsInState(traveller->activeModule->runner, &BehaviourModule42::kTravelState));
    EXPECT_NE(TaskControllerBase::GetCurrentState(watcher->taskController), nullptr) << "the watch task runs";
    EXPECT_TRUE(ModuleSteps::IsInState(engager->activeModule->runner, &BehaviourModule38::kPointEngageState));
    EXPECT_NE(searcher->activeModule->runner.GetCurrent(), nullptr) << "the search runs";
    // The reference is emptied before its name is unregistered, so the engager doesn't go on
    // referring to a definition that is about to leave scope.
    NamedRef::InitEmpty(&engager->taskController->definitionRef);
    NameRegistry::Unregister(kEngageDefinitionName);
    NameRegistry::Unregister(BehaviourModule42::kDefaultSettingsKey);
    NameRegistry::Unregister(kDefinitionName);
}

}  // namespace
