/*
 * Checks how a knowledge entry judges threat, probes its subject for sight, kinds itself and
 * reports itself as text and debug shapes. The test entry answers the virtual questions from plain
 * fields, so a case fixes the answers and the real code of the base class draws the conclusion. A
 * typical case starts an entry about a subject at a level, sets those fields, makes one call and
 * compares. The probe cases have a fixed order: reset the queue, send, script the answers at the
 * ids the entry was given, then let the entry read them. Debug drawing, switches, the registry,
 * the area query and the message queue are global, so what one case leaves there is counted by the
 * next unless it is cleared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "character/class/cover_records.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/actors/sight_world.h"
#include "engine/core/log.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"
#include "engine/spatial/area_query.h"
#include "engine/spatial/probe_queue.h"
#include "engine/spatial/spatial.h"
#include "engine/world/messages.h"
#include "knowledge/character_reads.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tests/knowledge_fixture.h"
#include "navigation/sight/sight_profile.h"
#include "options/tier_record4.h"
#include "targeting/damage/debug_text.h"

namespace {

// An entry whose mode, engagement and probing test a test sets.
class ThreatEntry : public KnowledgeEntry {
public:
    int32_t GetMode() const override { return mode; }
    bool MayEngage() const override { return mayEngage; }
    bool StateTestB() const override { return engaged; }
    bool StateTestI() const override { return probing; }
    bool StateTestD() const override { return confirmed; }
    bool IsGuarded() const override { return guarded; }
    // The duration is ignored, so a test cannot check the time window through this entry. It
    // matches by kind alone: with stimulusKind at 2, a question about kind 2 gets yes and one
    // about kind 3 gets no.
    bool RecentStimulus(int32_t kind, GameTime /*duration*/) override { return kind == stimulusKind; }

    // The defaults answer no to everything in mode 0, so a case needs to name just what it turns
    // on.
    int32_t mode = 0;
    bool mayEngage = false;
    bool engaged = false;
    bool probing = false;
    bool confirmed = false;
    bool guarded = false;
    int32_t stimulusKind = 0;
};

// Places the owner at the origin and a character subject 10 units along z. The subject from the
// base fixture serves as the one that is no character.
class ThreatTest : public KnowledgeFixture {
protected:
    void SetUp() override {
        KnowledgeFixture::SetUp();
        // The scene is static and outlives a test, so it is emptied on both sides of one.
        SpatialScene::Clear();
        ProbeQueue::Reset(&queue_);
        // Written after the base SetUp, so these positions are the last word on where owner and
        // subject stand.
        owner_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        characterSubject_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    }
    void TearDown() override {
        SpatialScene::Clear();
        KnowledgeFixture::TearDown();
    }
    // The level is started before the subject and position are filled in, so a state that reads
    // them on entering would miss them. A test that depends on that must set them first and switch
    // afterwards, as the area query test does.
    void StartAbout(ThreatEntry* entry, WorldEntity* subject, int32_t level) {
        Start(entry, level);
        entry->Perception.subjectHandle = subject->GetHandle();
        entry->Perception.lastPosition.transform.position = subject->transform.position;
    }

    // Handed to the entry by pointer on each call, so a test can count and answer its rays here
    // without touching any shared queue.
    ProbeQueue queue_;
    Character characterSubject_;
};

TEST_F(ThreatTest, WatchingAndStandingDownAreNeverAThreatWhateverTheMode) {
    struct Case {
        int32_t level;
        int32_t mode;
        bool mayEngage;
        bool engaged;
        bool threat;
    };
    // Levels 0 and 4 give no threat even with both answers yes. In between the mode picks the
    // question: mode 2 goes by mayEngage and disregards engaged, mode 1 goes by engaged and
    // disregards mayEngage, so {1, 1, true, false} is no threat. Modes 0 and 3 give none here.
    const Case cases[] = {
        {0, 2, true, true, false},  {4, 2, true, true, false},  {4, 1, true, true, false},
        {2, 2, true, false, true},  {2, 3, false, true, false}, {1, 1, false, true, true},
        {1, 1, true, false, false}, {2, 0, true, true, false},
    };
    for (const Case& c : cases) {
        ThreatEntry entry;
        StartAbout(&entry, &subject_, c.level);
        entry.mode = c.mode;
        entry.mayEngage = c.mayEngage;
        entry.engaged = c.engaged;
        EXPECT_EQ(entry.IsThreat(), c.threat) << "level " << c.level << " mode " << c.mode;
    }
}

// A stand-in owner, in a group with a target, never finds the subject it is linked to a threat;
// linked to another, or once its group has no target, the same entry is one.
TEST_F(ThreatTest, AStandInOwnerIsNoThreatToTheSubjectItIsLinkedTo) {
    // The registry is shared state, set up here and shut down at the end. The checks in between
    // are EXPECTs on purpose of flow: a failing ASSERT would return early and skip the Shutdown.
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    CharacterVariantA standIn;
    standIn.clock = &clock_;
    standIn.team = kOwnerTeam;
    standIn.registryEntry = &group_->post;
    characterSubject_.scriptId = 9;
    CharacterGroupRegistry::JoinGroupLocked(registry, &standIn, 1, 1, 1, 0);
    const auto threat = [&](uint64_t linkedId) {
        standIn.linkedId = linkedId;
        ThreatEntry entry;
        entry.Initialise(standIn.GetHandle(), nullptr, 1);
        entry.Perception.subjectHandle = characterSubject_.GetHandle();
        entry.SwitchToLevel(2);
        entry.SyncRunner();
        entry.mode = 2;
        entry.mayEngage = true;
        return entry.IsThreat();
    };
    EXPECT_TRUE(threat(9)) << "the group has no target";
    // Setting the target is the sole change between the first two questions, both with linkedId 9,
    // so it is what turns the answer from true to false.
    CharacterGroupRegistry::SetGroupTargetOf(registry, &standIn,
                                             LocationRef::At(Vec4{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(threat(9));
    EXPECT_TRUE(threat(10)) << "linked to another";
    CharacterGroupRegistry::Shutdown(registry);
}

TEST_F(ThreatTest, PriorityKindsAndTheSecondReactGate) {
    ThreatEntry entry;
    StartAbout(&entry, &subject_, 1);
    for (int32_t kind : {3, 4, 5, 7, 8}) {
        entry.Kind = kind;
        EXPECT_TRUE(entry.IsPriorityKind()) << kind;
    }
    entry.Kind = 2;
    EXPECT_FALSE(entry.IsPriorityKind());
    // Kind 12 is no priority by itself; it becomes one while ReactDeadline lies ahead, as the next
    // step shows with a deadline 5 units away.
    entry.Kind = 12;
    EXPECT_FALSE(entry.IsPriorityKind());
    entry.ReactDeadline = Now() + Units(5);
    EXPECT_TRUE(entry.IsPriorityKind());

    // The second gate needs two things at once: bit 4 in the subject's flags and a deadline that
    // has run out. The steps below take away one at a time.
    subject_.flags = 1u << 4;
    EXPECT_FALSE(entry.ReactGated2(&subject_));  // the deadline holds the owner back
    // Six units carry the clock past the deadline at 5, and nothing else changes, so the gate
    // opens because of time.
    Advance(6);
    EXPECT_TRUE(entry.ReactGated2(&subject_));
    subject_.flags = 0;
    EXPECT_FALSE(entry.ReactGated2(&subject_));
}

TEST_F(ThreatTest, TheSubjectSeesAPointOnlyWithin375UnitsOfBeingPerceived) {
    ThreatEntry entry;
    StartAbout(&entry, &characterSubject_, 2);
    characterSubject_.clock = &clock_;
    // The answer hangs on the age of this stamp. It is fresh for the first check and 376 units old
    // for the second, one unit over the limit.
    entry.SightLevelStamps[1] = Now();
    EXPECT_TRUE(entry.SubjectSeesPoint(&owner_));
    Advance(376);
    EXPECT_FALSE(entry.SubjectSeesPoint(&owner_));
    EXPECT_FALSE(entry.SubjectSeesPoint(nullptr));

    ThreatEntry plain;
    StartAbout(&plain, &subject_, 2);  // a subject that is no character sees nothing
    // Stamped just as freshly as the character's entry above, so the refusal comes from the kind
    // of subject and not from age.
    plain.SightLevelStamps[1] = Now();
    EXPECT_FALSE(plain.SubjectSeesPoint(&owner_));
}

TEST_F(ThreatTest, ProbeMasksFollowTheModeTheSubjectAndTheProbingTest) {
    ASSERT_TRUE(Entity::SetNamedPoint(&characterSubject_, 0x51135e2ed62c85c3, Vec4{0.0f, 1.7f, 0.0f, 0.0f}));
    ASSERT_TRUE(Entity::SetNamedPoint(&characterSubject_, 0xaa3fb72a47b9dc8b, Vec4{0.0f, 1.2f, 0.0f, 0.0f}));
    struct Case {
        int32_t mode;
        bool characterSubject;
        bool probing;
        bool force;
        uint8_t mask;
        uint32_t rays;
    };
    // Bit n of the mask stands for target n, and a set bit costs one ray. Target 0 is the
    // subject's point, 1 and 2 the side points, 3 the raised point, 4 and 5 the named points of a
    // character. So 57 = 1 + 8 + 16 + 32 is targets 0, 3, 4 and 5 with 4 rays, and probing adds 2
    // + 4 to make 63 with 6. Mode 1 stays at target 0, and with neither probing nor force nothing
    // is sent.
    const Case cases[] = {
        {1, false, true, false, 1, 1}, {2, false, false, true, 9, 2}, {2, false, true, false, 15, 4},
        {2, true, false, true, 57, 4}, {3, true, true, false, 63, 6}, {2, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The used count is compared with this case's rays alone, which holds only if the queue
        // starts empty.
        ProbeQueue::Reset(&queue_);
        ThreatEntry entry;
        StartAbout(&entry, c.characterSubject ? static_cast<WorldEntity*>(&characterSubject_) : &subject_, 2);
        entry.mode = c.mode;
        entry.probing = c.probing;
        EXPECT_EQ(entry.SendProbes(&queue_, c.force), c.rays) << "mode " << c.mode;
        EXPECT_EQ(queue_.used, c.rays);
        if (c.rays > 0) {
            EXPECT_EQ(entry.ProbeMasks[0], c.mask) << "mode " << c.mode;
            // The ray names the subject as the entity to ignore, so that the body being looked for
            // does not block the look at it.
            EXPECT_EQ(queue_.probes[0].ignored, entry.GetSubjectEntity());
        }
    }
}

// The probe value is the sight the last read left: the subject and its four marked points,
// nothing of the entry's other flags; the entry stands current while its subject is in the world.
TEST_F(ThreatTest, TheProbeValueIsTheLastReadsSightAndTheEntryIsCurrentWhileItsSubjectIs) {
    ThreatEntry entry;
    StartAbout(&entry, &subject_, 2);
    Transform probe;
    Transform::InitIdentity(&probe);
    // Starts at a value the call would not give, so an output left unwritten shows up as a
    // failure.
    int32_t value = -1;
    entry.Flags0 = 0;
    entry.WriteProbeValue(probe, &value);
    EXPECT_EQ(value, 0);
    entry.SetVisibleTarget(true);
    // The point numbers here are bits of Flags0, not probe targets: points 3 and 4 are bits 3 and
    // 4, which probe targets 4 and 5 fill.
    entry.SetVisiblePoint(3, true, Vec4{});
    entry.SetVisiblePoint(4, true, Vec4{});
    // Sets bits 5 to 7, which must not leak into the value. What remains is 0x01 for the subject
    // plus 0x08 and 0x10 for the two points, 0x19 together.
    entry.Flags0 |= 0xe0;
    entry.WriteProbeValue(probe, &value);
    EXPECT_EQ(value, 0x19);
    EXPECT_TRUE(entry.IsCurrent());

    // The handle is copied out of the block and outlives its entity, which gives a handle that is
    // not empty but leads to nobody.
    EntityHandle gone;
    {
        WorldEntity subject;
        gone = subject.GetHandle();
    }
    entry.Perception.subjectHandle = gone;
    EXPECT_FALSE(entry.IsCurrent()) << "its subject left the world";
    // An entry that keeps no probes saw nothing.
    MinimalKnowledgeEntry plain;
    value = -1;
    plain.WriteProbeValue(probe, &value);
    EXPECT_EQ(value, 0);
}

TEST_F(ThreatTest, AnEntryWhoseOwnerIsGoneSendsNoProbe) {
    ThreatEntry entry;
    {
        // The owner lives just long enough to start the entry. Afterwards the entry holds a stale
        // owner handle next to a live subject, so the missing owner is what stops the probe.
        Character gone;
        entry.Initialise(gone.GetHandle(), nullptr, 1);
    }
    entry.Perception.subjectHandle = characterSubject_.GetHandle();
    EXPECT_EQ(entry.SendProbes(&queue_, true), 0u);
    // An id of -1 means no batch is waiting, the same value a finished read leaves behind.
    EXPECT_EQ(entry.ProbeId, -1);
}

TEST_F(ThreatTest, ProbeResultsAreReadTheFrameAfterAtTheirBatchIds) {
    ThreatEntry entry;
    StartAbout(&entry, &subject_, 2);
    entry.mode = 2;
    // Takes id 0, so the entry's two rays get ids 1 and 2. An entry that counted from 0 would read
    // a stranger's answer as its own.
    ProbeQueue::Reserve(&queue_);  // someone else's ray comes first in the batch
    ProbeQueue::Submit(&queue_, Vec4{}, Vec4{1.0f, 0.0f, 0.0f, 1.0f}, nullptr);
    ASSERT_EQ(entry.SendProbes(&queue_, true), 2u);
    ASSERT_EQ(entry.ProbeId, 1);
    const GameTime sent = Now();

    // Next frame: target 0 is hidden, the raised point 3 is clear.
    Advance(1);
    // The foreign ray is answered clear while the entry's first ray is blocked. Read one place too
    // early, the batch would wrongly report the subject as seen.
    ProbeQueue::ScriptAnswer(&queue_, 0, false, nullptr, Vec4{});
    ProbeQueue::ScriptAnswer(&queue_, 1, true, nullptr, Vec4{});
    ProbeQueue::ScriptAnswer(&queue_, 2, false, nullptr, Vec4{});
    // Set to the sending time, which the clock has since left, so a stamp rewritten by the read
    // could not go unnoticed.
    entry.SeenStamp = sent;
    entry.TakeProbeResults(&queue_);
    EXPECT_EQ(entry.Flags0 & 0x01, 0);
    EXPECT_EQ(entry.SeenStamp, sent);
    // The raised point came back clear, yet the post is still pending: a clear raised point does
    // not count as sight of the subject.
    EXPECT_NE(entry.Flags1 & KnowledgeEntry::kF1PendingPost, 0);
    EXPECT_EQ(entry.ProbeResultStamp, Now());
    EXPECT_EQ(entry.ProbeId, -1);

    // A second batch where target 0 is clear marks the subject seen.
    ProbeQueue::Reset(&queue_);
    // With the queue reset and no foreign ray, this batch starts at id 0, so the answers below are
    // given to 0 and 1.
    ASSERT_EQ(entry.SendProbes(&queue_, true), 2u);
    Advance(1);
    ProbeQueue::ScriptAnswer(&queue_, 0, false, nullptr, Vec4{});
    ProbeQueue::ScriptAnswer(&queue_, 1, true, nullptr, Vec4{});
    entry.TakeProbeResults(&queue_);
    EXPECT_EQ(entry.Flags0 & 0x01, 1);
    EXPECT_EQ(entry.SeenStamp, Now());
    EXPECT_EQ(entry.Flags1 & KnowledgeEntry::kF1PendingPost, 0);

    // Puts an old time back in. The batch was used up by the read above, so a second read must
    // leave this stamp as it is.
    entry.SeenStamp = sent;
    entry.TakeProbeResults(&queue_);  // nothing pending: nothing read
    EXPECT_EQ(entry.SeenStamp, sent);
}

// Lives outside the fixture because the listener is a plain function registered with a null
// context. It keeps its contents between tests and must be cleared before use.
std::vector<int32_t> postedLevels;
void RecordLevel(void* /*context*/, NamedMessage* message) {
    postedLevels.push_back(EventArg::GetInt32(message->Arg(1), -1));
}

TEST_F(ThreatTest, PostUpdateTurnsAKindOneEntryIntoAThreeAndReportsModeThreeLevelChanges) {
    ThreatEntry entry;
    StartAbout(&entry, &subject_, 1);
    entry.Kind = 1;
    entry.EventArg = 7;
    // Makes the entry report a recent stimulus of kind 2, which is what lifts kind 1 to 3. With 0
    // in its place the same call does not give 3.
    entry.stimulusKind = 2;
    entry.PostUpdate();
    EXPECT_EQ(entry.Kind, 3);
    entry.stimulusKind = 0;
    entry.Kind = 1;
    entry.PostUpdate();
    EXPECT_NE(entry.Kind, 3);

    postedLevels.clear();
    // Drops whatever the steps above posted, so the pump below delivers just the level reports
    // under test.
    GetGlobalMessageQueue()->Clear();
    entry.mode = 3;
    // Not synced on purpose: the first PostUpdate has to report level 2 while the switch is still
    // pending, and the second must find it already reported.
    entry.SwitchToLevel(2);
    entry.PostUpdate();  // the pending level counts
    entry.PostUpdate();  // unchanged: no report
    entry.SyncRunner();
    entry.mode = 2;
    entry.SwitchToLevel(3);
    entry.PostUpdate();  // not mode 3: no report
    // Heard from the queue: the records carry the subject's id, then the level.
    RegisterNamedMessageListener(KnowledgeEntry::kLevelChangedEvent, RecordLevel, nullptr);
    // Posting only queues the records; the listener is called here. That is why it can be
    // registered after the reports were made, and why it must come off again straight after.
    GetGlobalMessageQueue()->Pump();
    UnregisterNamedMessageListener(KnowledgeEntry::kLevelChangedEvent, RecordLevel, nullptr);
    EXPECT_EQ(postedLevels, std::vector<int32_t>{2});
    // The move to 3 happened in mode 2 and went unreported, but the entry's own level has followed
    // it. Silence in the queue does not mean the level stood still.
    EXPECT_EQ(entry.Level, 3);
}

// The entries of an actor's own knowledge, chained from `head`.
class ChainedKnowledge : public ActorKnowledge {
public:
    ChainedKnowledge() : ActorKnowledge(0) {}
    // An iterator is a bare entry pointer: the walk starts at head, goes on through each entry's
    // Next and ends at null, so a null head is an empty knowledge. The using lines below are
    // needed because overriding these two names hides the base's other overloads of them.
    void Begin(Iterator* out) const override { *out = head; }
    void End(Iterator* out) const override { *out = nullptr; }
    using ActorKnowledge::Begin;
    using ActorKnowledge::End;
    KnowledgeEntryBase* head = nullptr;
};

TEST_F(ThreatTest, PostUpdateKindsAnActorByWhetherItIsItselfAlarmed) {
    KnowledgeEntryBase first;
    KnowledgeEntryBase second;
    // The link lets the walk reach the second entry, which the last case depends on: there the
    // first entry is at level 1 and the second alone is at 3.
    first.Next = &second;
    ChainedKnowledge own;
    own.head = &first;
    struct Case {
        const char* name;
        WorldEntity* subject;
        ActorKnowledge* knowledge;
        int32_t firstLevel;
        int32_t secondLevel;
        int32_t kind;
    };
    // The kind comes out as 1 for a subject that is no actor, 2 for an actor with no entry above
    // level 1, and 12 once one of its entries is at level 2 or higher. Levels 0 and 1 together
    // still give 2.
    const Case cases[] = {
        {"no actor", &subject_, nullptr, 0, 0, 1},
        {"an actor that knows nothing", &characterSubject_, nullptr, 0, 0, 2},
        {"an actor watching and suspecting", &characterSubject_, &own, 0, 1, 2},
        {"an actor alerted", &characterSubject_, &own, 2, 0, 12},
        {"an actor searching through its second entry", &characterSubject_, &own, 1, 3, 12},
    };
    for (const Case& c : cases) {
        // The subject merely borrows the pointer to a local object, while the subject itself is a
        // fixture member and lives longer.
        characterSubject_.knowledge = c.knowledge;
        first.Level = c.firstLevel;
        second.Level = c.secondLevel;
        ThreatEntry entry;
        StartAbout(&entry, c.subject, 1);
        entry.Kind = 0;
        entry.PostUpdate();
        EXPECT_EQ(entry.Kind, c.kind) << c.name;
    }

    // An entry about an alarmed actor follows it back to the heard kind once it calms down.
    characterSubject_.knowledge = &own;
    first.Level = 2;
    second.Level = 0;
    ThreatEntry entry;
    StartAbout(&entry, &characterSubject_, 1);
    entry.Kind = 0;
    entry.PostUpdate();
    // Run twice, since the second pass starts from kind 12 instead of 0 and must keep it as long
    // as the actor stays alarmed.
    entry.PostUpdate();
    EXPECT_EQ(entry.Kind, 12);
    first.Level = 1;
    entry.PostUpdate();
    EXPECT_EQ(entry.Kind, 2);
    // Lets go of the local knowledge before it is destroyed, so the teardown does not meet a
    // dangling pointer.
    characterSubject_.knowledge = nullptr;
}

TEST_F(ThreatTest, LevelQueriesFollowTheRunnerAndSettersKeepTheirBits) {
    ThreatEntry entry;
    Start(&entry);
    // Start leaves a switch waiting. Dropping it gives an entry whose runner has entered no level,
    // and the level query must answer false there.
    entry.Runner.ClearPendingSwitch();
    EXPECT_FALSE(entry.IsAtLevel2());  // no state object yet
    entry.SwitchToLevel(2);
    // This query looks at the level asked for and already answers between SwitchToLevel and
    // SyncRunner. The others below are put after the sync, once the state has been entered.
    EXPECT_TRUE(entry.IsNotLevel0Requested());
    entry.SyncRunner();
    EXPECT_TRUE(entry.IsAtLevel2());
    EXPECT_TRUE(entry.IsAboveLevel0());
    entry.SwitchToLevel(0);
    EXPECT_FALSE(entry.IsNotLevel0Requested());
    entry.SyncRunner();
    EXPECT_FALSE(entry.IsAboveLevel0());
    EXPECT_FALSE(entry.IsAtLevel2());

    const Vec4 point{1.0f, 2.0f, 3.0f, 1.0f};
    entry.SetVisiblePoint(3, true, point);
    EXPECT_EQ(entry.Flags0 & KnowledgeEntry::kF0MarkedThird, KnowledgeEntry::kF0MarkedThird);
    Vec4 out;
    ASSERT_TRUE(entry.HasMarkedPoint3(&out));
    EXPECT_EQ(out, point);
    // The bit decides whether the point counts: after it is cleared, the query fails although a
    // position is passed in again.
    entry.SetVisiblePoint(3, false, point);
    EXPECT_FALSE(entry.HasMarkedPoint3(&out));

    entry.SetValue2(0.25f);
    EXPECT_FLOAT_EQ(entry.GetValueC(), 0.25f);
    entry.SetArmed(true);
    EXPECT_TRUE(entry.IsArmed());
    entry.SetArmed(false);
    EXPECT_FALSE(entry.IsArmed());
}

TEST_F(ThreatTest, TheDebugTextGoesToTheCursorAndWithTheMirrorToTheKnowledgeChannel) {
    ThreatEntry entry;
    StartAbout(&entry, &subject_, 2);
    ::DebugText cursor{};
    cursor.flags = ::DebugText::kEnabled;
    cursor.scale = 1.0f;
    {
        // Has a block of its own so this capture ends before the next one begins and the two do
        // not share lines.
        ScopedLogCapture capture;
        entry.DebugText(&cursor);  // both switches off: nothing anywhere
        EXPECT_EQ(cursor.y, 0.0f);
        EXPECT_TRUE(capture.Lines().empty());
    }
    KnowledgeSwitches::textToScreen = 1;
    entry.DebugText(&cursor);
    // The cursor moves down as lines are written, so a y above 0 is the sign that text reached the
    // screen.
    EXPECT_GT(cursor.y, 0.0f);

    KnowledgeSwitches::logMirror = 1;
    KnowledgeSwitches::extraStamps = 1;
    ScopedLogCapture capture;
    entry.DebugText(nullptr);  // no cursor: the log still gets the block
    EXPECT_TRUE(capture.Contains("kind 0: unset"));
    EXPECT_TRUE(capture.Contains("may pursue: no"));
    EXPECT_TRUE(capture.Contains("[ff0000ff] distance counts")) << "mirrored in red";
    bool allOnChannel2 = true;
    // Folds the channel test over the captured lines. An empty capture would pass it too, but the
    // Contains checks above already demand lines.
    for (const LogLine& line : capture.Lines()) allOnChannel2 = allOnChannel2 && line.channel == 2;
    EXPECT_TRUE(allOnChannel2);
}

TEST_F(ThreatTest, AnEntryPassesOnlyASettledPositionedLevelToAnotherEntity) {
    WorldEntity receiver;
    Character characterReceiver;
    struct Case {
        const char* name;
        int32_t level;
        bool placed;
        bool pending;
        bool guarded;
        int32_t mode;
        bool confirmed;
        WorldEntity* to;
        bool passes;
    };
    // The first row passes, and most refusals change one thing about it. The two suspicion rows
    // differ in guarded alone, so that flag decides at level 1. The mode 1 row changes mode,
    // confirmation and receiver together, because that refusal needs a receiver that could know
    // something but does not.
    const Case cases[] = {
        {"alerted and placed", 2, true, false, false, 0, false, &receiver, true},
        {"watching", 0, true, false, false, 0, false, &receiver, false},
        {"no position", 2, false, false, false, 0, false, &receiver, false},
        {"a switch pending", 2, true, true, false, 0, false, &receiver, false},
        {"guarded suspicion", 1, true, false, true, 0, false, &receiver, false},
        {"unguarded suspicion", 1, true, false, false, 0, false, &receiver, true},
        {"to the subject", 2, true, false, false, 0, false, &subject_, false},
        {"confirmed in mode 1 to one who knows nothing", 2, true, false, false, 1, true, &characterReceiver,
         false},
        {"to no one", 2, true, false, false, 0, false, nullptr, false},
    };
    for (const Case& c : cases) {
        ThreatEntry entry;
        StartAbout(&entry, &subject_, c.level);
        if (c.placed) entry.Perception.flags |= PerceptionRecord::kPositionUpdated;
        entry.LastAccepted = Now();
        entry.guarded = c.guarded;
        entry.mode = c.mode;
        entry.confirmed = c.confirmed;
        // Requested after the entry has settled at its level and left unsynced, which is exactly
        // the state that must not be passed on.
        if (c.pending) entry.SwitchToLevel(3);
        // A null receiver becomes an empty handle, so the last row tests the empty handle and not
        // a null pointer.
        const EntityHandle to = c.to != nullptr ? c.to->GetHandle() : EntityHandle{};
        EXPECT_EQ(entry.MayPassTo(to), c.passes) << c.name;
    }
}

TEST_F(ThreatTest, HandleClassTestsAskTheLiveEntitysTypeRecord) {
    const EntityHandle character = characterSubject_.GetHandle();
    // One test goes by type hash, the other by type record, and they must agree on the same
    // entity. An empty handle or a null type answers false and is not an error.
    EXPECT_TRUE(KnowledgeEntry::IsKindOf(character, Character::kTypeHash));
    EXPECT_FALSE(KnowledgeEntry::IsKindOf(subject_.GetHandle(), Character::kTypeHash));
    EXPECT_FALSE(KnowledgeEntry::IsKindOf(EntityHandle{}, Character::kTypeHash));
    EXPECT_TRUE(KnowledgeEntry::HasClassBit(character, Character::StaticType()));
    EXPECT_FALSE(KnowledgeEntry::HasClassBit(subject_.GetHandle(), Character::StaticType()));
    EXPECT_FALSE(KnowledgeEntry::HasClassBit(character, nullptr));
}

TEST_F(ThreatTest, StatesDrawAMarkerTheMeterBarsAndTheirOwnLines) {
    ThreatEntry entry;
    StartAbout(&entry, &subject_, 1);
    // The counts below cover the whole drawing buffer, so it has to be empty before a state draws.
    DebugDraw::Clear();
    ::DebugText cursor{};
    cursor.flags = ::DebugText::kEnabled;
    cursor.scale = 1.0f;
    float colour[4];
    entry.CurrentState()->GetColour(colour);
    entry.CurrentState()->DebugDraw(&cursor, colour, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_EQ(DebugDraw::TextCount(), 4u) << "the label and three bars";
    // Three lines cross at the subject and four belong to the marker, 3 + 4 = 7. Without a
    // subject, further down, the cross is gone and 4 remain.
    EXPECT_EQ(DebugDraw::LineCount(), 7u) << "the suspicion's cross and the camera-distance marker's strokes";
    EXPECT_GT(cursor.y, 0.0f) << "the countdown line";

    // Without a subject entity only the bars are drawn.
    ThreatEntry lost;
    // Started without a subject and then given an empty handle, so the state has to draw with
    // nothing to stand its marker on.
    Start(&lost, 2);
    lost.Perception.subjectHandle = EntityHandle{};
    DebugDraw::Clear();
    lost.CurrentState()->DebugDraw(nullptr, colour, Vec4{});
    EXPECT_EQ(DebugDraw::SphereCount(), 0u);
    EXPECT_EQ(DebugDraw::TextCount(), 3u);
    EXPECT_EQ(DebugDraw::LineCount(), 4u) << "the camera-distance marker is drawn without a subject too";
    float other[4];
    lost.CurrentState()->GetColour(other);
    EXPECT_NE(other[1], colour[1]) << "each level draws in its own colour";
    DebugDraw::Clear();
}

TEST_F(ThreatTest, WithRangesDrawnAnAlertRingsItsCharacterSubjectAtTheEntrysTwoReachPoints) {
    // One unit off the subject in both x and z, so the two ring centres cannot be mistaken for
    // each other.
    const Vec4 reported{1.0f, 0.0f, 9.0f, 1.0f};
    // Of its factors only the last, 2, differs from 1, so doubled radii can come from that one
    // alone.
    const TierRecord4 doubled{0, 1.0f, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f}, 1.0f, 2.0f};
    struct Case {
        const char* what;
        bool switchOn;
        bool positioned;
        bool characterSubject;
        const TierRecord4* tier;
        float scale;  // of both radii; 0 for no rings
    } cases[] = {
        {"rings at the reported and the current point", true, true, true, nullptr, 1.0f},
        {"the tier's distance factor scales both", true, true, true, &doubled, 2.0f},
        {"not while ranges are not drawn", false, true, true, nullptr, 0.0f},
        {"not without a position", true, false, true, nullptr, 0.0f},
        {"not about a subject that has no ranges", true, true, false, nullptr, 0.0f},
    };
    const float near = kNearRangeDefault;
    const float far = characterSubject_.GetRangeFor(kOwnerTeam);
    // If the two ranges were equal, swapped radii would pass the checks below unnoticed.
    ASSERT_NE(near, far);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreatEntry entry;
        StartAbout(&entry, c.characterSubject ? static_cast<WorldEntity*>(&characterSubject_) : &subject_, 2);
        entry.Perception.reportedPosition.transform.position = reported;
        if (c.positioned) entry.Perception.flags |= PerceptionRecord::kPositionUpdated;
        KnowledgeSwitches::rangeDrawing = c.switchOn ? 1 : 0;
        SetTierRecord4(0, c.tier);
        DebugDraw::Clear();
        float colour[4];
        entry.CurrentState()->GetColour(colour);
        entry.CurrentState()->DebugDraw(nullptr, colour, Vec4{});
        // A scale of 0 marks the cases where a condition is missing: the switch, the position or a
        // character subject. One missing is enough for no ring at all.
        if (c.scale == 0.0f) {
            EXPECT_EQ(DebugDraw::RingCount(), 0u);
            continue;
        }
        ASSERT_EQ(DebugDraw::RingCount(), 2u);
        // Ring 0 has the near range around the reported position, ring 1 the subject's range for
        // the owner's team around where it stands now. The order they are drawn in is part of the
        // check.
        EXPECT_EQ(DebugDraw::RingAt(0).centre, reported);
        EXPECT_FLOAT_EQ(DebugDraw::RingAt(0).radius, near * c.scale);
        EXPECT_EQ(DebugDraw::RingAt(0).colour, 0xffff0000u);
        EXPECT_EQ(DebugDraw::RingAt(1).centre, characterSubject_.transform.position);
        EXPECT_FLOAT_EQ(DebugDraw::RingAt(1).radius, far * c.scale);
        EXPECT_EQ(DebugDraw::RingAt(1).colour, 0xff7f7f7fu);
    }
    // Takes the tier record away again, since it would otherwise go on scaling the rings of later
    // tests.
    SetTierRecord4(0, nullptr);
    DebugDraw::Clear();
}

TEST_F(ThreatTest, AnAlertWritesTheTimeSinceADescriptorWithin75UnitsAndSinceItLostSight) {
    struct Case {
        const char* what;
        int64_t descriptorAgo;  // units; -1 for never
        bool lost;
        size_t lines;
    } cases[] = {
        {"a descriptor 74 units ago", 74, false, 1},
        {"a descriptor 75 units ago is old", 75, false, 0},
        {"no descriptor", -1, false, 0},
        {"sight lost", -1, true, 1},
        {"both", 10, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreatEntry entry;
        StartAbout(&entry, &subject_, 2);
        // The cast doubles as a check that level 2 runs this state; the two times set below belong
        // to it and not to the entry.
        auto* state = dynamic_cast<AlertState*>(entry.CurrentState());
        ASSERT_NE(state, nullptr);
        // The limit is exclusive: 74 units ago writes a line, 75 no longer does. A negative value
        // in the table stands for the invalid time, which must not be taken for a very old one.
        state->LastDescriptorAt = c.descriptorAgo < 0 ? kInvalidTime : Now() - Units(c.descriptorAgo);
        state->LostSince = c.lost ? Now() - Units(3) : kInvalidTime;
        ::DebugText cursor{};
        cursor.flags = ::DebugText::kEnabled;
        cursor.scale = 1.0f;
        DebugDraw::Clear();
        float colour[4];
        state->GetColour(colour);
        state->DebugDraw(&cursor, colour, Vec4{});
        // Counts written lines, which need a cursor, apart from the texts the shapes bring along;
        // a null cursor below brings it to 0.
        EXPECT_EQ(DebugDraw::TextLineCount(), c.lines);
        // Without a cursor the state draws its shapes and writes no line.
        DebugDraw::Clear();
        state->DebugDraw(nullptr, colour, Vec4{});
        EXPECT_EQ(DebugDraw::TextLineCount(), 0u);
    }
    DebugDraw::Clear();
}

TEST_F(ThreatTest, ASuspicionAsksTheAreaQueryAroundItsEntryAndDrawsWhatItFoundBesideACrossAtItsSubject) {
    AreaQuery::Reset();
    const Vec4 place{3.0f, 0.0f, 4.0f, 1.0f};
    // This area holds the place as well, but under another key. It fails the test if the query
    // goes by position alone.
    ASSERT_TRUE(AreaQuery::Add(0x77, place, 9.0f));                                     // 0: another query's
    ASSERT_TRUE(AreaQuery::Add(SuspectState::kAreaQueryKey, Vec4{50, 0, 0, 1}, 2.0f));  // 1: far off
    ASSERT_TRUE(AreaQuery::Add(SuspectState::kAreaQueryKey, place, 3.0f));              // 2: holds it
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "an area holds the entry" : "no area holds it");
        ThreatEntry entry;
        // Not started through StartAbout: the state queries on entering level 1, so the position
        // must be in the entry before the switch.
        Start(&entry);
        entry.Perception.subjectHandle = subject_.GetHandle();
        entry.Perception.lastPosition.transform.position = found ? place : Vec4{-40, 0, 0, 1};
        entry.SwitchToLevel(1);
        entry.SyncRunner();
        auto* state = dynamic_cast<SuspectState*>(entry.CurrentState());
        ASSERT_NE(state, nullptr);
        // The result holds indices in the order the areas were added. For the place (3, 0, 4) area
        // 0 has the wrong key and area 1 is far away, which leaves index 2.
        ASSERT_EQ(state->queryResult.count, found ? 1 : 0);
        if (found) {
            EXPECT_EQ(state->queryResult.areas[0], 2);
        }

        DebugDraw::Clear();
        float colour[4];
        state->GetColour(colour);
        state->DebugDraw(nullptr, colour, Vec4{});
        ASSERT_EQ(DebugDraw::SphereCount(), found ? 2u : 1u) << "the marker, then the areas found";
        if (found) {
            EXPECT_FLOAT_EQ(DebugDraw::SphereAt(1).radius, 3.0f);
        }
        ASSERT_GE(DebugDraw::LineCount(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const DebugLine line = DebugDraw::LineAt(i);
            // The middle of a line is the centre of the cross. It must match where the subject
            // stands, not the position kept in the entry, which differs in both rounds.
            EXPECT_EQ((line.from + line.to) * 0.5f, subject_.transform.position)
                << "the cross stands at the subject";
            // A line of no length would also have its middle at the subject, so its ends must
            // differ.
            EXPECT_NE(line.from, line.to);
        }
    }
    AreaQuery::Reset();
    DebugDraw::Clear();
}

// An owner aiming along a record the test sets, whose weapon aims from a point of its own.
class RecordOwner : public Character {
public:
    // Null stands for an owner that aims along nothing; in that case the rays leave from the
    // ordinary start.
    const CurrentTargetRecord* GetCurrentTargetRecord() const override { return aiming ? &record : nullptr; }
    // Copies the fixed point into the caller's storage and returns that same pointer. The record
    // is ignored, so rays from the weapon can be told by this one point.
    Vec4* GetAimPointForRecord(const CurrentTargetRecord& /*record*/, Vec4* out) const override {
        return &(*out = weaponPoint);
    }
    bool WantsProbesAheadOfRecord() const override { return ahead; }
    CurrentTargetRecord record{};
    bool aiming = false;
    bool ahead = false;
    Vec4 weaponPoint{3.0f, 2.0f, 1.0f, 1.0f};
};

// A subject's pair with the cover and relay records the test sets.
class CoveringPair : public Character {
public:
    // Hands out the address of the member, so a test can change the record between two probes
    // without pairing anew. The pair has to outlive the entries that look at it.
    const CoverRecord* GetCoverRecord() const override { return &cover; }
    const RelayRecord* GetRelayRecord() const override { return &relay; }
    CoverRecord cover;
    RelayRecord relay;
};

class ProbeStartTest : public ThreatTest {
protected:
    void SetUp() override {
        ThreatTest::SetUp();
        aimer_.clock = &clock_;
        // Borrowed from the fixture's group. The aimer is a member and still exists after
        // TearDown, so it must let go of the post before the base takes its part down.
        aimer_.registryEntry = &group_->post;
        Transform::InitIdentity(&aimer_.transform);
        subject_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    }
    void TearDown() override {
        aimer_.registryEntry = nullptr;
        ThreatTest::TearDown();
    }
    // Like StartAbout, but for a chosen owner and with subject and position in place before the
    // switch to level 2.
    void StartFor(ThreatEntry* entry, Character* owner, WorldEntity* subject) {
        entry->Initialise(owner->GetHandle(), nullptr, 1);
        entry->Perception.subjectHandle = subject->GetHandle();
        entry->Perception.lastPosition.transform.position = subject->transform.position;
        entry->SwitchToLevel(2);
        entry->SyncRunner();
    }
    // Asks the character for its eyes instead of fixing a number, so the expected starts follow if
    // the eye height changes.
    Vec4 EyesOf(const Character& c) const {
        Transform eye;
        return c.GetEyeTransform(&eye)->position;
    }
    // The answers for `count` rays from the entry's batch: clear where `clear` has the bit of
    // the ray's place, else stopped by `stopper` (null: the scene).
    void Answer(const ThreatEntry& entry, int32_t count, uint32_t clear,
                const WorldEntity* stopper = nullptr) {
        // Must run between SendProbes and TakeProbeResults, because the read sets ProbeId back to
        // -1. With ProbeId 0, two rays and clear at 0b10, id 0 is stopped and id 1 is clear.
        for (int32_t i = 0; i < count; ++i) {
            const bool blocked = (clear & (1u << i)) == 0;
            ProbeQueue::ScriptAnswer(&queue_, static_cast<uint16_t>(entry.ProbeId + i), blocked, stopper,
                                     Vec4{});
        }
    }
    RecordOwner aimer_;
};

// The owner stands at the origin facing +z, the subject 10 ahead; a mode-2 entry probes the
// subject's point and the raised point (mask 9).
TEST_F(ProbeStartTest, TheRecordTheOwnerAimsAlongDecidesWhichStartsProbeAndFromWhere) {
    const Vec4 eyes = EyesOf(aimer_);
    // The record lies at (1, 0, 2) and points along z with a length of 2. The expected start is
    // 0.5 higher and 0.5 further on, not a full forward away.
    const Vec4 ahead{1.0f, 0.5f, 2.5f, 1.0f};  // the kind-4 record's position, raised and moved along it
    struct Case {
        const char* what;
        bool aiming;
        int32_t kind;
        int32_t mode;
        uint32_t flags;
        Vec4 forward;
        bool wantsAhead;
        uint8_t masks[3];
        Vec4 start0;
    };
    const Vec4 towards{0.0f, 0.0f, 1.0f, 0.0f};
    // The three masks are the ordinary start, the start for the aiming record and the weapon's. A
    // record counts when it points at all towards the subject at (0, 0, 10): the sideways one
    // gives 0.01 * 10 = 0.1 and counts, straight up gives 0 and does not. Where the record picks
    // no start, as in mode 4 without the flag, no ray goes out even though the probe is forced.
    const Case cases[] = {
        {"no record", false, 0, 0, 0, towards, false, {9, 0, 0}, eyes},
        {"mode 0 aims from the record's start", true, 0, 0, 0, towards, false, {0, 9, 0}, eyes},
        {"mode 3 too", true, 0, 3, 0, towards, false, {0, 9, 0}, eyes},
        {"mode 2 with the weapon flag: both", true, 0, 2, 0x10, towards, false, {0, 9, 9}, eyes},
        {"mode 4 with the weapon flag: the weapon only", true, 0, 4, 0x10, towards, false, {0, 0, 9}, eyes},
        {"mode 1 with the weapon flag is no weapon", true, 0, 1, 0x10, towards, false, {0, 9, 0}, eyes},
        {"mode 4 without it: no start, no ray", true, 0, 4, 0, towards, false, {0, 0, 0}, eyes},
        {"a negative mode: no start", true, 0, -1, 0, towards, false, {0, 0, 0}, eyes},
        {"a record facing away", true, 0, 0, 0, {0.0f, 0.0f, -1.0f, 0.0f}, false, {9, 0, 0}, eyes},
        {"a record facing straight up", true, 0, 0, 0, {0.0f, 1.0f, 0.0f, 0.0f}, false, {9, 0, 0}, eyes},
        {"a record facing sideways and a little on",
         true,
         0,
         0,
         0,
         {1.0f, 0.0f, 0.01f, 0.0f},
         false,
         {0, 9, 0},
         eyes},
        {"a kind-1 record", true, 1, 0, 0, towards, true, {9, 0, 0}, eyes},
        {"a kind-4 record the weapon starts ahead of",
         true,
         4,
         0,
         0,
         {0.0f, 0.0f, 2.0f, 0.0f},
         true,
         {9, 0, 0},
         ahead},
        {"a kind-4 record the weapon does not ask for", true, 4, 0, 0, towards, false, {9, 0, 0}, eyes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeQueue::Reset(&queue_);
        aimer_.aiming = c.aiming;
        aimer_.record = CurrentTargetRecord{c.flags, c.forward, c.kind, c.mode, Vec4{1.0f, 0.0f, 2.0f, 1.0f}};
        aimer_.ahead = c.wantsAhead;
        ThreatEntry entry;
        StartFor(&entry, &aimer_, &subject_);
        entry.mode = 2;
        const uint32_t rays = entry.SendProbes(&queue_, true);
        const uint8_t* m = entry.ProbeMasks;
        EXPECT_EQ(m[0], c.masks[0]);
        EXPECT_EQ(m[1], c.masks[1]);
        EXPECT_EQ(m[2], c.masks[2]);
        // A mask in use is 9 here, which is two rays, so the total follows from how many starts
        // are in use.
        const uint32_t starts = (m[0] != 0) + (m[1] != 0) + (m[2] != 0);
        ASSERT_EQ(rays, 2 * starts);
        // Rays go start by start: each ray of a start leaves from that start's point.
        uint32_t ray = 0;
        for (int32_t start = 0; start < 3; ++start) {
            if (m[start] == 0) continue;
            // Starts 0 and 1 normally share the eyes as their point. What tells them apart is the
            // slot their mask sits in, not where the rays begin.
            const Vec4 from = start == 0 ? c.start0 : start == 1 ? eyes : aimer_.weaponPoint;
            EXPECT_NEAR(Length3(queue_.probes[ray].from - from), 0.0f, 1e-5f) << "start " << start;
            EXPECT_NEAR(Length3(queue_.probes[ray + 1].from - from), 0.0f, 1e-5f) << "start " << start;
            ray += 2;
        }
    }
    // Past the subject, the same record faces away from it; one entry probing again keeps
    // nothing of its last starts.
    aimer_.transform.position = Vec4{0.0f, 0.0f, 20.0f, 1.0f};
    ThreatEntry entry;
    StartFor(&entry, &aimer_, &subject_);
    entry.mode = 2;
    // The third pass repeats the first with the same entry. Slot 0 held 9 in between and must be
    // back at 0, which a mask left over from the last probe would break.
    for (const float z : {-1.0f, 1.0f, -1.0f}) {
        ProbeQueue::Reset(&queue_);
        aimer_.aiming = true;
        aimer_.record = CurrentTargetRecord{0, Vec4{0.0f, 0.0f, z, 0.0f}, 0, 0, Vec4{}};
        entry.SendProbes(&queue_, true);
        EXPECT_EQ(entry.ProbeMasks[0], z > 0.0f ? 9 : 0) << z;
        EXPECT_EQ(entry.ProbeMasks[1], z > 0.0f ? 0 : 9) << z;
    }
}

// A character subject is probed at its point, the raised point and its two named points
// (mask 57), all from start 0 here.
TEST_F(ProbeStartTest, ASubjectWhosePairIsBusyIsProbedFromAboveTheEyes) {
    CoveringPair pair;
    Character subject;
    subject.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    subject.pairHandle = pair.GetHandle();
    for (const uint32_t counter : {0u, 1u}) {
        ProbeQueue::Reset(&queue_);
        pair.engineCounterA = counter;
        ThreatEntry entry;
        StartFor(&entry, &aimer_, &subject);
        entry.mode = 2;
        ASSERT_EQ(entry.SendProbes(&queue_, true), 4u);
        ASSERT_EQ(entry.ProbeMasks[0], 57);
        // A counter of 0 leaves the start at the eyes, and 1 lifts it by 0.5. The mask is the same
        // in both, so being busy changes where the rays start and not what they aim at.
        const Vec4 expected = EyesOf(aimer_) + (counter > 0 ? Vec4{0.0f, 0.5f, 0.0f, 0.0f} : Vec4{});
        EXPECT_NEAR(Length3(queue_.probes[0].from - expected), 0.0f, 1e-5f) << counter;
    }
}

// The four rays of start 0 (targets 0, 3, 4 and 5 in that order), each stopped by the cover,
// by the subject, by something else, by the scene, or clear.
// The condition holds from the first read that finds the raised point clear while the owner's
// sight profile for the subject, chosen by the subject's state, takes in the subject's own point.
TEST_F(ProbeStartTest, AClearRaisedPointInTheOwnersViewHoldsTheCondition) {
    SightProfile blind{};
    SightProfile sees{};
    sees.primaryView.rangeOnly = 1;  // takes in every point
    VariantRecord grid{};
    // Fills the whole grid with a profile that sees nothing, then replaces one cell. Choosing any
    // other cell makes the first case fail.
    for (auto& row : grid.profiles)
        for (const SightProfile*& cell : row) cell = &blind;
    grid.profiles[2][2] = &sees;  // the profile for a subject that is itself aware
    // Shared by the subjects of all cases through a borrowed pointer, so it is declared outside
    // the loop and outlives them.
    AwarenessObject aware;
    aware.activeCount = 1;
    aware.stateB = 1;
    struct Case {
        const char* what;
        bool profiled;
        bool raisedClear;
        bool subjectStays;
        bool held;
    } cases[] = {
        {"clear and in view", true, true, true, true},
        {"clear without a sight profile", false, true, true, false},
        {"blocked though in view", true, false, true, false},
        {"the subject is gone by the read", true, true, false, false},
    };
    aimer_.variantSelector.owner = aimer_.GetHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeQueue::Reset(&queue_);
        aimer_.variantSelector.keyRecord = c.profiled ? &grid : nullptr;
        ThreatEntry entry;
        // On the heap so that a case can destroy the subject between sending the rays and reading
        // them.
        auto subject = std::make_unique<WorldEntity>();
        subject->transform.position = subject_.transform.position;
        subject->sight.awareness = &aware;
        StartFor(&entry, &aimer_, subject.get());
        entry.mode = 2;
        ASSERT_EQ(entry.SendProbes(&queue_, true), 2u);
        ASSERT_EQ(entry.ProbeMasks[0], 9) << "the subject's point, then the raised point";
        if (!c.subjectStays) subject.reset();
        // Place 1 is the raised point. The subject's own point stays blocked in every case, so the
        // condition cannot come from plain sight of it.
        Answer(entry, 2, c.raisedClear ? 0b10u : 0u);
        // Mask 9 leaves targets 4 and 5 out, so this batch has no news about bits 3 and 4, and the
        // read must not clear them.
        entry.Flags0 |= 0x18;
        entry.TakeProbeResults(&queue_);
        EXPECT_EQ(entry.ConditionSince == Now(), c.held);
        EXPECT_EQ(entry.Flags0 & 0x18, 0x18) << "unprobed named points keep what was seen of them";
    }
    // The grid is local while the aimer is a member, so the pointer is dropped before the grid
    // goes away.
    aimer_.variantSelector.keyRecord = nullptr;
    aimer_.variantSelector.owner = EntityHandle{};
}

TEST_F(ProbeStartTest, TheSubjectsCoverStandsInForItOnItsOwnPointsOnly) {
    WorldEntity wall;
    WorldEntity crate;
    CoveringPair pair;
    Character subject;
    subject.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    EntityHandle gone;
    {
        WorldEntity left;
        gone = left.GetHandle();
    }
    // The order must match the stoppers array below, which is indexed by these values. The scene
    // and nothing both map to null there; what separates them is that the scene's ray is answered
    // as blocked.
    enum Stopper { kScene, kWall, kCrate, kSubject, kNothing };
    struct Case {
        const char* what;
        bool aiming;  // along a record facing the subject: the rays leave from start 1
        bool paired;
        bool coverLive;
        int64_t relayAgo;  // -1: no relay
        Stopper rays[4];
        bool seen;
        uint8_t marked;  // Flags0 bits 3 and 4: the two named points seen
        bool pendingPost;
    };
    // A cover stopping a ray to the subject's point or a named point counts as seeing that point,
    // but not for the raised one. The post stays pending in those cases, because nothing was truly
    // clear; a clear named point or the subject's own body withdraws it. When the cover's handle
    // is stale, the relay's entity takes its place while its stamp is fresh: 100 units is, 600 is
    // not.
    const Case cases[] = {
        {"the cover stops the subject's point",
         false,
         true,
         true,
         -1,
         {kWall, kScene, kScene, kScene},
         true,
         0,
         true},
        {"the cover stops only the raised point",
         false,
         true,
         true,
         -1,
         {kScene, kWall, kScene, kScene},
         false,
         0,
         true},
        {"the cover stops a named point",
         false,
         true,
         true,
         -1,
         {kScene, kScene, kWall, kScene},
         false,
         0x08,
         true},
        {"something else stops it", false, true, true, -1, {kCrate, kScene, kScene, kScene}, false, 0, true},
        {"the subject's own body is no obstacle",
         false,
         true,
         true,
         -1,
         {kSubject, kScene, kScene, kScene},
         true,
         0,
         false},
        {"a clear first named point",
         false,
         true,
         true,
         -1,
         {kScene, kScene, kNothing, kScene},
         false,
         0x08,
         false},
        {"a clear second named point",
         false,
         true,
         true,
         -1,
         {kScene, kScene, kScene, kNothing},
         false,
         0x10,
         false},
        {"a gone cover and a fresh relay",
         false,
         true,
         false,
         100,
         {kWall, kScene, kScene, kScene},
         true,
         0,
         true},
        {"a gone cover and a relay 600 units old",
         false,
         true,
         false,
         600,
         {kWall, kScene, kScene, kScene},
         false,
         0,
         true},
        {"a gone cover and no relay",
         false,
         true,
         false,
         -1,
         {kWall, kScene, kScene, kScene},
         false,
         0,
         true},
        {"no pair", false, false, true, -1, {kWall, kScene, kScene, kScene}, false, 0, true},
        {"a clear first named point from the aim start",
         true,
         true,
         true,
         -1,
         {kScene, kScene, kNothing, kScene},
         false,
         0x08,
         false},
        {"the cover stops the aim start's ray",
         true,
         true,
         true,
         -1,
         {kWall, kScene, kScene, kScene},
         true,
         0,
         true},
    };
    const WorldEntity* stoppers[] = {nullptr, &wall, &crate, &subject, nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeQueue::Reset(&queue_);
        subject.pairHandle = c.paired ? pair.GetHandle() : EntityHandle{};
        pair.cover.handle = c.coverLive ? wall.GetHandle() : gone;
        // The relay names the wall in every case. The time set next decides whether that name
        // still counts.
        pair.relay.handle = wall.GetHandle();
        pair.relay.setAt = c.relayAgo < 0 ? kNeverTime : Now() - Units(c.relayAgo);
        aimer_.aiming = c.aiming;
        aimer_.record = CurrentTargetRecord{0, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0, 0, Vec4{}};
        ThreatEntry entry;
        StartFor(&entry, &aimer_, &subject);
        entry.mode = 2;
        ASSERT_EQ(entry.SendProbes(&queue_, true), 4u);
        // Aiming moves the same mask from slot 0 to slot 1. The results must not depend on which
        // start the rays left from.
        ASSERT_EQ(entry.ProbeMasks[c.aiming ? 1 : 0], 57);
        for (uint16_t i = 0; i < 4; ++i)
            ProbeQueue::ScriptAnswer(&queue_, static_cast<uint16_t>(entry.ProbeId + i), c.rays[i] != kNothing,
                                     stoppers[c.rays[i]], Vec4{});
        // Invalid beforehand, so a stamp equal to the present time can only have been written by
        // this read.
        entry.SeenStamp = kInvalidTime;
        entry.TakeProbeResults(&queue_);
        EXPECT_EQ((entry.Flags0 & 0x01) != 0, c.seen);
        EXPECT_EQ(entry.SeenStamp == Now(), c.seen);
        EXPECT_EQ(entry.Flags0 & 0x18, c.marked);
        // The numbering shifts here: target 3, the raised point, has no marked point, so targets 4
        // and 5 are kept at indices 2 and 3. The positions are stored even when the point was not
        // seen.
        EXPECT_EQ(entry.MarkedPoints[2], entry.ProbeTargets[4])
            << "each named point keeps where it was probed";
        EXPECT_EQ(entry.MarkedPoints[3], entry.ProbeTargets[5]);
        EXPECT_EQ((entry.Flags1 & KnowledgeEntry::kF1PendingPost) != 0, c.pendingPost)
            << "only a clear ray keeps the post back";
    }
}

// Both aim starts probe all six targets of a character subject; the first of the named
// points, the subject's point and the side points that either start sees sets both flags.
TEST_F(ProbeStartTest, TheAimFlagsTellWhichAimStartPassesTheFirstSightTestEitherPasses) {
    ASSERT_TRUE(Entity::SetNamedPoint(&characterSubject_, 0x51135e2ed62c85c3, Vec4{0.0f, 1.7f, 0.0f, 0.0f}));
    ASSERT_TRUE(Entity::SetNamedPoint(&characterSubject_, 0xaa3fb72a47b9dc8b, Vec4{0.0f, 1.2f, 0.0f, 0.0f}));
    aimer_.aiming = true;
    // The weapon flag together with mode 2 is what puts both aim starts to work while the ordinary
    // one stays idle.
    aimer_.record =
        CurrentTargetRecord{CurrentTargetRecord::kWeaponFlag, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0, 2, Vec4{}};
    struct Case {
        const char* what;
        uint8_t recordStartClear;
        uint8_t weaponStartClear;
        bool probing;
        uint8_t flags;
        uint8_t sidePoints;  // Flags0 bits 1 and 2: the side points seen from either start
    };
    // Bit 0 of the flags is the record's start and bit 1 the weapon's; 0x80 is unrelated and must
    // survive. In the first row the record's start sees a named point and the weapon just the
    // subject's point. Named points are tested first and one start passes, so the testing ends
    // there with 0x81. The raised point belongs to none of the tests, so seeing it alone clears
    // both bits.
    const Case cases[] = {
        {"a named point seen from the record's start only", 0x10, 0x01, true, 0x81, 0},
        {"a named point seen from the weapon only", 0x01, 0x20, true, 0x82, 0},
        {"the subject's point from the record's start", 0x01, 0x02, true, 0x81, 0x02},
        {"the side points from both", 0x02, 0x04, true, 0x83, 0x06},
        {"only the raised point: neither", 0x08, 0x08, true, 0x80, 0},
        {"the named points from both", 0x30, 0x30, true, 0x83, 0},
        {"not probing: the flags stay", 0x01, 0x00, false, 0x82, 0x06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeQueue::Reset(&queue_);
        ThreatEntry entry;
        StartFor(&entry, &aimer_, &characterSubject_);
        entry.mode = 2;
        entry.probing = c.probing;
        const uint32_t rays = entry.SendProbes(&queue_, true);
        ASSERT_EQ(entry.ProbeMasks[0], 0);
        const uint8_t mask = entry.ProbeMasks[1];
        ASSERT_EQ(entry.ProbeMasks[2], mask);
        // Six rays per start while probing and four without, because the side points drop out: 12
        // or 8 in total.
        const int32_t perStart = __builtin_popcount(mask);
        ASSERT_EQ(rays, 2u * static_cast<uint32_t>(perStart));
        // Ray places within a start follow the mask's bits.
        uint32_t clear = 0;
        int32_t place = 0;
        for (int32_t start = 0; start < 2; ++start) {
            const uint8_t seen = start == 0 ? c.recordStartClear : c.weaponStartClear;
            for (int32_t bit = 0; bit < 6; ++bit) {
                // Bits that were not probed take no place, so places and bits drift apart: with
                // mask 57, bit 3 is place 1. The place runs on over both starts, so with six rays
                // each the weapon's bit 5 is place 6 + 5 = 11.
                if ((mask & (1u << bit)) == 0) continue;
                if ((seen & (1u << bit)) != 0) clear |= 1u << place;
                ++place;
            }
        }
        Answer(entry, place, clear);
        // Begins with the weapon's bit and the unrelated one set, so a read that merely adds bits,
        // or wipes the whole byte, is caught.
        aimer_.aimFlags = 0x82;
        if (!c.probing) entry.Flags0 |= 0x06;  // unprobed side points keep what was seen of them
        entry.TakeProbeResults(&queue_);
        EXPECT_EQ(aimer_.aimFlags, c.flags);
        EXPECT_EQ(entry.Flags0 & 0x06, c.sidePoints);
        // Without probing the side points got no rays, so there is no new position to compare.
        if (!c.probing) continue;
        EXPECT_EQ(entry.MarkedPoints[0], entry.ProbeTargets[1])
            << "each side point keeps where it was probed";
        EXPECT_EQ(entry.MarkedPoints[1], entry.ProbeTargets[2]);
    }
}

}  // namespace

namespace {

TEST_F(ThreatTest, TheDebugTextNamesTheKindAndTheDisplayShowsEachMeterValue) {
    ThreatEntry entry;
    StartAbout(&entry, &subject_, 2);
    KnowledgeSwitches::logMirror = 1;
    // Both sides of the known range: 14 still gets its number, while 15 and -1 fall into the
    // common text and do not index past a table of names.
    const std::pair<int32_t, const char*> kinds[] = {
        {3, "kind 3"}, {14, "kind 14"}, {15, "kind: other"}, {-1, "kind: other"}};
    for (const auto& [kind, text] : kinds) {
        entry.Kind = kind;
        // Renewed for each kind, so a text logged for an earlier one cannot satisfy this check.
        ScopedLogCapture capture;
        entry.DebugText(nullptr);
        EXPECT_TRUE(capture.Contains(text)) << kind;
    }

    // The three inputs differ, so a mixed-up slot would show. The fourth value equals the largest
    // of them, 0.5, and not their sum, which would be 1.
    AwarenessMeter& meter = entry.Awareness;
    meter.LastSight.Stamped = 1;
    meter.Sight[2] = 0.5f;
    meter.HearingValue = 0.2f;
    meter.StatusValue = 0.3f;
    float values[4];
    entry.GetDisplayValues(values);
    EXPECT_FLOAT_EQ(values[0], 0.5f);
    EXPECT_FLOAT_EQ(values[1], 0.2f);
    EXPECT_FLOAT_EQ(values[2], 0.3f);
    EXPECT_FLOAT_EQ(values[3], 0.5f);
}

}  // namespace
