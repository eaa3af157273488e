/*
 * Drives characters through entering the world, the end of a life and removal, and checks what
 * each leaves behind in the character and in process-wide services such as the message queue, the
 * stored placements, the statistics and the player's tests. A test sets the fields and globals the
 * call reads, makes the call, pumps the queue where the message is a posted one, then compares.
 * Stored placements are put in under the character's script id before the entry that consumes
 * them. The services outlive a test, so state is reset before or after use, and pointers to locals
 * are taken back before the locals go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_run_counts.h"
#include "character/class/character_type_ref.h"
#include "character/variants/character_variants.h"
#include "engine/animation/motion_channel.h"
#include "engine/core/assert.h"
#include "engine/core/phase_result.h"
#include "engine/events/event_record.h"
#include "engine/events/position_notices.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/item_entity.h"
#include "engine/navigation/agent_registry.h"
#include "engine/platform/session.h"
#include "engine/platform/session_placement.h"
#include "engine/platform/stats.h"
#include "engine/spatial/area_volume.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "navigation/inventory.h"
#include "options/flag_table.h"

namespace {

// Parallel lists: entry i of each belongs to the i-th delivered message, so a test can compare the
// order of events and then look up the argument at the same index.
struct Seen {
    std::vector<uint64_t> ids;
    std::vector<uint64_t> first;
    std::vector<int32_t> firstTags;
};

// Reads args[0] directly, so a message delivered here must have been sent with at least one
// argument that can be read as a key.
void Record(void* context, NamedMessage* message) {
    auto* seen = static_cast<Seen*>(context);
    seen->ids.push_back(message->id);
    seen->first.push_back(message->args[0].GetKey());
    seen->firstTags.push_back(message->args[0].tag);
}

// SetUp and TearDown both loop over this one list, so an event added here is registered and
// unregistered in step.
constexpr uint64_t kWatched[] = {Character::kEnteredWorldEvent, Character::kLifeEndedEvent,
                                 Character::kLeftWorldEvent};

class WorldPassageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A message left in the queue by an earlier test would otherwise be delivered to seen_ at
        // the next Pump and upset the exact comparisons of ids.
        GetGlobalMessageQueue()->Clear();
        for (uint64_t id : kWatched) RegisterNamedMessageListener(id, &Record, &seen_);
        // Whole time units sit in the upper 32 bits. Starting at 100 leaves room to set stamps
        // back by up to 31 units without going below zero.
        clock_.now = GameTime{100} << 32;
        c_.clock = &clock_;
        c_.scriptId = 0x5151;
    }
    void TearDown() override {
        // The id, function and context must match the registration. The context is a member of the
        // fixture, so a listener left behind would write into a destroyed object.
        for (uint64_t id : kWatched) UnregisterNamedMessageListener(id, &Record, &seen_);
        GetGlobalMessageQueue()->Clear();
        AreaVolumes::Reset();
    }

    ScopedAssertThrow assertThrow_;
    Seen seen_;
    // Declared before the character that points to it, so it is destroyed after the character.
    EntityClock clock_{};
    Character c_;
};

TEST_F(WorldPassageTest, EnteringPostsTheEnterEventWithTheScriptIdAndAnswersTheEnterStep) {
    // The code starts at 5 so that reading 0 afterwards proves the call wrote it.
    PhaseResult out{5, nullptr};
    EXPECT_EQ(c_.OnEnterWorld(&out, nullptr, nullptr), &out);
    EXPECT_EQ(out.code, 0) << "the enter step's code, unchanged";
    EXPECT_EQ(c_.afterEnterNotices, 1u);
    GetGlobalMessageQueue()->Pump();
    // A fatal check, because the two lines after it index the first entry and would read past the
    // end of an empty list.
    ASSERT_EQ(seen_.ids, std::vector<uint64_t>{Character::kEnteredWorldEvent});
    EXPECT_EQ(seen_.first[0], 0x5151u);
    EXPECT_EQ(seen_.firstTags[0], ValueTag::Key);
}

// The limit is inclusive: with the clock at 100, a state stamp of 70 (30 units ago) still sets bit
// 0x08 of the origin flags, and a stamp of 69 (31 units ago) does not.
TEST_F(WorldPassageTest, ALifeEndingSoonAfterItsStateChangeMarksTheOrigin) {
    struct Case {
        int64_t unitsAfter;
        bool early;
    };
    for (const Case k : {Case{0, true}, Case{30, true}, Case{31, false}}) {
        // A new character for each case, since a bit set by an early case would still be there
        // when the late case checks that it is clear.
        Character c;
        c.clock = &clock_;
        c.stateStamp = clock_.now - (GameTime{k.unitsAfter} << 32);
        c.OnLifecycleEvent();
        EXPECT_EQ(c.lifecycleEventTime, clock_.now);
        EXPECT_EQ((c.originFlags & 0x08) != 0, k.early) << k.unitsAfter;
    }
}

TEST_F(WorldPassageTest, AnEndedLifeKeepsItsFirstEndRecordAndDropsItsLinks) {
    Character other;
    other.id = 3;
    c_.linkedEntity = other.GetHandle();
    // The value counts as set through endRecordSet, and an end that finds it set must leave the 77
    // alone.
    c_.endRecord = 77;
    c_.endRecordSet = 1;
    c_.interaction.pointId = 4;
    c_.interaction.objectId = 0x77;
    // Proves the record is valid beforehand; otherwise the later check that it is invalid could
    // pass without the end having done anything.
    ASSERT_TRUE(InteractionRecord::IsValid(&c_.interaction));
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    CoordinatorRegistry::Clear(registry);
    // The registry is shared by the whole process, so it is emptied and started anew here, and
    // again after the end, because the coordinator added to it is a local.
    CoordinatorRegistry::Start(registry, CoordinatorRegistry::kStartCount);
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(registry, &coordinator);
    ASSERT_GE(index, 0);
    Character::Register(&c_, index);
    // With one member before the end, the zero afterwards can only come from the end removing this
    // character.
    ASSERT_EQ(ActorCoordinator::MemberCount(&coordinator), 1);
    c_.OnLifecycleEvent();
    EXPECT_EQ(ActorCoordinator::MemberCount(&coordinator), 0) << "the coordinator no longer holds it";
    CoordinatorRegistry::Clear(registry);
    CoordinatorRegistry::Start(registry, CoordinatorRegistry::kStartCount);
    EXPECT_EQ(c_.endRecord, 77u) << "a set end record is kept";
    EXPECT_FALSE(InteractionRecord::IsValid(&c_.interaction)) << "the interaction record is given up";
    EXPECT_FALSE(c_.linkedEntity.IsValid());
    // An index of -1 means that the character belongs to no coordinator.
    EXPECT_EQ(c_.coordinatorIndex, -1);
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(seen_.ids, std::vector<uint64_t>{Character::kLifeEndedEvent});
    EXPECT_EQ(seen_.first[0], 0x5151u);
}

// Samples of the statistic recorded at the position.
int32_t SamplesAt(const char* key, const Vec4& position) {
    int32_t n = 0;
    // Walks the kept slots, passing over those that give null. Key and position must match
    // exactly, and a sample with a count other than 1 is ignored, so an end that counted itself as
    // 2 would yield 0 here.
    for (int32_t i = 0; i < Stats::kKept; ++i)
        if (const StatsSample* sample = Stats::Recent(i); sample != nullptr &&
                                                          std::strcmp(sample->key, key) == 0 &&
                                                          sample->count == 1 && sample->position == position)
            ++n;
    return n;
}

TEST_F(WorldPassageTest, AnEndedLifeIsCountedAndNoticedWhereItEnded) {
    // Both stores are global and the checks below are exact counts, so anything recorded earlier
    // has to go first.
    Stats::Reset();
    PositionNotices::Reset();
    c_.transform.position = {4.0f, 0.0f, -3.0f, 1.0f};
    c_.OnLifecycleEvent();
    // One end is counted three times at the same place: under the character's type descriptor and
    // under two fixed names.
    EXPECT_EQ(SamplesAt(CharacterTypeRef::GetStaticDescriptor(&c_.typeRef), c_.transform.position), 1);
    EXPECT_EQ(SamplesAt("characters.ended", c_.transform.position), 1);
    EXPECT_EQ(SamplesAt("characters.ended.here", c_.transform.position), 1);
    ASSERT_EQ(PositionNotices::Count(), 1);
    PositionNotice notice;
    ASSERT_TRUE(PositionNotices::Recent(0, &notice));
    EXPECT_EQ(notice.position, c_.transform.position);
    EXPECT_EQ(notice.value, 1.0f);
    EXPECT_EQ(notice.duration, GameTime{3000} << 32);
    Stats::Reset();
    PositionNotices::Reset();
}

TEST_F(WorldPassageTest, TheTablesSecondAndLastObjectsHearOfTheEnd) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    c_.componentTable = table;
    // Plain locals that the table only points to; each counts the ends it is told of, so exactly
    // one call for each is expected.
    TableComponent second;
    TableComponent last;
    table->secondObject = &second;
    table->lastObject = &last;
    c_.OnLifecycleEvent();
    EXPECT_EQ(second.ownerEnds, 1u);
    EXPECT_EQ(last.ownerEnds, 1u);
    // The table stays with c_, which outlives this test body, so the pointers are cleared before
    // the two locals are destroyed.
    table->secondObject = nullptr;
    table->lastObject = nullptr;
}

// Keeps the kind and extra word of every record it is handed.
class RecordingKnowledge : public ActorKnowledge {
public:
    RecordingKnowledge() : ActorKnowledge(0) {}
    void Perceive(const TrackedRecord* descriptor) override {
        // The cast is unchecked: it holds only while the descriptors handed to this class really
        // are TrackedRecordB objects. A test that makes the character perceive another record type
        // must not use this class as it is.
        const auto* record = static_cast<const TrackedRecordB*>(descriptor);
        kinds.push_back(record->kind);
        words.push_back(record->extraWord);
    }
    std::vector<int32_t> kinds;
    std::vector<uint64_t> words;
};

class StoredPlacementTest : public WorldPassageTest {
protected:
    void SetUp() override {
        // The base part runs first because it gives c_ the clock and the script id under which
        // EnterWith stores its placement.
        WorldPassageTest::SetUp();
        player_.transform.position = {10.0f, 1.0f, 3.0f, 1.0f};
        SetPlayerCharacter(&player_);
        c_.knowledge = knowledge_;
        // Points at a member of this derived fixture, which is destroyed before c_ in the base, so
        // TearDown has to detach it.
        c_.behaviourState = &record_;
    }
    void TearDown() override {
        c_.behaviourState = nullptr;
        StoredPlacements::Reset();
        PlacementPlayers::Reset();
        PositionNotices::Reset();
        // The player pointer is global and player_ dies with the fixture.
        SetPlayerCharacter(nullptr);
        WorldPassageTest::TearDown();
    }
    // Entering finds the placement through the script id, so both steps use c_.scriptId. Tests
    // call this repeatedly on the same character, storing a new placement each time.
    void EnterWith(const StoredPlacement& stored) {
        ASSERT_TRUE(StoredPlacements::Store(c_.scriptId, stored));
        PhaseResult out{};
        c_.OnEnterWorld(&out, nullptr, nullptr);
    }

    WorldEntity player_;
    RecordingKnowledge* knowledge_ = new RecordingKnowledge;  // the character owns it
    BehaviourStateRecord record_{};
};

// A placement the engine kept brings the character back where it was; a player that had
// noticed it is noticed at its position, and a stored point is kept only away from the player.
TEST_F(StoredPlacementTest, APlayerThatNoticedTheCharacterIsNoticedAndOnlyAFarPointIsKept) {
    // Player 0 has noticed the character but does not have it in sight.
    PlacementPlayers::Set(0, true, false);
    // The distance is measured in all three dimensions from the player at (10, 1, 3). The point
    // (12, 0, 0) is the root of 4 + 1 + 9, about 3.7 away, and is dropped; (14, 4, 3) is the root
    // of 16 + 9, exactly 5, and is dropped too; (10, 7, 3) differs by 6 in height alone and is
    // kept.
    const struct {
        Vec4 point;
        bool pointKept;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, true},
        {{12.0f, 0.0f, 0.0f, 1.0f}, false},
        {{10.0f, 1.0f, 4.0f, 1.0f}, false},
        {{14.0f, 4.0f, 3.0f, 1.0f}, false},  // exactly 5 away: not farther
        {{10.0f, 1.0f, 9.0f, 1.0f}, true},
        {{10.0f, 7.0f, 3.0f, 1.0f}, true},
    };
    for (const auto& row : cases) {
        PositionNotices::Reset();
        // The same character and record serve each row, so a flag left by a row that kept its
        // point would make the next row look kept as well.
        record_ = BehaviourStateRecord{};
        StoredPlacement stored;
        stored.transform.position = {1.0f, 0.0f, 2.0f, 1.0f};
        stored.point = row.point;
        // Set in each row, so that only the distance decides whether the point is kept.
        stored.pointFlag = 1;
        EnterWith(stored);
        EXPECT_EQ(c_.transform.position, stored.transform.position);
        ASSERT_EQ(PositionNotices::Count(), 1) << row.point.x;
        PositionNotice notice;
        ASSERT_TRUE(PositionNotices::Recent(0, &notice));
        EXPECT_EQ(notice.position, player_.transform.position);
        // 0x5dc is 1500 units, half the duration of the notice that an ended life leaves.
        EXPECT_EQ(notice.duration, GameTime{0x5dc} << 32);
        EXPECT_EQ((record_.flags & 0x20000) != 0, row.pointKept) << row.point.x << " " << row.point.z;
        // The target point is compared only when the flag says it was kept; for a dropped point
        // nothing is expected of its value.
        if (row.pointKept) {
            EXPECT_EQ(record_.targetPoint, row.point);
        }
        EXPECT_NE(c_.stepFlags & 0x08, 0);
    }
}

// The engine may refuse the entry: its code comes back unchanged, and nothing of the world
// placement runs (the enter event, posted before the step, still goes out).
class Refused : public Character {
public:
    // The base step still runs with its effects; only its answer is replaced. A difference between
    // the cases therefore comes from the returned code alone.
    int32_t RunEngineEnterStep(const void* placement) override {
        Character::RunEngineEnterStep(placement);
        return code;
    }
    int32_t code = 0;
};

TEST_F(StoredPlacementTest, ARefusedEntryAnswersItsCodeAndPlacesNothing) {
    PlacementPlayers::Set(0, true, false);
    // Code 0 is the control: the same set-up then enters normally, which shows that the missing
    // effects for the other two codes are due to the refusal.
    for (const int32_t code : {0, 1, 0xcf10000}) {
        Refused r;
        r.clock = &clock_;
        r.scriptId = 0x5353;
        r.code = code;
        r.behaviourState = &record_;
        StoredPlacement stored;
        stored.transform.position = {6.0f, 0.0f, 1.0f, 1.0f};
        ASSERT_TRUE(StoredPlacements::Store(r.scriptId, stored));
        // Brings the notice count back to zero for each pass, so the expected 1 or 0 does not add
        // up over the codes. The player's tests are set again afterwards.
        PlacementPlayers::Reset();
        PlacementPlayers::Set(0, true, false);
        // 7 is none of the codes under test, so a match shows that the code was written in each
        // case, 0 included.
        PhaseResult out{7, nullptr};
        EXPECT_EQ(r.OnEnterWorld(&out, nullptr, nullptr), &out);
        const bool entered = code == 0;
        EXPECT_EQ(out.code, code) << "the enter step's code, unchanged";
        EXPECT_EQ(r.afterEnterNotices, entered ? 1u : 0u) << code;
        EXPECT_EQ(r.transform.position == stored.transform.position, entered) << code;
        EXPECT_EQ((r.stepFlags & 0x08) != 0, entered) << code;
        EXPECT_EQ(PlacementPlayers::NoticeCount(), entered ? 1 : 0) << code;
        r.behaviourState = nullptr;
    }
    GetGlobalMessageQueue()->Pump();
    // Three entries were attempted and two refused, yet three enter events are counted. std::count
    // is used instead of comparing the whole list, so other watched events would not disturb the
    // check.
    EXPECT_EQ(std::count(seen_.ids.begin(), seen_.ids.end(), Character::kEnteredWorldEvent), 3)
        << "each entry posts its enter event";
}

// The player tests of the player's index decide what the character knows of the player again:
// noticed gives a kind-4 record (stamped with the stored time when the placement kept its
// event), in sight a kind-2 record, neither only the player notice.
TEST_F(StoredPlacementTest, ThePlayerTestsOfThePlayersIndexDecideTheRecordAboutThePlayer) {
    constexpr GameTime kStored = GameTime{40} << 32;
    // Being noticed wins over being in sight: the second row has both and still gives kind 4. The
    // player notice is absent only when the character is in sight but not noticed. The position
    // notice needs both the noticed test and a player character. The stored time goes only into a
    // kind-4 record, as the third row has its event flag set and still expects the word 0.
    const struct {
        const char* name;
        int32_t playerIndex;  // what the session gives the player
        // Differs from playerIndex where the index is replaced: -2 falls back to 0, and without a
        // player character the session's 1 is ignored and the tests of index 0 are used.
        int32_t testedIndex;  // whose tests are set
        bool noticed, inSight, eventFlag, hasPlayer;
        std::vector<int32_t> kinds;
        uint64_t word;
        int32_t playerNotices, positionNotices;
    } cases[] = {
        {"noticed, with its event", 0, 0, true, false, true, true, {4}, kStored, 1, 1},
        {"noticed, no event", 0, 0, true, true, false, true, {4}, 0, 1, 1},
        {"in sight only", 0, 0, false, true, true, true, {2}, 0, 0, 0},
        {"neither", 0, 0, false, false, true, true, {}, 0, 1, 0},
        {"the second player's tests", 1, 1, true, false, false, true, {4}, 0, 1, 1},
        {"a negative index is player 0", -2, 0, true, false, false, true, {4}, 0, 1, 1},
        {"no player character: index 0", 1, 0, true, false, false, false, {}, 0, 1, 0},
        {"no player character, in sight", 1, 0, false, true, false, false, {}, 0, 0, 0},
    };
    for (const auto& row : cases) {
        PlacementPlayers::Reset();
        PositionNotices::Reset();
        // The knowledge object is shared by the rows, so its lists are emptied to leave only what
        // this entry perceives.
        knowledge_->kinds.clear();
        knowledge_->words.clear();
        PlacementPlayers::SetPlayerIndex(row.playerIndex);
        PlacementPlayers::Set(row.testedIndex, row.noticed, row.inSight);
        SetPlayerCharacter(row.hasPlayer ? &player_ : nullptr);
        StoredPlacement stored;
        stored.eventFlag = row.eventFlag ? 1 : 0;
        stored.time = kStored;
        EnterWith(stored);
        EXPECT_EQ(knowledge_->kinds, row.kinds) << row.name;
        // With no record expected there is no first word to index.
        if (!row.kinds.empty()) {
            EXPECT_EQ(knowledge_->words[0], row.word) << row.name;
        }
        EXPECT_EQ(PlacementPlayers::NoticeCount(), row.playerNotices) << row.name;
        // The last noticed index says something about this row only if the row gave a notice.
        if (row.playerNotices != 0) {
            EXPECT_EQ(PlacementPlayers::LastNoticed(), row.testedIndex) << row.name;
        }
        EXPECT_EQ(PositionNotices::Count(), row.positionNotices) << row.name;
    }
}

// The stored target requests are evaluated again, and the boarding a class keeps comes back:
// a boarding class takes the stored record, a rider stored without one leaves its carrier.
struct Evaluation {
    int64_t field;
    WorldEntity* entity;
    bool flag;
    uint64_t key;
};
// Global because the evaluator callback, unlike a message listener, is given no context pointer
// through which to reach a test's local.
std::vector<Evaluation> g_evaluations;

void RecordEvaluation(int64_t field, WorldEntity* entity, bool flag, uint64_t key) {
    g_evaluations.push_back({field, entity, flag, key});
}

// Records the placement call instead of carrying it out, as the base version is not called. The
// tests must therefore read `at` rather than the character's transform.
class Placing : public Character {
public:
    void PlaceAtTransform(const Transform& placed, float value, int32_t a, int32_t b) override {
        at = placed.position;
        placedValue = value;
        args[0] = a;
        args[1] = b;
    }
    Vec4 at{};
    float placedValue = 0.0f;
    int32_t args[2] = {};
};

TEST_F(StoredPlacementTest, TheStoredRequestsAreEvaluatedAndTheBoardingComesBack) {
    // The evaluation count is global, like the list cleared next, and both are compared with exact
    // numbers below.
    ResetTargetEvaluationCount();
    g_evaluations.clear();
    RegisterTargetEvaluator(&RecordEvaluation);
    StoredPlacement stored;
    stored.transform.position = {2.0f, 0.0f, 5.0f, 1.0f};
    stored.value = 0.75f;
    stored.targets[0] = 0x71;
    stored.targets[1] = 0x72;
    stored.targetCount = 2;
    // Passed on to the behaviour record as it is; it is not limited by the two targets stored
    // above.
    stored.targetIndex = 3;
    Placing placing;
    placing.clock = &clock_;
    placing.scriptId = 0x5252;
    placing.behaviourState = &record_;
    ASSERT_TRUE(StoredPlacements::Store(placing.scriptId, stored));
    PhaseResult out{};
    placing.OnEnterWorld(&out, nullptr, nullptr);
    placing.behaviourState = nullptr;
    // Taken off before the later entries in this test, which should add nothing to the list, and
    // so that no later test calls it.
    RegisterTargetEvaluator(nullptr);
    EXPECT_EQ(TargetEvaluationCount(), 2);
    ASSERT_EQ(g_evaluations.size(), 2u);
    // Also checks the order: the first stored target must be evaluated first, and both for the
    // entering character.
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g_evaluations[i].field, static_cast<int64_t>(stored.targets[i]));
        EXPECT_EQ(g_evaluations[i].entity, &placing);
        EXPECT_TRUE(g_evaluations[i].flag);
        EXPECT_EQ(g_evaluations[i].key, 0u) << "the default settings";
    }
    EXPECT_EQ(record_.spawnTargetIndex, 3);
    EXPECT_EQ(placing.at, stored.transform.position);
    EXPECT_EQ(placing.placedValue, 0.75f);
    EXPECT_EQ(placing.args[0], 1);
    EXPECT_EQ(placing.args[1], 1);

    CharacterVariantC boarding;
    boarding.clock = &clock_;
    boarding.scriptId = 0x6161;
    // Starts from an empty placement so that the targets and transform used above do not come
    // along.
    stored = StoredPlacement{};
    stored.hasVariantRecord = 1;
    // The three values come back in this order as the carrier id, the spare word and the carrier
    // slot.
    stored.variant = {0x5a5a, 0x77, 1};
    ASSERT_TRUE(StoredPlacements::Store(boarding.scriptId, stored));
    // The qualified name runs Character's own entry even if the class overrides it, while virtual
    // calls made inside still reach the class.
    boarding.Character::OnEnterWorld(&out, nullptr, nullptr);
    EXPECT_EQ(boarding.carrierId, 0x5a5au);
    EXPECT_EQ(boarding.spareWord, 0x77u);
    EXPECT_EQ(boarding.carrierSlot, 1);

    // A rider is a boarding class too: with the record it boards again, without it leaves.
    const uint64_t detaches = CharacterVariantD::GetCounts().detaches.load();
    // The detach counter belongs to the class rather than to one rider, so the test compares it
    // with the value read just before instead of with zero.
    CharacterVariantD rider;
    rider.clock = &clock_;
    rider.scriptId = 0x7171;
    ASSERT_TRUE(StoredPlacements::Store(rider.scriptId, stored));
    rider.Character::OnEnterWorld(&out, nullptr, nullptr);
    EXPECT_EQ(CharacterVariantD::GetCounts().detaches.load(), detaches);
    EXPECT_EQ(rider.carrierId, 0x5a5au);
    // The rider still has the carrier it took from the first entry. Entering again with a
    // placement that has no boarding record makes it leave, which raises the counter by exactly
    // one.
    ASSERT_TRUE(StoredPlacements::Store(rider.scriptId, StoredPlacement{}));
    rider.Character::OnEnterWorld(&out, nullptr, nullptr);
    EXPECT_EQ(CharacterVariantD::GetCounts().detaches.load(), detaches + 1);
}

struct Heard {
    int32_t count = 0;
    EntityHandle sender;
    TypedValue args[3];
};

// Keeps only the sender and arguments of the latest message while counting them all, so the count
// has to be checked before the rest can be trusted to describe a single message. Three arguments
// are always read, even from a message that carries fewer.
void Hear(void* context, NamedMessage* message) {
    auto* heard = static_cast<Heard*>(context);
    ++heard->count;
    heard->sender = message->sender;
    for (int32_t i = 0; i < 3; ++i) heard->args[i] = message->Arg(i);
}

// Hands out whatever the test put in `held` and does not clear it, so the test decides what a
// removal finds.
class Holding : public Character {
public:
    WorldEntity* DetachHeldObject() override { return held; }
    WorldEntity* held = nullptr;
};

// Offline the end tells the character's anchor the source and key of its last event; a
// player-team character's end names its type to the player; a removal hands the held object
// its setting unless the services are kept.
TEST_F(WorldPassageTest, TheEndAndTheRemovalSendTheirMessages) {
    constexpr uint64_t kEndReport = 0xc7d172ae317060a6;
    constexpr uint64_t kPlayerTeamEnd = 0x73bdb9bb0dad0738;
    constexpr uint64_t kHeldObject = 0x601251b5d21ab46c;
    Heard report, team, held;
    RegisterNamedMessageListener(kEndReport, &Hear, &report);
    RegisterNamedMessageListener(kPlayerTeamEnd, &Hear, &team);
    RegisterNamedMessageListener(kHeldObject, &Hear, &held);
    WorldEntity anchor;
    anchor.id = 21;
    c_.anchorEntity = anchor.GetHandle();
    c_.lastEventSourceId = 0x6161;
    c_.lastEventKey = 0x7272;
    c_.OnLifecycleEvent();
    // No Pump comes before this check: the report must have reached its listener by the time the
    // end returns, unlike the posted events in the tests above.
    EXPECT_EQ(report.count, 1);
    // The sender field holds the entity the message is meant for, here the anchor, not the
    // character that ended.
    EXPECT_EQ(report.sender.Resolve(), &anchor);
    EXPECT_EQ(report.args[0].GetKey(), 0x6161u);
    EXPECT_EQ(report.args[0].tag, ValueTag::Key);
    EXPECT_EQ(report.args[1].GetKey(), 0x7272u);
    EXPECT_EQ(report.args[1].tag, ValueTag::Key);
    EXPECT_TRUE(report.args[2].IsEmpty());
    EXPECT_EQ(team.count, 0) << "not of the player's team";

    WorldEntity player;
    player.id = 22;
    SetPlayerCharacter(&player);
    Character member;
    member.clock = &clock_;
    // This flag is what separates the member from c_, whose end left the count at zero.
    member.worldFlags |= Character::kPlayerTeamFlag;
    member.typeKey = 0x8383;
    member.OnLifecycleEvent();
    SetPlayerCharacter(nullptr);
    EXPECT_EQ(team.count, 1);
    EXPECT_EQ(team.sender.Resolve(), &player);
    EXPECT_EQ(team.args[0].GetKey(), 0x8383u);
    EXPECT_EQ(team.args[0].tag, ValueTag::Key);

    WorldEntity object;
    object.id = 23;
    // The listener and its count span both passes, so the total of 1 below means the first pass
    // sent the message and the second did not.
    for (const uint8_t keep : {uint8_t{0}, Character::kKeepServices}) {
        Holding holder;
        holder.clock = &clock_;
        holder.held = &object;
        holder.keepFlags = keep;
        holder.OnRemoveFromWorld(0, 0, 0);
    }
    EXPECT_EQ(held.count, 1) << "a removal that keeps the services keeps the held object";
    EXPECT_EQ(held.sender.Resolve(), &object);
    EXPECT_EQ(held.args[0].tag, ValueTag::Float);
    EXPECT_EQ(held.args[0].GetFloat(), 1.0f);
    UnregisterNamedMessageListener(kEndReport, &Hear, &report);
    UnregisterNamedMessageListener(kPlayerTeamEnd, &Hear, &team);
    UnregisterNamedMessageListener(kHeldObject, &Hear, &held);
}

// Lets a test choose the answer to the stop query and counts selections, both without running the
// base versions.
class Watched : public Character {
public:
    bool QueryMotionStop() const override { return stopsMotion; }
    void OnDebugSelected() override { ++selections; }
    bool stopsMotion = false;
    int32_t selections = 0;
};

// The motion stops with the life unless the frame still moves the character and it does not
// ask for the stop itself.
TEST_F(WorldPassageTest, AnEndedLifeStopsTheMotionUnlessTheFrameStillMovesIt) {
    // The motion is spared only when bit 0x10 of the frame flags is set and the character does not
    // ask for a stop. The value 0x0f sets the four bits below and still stops, so a test for any
    // nonzero flag would fail that row.
    const struct {
        bool asks;
        uint32_t frameFlags;
        uint32_t stops;
    } cases[] = {{false, 0x00, 1}, {false, 0x10, 0}, {true, 0x10, 1}, {false, 0x0f, 1}};
    for (const auto& row : cases) {
        Watched c;
        c.clock = &clock_;
        MotionChannel channel;
        // Nonzero mode and blend, so the zeros expected after a stop show that the stop overwrote
        // them.
        channel.stopMode = 3;
        channel.stopBlend = 0.5f;
        c.motionChannel = &channel;
        c.stopsMotion = row.asks;
        c.frameFlags = row.frameFlags;
        c.OnLifecycleEvent();
        EXPECT_EQ(channel.stops, row.stops) << row.asks << " " << row.frameFlags;
        if (row.stops != 0) {
            EXPECT_EQ(channel.stopMode, 0);
            EXPECT_EQ(channel.stopBlend, 0.0f);
        }
        // The channel is declared after the character and so is destroyed first; the pointer must
        // not outlast it.
        c.motionChannel = nullptr;
    }
}

TEST_F(WorldPassageTest, EnteringSelectsTheCharacterForTheDeveloperWhenItsGuardedWordIsSet) {
    PhaseResult out{};
    Watched plain;
    plain.clock = &clock_;
    plain.OnEnterWorld(&out, nullptr, nullptr);
    EXPECT_EQ(plain.selections, 0);
    // Differs from the plain one only in guardedCapacity, so the single selection can come from
    // nothing else.
    Watched selected;
    selected.clock = &clock_;
    selected.guardedCapacity = 2;
    selected.OnEnterWorld(&out, nullptr, nullptr);
    EXPECT_EQ(selected.selections, 1);
    selected.guardedCapacity = 0;
}

constexpr uint64_t kServiceEnd = 0x78129f32145016ed;

// Casts each queued item to PendingRaise without a check, which requires that the store holds
// nothing else. Callers reset the store first, so the number covers only their own raises.
int32_t ServiceEndsRaised() {
    int32_t n = 0;
    for (int32_t i = 0; i < GetDeferredQueueStore()->count; ++i)
        if (static_cast<PendingRaise*>(GetDeferredQueueStore()->items[i])->eventKey == kServiceEnd) ++n;
    return n;
}

// The name the last end raised carries under its fact key; 0 without one.
uint64_t RaisedEndName() {
    constexpr uint64_t kNameFact = 0x8f01cb73ae66853c;
    // Searches from the newest item back. A raise without values or without the name fact is
    // passed over, so an older one may answer.
    for (int32_t i = GetDeferredQueueStore()->count - 1; i >= 0; --i) {
        auto* raise = static_cast<PendingRaise*>(GetDeferredQueueStore()->items[i]);
        TypedValue name;
        if (raise->eventKey == kServiceEnd && raise->values != nullptr &&
            LockedKeyVector::TryGetValue(raise->values, &kNameFact, &name))
            return name.GetKey();
    }
    return 0;
}

// The spawn marks a character for the event service's end event (life bit 5); bit 6 and the
// carrier's class keep it quiet.
TEST_F(WorldPassageTest, TheEventServiceHearsOfAnEndTheSpawnMarked) {
    // 0x20 is bit 5 alone and raises one event; 0x60 adds bit 6, which silences it; 0x40 is bit 6
    // alone and raises nothing either.
    const struct {
        uint8_t lifeFlags;
        int32_t raised;
    } cases[] = {{0x00, 0}, {0x20, 1}, {0x60, 0}, {0x40, 0}};
    for (const auto& row : cases) {
        ResetDeferredQueueStoreForTests();
        Character c;
        c.clock = &clock_;
        c.lifeFlags = row.lifeFlags;
        c.nameOverride = 0x4e4d;
        c.OnLifecycleEvent();
        EXPECT_EQ(ServiceEndsRaised(), row.raised) << int(row.lifeFlags);
        if (row.raised != 0) {
            EXPECT_EQ(RaisedEndName(), 0x4e4du) << "the effective name";
        }
    }
    ResetDeferredQueueStoreForTests();
    CharacterVariantB carrier;
    carrier.clock = &clock_;
    // The same mark that raised an event in the table, so the zero here is due to the class.
    carrier.lifeFlags = 0x20;
    carrier.Character::OnLifecycleEvent();
    EXPECT_EQ(ServiceEndsRaised(), 0) << "a carrier's class is exempt";
    ResetDeferredQueueStoreForTests();
}

// The ended pair names the character and the live entity its last event came from.
TEST_F(WorldPassageTest, TheEndedPairNamesTheCharacterAndTheSourceOfItsLastEvent) {
    struct Pair {
        int32_t count = 0;
        EntityHandle first;
        EntityHandle second;
    };
    // Captures nothing, so it converts to the plain function pointer the listener takes; the
    // results travel through the context.
    auto hear = [](void* context, NamedMessage* message) {
        auto* pair = static_cast<Pair*>(context);
        ++pair->count;
        EventArg::GetHandle(message->Arg(0), &pair->first);
        EventArg::GetHandle(message->Arg(1), &pair->second);
    };
    constexpr uint64_t kEndedPair = 0xf0d7e84b29543a2f;
    Character source;
    source.id = 12;
    source.scriptId = 0x6161;
    // The first id is the script id of the live source and resolves to it. The second belongs to
    // no entity here, so the pair must still be sent, with a second handle that resolves to null.
    for (const uint64_t sourceId : {uint64_t{0x6161}, uint64_t{0x6262}}) {
        Pair pair;
        RegisterNamedMessageListener(kEndedPair, hear, &pair);
        Character c;
        c.id = 13;
        c.clock = &clock_;
        c.lastEventSourceId = sourceId;
        c.OnLifecycleEvent();
        // Pumped while the character is still alive, since its handle is resolved just below, and
        // before the listener is taken off.
        GetGlobalMessageQueue()->Pump();
        UnregisterNamedMessageListener(kEndedPair, hear, &pair);
        EXPECT_EQ(pair.count, 1);
        EXPECT_EQ(pair.first.Resolve(), &c);
        EXPECT_EQ(pair.second.Resolve(), sourceId == 0x6161 ? &source : nullptr) << std::hex << sourceId;
    }
}

// At a life's end the items' entities are let go with event A (offline), and event B follows
// unless the character gives notice of its own end offline.
TEST_F(WorldPassageTest, ALifesEndPostsTheItemEventsThatTheNoticeByteAndTheSessionAllow) {
    struct Heard {
        int32_t a = 0;
        int32_t b = 0;
    };
    auto hear = [](void* context, NamedMessage* message) {
        auto* heard = static_cast<Heard*>(context);
        // Anything that is not event A counts as B, which holds because the listener is registered
        // for these two ids only.
        ++(message->id == Character::kItemEventA ? heard->a : heard->b);
    };
    // Three items are added and one loses its entity, so a posted event counts 2, not 3. Event A
    // needs both a clear notice byte and an offline session; event B is missing only with the byte
    // set offline. The items are released in just the row that posts A.
    const struct {
        uint8_t notice;
        bool networked;
        int32_t a, b;
        bool released;
    } cases[] = {
        {0, false, 2, 2, true},
        {0, true, 0, 2, false},
        {1, false, 0, 0, false},
        {1, true, 0, 2, false},
    };
    for (const auto& k : cases) {
        Heard heard;
        for (uint64_t id : {Character::kItemEventA, Character::kItemEventB})
            RegisterNamedMessageListener(id, hear, &heard);
        // Global, so it is set only around the end and cleared before the checks, lest a failed
        // check leave later tests networked.
        NetworkSessionFlag = k.networked ? 1 : 0;
        Character c;
        c.clock = &clock_;
        c.inventory = new Inventory;
        Inventory::SetOwner(c.inventory, c.GetHandle());
        Inventory::AddItem(c.inventory, new InventoryItem(0x21));
        Inventory::AddItem(c.inventory, new InventoryItem(0x22));
        Inventory::AddItem(c.inventory, new InventoryItem(0x23));
        // An item without an entity posts nothing.
        Entity::Destroy(Inventory::GetItem(c.inventory, 2)->entity.Resolve());
        c.lifecycleNoticeByte = k.notice;
        // Reset after the inventory is filled, so the count covers only what the end posts. It is
        // read before Pump because it counts posting, not delivery: 4 in the first row, from 2 and
        // 2.
        CharacterRunCounts::Reset();
        c.OnLifecycleEvent();
        EXPECT_EQ(CharacterRunCounts::Read().itemEventsPosted, static_cast<uint64_t>(k.a + k.b));
        NetworkSessionFlag = 0;
        GetGlobalMessageQueue()->Pump();
        for (uint64_t id : {Character::kItemEventA, Character::kItemEventB})
            UnregisterNamedMessageListener(id, hear, &heard);
        EXPECT_EQ(heard.a, k.a) << int{k.notice} << k.networked;
        EXPECT_EQ(heard.b, k.b) << int{k.notice} << k.networked;
        // Item 0 still has its entity; the one at index 2 was the one destroyed.
        const ItemEntity* item = Item::GetEntity(Inventory::GetItem(c.inventory, 0));
        ASSERT_NE(item, nullptr) << "the inventory keeps its items";
        EXPECT_EQ(item->object.released != 0, k.released);
        // Released and held by the character are opposites: an item let go must no longer name the
        // character as its holder.
        EXPECT_EQ(ItemObject::GetHolder(&item->object) == &c, !k.released);
        Inventory::Release(c.inventory);
        c.inventory = nullptr;
    }
}

// In a networked session the end goes out as one event record whose point-table array is its
// own copy: the queued event still holds it after the record is destroyed.
TEST_F(WorldPassageTest, ANetworkedEndPostsOneRecordWithThePointTableCopied) {
    struct Heard {
        int32_t count = 0;
        int16_t args = 0;
        EntityHandle sender;
        int32_t arrayTag = 0;
        int32_t arrayCount = 0;
        uint32_t firstWord = 0;
        // Starts at -1 so that the expected 0 can only come from a delivered message.
        int32_t lifecycle = -1;
    };
    auto hear = [](void* context, NamedMessage* message) {
        auto* heard = static_cast<Heard*>(context);
        ++heard->count;
        heard->args = static_cast<int16_t>(message->argCount);
        heard->sender = message->sender;
        heard->arrayTag = message->Arg(4).tag;
        const EventArray* array = EventArray::Of(message->Arg(4));
        // -1 tells a missing array from an empty one.
        heard->arrayCount = array != nullptr ? array->Count() : -1;
        if (array != nullptr) std::memcpy(&heard->firstWord, array->Data(), sizeof(uint32_t));
        heard->lifecycle = message->Arg(3).GetInt();
    };
    Heard heard;
    // The fixture's listener is taken off so that only the local one hears the event, and is put
    // back before the checks because TearDown unregisters it.
    UnregisterNamedMessageListener(Character::kLifeEndedEvent, &Record, &seen_);
    RegisterNamedMessageListener(Character::kLifeEndedEvent, hear, &heard);
    // The first 4 bytes of the copied array must turn out to be this x, which is how the test
    // knows that the table's contents were copied and not only its size.
    c_.pointTable[0].x = 2.5f;
    c_.pointTableMode = 2;
    SessionPlacement::Reset();
    SessionPlayer firstPlayer;
    SessionPlayerTable* players = GetSessionPlayerTable();
    SessionPlayerTable::Clear(players);
    ASSERT_TRUE(SessionPlayerTable::Add(players, &firstPlayer));
    // A networked end gives the navigation agent back.
    NavAgentRegistry::Reset();
    c_.navAgent.index = NavAgentRegistry::Register(1, c_.GetHandle(), NavAgentDescriptor{}, 1, 0, 0);
    ASSERT_NE(c_.navAgent.index, NavAgentRegistry::kNoIndex);
    // The end sets the character's own index to unbound, so the number is kept here to ask the
    // registry about it afterwards.
    const int32_t agent = c_.navAgent.index;
    c_.navAgentInRegistry = 1;
    NetworkSessionFlag = 1;
    c_.OnLifecycleEvent();
    NetworkSessionFlag = 0;
    // The table was given the address of a local, so it is emptied before the test ends.
    SessionPlayerTable::Clear(players);
    EXPECT_FALSE(NavAgentRegistry::IsRegistered(agent));
    EXPECT_EQ(c_.navAgent.index, NavAgentRecord::kUnbound);
    NavAgentRegistry::Reset();
    EXPECT_EQ(SessionPlacement::EndedCount(), 1) << "the session hears of the end once";
    EXPECT_EQ(SessionPlacement::LastEnded(), &c_);
    EXPECT_EQ(SessionPlacement::LastEndedPlayerRecord(), &firstPlayer) << "with its first player's record";
    GetGlobalMessageQueue()->Pump();
    UnregisterNamedMessageListener(Character::kLifeEndedEvent, hear, &heard);
    RegisterNamedMessageListener(Character::kLifeEndedEvent, &Record, &seen_);
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(heard.args, 6);
    EXPECT_EQ(heard.sender, c_.GetHandle()) << "the record is for the character's own handle";
    EXPECT_EQ(heard.arrayTag, ValueTag::Owned);
    EXPECT_EQ(heard.arrayCount, 2) << "pointTableMode entries of 4 bytes";
    // The word was carried as raw bits; copying the bytes back gives the float without a numeric
    // conversion.
    float first = 0.0f;
    std::memcpy(&first, &heard.firstWord, sizeof(first));
    EXPECT_EQ(first, 2.5f);
    EXPECT_EQ(heard.lifecycle, 0);
}

TEST_F(WorldPassageTest, RemovalReleasesTheAreasAndTheKeepFlagSparesOnlyTheServices) {
    const AreaVolumeRef area{9};
    ASSERT_TRUE(AreaVolumes::Add(area.id, {-1.0f, -1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}));
    for (const uint8_t keep : {uint8_t{0}, Character::kKeepServices}) {
        Character c;
        c.clock = &clock_;
        c.componentTable = CharacterComponentTable::Create();
        auto* part = new TableComponent;
        ComponentTable::Set(c.componentTable, 27, part);
        c.keepFlags = keep;
        // Entered once although two fields of the character name the area. The removal must
        // therefore leave it once, not once for each field.
        AreaVolumes::Enter(area);
        c.probeArea = area;
        c.interactionArea = area;
        c.OnRemoveFromWorld(0, 0, 0);
        EXPECT_EQ(AreaVolumes::MemberCount(area), 0) << "one leave for the shared area, keep " << int{keep};
        EXPECT_TRUE(c.probeArea.IsNone());
        // Expected in both passes, like the area's release: the keep flag spares the component in
        // the table and nothing else checked here.
        EXPECT_EQ(c.collisionFilterChanges, 1u);
        EXPECT_EQ(part->ownerRemovals, keep == 0 ? 1u : 0u) << "the interface parts are a service";
    }
    GetGlobalMessageQueue()->Pump();
    // The exact list shows one leave event for each removal, kept services or not, and that a
    // removal posts neither of the other two watched events.
    EXPECT_EQ(seen_.ids, (std::vector<uint64_t>{Character::kLeftWorldEvent, Character::kLeftWorldEvent}));
}

}  // namespace
