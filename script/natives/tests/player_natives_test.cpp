/*
 * Exercises the natives and queries that act on the player character, in two settings. The first
 * fixture installs a fake player whose systems append one line of text per call to a shared list,
 * so the effect of a native is read as an ordered list of strings; the slot entry tests reuse that
 * player with records filled in by hand. The second fixture sets up a small world with a player, a
 * hostile neighbour and a bystander, and checks which event lands in the deferred queue store.
 * Player, queues, services and team relations are global, so what one case changes must be put
 * back before the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "character/class/character.h"
#include "character/class/player_systems.h"
#include "engine/core/log.h"
#include "engine/players/slot_entry_records.h"
#include "engine/render/camera_view.h"
#include "engine/script/script_harness.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/local_player_team.h"
#include "script/natives/player_natives.h"
#include "world/tests/world_fixture.h"

namespace {

// One list for all recorders, which keeps the order of calls across different systems. SetUp
// empties it, and tests that make several calls clear it in between.
std::vector<std::string> g_calls;

// Writes lower-case digits with no prefix and no leading zeros, so 0xab becomes "ab". The buffer
// has room for the 16 digits of a full 64-bit value and the terminator.
std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(value));
    return text;
}

void Record(const std::string& call) {
    g_calls.push_back(call);
}

struct RecordingA : PlayerSystemA {
    // The comma expression records the call first and then yields true.
    bool Test() override { return Record("A.Test"), true; }
    // std::to_string turns a bool into "1" or "0" and prints a float with six decimals, which is
    // why the expected lines read "0.500000".
    void SetFlag(bool b) override { Record("A.SetFlag " + std::to_string(b)); }
    void SignalB() override { Record("A.SignalB"); }
    void SetFlagB(bool b) override { Record("A.SetFlagB " + std::to_string(b)); }
    void ApplyKeyC(uint64_t k) override { Record("A.ApplyKeyC " + Hex(k)); }
    // Answers without recording. The tests set handleB beforehand and look at the native's result
    // instead.
    void GetHandleB(EntityHandle* out) override { *out = handleB; }
    void ApplyKeyValue(uint64_t k, float v) override {
        Record("A.ApplyKeyValue " + Hex(k) + " " + std::to_string(v));
    }
    void ApplyKeyA(uint64_t k) override { Record("A.ApplyKeyA " + Hex(k)); }
    EntityHandle handleB;
};

struct RecordingB : PlayerSystemB {
    void ApplyEntityA(WorldEntity* e) override { Record("B.ApplyEntityA " + Hex(e->scriptId)); }
    // Fills the caller's storage and returns that same pointer. The four different numbers cannot
    // be mistaken for the zero vector the native answers otherwise.
    Vec4* GetVector(Vec4* out) override {
        *out = Vec4{1, 2, 3, 4};
        return out;
    }
};

struct RecordingC : PlayerSystemC {
    void* Current() override { return current; }
    void Configure(uint64_t a, uint64_t b, float f1, float f2, int32_t i, int32_t c1, int32_t c2, float x,
                   float y) override {
        Record("C.Configure " + Hex(a) + " " + Hex(b) + " " + std::to_string(f1) + " " + std::to_string(f2) +
               " " + std::to_string(i) + " " + std::to_string(c1) + " " + std::to_string(c2) + " " +
               std::to_string(x) + " " + std::to_string(y));
    }
    // The two flags are written without a space, so "11" means both were true. The object pointer
    // is ignored, which lets a test pass the address of anything.
    void Commit(void*, bool a, bool b) override {
        Record("C.Commit " + std::to_string(a) + std::to_string(b));
    }
    // Despite its name it leaves the key in place, so each later call gets the same one. The
    // hand-over test relies on this when it calls the native again with the key still set.
    uint64_t* TakeKey(uint64_t* out) override {
        *out = key;
        return out;
    }
    // The two pointers and the entity are left out of the recorded line, so the expected text
    // covers only the four integers and the key.
    void ConfigureIndexed(int32_t a, int32_t b, int32_t c, int32_t d, void*, void*, uint64_t k,
                          WorldEntity*) override {
        Record("C.ConfigureIndexed " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) +
               " " + std::to_string(d) + " " + Hex(k));
    }
    uint64_t key = 0;
    void* current = nullptr;
};

struct RecordingD : PlayerSystemD {
    // Records the sum alone: 1, 2, 3 and 4 give 10.000000, which checks the values together and
    // not their positions.
    void SetFloats(float a, float b, float c, float d) override {
        Record("D.SetFloats " + std::to_string(a + b + c + d));
    }
};

struct RecordingE : PlayerSystemE {
    float GetValue() override { return 2.5f; }
};

struct RecordingG : PlayerSystemG {
    // The value comes back through Apply, so a line "G.Apply 66" shows that the native passed on
    // what it had read here.
    uint64_t GetCurrent() override { return 0x66; }
    void Apply(uint64_t v, int32_t) override { Record("G.Apply " + Hex(v)); }
    void Reset(int32_t) override { Record("G.Reset"); }
};

struct RecordingH : PlayerSystemH {
    // Inside this struct the name Record means this member, which hides the free function. The
    // leading :: is needed to reach the one that takes text.
    void Record(uint64_t k) override { ::Record("H.Record " + Hex(k)); }
};

class FakePlayer : public Character {
public:
    // The null entries stand for systems this player lacks. b is a member but is not linked in
    // until a test does so. The other pointers lead into this same object, so a FakePlayer must
    // not be copied: the copy would use the original's systems.
    FakePlayer() { systems = {&a, nullptr, &c, &d, &e, nullptr, &g, &h, nullptr}; }
    PlayerSystems* GetPlayerSystems() override { return &systems; }
    void ScriptRefreshA() override { Record("refreshA"); }
    void ScriptRefreshB() override { Record("refreshB"); }
    // Key and flags are written without spaces: "99100" is key 99 followed by 1, 0 and 0. The
    // script passes only two flags in that row, so the last 0 is supplied by the native.
    void ApplyKeyFlags(uint64_t k, bool b1, bool b2, bool b3) override {
        Record("ApplyKeyFlags " + Hex(k) + std::to_string(b1) + std::to_string(b2) + std::to_string(b3));
    }

    RecordingA a;
    RecordingB b;
    RecordingC c;
    RecordingD d;
    RecordingE e;
    RecordingG g;
    RecordingH h;
    PlayerSystems systems;
};

struct PlayerRow {
    uint64_t native;
    std::vector<uint64_t> arguments;
    uint64_t result;
    std::vector<std::string> calls;
};

uint64_t F(float value) {
    return ScriptHarness::Float(value);
}

class PlayerNatives : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        player_ = std::make_unique<FakePlayer>();
        SetPlayerCharacter(player_.get());
    }
    // The player is unpublished first, then its entity state is dropped while the object still
    // exists. player_ frees it only when the fixture itself is destroyed.
    void TearDown() override {
        SetPlayerCharacter(nullptr);
        Entity::ForgetState(player_.get());
    }
    std::unique_ptr<FakePlayer> player_;
};

TEST_F(PlayerNatives, EachNativeForwardsItsArgumentsInTheirOrder) {
    // The rows fix how script arguments map to parameters, which is not always one to one. For
    // C.Configure the fifth argument, 3, arrives last, after 4, 5, 6 and 7. For C.ConfigureIndexed
    // the arguments 10, 30, 40 and 20 arrive in that order, each lowered by one: 9 29 39 19. The
    // row with no calls and result 2.5 reads a value from a system that does not record.
    const std::vector<PlayerRow> rows = {
        {0x91d9fe1a32ca5e84, {0xab}, 0, {"A.ApplyKeyA ab"}},
        {0xa10c067fac345c73, {0xac}, 0, {"A.ApplyKeyC ac"}},
        {0xcbfbb800b3a5e09b, {0xad}, 0, {"A.ApplyKeyC ad"}},
        {0x3f3f6adec84c23de, {0xae, F(0.5f)}, 0, {"A.ApplyKeyValue ae 0.500000"}},
        {0xf8a8707243f3f137, {1}, 0, {"A.SetFlag 1"}},
        {0x266db14768c3f6e1, {}, 1, {"A.Test"}},
        {0x149220e3895a0474, {1}, 0, {"A.SetFlagB 1", "refreshA"}},
        {0xf5365a3ceffd87da,
         {0xa, 0xb, F(1), F(2), F(3), 4, 5, 6, F(7)},
         0,
         {"C.Configure a b 1.000000 2.000000 4 5 6 7.000000 3.000000", "refreshB"}},
        {0x0e30b9026e215a19, {10, 20, 0, 0, 30, 40, 0x77}, 0, {"C.ConfigureIndexed 9 29 39 19 77"}},
        {0x5b3959eb5d9d7ad5, {F(1), F(2), F(3), F(4)}, 0, {"D.SetFloats 10.000000"}},
        {0x4ec8b52901b0963e, {0x99, 1, 0}, 0, {"ApplyKeyFlags 99100"}},
        {0x21952f5401add350, {}, ScriptHarness::Float(2.5f), {}},
        {0xdf001caa8d781782, {0x12345}, 0, {}},  // the system B this player lacks
    };
    for (const PlayerRow& row : rows) {
        SCOPED_TRACE(Hex(row.native));
        g_calls.clear();
        const ScriptCallRecord call = ScriptHarness::Call(row.native, row.arguments);
        ASSERT_TRUE(call.found);
        EXPECT_EQ(call.result, row.result);
        // Compares the whole list, so an extra call, a missing one or a changed order fails as
        // surely as a wrong argument.
        EXPECT_EQ(g_calls, row.calls);
        EXPECT_TRUE(call.ReaderClosedProperly());
    }
}

// Goes through the hand-over in three stages. With a key of 0 nothing is called. With a key but no
// current object the key is recorded and the native still answers 0. With both, the full sequence
// runs and the answer is 1.
TEST_F(PlayerNatives, TheKeyHandOverStopsAtAnEmptyKeyOrNoCurrentObject) {
    const uint64_t native = 0x0323d4ef97d441ce;
    EXPECT_EQ(ScriptHarness::Call(native, {1}).result, 0u);
    EXPECT_TRUE(g_calls.empty());

    player_->c.key = 0x42;
    EXPECT_EQ(ScriptHarness::Call(native, {1}).result, 0u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"H.Record 42"}));

    g_calls.clear();
    // Any address that is not null will do, because the fakes never look at what it points to.
    int current = 0;
    player_->c.current = &current;
    // The queue is global and may already hold messages, so the test compares its growth and not
    // its size.
    const size_t queued = GetGlobalMessageQueue()->Size();
    EXPECT_EQ(ScriptHarness::Call(native, {1}).result, 1u);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"H.Record 42", "G.Apply 66", "G.Reset", "C.Commit 11", "refreshB"}));
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), queued + 1);
    // Empties the global queue so that the message sent here is not still waiting when another
    // test runs.
    GetGlobalMessageQueue()->Clear();
}

TEST_F(PlayerNatives, TheVectorIsANewValueHandedOverOnlyWhenTagged) {
    // The system is linked in before both calls, so the tag added between them is the only
    // difference: without it the vector stays zero even though the system could supply one.
    player_->systems.b = &player_->b;
    const ScriptCallRecord untagged = ScriptHarness::Call(0x01c3fdf60ef4f24f);
    ASSERT_EQ(untagged.values.size(), 1u);
    EXPECT_EQ(untagged.values[0], std::vector<uint8_t>(16, 0));
    EXPECT_TRUE(untagged.ReaderClosedProperly());
    Entity::AddTag(player_.get(), 0x7b755689c52ccd16);
    const ScriptCallRecord tagged = ScriptHarness::Call(0x01c3fdf60ef4f24f);
    Vec4 v;
    ASSERT_EQ(tagged.values.size(), 1u);
    // The value is kept as raw bytes, so it is copied into a Vec4 before comparing.
    std::memcpy(&v, tagged.values[0].data(), sizeof(v));
    EXPECT_EQ(v, (Vec4{1, 2, 3, 4}));
    EXPECT_NE(tagged.result, 0u);
}

TEST_F(PlayerNatives, TheScreenDistanceTestComparesWithTheAnchor) {
    ScriptTestValues values;
    CameraView camera{};
    Transform::InitIdentity(&camera.transform);
    camera.fieldOfViewDegrees = 90.0f;
    camera.aspect = 1.0f;
    View::SetCamera(0, &camera);
    AnchorObject anchor{{0.5f, 0.5f}};
    player_->anchorObject = &anchor;
    const uint64_t ahead = values.Vector({0.0f, 10.0f, 0.0f, 1.0f});
    const uint64_t aside = values.Vector({5.0f, 10.0f, 0.0f, 1.0f});  // x = 0.75 on screen
    const uint64_t behind = values.Vector({0.0f, -10.0f, 0.0f, 1.0f});
    EXPECT_EQ(ScriptHarness::Call(0xf350c57a3cd702e8, {ahead, F(0.1f)}).result, 1u);
    EXPECT_EQ(ScriptHarness::Call(0xf350c57a3cd702e8, {aside, F(0.2f)}).result, 0u);
    EXPECT_EQ(ScriptHarness::Call(0xf350c57a3cd702e8, {aside, F(0.3f)}).result, 1u);
    EXPECT_EQ(ScriptHarness::Call(0xf350c57a3cd702e8, {behind, F(1.0f)}).result, 0u);
    // The camera is a local, so the view has to let go of it before the test returns.
    View::SetCamera(0, nullptr);
}

TEST_F(PlayerNatives, TheSecondHandleNamesItsEntityOrNothing) {
    WorldEntity other;
    // The native answers the script id of the entity the handle names, not the handle, hence
    // 0x5151 below.
    other.scriptId = 0x5151;
    player_->a.handleB = other.GetHandle();
    EXPECT_EQ(ScriptHarness::Call(0x54fdd565d5b2b753).result, 0x5151u);
    // Changes only the id, so the handle no longer names the entity although that entity still
    // exists.
    player_->a.handleB.id = 12345;  // stale
    EXPECT_EQ(ScriptHarness::Call(0x54fdd565d5b2b753).result, 0u);
}

}  // namespace

// Each entry is a slot index followed by 1 for present or 0 for missing. Bit n of the mask asks
// about slot n.
struct SlotEntriesRow {
    const char* name;
    std::vector<SlotEntry> entries;
    uint32_t mask;
    bool all;
    bool expected;
};

TEST_F(PlayerNatives, TheEngineAsksWhichSlotsOfTheDefinitionHoldEntries) {
    // The second value must not be 0, since a definition without slots answers false before any
    // entry matters.
    const SlotDefinition definition{0xd1, 0x00ff};
    const SlotCarrier object{&definition};
    // Without `all`, one present entry in the mask is enough. With it, each slot of the mask must
    // be present, while further present slots do no harm: mask 0x6 asks for slots 1 and 2, and
    // slot 4 may be there too. A missing entry fails `all` even when the mask does not ask for its
    // slot, as with slot 2 under mask 0x2. Indices count modulo 32, so 33 falls on bit 1.
    const std::vector<SlotEntriesRow> rows = {
        {"a present entry in the mask", {{3, 0}, {5, 1}}, 1u << 5, false, true},
        {"only missing entries in the mask", {{3, 0}, {5, 1}}, 1u << 3, false, false},
        {"every slot of the mask present", {{1, 1}, {2, 1}, {4, 1}}, 0x6, true, true},
        {"a partial match is not all", {{1, 1}, {2, 1}}, 0x7, true, false},
        {"one missing entry fails all", {{1, 1}, {2, 0}}, 0x2, true, false},
        {"an entry count of 0 is never all", {}, 0x1, true, false},
        {"an empty mask", {{0, 1}}, 0, false, false},
        {"an empty mask asks nothing, even of all", {{0, 1}}, 0, true, false},
        {"-1 reaches the 15 low slots", {{14, 1}}, 0xffffffff, false, true},
        {"-1 stops at slot 15", {{15, 1}, {16, 1}}, 0xffffffff, false, false},
        {"-1 with all wants the 15 low slots", {{0, 1}, {1, 1}}, 0xffffffff, true, false},
        {"an index past 31 wraps", {{33, 1}}, 1u << 1, false, true},
        {"an index past 31 wraps for all too", {{33, 1}}, 1u << 1, true, true},
        {"an entry past the count is not read", {{3, 1}}, 1u << 6, false, false},
    };
    for (const SlotEntriesRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left, as its record may have been longer than the next one.
        player_->slotEntryRecords = {};
        player_->slotEntryRecords.count = 2;
        player_->slotEntryRecords.records[0].definition = nullptr;  // another definition's record
        player_->slotEntryRecords.records[0].count = 1;
        // A present entry for slot 3 under the wrong definition. A search that took the first
        // record it met would answer true for the row that asks about slot 3 and expects false.
        player_->slotEntryRecords.records[0].entries[0] = {3, 1};
        SlotEntryRecord& record = player_->slotEntryRecords.records[1];
        record.definition = &definition;
        record.count = static_cast<uint8_t>(row.entries.size());
        std::copy(row.entries.begin(), row.entries.end(), record.entries);
        // Lies just behind the counted entries, and one row asks for slot 6 to show it is not
        // read. Because of this extra write a row can have at most kMaxEntries - 1 entries.
        record.entries[row.entries.size()] = {6, 1};  // left over from a longer record
        EXPECT_EQ(AskPlayerHasSlotEntries(&object, row.mask, row.all), row.expected);
    }
}

TEST_F(PlayerNatives, TheFifteenLowSlotsAllPresentAnswerMaskMinusOne) {
    const SlotDefinition definition{0xd2, 0x0001};
    const SlotCarrier object{&definition};
    SlotEntryRecord& record = player_->slotEntryRecords.records[0];
    player_->slotEntryRecords.count = 1;
    record.definition = &definition;
    record.count = SlotEntryRecord::kMaxEntries;
    // Fills slots 0 to 14, which are exactly the 15 low slots that a mask of -1 stands for.
    for (uint8_t i = 0; i < SlotEntryRecord::kMaxEntries; ++i) record.entries[i] = {i, 1};
    EXPECT_TRUE(PlayerHasSlotEntries(&object, 0xffffffff, true));
    record.count = 200;  // a count beyond the record's room reads only its 15 entries
    EXPECT_TRUE(PlayerHasSlotEntries(&object, 0xffffffff, true));
    // Takes away the last entry while the count still says 200. The answer turns false, so entry
    // 14 is read and the limit does not cut the record short.
    record.entries[14].present = 0;
    EXPECT_FALSE(PlayerHasSlotEntries(&object, 0xffffffff, true));
}

// Starts from a question that is answered true and then takes away one condition at a time, so
// each false has a single cause.
TEST_F(PlayerNatives, SlotEntriesNeedTheObjectThePlayerTheDefinitionAndItsRecord) {
    const SlotDefinition definition{0xd3, 0x0004};
    const SlotDefinition emptyDefinition{0xd4, 0};
    const SlotCarrier object{&definition};
    const SlotCarrier emptyObject{&emptyDefinition};
    player_->slotEntryRecords.count = 2;
    // This definition does have a record with slot 2 present, so the false answer for it below
    // comes from its lack of slots and not from a missing record.
    player_->slotEntryRecords.records[0] = {&emptyDefinition, {{2, 1}}, 1};
    player_->slotEntryRecords.records[1] = {&definition, {{2, 1}}, 1};
    EXPECT_TRUE(PlayerHasSlotEntries(&object, 0x4, false));
    EXPECT_FALSE(PlayerHasSlotEntries(&emptyObject, 0x4, false));  // a definition without slots
    EXPECT_FALSE(PlayerHasSlotEntries(nullptr, 0x4, false));

    const SlotCarrier undefined{nullptr};
    {
        // The block ends the capture right after this call, so the message can only have come from
        // the object without a definition.
        ScopedLogCapture log;
        EXPECT_FALSE(PlayerHasSlotEntries(&undefined, 0x4, false));
        EXPECT_TRUE(log.Contains("error: the object has no slot definition"));
    }

    // Lowering the count leaves the second record's contents in the array, but it is no longer
    // searched.
    player_->slotEntryRecords.count = 1;  // the definition's record is no longer kept
    EXPECT_FALSE(PlayerHasSlotEntries(&object, 0x4, false));

    // Brings the record back first, so that the missing player is the only reason for the last
    // false.
    player_->slotEntryRecords.count = 2;
    SetPlayerCharacter(nullptr);
    EXPECT_FALSE(PlayerHasSlotEntries(&object, 0x4, false));
}

// ---- the neighbour event ----

// An entry about one subject that is current while `current` is set.
class SubjectEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool CurrentTest() const override { return current; }

    EntityHandle subject;
    bool current = true;
};

class CountingPlayer : public Character {
public:
    // Counts instead of setting a flag, so a test can demand exactly one call.
    void AfterNeighbourEvent() override { ++afterCalls; }
    int32_t afterCalls = 0;
};

class Neighbour : public Character {
public:
    // Gives the same answer whatever the argument, so a case decides the outcome with one field.
    bool MayEngage(int32_t) const override { return mayEngage; }
    bool mayEngage = true;
};

// The player of team 1 at the origin, a hostile neighbour of team 2 at x = 5 that knows of the
// player, and a bystander of team 0 beside them; the event service filed.
class NeighbourEventNative : public WorldFixture {
public:  // the cases below arrange the fixture through a pointer
    static constexpr uint64_t kNative = 0x2487693cabb430e3;
    static constexpr uint64_t kEvent = 0x1c293ebcb88869aa;

    // The manager and the event service are filed before any character enters. The old local team
    // is read before it is overwritten, so that TearDown can restore it. Hostility is set from
    // team 2 towards team 1. The entry takes the player's handle only after the player has entered
    // the world.
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        ServiceLocator::Register(kEventServiceId, &service_, sizeof(EventService));
        ResetDeferredQueueStoreForTests();
        GetLocalPlayerTeam(&savedTeam_);
        SetLocalPlayerTeam(2);
        TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 1, true);
        player_ = EnterAt<CountingPlayer>(0.0f);
        player_->team = 1;
        player_->scriptId = 0x7100;
        GiveSnapshot(player_, 1, 0.0f);
        SetPlayerCharacter(player_);
        neighbour_ = EnterAt<Neighbour>(5.0f);
        neighbour_->team = 2;
        neighbour_->scriptId = 0x7200;
        neighbour_->knowledge = knowledge_;
        entry_.subject = player_->GetHandle();
        knowledge_->AppendEntry(&entry_);
        EnterAt(6.0f)->scriptId = 0x7300;
        Settle();
    }
    // The knowledge entry is a member of the fixture, so it is unlinked before the base class
    // takes the world down. The team relation and the local team are global and would otherwise
    // carry over into other tests.
    void TearDown() override {
        knowledge_->UnlinkEntry(&entry_);
        ResetDeferredQueueStoreForTests();
        TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 1, false);
        SetLocalPlayerTeam(savedTeam_);
        ServiceLocator::Register(kEventServiceId, nullptr, 0);
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    EventService service_;
    uint8_t savedTeam_ = 0;
    CountingPlayer* player_ = nullptr;
    Neighbour* neighbour_ = nullptr;
    CharacterKnowledge* knowledge_ = new CharacterKnowledge;  // owned by the neighbour
    SubjectEntry entry_;
};

TEST_F(NeighbourEventNative, AHostileNeighbourThatKnowsThePlayerAndMayEngageIsRaisedWithOneOther) {
    struct Case {
        const char* what;
        // A plain function pointer, to which lambdas without captures convert. Such a lambda has
        // no access to the fixture by itself, so the fixture is passed in.
        void (*arrange)(NeighbourEventNative*);
        bool raised;
    };
    const Case cases[] = {
        {"knows the player and may engage", [](NeighbourEventNative*) {}, true},
        {"knows nothing current of the player", [](NeighbourEventNative* f) { f->entry_.current = false; },
         false},
        {"may not engage", [](NeighbourEventNative* f) { f->neighbour_->mayEngage = false; }, false},
        {"of another team than the default one", [](NeighbourEventNative*) { SetLocalPlayerTeam(3); }, false},
        {"beyond 15 units",
         [](NeighbourEventNative* f) {
             // The player stands at the origin, so this puts the neighbour half a unit past the
             // limit.
             f->neighbour_->transform.position = {15.5f, 0.0f, 0.0f, 1.0f};
         },
         false},
        {"the player has events pending", [](NeighbourEventNative* f) { f->player_->pendingCount = 1; },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // From here to the arranging call, everything a case may have changed goes back to the
        // state in which the event is raised. A new case that touches other state needs its own
        // reset here, or it would affect the cases after it.
        ResetDeferredQueueStoreForTests();
        entry_.current = true;
        neighbour_->mayEngage = true;
        neighbour_->transform.position = {5.0f, 0.0f, 0.0f, 1.0f};
        player_->pendingCount = 0;
        player_->afterCalls = 0;
        SetLocalPlayerTeam(2);
        k.arrange(this);

        const ScriptCallRecord call = ScriptHarness::Call(kNative, {});
        ASSERT_TRUE(call.found);
        EXPECT_EQ(call.result, 0u);
        EXPECT_EQ(player_->afterCalls, 1) << "the player is told on every path";
        DeferredQueueStore* store = GetDeferredQueueStore();
        // The first item is read below, so a wrong count has to end the test here.
        ASSERT_EQ(store->count, k.raised ? 1 : 0);
        if (!k.raised) continue;
        // The store keeps untyped items. The cast holds because the store was emptied before the
        // call and contains just the one request this native raised.
        auto* raised = static_cast<PendingRaise*>(store->items[0]);
        EXPECT_EQ(raised->eventKey, kEvent);
        EXPECT_EQ(raised->flag, 0u) << "raised with the plain instance flag";
        EXPECT_EQ(ResponseRules::FindValue(raised->values, kEventRoleKeys[0]).GetKey(), 0x7200u);
        // Both the player and the bystander stand near the neighbour. The test asks only that some
        // character fills this role, not which of them.
        EXPECT_NE(ResponseRules::FindValue(raised->values, kEventRoleKeys[1]).GetKey(), 0u)
            << "one character near the neighbour takes the next role";
        EXPECT_EQ(ResponseRules::FindValue(raised->values, kEventRoleKeys[2]).GetKey(), 0u) << "and only one";
    }
}

TEST_F(NeighbourEventNative, WithoutAPlayerNothingIsRaised) {
    SetPlayerCharacter(nullptr);
    const ScriptCallRecord call = ScriptHarness::Call(kNative, {});
    EXPECT_EQ(call.result, 0u);
    EXPECT_EQ(GetDeferredQueueStore()->count, 0);
    // The character is still in the world and merely no longer published as the player, so its
    // counter can be read and must not have moved.
    EXPECT_EQ(player_->afterCalls, 0);
}
