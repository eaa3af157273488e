// What a character's entry and end do with the engine beside it: the tuning's start clip, hook,
// identity and flags, the placement settings, the record registry; the coordinator's end step,
// the lifecycle records and marker, the shape host, the items' linked objects and the
// configuration record's marks; and the session's part in a networked removal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "character/class/area_record.h"
#include "character/class/character.h"
#include "character/class/character_enter_counts.h"
#include "character/class/passage_developer_settings.h"
#include "character/class/scalar_source.h"
#include "character/core/character_record_registry.h"
#include "engine/actors/lifecycle_records.h"
#include "engine/actors/placement_settings.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_state_record.h"
#include "engine/bodies/entity_body_record.h"
#include "engine/bodies/shape_host.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/phase_result.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/item_entity.h"
#include "engine/memory/memory.h"
#include "engine/platform/session.h"
#include "engine/platform/session_placement.h"
#include "engine/render/debug_draw_interface.h"
#include "engine/script/script_hook.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "knowledge/actor_coordinator.h"
#include "navigation/inventory.h"
#include "navigation/sight/variant_selector.h"
#include "navigation/timed_status.h"
#include "navigation/tuning_record.h"

namespace {

// The fixture listens for these three ids alone, so an empty heard_.ids means none of them was
// delivered, not that the queue carried nothing.
constexpr uint64_t kEnterEvent = Character::kEnteredWorldEvent;
constexpr uint64_t kAnnounce = 0x8ade7d94ba153b02;
constexpr uint64_t kLifecycleMessage = 0xef0166791679f92d;

// The vectors run in parallel: first[i] is the leading argument of the message whose id is ids[i],
// in order of delivery.
struct Heard {
    std::vector<uint64_t> ids;
    std::vector<uint64_t> first;
};

// The context must be the Heard given at registration. The first argument is read as a key for
// each id, so an id added to the fixture's list needs a message whose args[0] can be read that
// way.
void Hear(void* context, NamedMessage* message) {
    auto* heard = static_cast<Heard*>(context);
    heard->ids.push_back(message->id);
    heard->first.push_back(message->args[0].GetKey());
}

// Each test gets a character with a clock, a script id and a tuning record, all borrowed from the
// fixture. The queue, registries, stores and flags it touches are shared by the whole process, so
// TearDown has to put them back or one test's entries would show up in the next one's counts.
class PassageStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied before the listeners go in, so a message still queued by an earlier test cannot
        // be delivered into this test's record.
        GetGlobalMessageQueue()->Clear();
        for (uint64_t id : {kEnterEvent, kAnnounce, kLifecycleMessage})
            RegisterNamedMessageListener(id, &Hear, &heard_);
        // The value 100 sits above the low 32 bits. The shift is done in GameTime because shifting
        // a plain int by 32 is undefined.
        clock_.now = GameTime{100} << 32;
        // The record is constructed before its fields are written; the tests that build a record
        // of their own keep the same order.
        TuningRecord::Construct(&tuning_);
        tuning_.tuningId = 0x7001;
        c_.clock = &clock_;
        c_.scriptId = 0x5151;
        c_.tuningRecord = &tuning_;
    }
    void TearDown() override {
        // The record is borrowed, so it is taken off before the character's destructor runs. Tests
        // with local characters do the same by hand.
        c_.tuningRecord = nullptr;
        // The function and context must match those of the registration. heard_ dies with the
        // fixture, and a listener left behind would write into a dead object.
        for (uint64_t id : {kEnterEvent, kAnnounce, kLifecycleMessage})
            UnregisterNamedMessageListener(id, &Hear, &heard_);
        GetGlobalMessageQueue()->Clear();
        CharacterRecordRegistry::Reset(GetCharacterRecordRegistry());
        PlacementSettingsRecord::Reset();
        StoredPlacements::Reset();
        LifecycleRecords::Reset();
        LifecycleMarkers::Reset();
        *GetPassageDeveloperSettings() = PassageDeveloperSettings{};
        // Tests lower the flag themselves right after the call under test, but an exception from
        // that call would skip their line; this one still runs.
        NetworkSessionFlag = 0;
    }
    // The result is handed back, but the tests here judge an entry by what it changed and do not
    // read it.
    PhaseResult Enter(Character* c) {
        PhaseResult out{};
        c->OnEnterWorld(&out, nullptr, nullptr);
        return out;
    }

    ScopedAssertThrow assertThrow_;
    Heard heard_;
    EntityClock clock_{};
    TuningRecord tuning_;
    // Declared last and therefore destroyed first, while the clock and tuning record it points to
    // still exist. Keep it below them.
    Character c_;
};

// The description's identity replaces the spawn's before the enter event names the script id.
TEST_F(PassageStepsTest, AnAlternateIdentityIsTakenBeforeTheEnterEvent) {
    tuning_.identityName = 0xa1;
    tuning_.identitySecondName = 0xa2;
    tuning_.identityScriptId = 0xa3;
    // The fixture's character comes in as 0x5151, so finding 0xa3 both in the field and in the
    // event shows that the identity was written before the event was built.
    Enter(&c_);
    EXPECT_EQ(c_.nameHash, 0xa1u);
    EXPECT_EQ(c_.secondName, 0xa2u);
    EXPECT_EQ(c_.scriptId, 0xa3u);
    // The enter event is queued and reaches Hear only when the queue is pumped, unlike the
    // announcement and the lifecycle message, which other tests here find without a pump.
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(heard_.ids, std::vector<uint64_t>{kEnterEvent});
    EXPECT_EQ(heard_.first[0], 0xa3u);

    Character plain;
    plain.clock = &clock_;
    plain.scriptId = 0x77;
    TuningRecord none;
    TuningRecord::Construct(&none);
    plain.tuningRecord = &none;
    Enter(&plain);
    EXPECT_EQ(plain.scriptId, 0x77u) << "no identity in the description: the spawn's stays";
    // The record is declared after the character and so is destroyed before it; without this line
    // the character's destructor would run with a dangling pointer.
    plain.tuningRecord = nullptr;
}

// A start clip marks the life; only a networked, unblocked character sets the clip parameter.
TEST_F(PassageStepsTest, AStartClipMarksTheLifeAndSetsItsParameterOnlyInANetworkedSession) {
    constexpr uint64_t kClipParameter = 0xeb99cee2a762593a;
    // Lets a row choose the answer to IsActionBlocked, which decides about the parameter but not
    // about the mark.
    struct Blockable : Character {
        bool IsActionBlocked() const override { return blocked; }
        bool blocked = false;
    };
    // The mark follows the clip alone, while the parameter needs all three conditions. Row three,
    // clip 0x51 in a networked session but blocked, is marked and gets no parameter; only row four
    // gets both.
    const struct {
        uint64_t clip;
        bool networked;
        bool blocked;
        bool marked;
        bool parameter;
    } cases[] = {
        {0, true, false, false, false},
        {0x51, false, false, true, false},
        {0x51, true, true, true, false},
        {0x51, true, false, true, true},
    };
    for (const auto& k : cases) {
        Blockable c;
        c.clock = &clock_;
        c.blocked = k.blocked;
        // The bit is already set before the entry, so the row without a clip proves that it is
        // cleared, not merely left unset.
        c.lifeFlags = 0x02;  // cleared first, whatever it was
        tuning_.startClip = k.clip;
        c.tuningRecord = &tuning_;
        AnimationComponent animation{};
        Entity::SetAnimationComponent(&c, &animation);
        // Raised for the entry alone, so the checks and the clean-up below run as in a local
        // session.
        NetworkSessionFlag = k.networked ? 1 : 0;
        Enter(&c);
        NetworkSessionFlag = 0;
        EXPECT_EQ((c.lifeFlags & 0x02) != 0, k.marked) << k.clip << k.networked << k.blocked;
        AnimParameter* parameter = AnimationComponent::FindParameter(&animation, kClipParameter);
        // Absence is the right answer in three of the four rows, which is why the value checks
        // below are guarded instead of assumed.
        ASSERT_EQ(parameter != nullptr, k.parameter) << k.clip << k.networked << k.blocked;
        // A clip the library does not hold plays at the default ratio: one frame in 30 s, scaled by 30.
        if (parameter != nullptr) {
            // 1/30 has no exact binary form, so the product with 30 is compared with a tolerance
            // and not bit for bit.
            EXPECT_FLOAT_EQ(parameter->value, 1.0f);
            EXPECT_EQ(parameter->mode, 0);
        }
        // The component is local to this round and is destroyed before the character, so it has to
        // be detached first.
        Entity::SetAnimationComponent(&c, nullptr);
        c.tuningRecord = nullptr;
    }
}

struct HookLog {
    std::vector<uint64_t> ids;
};

// The log travels in the hook's own context, so each test can count its calls without a global.
// The flag argument is ignored.
void LogHook(ScriptHook* hook, uint64_t scriptId, bool) {
    static_cast<HookLog*>(hook->context)->ids.push_back(scriptId);
}

TEST_F(PassageStepsTest, TheStartHookHearsTheScriptIdOnceTheEnterStepSucceeded) {
    constexpr uint64_t kHookName = 0x4e01;
    HookLog log;
    ScriptHook hook{0, &LogHook, &log};
    // What is registered is the address of a local, so the name must be unregistered before the
    // hook goes out of scope.
    NameRegistry::Register(kHookName, &hook);
    tuning_.startHook = kHookName;
    Enter(&c_);
    EXPECT_EQ(log.ids, std::vector<uint64_t>{0x5151});
    // A hook filed for another key is not this one.
    hook.key = 0x4e02;
    // The tuning still names kHookName and the registry still holds the hook under it. Only the
    // key inside the hook differs now, and that alone must stop the call: the log stays at one
    // entry.
    Enter(&c_);
    EXPECT_EQ(log.ids.size(), 1u);
    NameRegistry::Unregister(kHookName);
    tuning_.startHook = 0;
}

// The run's "character entries" line counts what each entry took.
TEST_F(PassageStepsTest, TheEntryCountsSayWhatTheTuningAsked) {
    constexpr uint64_t kHookName = 0x4e03;
    HookLog log;
    ScriptHook hook{0, &LogHook, &log};
    NameRegistry::Register(kHookName, &hook);
    // The counters belong to the process, so entries made by earlier tests would otherwise be
    // added to the two made here.
    CharacterEnterCounts::Reset();
    tuning_.startHook = kHookName;
    tuning_.enterFlags = 0x02;
    // This is the script id the character already has. It still counts as an identity taken, so
    // the count follows what the tuning asks and not whether the id changes.
    tuning_.identityScriptId = 0x5151;
    Enter(&c_);
    // Rebuilt from nothing so that the second entry asks for a hook only. That is why the identity
    // and nearest point counts stay at 1 while two hooks are named.
    tuning_ = TuningRecord{};
    TuningRecord::Construct(&tuning_);
    tuning_.startHook = 0x4e04;  // named, but nobody filed it
    Enter(&c_);
    const CharacterEnterCounts::Counts counts = CharacterEnterCounts::Read();
    EXPECT_EQ(counts.entered, 2u);
    EXPECT_EQ(counts.startHooksNamed, 2u);
    // Only the first entry's hook was registered. The second is named without being found, which
    // adds to the named count but not to this one.
    EXPECT_EQ(counts.startHooksFired, 1u);
    EXPECT_EQ(counts.identitiesTaken, 1u);
    EXPECT_EQ(counts.nearestPointUses, 1u);
    EXPECT_EQ(counts.announcements, 0u);
    NameRegistry::Unregister(kHookName);
    CharacterEnterCounts::Reset();
}

// The settings' bits keep a character from the placement the engine stored for it: bit 46 of
// the first part and 47 of the second for the player team, 47 and 48 for the others.
TEST_F(PassageStepsTest, ThePlacementSettingsDecideWhetherAStoredPlacementIsTaken) {
    // Bit 47 is used in both parts with opposite audiences: in the first it holds back the other
    // teams, in the second the player team.
    const uint64_t b46 = uint64_t{1} << 46, b47 = uint64_t{1} << 47, b48 = uint64_t{1} << 48;
    // Two rows set the bits meant for the other side and still expect the placement: b47 with b48
    // for the player team, b46 with b47 for the rest. A settings record with no bits set must
    // behave like no record at all.
    const struct {
        bool set;
        bool playerTeam;
        uint64_t first, second;
        bool placed;
    } cases[] = {
        {false, false, 0, 0, true},   {true, false, 0, 0, true},     {true, true, b46, 0, false},
        {true, true, 0, b47, false},  {true, true, b47, b48, true},  {true, false, b47, 0, false},
        {true, false, 0, b48, false}, {true, false, b46, b47, true},
    };
    for (const auto& k : cases) {
        PlacementSettingsRecord::Reset();
        if (k.set) PlacementSettingsRecord::Set(PlacementSettings{k.first, k.second});
        StoredPlacement stored;
        stored.transform.position = {6.0f, 0.0f, 2.0f, 1.0f};
        // Stored again in each round, so no row depends on whether the entry before it left the
        // placement in the store.
        ASSERT_TRUE(StoredPlacements::Store(c_.scriptId, stored));
        Character c;
        c.clock = &clock_;
        c.scriptId = c_.scriptId;
        c.worldFlags = k.playerTeam ? Character::kPlayerTeamFlag : 0;
        // Starts away from the stored point (6, 0, 2), so equal positions after the entry can only
        // mean that the placement was applied.
        c.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
        Enter(&c);
        EXPECT_EQ(c.transform.position == stored.transform.position, k.placed)
            << k.playerTeam << " " << std::hex << k.first << " " << k.second;
        // Bit 0x08 has to agree with the position: set when the placement was taken, clear when it
        // was refused.
        EXPECT_EQ((c.stepFlags & 0x08) != 0, k.placed);
    }
}

TEST_F(PassageStepsTest, TheEnterFlagsFileTheCharacterAndAnnounceIt) {
    // Both flags together file one character twice, by its tuning id 0x7001 and by its script id
    // 0x5151.
    tuning_.enterFlags = CharacterRecordRegistry::kByRecordKeyFlag | CharacterRecordRegistry::kByScriptIdFlag;
    tuning_.enterFlagsB = 0x01;
    Enter(&c_);
    CharacterRecordRegistry* registry = GetCharacterRecordRegistry();
    EXPECT_EQ(CharacterRecordRegistry::Find(registry, CharacterRecordRegistry::kRecordKeyKind, 0x7001), &c_);
    EXPECT_EQ(CharacterRecordRegistry::Find(registry, CharacterRecordRegistry::kScriptIdKind, 0x5151), &c_);
    // The kind is part of the lookup: the tuning id is filed, yet it must not be found when asked
    // for as a script id.
    EXPECT_EQ(CharacterRecordRegistry::Find(registry, CharacterRecordRegistry::kScriptIdKind, 0x7001),
              nullptr);
    // Nothing has been pumped, so the enter event is still waiting in the queue and only the
    // announcement has been heard.
    EXPECT_EQ(heard_.ids, std::vector<uint64_t>{kAnnounce}) << "the announcement goes out at once";
    // One removal has to clear both entries, which is why the count is checked and not a single
    // lookup.
    c_.OnRemoveFromWorld(0, 0, 0);
    EXPECT_EQ(CharacterRecordRegistry::Count(registry), 0) << "a removed character leaves the registry";

    Character quiet;
    quiet.clock = &clock_;
    TuningRecord none;
    TuningRecord::Construct(&none);
    none.enterFlags = CharacterRecordRegistry::kByScriptIdFlag;  // asks, but has no script id to file
    quiet.tuningRecord = &none;
    // Drops the first character's announcement so that the check below speaks for the quiet one
    // only.
    heard_.ids.clear();
    Enter(&quiet);
    EXPECT_EQ(CharacterRecordRegistry::Count(registry), 0);
    EXPECT_TRUE(heard_.ids.empty()) << "no announcement asked";
    // Asked only by script id: the tuning id is not filed.
    quiet.scriptId = 0x61;
    none.tuningId = 0x7002;
    Enter(&quiet);
    EXPECT_EQ(CharacterRecordRegistry::Count(registry), 1);
    EXPECT_EQ(CharacterRecordRegistry::Find(registry, CharacterRecordRegistry::kScriptIdKind, 0x61), &quiet);
    // Release is a separate way out from removal and is expected to clear the registry by itself;
    // no OnRemoveFromWorld comes before it here.
    quiet.OnRelease();
    EXPECT_EQ(CharacterRecordRegistry::Count(registry), 0) << "a released character leaves it too";
    // Asked only by the tuning id: the script id is not filed.
    none.enterFlags = CharacterRecordRegistry::kByRecordKeyFlag;
    Enter(&quiet);
    EXPECT_EQ(CharacterRecordRegistry::Count(registry), 1);
    EXPECT_EQ(CharacterRecordRegistry::Find(registry, CharacterRecordRegistry::kRecordKeyKind, 0x7002),
              &quiet);
    quiet.OnRelease();
    quiet.tuningRecord = nullptr;
}

TEST_F(PassageStepsTest, EnteringRegistersTheEnterParameterAndTheDeveloperLabel) {
    struct Stemmed : Character {
        // The stem is the first part of the parameter's name: "guard" gives "guard.world.entered",
        // whose hash is looked up below.
        const char* GetParameterNameStem() const override { return "guard"; }
    } c;
    c.clock = &clock_;
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&c, &animation);
    // The text counter is shared by the process, so the test compares against this reading and not
    // against zero.
    const uint64_t texts = DebugDrawInterface::Get()->Read().texts;
    Enter(&c);
    const AnimParameter* parameter =
        AnimationComponent::FindParameter(&animation, HashName64(std::string_view("guard.world.entered")));
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->value, 1.0f);
    EXPECT_EQ(DebugDrawInterface::Get()->Read().texts, texts) << "labels are off by default";
    GetPassageDeveloperSettings()->enterLabels = 1;
    Enter(&c);
    EXPECT_EQ(DebugDrawInterface::Get()->Read().texts, texts + 1);
    Entity::SetAnimationComponent(&c, nullptr);
}

// ---- the end ----

TEST_F(PassageStepsTest, TheEndRefreshesTheCoordinatorThatHoldsTheCharacterInItsEndRole) {
    constexpr uint64_t kRole = 0xb17838de607d694;
    // One blank record makes the engine's count 1, so a refreshed coordinator shows 1 and can be
    // told from an untouched one, which shows 0.
    ASSERT_TRUE(LifecycleRecords::Register(LifecycleRecord{}));
    for (const bool holds : {false, true}) {
        ActorCoordinator coordinator{};
        ActorCoordinator::SetRoleLimit(&coordinator, kRole, 1);
        Character c;
        c.clock = &clock_;
        // The coordinator is registered and indexed in both rounds. The round without the role
        // shows that belonging to a coordinator is not enough; the character must hold this role
        // in it.
        c.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
        ASSERT_GE(c.coordinatorIndex, 0);
        if (holds) ActorCoordinator::TakeRole(&coordinator, &c, kRole, 0);
        c.OnLifecycleEvent();
        EXPECT_EQ(coordinator.endSteps, holds ? 1u : 0u);
        EXPECT_EQ(coordinator.cachedRecordValue, holds ? 1 : 0) << "the engine's record count";
        // The registry holds the address of a coordinator local to this round, so it is emptied
        // before that object is gone.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    }
}

TEST_F(PassageStepsTest, TheEndGivesTheKeyedSinkItsCommandAndEndsTheBody) {
    // Starts at 0.75 so that the zero expected after the end is a real change.
    EntityBodyRecord body{0.75f, 0};
    ASSERT_TRUE(EntityBodyRecords::Set(&c_, &body));
    c_.OnLifecycleEvent();
    EXPECT_EQ(c_.keyedValueSink.taken, 1u);
    EXPECT_EQ(c_.keyedValueSink.last.key, 0xf405a475b731576du);
    EXPECT_EQ(c_.keyedValueSink.last.mode, 5);
    EXPECT_EQ(body.value, 0.0f);
    EXPECT_EQ(body.ends, 1u);
    // The body is destroyed when the test returns, before the fixture's character, so the link
    // between them is removed here.
    EntityBodyRecords::Set(&c_, nullptr);
}

// A character with a lifecycle record and a selected record leaves a record, a marker of the
// selected record's resource where it ended, the marker's record and the mark on its object.
class Recorded : public Character {
public:
    bool HasLifecycleRecord() const override { return true; }
    bool MayEmitLifecycleRecord() const override { return mayEmit; }
    SelectedRecord* GetSelectedRecord() const override { return selected; }
    MarkableObject* GetMarkerObject() const override { return marked; }
    // Kept apart from HasLifecycleRecord, which stays true, so a test can hold back the records of
    // a character that does have one.
    bool mayEmit = true;
    SelectedRecord* selected = nullptr;
    MarkableObject* marked = nullptr;
};

TEST_F(PassageStepsTest, TheEndLeavesItsLifecycleRecordsAndTheMarkerOfItsSelectedRecord) {
    SelectedRecord selected{.animationResource = 0x3a3a};
    MarkableObject marked;
    Recorded c;
    c.clock = &clock_;
    c.typeKey = 0x99;
    c.transform.position = {2.0f, 0.0f, 5.0f, 1.0f};
    c.selected = &selected;
    c.marked = &marked;
    c.OnLifecycleEvent();
    // The order matters: the end's own record comes first, the marker's second. The marker's
    // record carries index 0, the slot of the marker read back below.
    ASSERT_EQ(LifecycleRecords::Count(), 2);
    LifecycleRecord first, second;
    ASSERT_TRUE(LifecycleRecords::At(0, &first));
    ASSERT_TRUE(LifecycleRecords::At(1, &second));
    EXPECT_EQ(first.key, 0xe3e8352a5f54d27eu);
    EXPECT_EQ(first.subject, c.GetHandle());
    EXPECT_EQ(second.key, 0x850464c8d1a4e4d9u);
    EXPECT_EQ(second.markerIndex, 0);
    EXPECT_EQ(second.namedPosition, 0x15e23637a6ab59b8u);
    LifecycleMarker marker;
    ASSERT_TRUE(LifecycleMarkers::At(0, &marker));
    // The marker is put together from three places: its kind from the character's type key, its
    // resource from the selected record, its transform from where the character stood.
    EXPECT_EQ(marker.kind, 0x99u);
    EXPECT_EQ(marker.resource, 0x3a3au);
    EXPECT_EQ(marker.transform.position, c.transform.position);
    EXPECT_EQ(marked.markByte, MarkableObject::kMarkedBit);
    EXPECT_EQ(LifecycleRecords::WatchedKeyCount(), 11);
    EXPECT_EQ(selected.ends, 1u) << "the lifecycle message ends the selected record";
    EXPECT_EQ(heard_.ids, std::vector<uint64_t>{kLifecycleMessage});
}

TEST_F(PassageStepsTest, ARefusedMarkerOrAHeldBackRecordLeavesOnlyWhatWasTaken) {
    SelectedRecord selected{.animationResource = 0x3a3a};
    MarkableObject marked;
    // Place answers 255 when it refuses. Each filling call must succeed, so that the character's
    // own marker is the first one turned away.
    for (int32_t i = 0; i < LifecycleMarkers::kCapacity; ++i) ASSERT_NE(LifecycleMarkers::Place({}), 255);
    Recorded full;
    full.clock = &clock_;
    full.selected = &selected;
    full.marked = &marked;
    full.OnLifecycleEvent();
    EXPECT_EQ(LifecycleRecords::Count(), 1) << "the end's record, but no marker's";
    // The object is marked only when a marker was really placed, so a refusal leaves its byte at
    // zero.
    EXPECT_EQ(marked.markByte, 0);

    LifecycleRecords::Reset();
    Recorded quiet;
    quiet.clock = &clock_;
    quiet.mayEmit = false;
    quiet.selected = &selected;
    // Refusing the records does not silence the message; the setting does that. Both are needed
    // for an end that leaves nothing behind.
    GetPassageDeveloperSettings()->suppressLifecycleMessage = 1;
    heard_.ids.clear();
    // The first character's end already counted on this shared record. From zero, the last check
    // shows that holding back the message also leaves the selected record alone.
    selected.ends = 0;
    quiet.OnLifecycleEvent();
    EXPECT_EQ(LifecycleRecords::Count(), 0);
    EXPECT_TRUE(heard_.ids.empty()) << "the developer setting holds the message back";
    EXPECT_EQ(selected.ends, 0u);
}

TEST_F(PassageStepsTest, TheEndReachesTheShapePartOfKindFourAndTheItemsLinkedObjects) {
    struct Shaped : Character {
        ShapeHost* GetShapeHost() const override { return host; }
        ShapeHost* host = nullptr;
    } c;
    c.clock = &clock_;
    ShapeHost host;
    ASSERT_TRUE(ShapeHost::AddPart(&host, 2));
    // Added second, so the part of kind 4 is parts[1]; the part of kind 2 before it must be passed
    // over.
    ASSERT_TRUE(ShapeHost::AddPart(&host, 4));
    c.host = &host;
    c.inventory = new Inventory;
    Inventory::SetOwner(c.inventory, c.GetHandle());
    ItemLinkedObject objects[3];
    // The excluded kind stands in the middle, so the check on the third item also shows that the
    // walk goes on past it and does not stop there.
    const int32_t kinds[3] = {5, 4, 7};
    for (int32_t i = 0; i < 3; ++i) {
        auto* item = new InventoryItem(0x31 + i);
        item->kind = kinds[i];
        Inventory::AddItem(c.inventory, item);
        Item::GetEntity(item)->linkedObject = &objects[i];
    }
    c.OnLifecycleEvent();
    EXPECT_EQ(host.parts[0].ends, 0u);
    EXPECT_EQ(host.parts[1].ends, 1u);
    EXPECT_EQ(objects[0].resets, 1u);
    EXPECT_EQ(objects[1].resets, 0u) << "kind 4 drives nothing";
    EXPECT_EQ(objects[2].resets, 1u);
    EXPECT_EQ(objects[2].lastReset[0], 0);
    EXPECT_EQ(objects[2].lastReset[1], 0);
    // The linked objects live on this test's stack, so the items let go of them before the
    // inventory is released.
    for (int32_t i = 0; i < 3; ++i)
        Item::GetEntity(Inventory::GetItem(c.inventory, i))->linkedObject = nullptr;
    Inventory::Release(c.inventory);
    // The character must not reach its destructor still pointing at the released inventory.
    c.inventory = nullptr;
}

TEST_F(PassageStepsTest, TheEndMarksTheConfigurationRecord) {
    StartupDataService service{};
    // The hash callback gets a pointer and a length, while ParseKeyText takes a terminated string.
    // The copy supplies the terminator at the right place.
    StartupDataService::SetKeyHash(&service, [](const char* text, size_t length) {
        return WorldBuild::ParseKeyText(std::string(text, length).c_str());
    });
    const char* text = R"({"a": 1})";
    const StartupDataLoadParams params = {nullptr, "config.json", text, std::strlen(text), 8192, 16,
                                          {},      false};
    StartupData* config = StartupDataService::Load(&service, params);
    ASSERT_NE(config, nullptr);
    c_.configRecord = &config->root;
    c_.OnLifecycleEvent();
    // The bytes are compared whole, so the end must set exactly one bit in each and leave the
    // other bits clear.
    EXPECT_EQ(config->root.GetFlagByte(0), 0x04);
    EXPECT_EQ(config->root.GetFlagByte(1), 0x80);
    // The pointer leads into the loaded data, so it is cleared before that data is released.
    c_.configRecord = nullptr;
    StartupDataService::Release(config);
}

// The class of a linked-use target, filed once.
const TypeRecord* LinkedUseRecord() {
    // Static because the type registry is given its address, which has to stay valid after this
    // function returns.
    static ClassDescriptor linkedClass{};
    // The initialiser of a local static runs once, so repeated calls do not register the class
    // again.
    static const bool filed = [] {
        TypeRegistry::Register(&linkedClass, nullptr, 0xb7f3c49575b3d23b, nullptr, 0, kWorldEntityTypeHash);
        return true;
    }();
    return filed ? TypeRegistry::RecordOf(&linkedClass) : nullptr;
}

// The animation state learns whether the character ended held: by a live linked entity, else
// by the linked-use entity its graph's root record names (which is touched by the look).
TEST_F(PassageStepsTest, TheEndTellsTheAnimationStateWhetherTheCharacterEndedHeld) {
    WorldEntity linkedUse;
    linkedUse.id = 4;
    linkedUse.typeRecord = LinkedUseRecord();
    WorldEntity plain;
    plain.id = 5;
    Character linked;
    linked.id = 3;  // a handle names an entity with an id
    // Row two has a live root entity of the wrong class and must answer 0, so it is the class that
    // counts. Row four has no root at all and answers 1 through the linked handle alone.
    const struct {
        const WorldEntity* root;
        bool linkedLive;
        uint8_t flag;
    } cases[] = {{nullptr, false, 0}, {&plain, false, 0}, {&linkedUse, false, 1}, {nullptr, true, 1}};
    // The end empties linkedEntity first: the handle asked is the class's answer.
    struct Linking : Character {
        EntityHandle GetLinkedEntityHandle() const override { return linkedAnswer; }
        EntityHandle linkedAnswer;
    };
    for (const auto& k : cases) {
        Linking c;
        c.clock = &clock_;
        if (k.linkedLive) c.linkedAnswer = linked.GetHandle();
        AnimationStateRecord state;
        // Neither 0 nor 1, so a result of 0 proves that the end wrote the flag.
        state.flagByte = 7;
        if (k.root != nullptr) state.rootEntity = k.root->GetHandle();
        ASSERT_TRUE(AnimationStateRecords::Set(&c, &state));
        // The linked-use entity is shared by all rounds, so its touch count starts again from zero
        // in each.
        linkedUse.touched.store(0);
        c.OnLifecycleEvent();
        EXPECT_EQ(state.flagByte, k.flag) << (k.root == &linkedUse) << k.linkedLive;
        EXPECT_EQ(state.flagSets, 1u);
        if (k.root == &linkedUse) {
            EXPECT_EQ(linkedUse.touched.load(), 1);
        }
        AnimationStateRecords::Set(&c, nullptr);
    }
}

// ---- the removal ----

// A heap that knows which of its blocks are still out, so a test sees a free reach it.
class CountingHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        void* block = GetDefaultAllocator()->Alloc(size, alignment);
        // A failed allocation is not listed, so the size of the list is the number of blocks
        // really given out.
        if (block != nullptr) out.push_back(block);
        return block;
    }
    void Free(void* block, size_t size, size_t alignment) override {
        // Taken off the list before the memory goes back, so a freed address is no longer claimed
        // even if the default allocator hands it out again.
        std::erase(out, block);
        GetDefaultAllocator()->Free(block, size, alignment);
    }
    BlockOwnership Claims(const void* block) const override {
        return std::find(out.begin(), out.end(), block) != out.end() ? BlockOwnership::kMine
                                                                     : BlockOwnership::kNotMine;
    }
    std::vector<void*> out;
};

// An area record that counts its destructions.
class CountedArea : public AreaRecord {
public:
    ~CountedArea() override { ++destroyed; }
    // Shared by all instances because the object itself is gone when the count is read; each round
    // sets it back to zero.
    static inline int32_t destroyed = 0;
};
// The test places a CountedArea in a block of sizeof(AreaRecord), and the block is freed with that
// size. A non-static member added to CountedArea could make it too large for its block.
static_assert(sizeof(CountedArea) == sizeof(AreaRecord), "freed as an area record");

// A removal gives the spawn's blocks back at once, unless the entity keeps its services.
TEST_F(PassageStepsTest, RemovalReleasesTheOwnedBlocksUnlessTheServicesAreKept) {
    for (const uint8_t keep : {uint8_t{0}, Character::kKeepServices}) {
        Character c;
        c.clock = &clock_;
        c.keepFlags = keep;
        CountingHeap heap;
        // MemAlloc takes from this heap until the Pop below, so the three blocks show up in its
        // list.
        HeapScope::Push(&heap);
        c.ownedBlockC = new (MemAlloc(sizeof(Character::SpawnBlockC))) Character::SpawnBlockC{};
        c.ownedBlockA = new (MemAlloc(sizeof(Character::SpawnBlockA))) Character::SpawnBlockA{};
        c.areaRecord = new (MemAlloc(sizeof(AreaRecord))) CountedArea;
        CountedArea::destroyed = 0;
        // Lives on the stack, not in the heap, so it has no part in the count of three blocks;
        // only the character's pointer to it is checked.
        TimedStatus status{};
        c.timedStatus = &status;
        // A reference into the character's own selector, so the size read after the removal is
        // that of the live list.
        CandidateList& hostile = c.variantSelector.lists[VariantSelector::kHostile];
        hostile.entries[0] = CandidateEntry{};
        hostile.entries[0].cacheSlots[0] = hostile.entries[0].cacheSlots[1] = -1;
        hostile.size = 1;
        c.OnRemoveFromWorld(0, 0, 0);
        EXPECT_EQ(c.ownedBlockC == nullptr, keep == 0) << int{keep};
        EXPECT_EQ(c.ownedBlockA == nullptr, keep == 0);
        EXPECT_EQ(c.timedStatus == nullptr, keep == 0);
        EXPECT_EQ(c.areaRecord == nullptr, keep == 0);
        EXPECT_EQ(heap.out.size(), keep == 0 ? 0u : 3u) << "the heap has its blocks back";
        EXPECT_EQ(CountedArea::destroyed, keep == 0 ? 1 : 0);
        EXPECT_EQ(hostile.size, keep == 0 ? 0 : 1) << "the candidates are dropped";
        // In the round that keeps the services nothing was freed, so the test returns the blocks
        // itself. In the other round the pointers are null and these lines do nothing.
        if (c.ownedBlockC != nullptr) MemFree(c.ownedBlockC, sizeof(Character::SpawnBlockC));
        if (c.ownedBlockA != nullptr) MemFree(c.ownedBlockA, sizeof(Character::SpawnBlockA));
        if (c.areaRecord != nullptr) {
            // The object was built by placement new, so it is destroyed by hand before its memory
            // goes back. The destructor is virtual and adds to the count again, but only after
            // that count was checked.
            c.areaRecord->~AreaRecord();
            MemFree(c.areaRecord, sizeof(AreaRecord));
        }
        HeapScope::Pop();
        EXPECT_TRUE(heap.out.empty());
        // Freeing leaves these pointers with their old values; they are cleared before the
        // character's own destructor runs.
        c.ownedBlockC = nullptr;
        c.ownedBlockA = nullptr;
        c.areaRecord = nullptr;
        c.timedStatus = nullptr;
        hostile.size = 0;
    }
}

TEST_F(PassageStepsTest, AStoredPlacementGivesTheScalarSourceItsCount) {
    for (const int32_t count : {0, 1, 3}) {
        StoredPlacement stored;
        stored.count = count;
        ASSERT_TRUE(StoredPlacements::Store(c_.scriptId, stored));
        ScalarSource source;
        // A value no row stores. It shows that a stored count of 0 leaves the source untouched,
        // while 1 and 3 are copied over.
        source.count = -1;
        c_.scalarSource = &source;
        Enter(&c_);
        EXPECT_EQ(source.count, count == 0 ? -1 : count);
        c_.scalarSource = nullptr;
    }
}

TEST_F(PassageStepsTest, TheDeveloperStackTraceIsLoggedOnlyForANetworkedRemoval) {
    GetPassageDeveloperSettings()->removalStackTrace = 1;
    for (const bool networked : {false, true}) {
        Character c;
        c.clock = &clock_;
        // The channel's line count runs on through the whole process, so only the difference made
        // by this removal is compared.
        const int64_t before = LogChannelLineCount(24);
        NetworkSessionFlag = networked ? 1 : 0;
        c.OnRemoveFromWorld(0, 0, 0);
        NetworkSessionFlag = 0;
        EXPECT_EQ(LogChannelLineCount(24) - before, networked ? 1 : 0);
    }
}

TEST_F(PassageStepsTest, ANetworkedRemovalTellsTheSessionAndDropsTheStoredPlacement) {
    for (const bool networked : {false, true}) {
        // The removed count adds up across removals, so each round starts it from zero.
        SessionPlacement::Reset();
        ASSERT_TRUE(StoredPlacements::Store(0x5151, StoredPlacement{}));
        Character c;
        c.clock = &clock_;
        c.scriptId = 0x5151;
        NetworkSessionFlag = networked ? 1 : 0;
        c.OnRemoveFromWorld(0, 0, 0);
        NetworkSessionFlag = 0;
        StoredPlacement left;
        EXPECT_EQ(SessionPlacement::RemovedCount(), networked ? 1 : 0);
        // The store is expected to lose the placement only in the networked round; a local removal
        // leaves it there to be found.
        EXPECT_EQ(StoredPlacements::Find(0x5151, &left), !networked);
        StoredPlacements::Reset();
    }
    // TearDown does not reset the session's placement state, so the test that uses it does.
    SessionPlacement::Reset();
}

}  // namespace
