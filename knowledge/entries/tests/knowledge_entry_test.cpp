/*
 * Feeds records of several kinds to knowledge entries and checks the level, perception, stamps and
 * history log they leave behind. An entry is first bound to an owner by Initialise or the
 * fixture's Start; ApplyDescriptor then handles a record by its kind and may change the entry's
 * fields and append to the log. Matches tells whether an entry would take a record, without
 * applying it. Where a test switches the level itself, it calls SwitchToLevel and then SyncRunner
 * before it queries the entry. Times come from the fixture's clock, and the scene, navigation and
 * coordinator services are shared, so the tests that use them clear them.
 */
#include <gtest/gtest.h>

#include "character/class/request_queue.h"
#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "engine/actors/sight_world.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/history_log.h"
#include "knowledge/entries/tests/knowledge_fixture.h"
#include "navigation/nav_agent.h"
#include "options/tier_record4.h"

namespace {

using EntryTest = KnowledgeFixture;

TEST_F(EntryTest, ANewEntryIsInvalidWithAnIndexKeyNoLookupFinds) {
    KnowledgeEntryA entry;
    // The unset key is a null pointer with 0xffff as both index and generation, so it cannot be
    // mistaken for slot 0.
    const IndexedHandle key = entry.GetIndexKey();
    EXPECT_EQ(key.pointer, nullptr);
    EXPECT_EQ(key.index, 0xffff);
    EXPECT_EQ(key.generation, 0xffff);
    EXPECT_FALSE(key.IsValid());
    EXPECT_FALSE(entry.IsValid());
    EXPECT_EQ(entry.GetRunnerBlockSize(), 80u);
    // The runner is registered by construction alone, before Initialise has been called.
    EXPECT_TRUE(entry.Runner.IsRegistered());
}

TEST_F(EntryTest, InitialiseStartsWatchingFromTheDescriptor) {
    KnowledgeEntryA entry;
    TrackedRecordA event;
    // An event names its subject in the second handle; Initialise takes the entry's subject from
    // there.
    event.secondHandle = subject_.GetHandle();
    event.eventName = 0x1234;
    event.eventArg = 3;
    event.Stamp(Now());
    entry.Initialise(owner_.GetHandle(), &event, 77);

    EXPECT_TRUE(entry.IsValid());
    EXPECT_EQ(entry.Key, 77u);
    EXPECT_EQ(entry.Level, 0);
    EXPECT_NE(dynamic_cast<WatchState*>(entry.CurrentState()), nullptr);
    EXPECT_EQ(entry.CreatedAt, Now());
    EXPECT_NE(entry.Flags2 & KnowledgeEntry::kF2Initialised, 0);
    EXPECT_EQ(entry.Perception.descriptorValue, 0x1234u) << "an event's name is its value";
    EXPECT_EQ(entry.EventName, 0x1234u);
    EXPECT_EQ(entry.EventArg, 3);
    EXPECT_EQ(entry.LastAccepted, Now());
    EntityHandle subject;
    // The query fills the handle it is given and returns its address, hence the dereference.
    EXPECT_EQ(*entry.GetSubjectHandle(&subject), subject_.GetHandle());
    // Starting at level 0 stamps slot 0 of the sight levels; slot 1 stays unset, which is why a
    // new entry has no sighting yet.
    EXPECT_EQ(entry.SightLevelStamps[0], Now());
    EXPECT_EQ(entry.SightLevelStamps[1], kInvalidTime);
}

TEST_F(EntryTest, StampQueriesForAnyLevelLeaveLevelZeroOut) {
    KnowledgeEntryA entry;
    Start(&entry);
    GameTime out;
    // The level 0 stamps lie 50 units ahead, later than the others set below, so they would win
    // the search for the latest stamp if it looked at them.
    entry.HearLevelStamps[0] = Now() + Units(50);
    entry.SightLevelStamps[0] = Now() + Units(50);
    // An index of -1 asks for the latest stamp over the levels above 0; an index of 0 or more
    // reads that one slot.
    EXPECT_EQ(*entry.GetHearStamp(&out, -1), kInvalidTime);
    EXPECT_EQ(*entry.GetSightStamp(&out, -1), kInvalidTime);
    entry.HearLevelStamps[3] = Units(7);
    entry.HearLevelStamps[5] = Units(9);
    entry.SightLevelStamps[1] = Units(4);
    // Of the stamps 7 at level 3 and 9 at level 5 the later one is returned, whichever level it
    // belongs to.
    EXPECT_EQ(*entry.GetHearStamp(&out, -1), Units(9));
    EXPECT_EQ(*entry.GetSightStamp(&out, -1), Units(4));
    EXPECT_EQ(*entry.GetSightStamp(&out, 0), Now() + Units(50));
    EXPECT_EQ(*entry.TimeSinceSightBit3(&out), kInvalidTime) << "bit clear";
}

TEST_F(EntryTest, SightQueriesFollowTheSightLevelTheTickStamps) {
    KnowledgeEntryA entry;
    Start(&entry);
    GameTime out;
    // The sight queries read what Update stamps for the current sight level, so a changed level
    // needs an Update before it shows.
    entry.Update();
    EXPECT_FALSE(entry.IsSeen());
    EXPECT_FALSE(entry.IsSeenRecently());
    EXPECT_FALSE(entry.HasSighting()) << "level 0 is no sighting";
    EXPECT_EQ(*entry.GetLastSeenStamp(&out, -1), kInvalidTime);

    entry.SightLevel = 1;  // as a sight descriptor leaves it
    entry.Update();
    const GameTime seenAt = Now();
    EXPECT_TRUE(entry.IsSeen());
    EXPECT_TRUE(entry.IsSeenRecently());
    EXPECT_TRUE(entry.HasSighting());
    EXPECT_EQ(*entry.GetLastSeenStamp(&out, -1), seenAt);

    // Losing sight does not erase the stamp of level 1. HasSighting and the last seen stamp live
    // on, while IsSeen drops at once.
    entry.SightLevel = 0;
    Advance(30);
    entry.Update();
    EXPECT_FALSE(entry.IsSeen()) << "out of sight";
    EXPECT_TRUE(entry.IsSeenRecently()) << "30 units after the last sight";
    // The limit for a recent sight is inclusive: at 30 units it still counts, at 31 it no longer
    // does.
    Advance(1);
    EXPECT_FALSE(entry.IsSeenRecently());
    EXPECT_TRUE(entry.HasSighting());
    EXPECT_EQ(*entry.GetLastSeenStamp(&out, -1), seenAt);

    // IsNear takes a squared distance, so the limit is squared as well. The comparison is strict:
    // exactly at the limit is not near.
    const float near = KnowledgeEntry::kNearSightingDistance;
    EXPECT_TRUE(entry.IsNear(near * near - 0.01f));
    EXPECT_FALSE(entry.IsNear(near * near));
    KnowledgeEntryBase* base = &entry;
    EXPECT_TRUE(base->HasSighting()) << "callers reach the queries through the base";
}

TEST_F(EntryTest, KindBFlagsSetLevelsAndTheForgetDeadline) {
    // The previous levels run over 0 to 5 for hearing and 0 to 2 for sight, to show that the
    // resulting levels 5 and 2 do not depend on what the entry had before.
    for (int32_t previous = 0; previous <= 5; ++previous) {
        KnowledgeEntryA entry;
        Start(&entry);
        entry.PrevHearLevel = previous;
        entry.PrevSightLevel = previous % 3;
        TrackedRecordB b;
        b.perception.subjectHandle = subject_.GetHandle();
        b.flags = TrackedRecordB::kHeard | TrackedRecordB::kSeen | TrackedRecordB::kForget;
        b.Stamp(Now());
        entry.ApplyDescriptor(&b);
        EXPECT_EQ(entry.HearLevel, 5) << previous;
        EXPECT_EQ(entry.SightLevel, 2) << previous;
        // The forget flag sets a deadline 600 units ahead of the present time.
        EXPECT_EQ(entry.ForgetDeadline, Now() + Units(600));
        EXPECT_EQ(entry.Awareness.Stamps[2], Now()) << "the meter stamps a seen record";
        EXPECT_EQ(entry.Awareness.Stamps[8], Now()) << "and a heard one";
    }

    // An older record than the last accepted one is ignored.
    KnowledgeEntryA entry;
    Start(&entry);
    entry.LastAccepted = Now();
    TrackedRecordB old;
    old.flags = TrackedRecordB::kHeard;
    // One unit before the last accepted time is enough to be dropped, so the heard flag leaves the
    // hearing level at 0.
    old.Stamp(Now() - Units(1));
    entry.ApplyDescriptor(&old);
    EXPECT_EQ(entry.HearLevel, 0);
}

TEST_F(EntryTest, KindCSwitchesOnlyWhereItsTableAllows) {
    // allowed[target][from]
    const bool allowed[5][5] = {
        {false, true, false, false, false}, {true, false, false, true, true},
        {true, true, false, true, true},    {true, false, true, false, false},
        {true, false, false, true, false},
    };
    // Read the table by target row and source column: going from 0 to 1 is allowed[1][0], true,
    // while 2 to 0 is allowed[0][2], false. Level 2 can be left only for 3. The diagonal is false
    // because staying at a level is no switch.
    for (int32_t target = 0; target < 5; ++target) {
        for (int32_t from = 0; from < 5; ++from) {
            KnowledgeEntryA entry;
            Start(&entry, from);
            // The level in force began 10 units ago and the record's level begins now, so the
            // record is the newer one and the table alone decides.
            entry.LevelSince = Now() - Units(10);
            TrackedRecordC c;
            c.perception.subjectHandle = subject_.GetHandle();
            c.targetLevel = target;
            c.levelStamp = Now();
            entry.ApplyDescriptor(&c);
            const bool switched = entry.Level == target && target != from;
            EXPECT_EQ(switched, allowed[target][from]) << "from " << from << " to " << target;
        }
    }
}

TEST_F(EntryTest, KindCWithAValueCopiesThePerceptionButSwitchesOnlyToLevel2) {
    KnowledgeEntryA entry;
    Start(&entry);
    TrackedRecordC c;
    c.perception.subjectHandle = subject_.GetHandle();
    // The entry is at level 0, from where a switch to 1 is otherwise allowed. It is the value in
    // the perception that holds the level back here, while the perception itself is still copied.
    c.perception.valuePresent = 1;
    c.perception.descriptorValue = 0x55;
    c.targetLevel = 1;
    c.levelStamp = Now();
    entry.ApplyDescriptor(&c);
    EXPECT_EQ(entry.Perception.descriptorValue, 0x55u);
    EXPECT_EQ(entry.Level, 0);

    KnowledgeEntryA other;
    Start(&other);
    // The same record, value included, now aims at level 2 and does switch a fresh entry.
    c.targetLevel = 2;
    other.ApplyDescriptor(&c);
    EXPECT_EQ(other.Level, 2);
}

// An entry that has confirmed its subject, so positions it takes bring their reports.
class ConfirmedEntry : public KnowledgeEntry {
public:
    bool StateTestD() const override { return true; }
};

TEST_F(EntryTest, KindCTakesANewerPositionAndItsReportUnlessTheStampsAreEqual) {
    // Smaller numbers are newer. The stamps decide as a pair: an equal position is taken again if
    // its report is later, though the old report stays. An older position is refused together with
    // its report, however new that report is.
    struct Case {
        const char* what;
        int64_t positionAgo;  // the entry's is 10 units old
        int64_t reportedAgo;  // the entry's is 10 units old
        bool taken;
        bool reportTaken;
    } cases[] = {
        {"a later position with its report", 5, 5, true, true},
        {"an equal position with a later report keeps still", 10, 5, true, false},
        {"an equal position and report", 10, 10, false, false},
        {"an older position", 20, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfirmedEntry entry;
        Start(&entry);
        entry.Perception.lastPositionStamp = Now() - Units(10);
        entry.Perception.reportedStamp = Now() - Units(10);
        TrackedRecordC d;
        d.perception.subjectHandle = subject_.GetHandle();
        // The x values 3 and 7 mark the record's position and report, so the checks below can tell
        // which of the two reached the entry.
        d.perception.lastPosition.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
        d.perception.lastPositionStamp = Now() - Units(c.positionAgo);
        d.perception.reportedPosition.transform.position = Vec4{7.0f, 0.0f, 0.0f, 1.0f};
        d.perception.reportedStamp = Now() - Units(c.reportedAgo);
        d.targetLevel = 0;  // no switch: only the position is at stake
        d.Stamp(Now());
        entry.ApplyDescriptor(&d);
        EXPECT_EQ(entry.Perception.lastPosition.transform.position.x == 3.0f, c.taken);
        EXPECT_EQ(entry.Perception.reportedPosition.transform.position.x == 7.0f, c.reportTaken);
    }
}

// A character that names its front and back points.
class PointedCharacter : public Character {
public:
    bool GetNamedPoint(uint64_t name, Vec4* out) const override {
        // The first name is the front point and the second the back point. Here they differ by (2,
        // 0, 4), and that difference is the expected facing; it is not scaled to unit length.
        if (name != 0xaa3fb72a47b9dc8b && name != 0x51135e2ed62c85c3) return false;
        *out = name == 0xaa3fb72a47b9dc8b ? Vec4{3, 0, 5, 1} : Vec4{1, 0, 1, 1};
        return true;
    }
};

TEST_F(EntryTest, APositionFacesACharacterOrKind6SubjectFromItsBackToItsFrontPoint) {
    PointedCharacter character;
    WorldEntity plain;
    // The plain entity has no override to answer for its points, so they are stored for it through
    // Entity. Front minus back gives (0, 0, 1).
    ASSERT_TRUE(Entity::SetNamedPoint(&plain, 0xaa3fb72a47b9dc8b, Vec4{0, 0, 2, 0}));
    ASSERT_TRUE(Entity::SetNamedPoint(&plain, 0x51135e2ed62c85c3, Vec4{0, 0, 1, 0}));
    struct Case {
        const char* what;
        WorldEntity* subject;
        int32_t kind;
        bool faced;
    } cases[] = {
        {"a character subject", &character, 0, true},
        {"a plain subject of kind 0 keeps its facing", &plain, 0, false},
        {"a plain subject of kind 6", &plain, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KnowledgeEntryA entry;
        Start(&entry);
        entry.Perception.subjectHandle = c.subject->GetHandle();
        entry.Kind = c.kind;
        // No pair of points used here gives 9, so a facing that was left alone can be recognised.
        entry.Perception.facing = Vec4{9, 9, 9, 0};
        HandleAndTransform place;
        place.handle = c.subject->GetHandle();
        // SetPosition is what turns the facing. It looks at the subject already in the perception
        // and at the entry's kind, so both are set before it.
        entry.SetPosition(place, Now());
        if (!c.faced) {
            EXPECT_FLOAT_EQ(entry.Perception.facing.x, 9.0f);
            continue;
        }
        Vec4 front;
        Vec4 back;
        // A character answers through its virtual override and the plain entity through its stored
        // points, hence the two ways to fetch the same name.
        ASSERT_TRUE(c.subject == &character ? character.GetNamedPoint(0xaa3fb72a47b9dc8b, &front)
                                            : Entity::GetNamedPoint(&plain, 0xaa3fb72a47b9dc8b, &front));
        ASSERT_TRUE(c.subject == &character ? character.GetNamedPoint(0x51135e2ed62c85c3, &back)
                                            : Entity::GetNamedPoint(&plain, 0x51135e2ed62c85c3, &back));
        EXPECT_FLOAT_EQ(entry.Perception.facing.x, front.x - back.x);
        EXPECT_FLOAT_EQ(entry.Perception.facing.z, front.z - back.z);
    }
    // The plain entity is a local that was given stored points, so its state is dropped before it
    // goes out of scope.
    Entity::ForgetState(&plain);
}

TEST_F(EntryTest, ItemKindsReplaceAndArmFromFour) {
    KnowledgeEntryA entry;
    Start(&entry);
    // The armed flag is cleared first, so that the later check shows SetItemKind setting it.
    entry.Perception.flags &= ~PerceptionRecord::kArmed;
    entry.SetItemKind(3);
    EXPECT_EQ(entry.GetPerceivedItemKind(), 3);
    EXPECT_FALSE(entry.IsArmed());
    // Kind 0 does not replace a known kind: the 3 stays.
    entry.SetItemKind(0);
    EXPECT_EQ(entry.GetPerceivedItemKind(), 3);
    entry.SetItemKind(4);
    EXPECT_EQ(entry.GetPerceivedItemKind(), 4);
    EXPECT_TRUE(entry.IsArmed());
}

class DispatchTest : public KnowledgeFixture {
protected:
    void SetUp() override {
        KnowledgeFixture::SetUp();
        // The log writes into the array handed to it and is told its room of 8 records. Calling
        // Init again empties it, which a test that loops relies on.
        HistoryLog::Init(&log_, records_, 8);
    }
    // Builds an event about the fixture's subject, stamped now; a test then fills in an entity or
    // a point if it needs one. The argument 9 is there to be found again in the entry.
    TrackedRecordA Event(uint64_t name) {
        TrackedRecordA event;
        event.secondHandle = subject_.GetHandle();
        event.eventName = name;
        event.eventArg = 9;
        event.Stamp(Now());
        return event;
    }
    HistoryRecord records_[8];
    HistoryLog log_;
};

TEST_F(DispatchTest, TheForcedSearchEventSwitchesToLevel3UnlessThere) {
    KnowledgeEntryA entry;
    Start(&entry, 1);
    // An early start time that differs from the present, so a restart of the level's time is
    // visible.
    entry.LevelSince = Units(1);
    const TrackedRecordA event = Event(KnowledgeEntry::kForcedSearchEvent);
    entry.ApplyDescriptor(&event);
    EXPECT_EQ(entry.Level, 3);
    EXPECT_EQ(entry.LevelSince, Now());

    // The time moves on by 5 before the event is repeated. An entry already at level 3 keeps its
    // level and also the time that level began.
    Advance(5);
    const TrackedRecordA again = Event(KnowledgeEntry::kForcedSearchEvent);
    const GameTime since = entry.LevelSince;
    entry.ApplyDescriptor(&again);
    EXPECT_EQ(entry.Level, 3);
    EXPECT_EQ(entry.LevelSince, since);
}

TEST_F(DispatchTest, TheSearchEventLeavesKind12AloneButForTheEventFields) {
    KnowledgeEntryA entry;
    Start(&entry, 1);
    // For this kind the event is still accepted, stored and logged; what is left out is the
    // switch, so both the level and its start time stay.
    entry.Kind = 12;
    entry.History = &log_;
    const GameTime since = entry.LevelSince;
    const TrackedRecordA event = Event(KnowledgeEntry::kSearchEvent);
    entry.ApplyDescriptor(&event);
    EXPECT_EQ(entry.Level, 1);
    EXPECT_EQ(entry.LevelSince, since);
    EXPECT_EQ(entry.EventName, KnowledgeEntry::kSearchEvent);
    EXPECT_EQ(entry.EventArg, 9);
    EXPECT_EQ(entry.LastAccepted, Now());
    EXPECT_EQ(log_.Count, 1);
    EXPECT_EQ(records_[0].ValueA, kTrackedRecordATypeHash);

    // Of another kind, it searches.
    entry.Kind = 3;
    // The event is applied a second time with the same stamp. A record as old as the last accepted
    // one still passes; an older one is ignored.
    entry.ApplyDescriptor(&event);
    EXPECT_EQ(entry.Level, 3);
}

// A character probed from a point of its own, above its feet.
class ProbedCharacter : public Character {
public:
    Vec4* GetProbePosition(Vec4* out) const override {
        *out = transform.position + Vec4{0.0f, 1.5f, 0.0f, 0.0f};
        return out;
    }
};

// An entry whose alert a test sets.
class AlertableEntry : public KnowledgeEntry {
public:
    bool IsAlerted() const override { return alerted; }
    bool alerted = false;
};

// A revealing event makes its entity the subject at its probe point; the meter starts over only
// when the entity is the first subject the entry has.
TEST_F(DispatchTest, ARevealingEventNamesTheSubjectAndOnlyAFirstNamingRestartsTheMeter) {
    ProbedCharacter revealed;
    revealed.transform.position = Vec4{3.0f, 0.0f, 7.0f, 1.0f};
    // The two passes differ in whether the subject handle is cleared before the event arrives.
    for (const bool hadSubject : {false, true}) {
        SCOPED_TRACE(hadSubject ? "a subject already" : "no subject yet");
        KnowledgeEntryA entry;
        Start(&entry);
        entry.History = &log_;
        if (!hadSubject) entry.Perception.subjectHandle.Clear();
        // A value of 0.5 shows whether the meter was restarted: it falls to 0 on a first naming
        // and stays when a subject was already known.
        entry.Awareness.HearingValue = 0.5f;
        TrackedRecordA event = Event(KnowledgeEntry::kRevealEventC);
        // The event's second handle still names the fixture's subject; the entity given here takes
        // precedence and becomes the entry's subject.
        event.eventEntity = revealed.GetHandle();
        entry.ApplyDescriptor(&event);
        EXPECT_EQ(entry.Perception.subjectHandle, revealed.GetHandle());
        EXPECT_FLOAT_EQ(entry.Perception.lastPosition.transform.position.z, 7.0f);
        EXPECT_FLOAT_EQ(entry.Perception.lastPosition.transform.position.y, 1.5f) << "the probe point";
        EXPECT_NE(entry.Flags2 & KnowledgeEntry::kF2PositionPending, 0);
        EXPECT_EQ(entry.EventStamps[0], Now());
        EXPECT_FLOAT_EQ(entry.Awareness.HearingValue, hadSubject ? 0.5f : 0.0f);
        EXPECT_EQ(entry.Awareness.Direct, hadSubject ? 0 : 1) << "a first naming counts as direct";
        // Other kinds of record may be in the log too, so only the position records are counted
        // and checked.
        int32_t positions = 0;
        for (int32_t i = 0; i < log_.Count; ++i) {
            if (records_[i].Kind != HistoryRecord::kPosition) continue;
            ++positions;
            EXPECT_EQ(records_[i].Extra, 0u) << "the position is not a reported one";
        }
        EXPECT_GT(positions, 0);
        // Both passes write to the same log, so it is emptied for the second pass to count its own
        // records.
        HistoryLog::Init(&log_, records_, 8);
    }
}

// An alerted entry told where its subject is goes searching there; one already searching keeps
// the time it began, and an event whose entity is gone changes nothing. (A confirmed entry takes
// no revealing event at all.)
TEST_F(DispatchTest, ARevealingEventSendsAnAlertedEntrySearching) {
    struct Case {
        const char* what;
        int32_t level;
        bool alerted;
        bool entityLives;
        int32_t after;
        bool sinceNow;
    } cases[] = {
        {"alerted", 1, true, true, 3, true},
        {"already searching", 3, true, true, 3, false},
        {"not alerted", 1, false, true, 1, false},
        {"the entity is gone", 1, true, false, 1, false},
    };
    WorldEntity revealed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlertableEntry entry;
        Start(&entry, c.level);
        entry.alerted = c.alerted;
        // A start time that is not the present. The row already at level 3 must keep it, while the
        // alerted row at level 1 must replace it.
        entry.LevelSince = Units(1);
        TrackedRecordA event = Event(KnowledgeEntry::kRevealEventA);
        // For the row without a living entity the event's entity handle stays unset, and the entry
        // then keeps its old subject, level and time.
        if (c.entityLives) event.eventEntity = revealed.GetHandle();
        entry.ApplyDescriptor(&event);
        EXPECT_EQ(entry.Level, c.after);
        EXPECT_EQ(entry.CurrentState()->GetLevel(), c.after) << "the switch is applied at once";
        EXPECT_EQ(entry.LevelSince, c.sinceNow ? Now() : Units(1));
        EXPECT_EQ(entry.Perception.subjectHandle,
                  c.entityLives ? revealed.GetHandle() : subject_.GetHandle());
    }
}

TEST_F(DispatchTest, TheThirdStampEventStampsAndPlainRecordsAreIgnoredWhole) {
    KnowledgeEntryA entry;
    Start(&entry);
    entry.History = &log_;
    const TrackedRecordA event = Event(KnowledgeEntry::kThirdStampEvent);
    entry.ApplyDescriptor(&event);
    EXPECT_EQ(entry.EventStamps[2], Now());

    const int32_t logged = log_.Count;
    const GameTime accepted = entry.LastAccepted;
    // Time moves on before the plain record is stamped; had the record been accepted, the last
    // accepted time would differ.
    Advance(3);
    TrackedHandleRecord plain;
    plain.Handle = subject_.GetHandle();
    plain.Stamp(Now());
    entry.ApplyDescriptor(&plain);
    EXPECT_EQ(log_.Count, logged);
    EXPECT_EQ(entry.LastAccepted, accepted);
}

TEST_F(DispatchTest, ALevelZeroSightAfterNoneIsAppliedButNotLogged) {
    KnowledgeEntryA entry;
    Start(&entry);
    entry.History = &log_;
    TrackedRecordE sight;
    sight.firstHandle = subject_.GetHandle();
    // These mode bits make a sight of level 0. It still refreshes the entry, but an entry that had
    // no sight before gets no log record from it.
    sight.modeBits = 1;
    sight.Stamp(Now());
    entry.ApplyDescriptor(&sight);
    EXPECT_EQ(entry.LastRefresh, Now());
    EXPECT_EQ(log_.Count, 0);

    sight.modeBits = 3;
    // The record is used again, so its stamp is first set back to unset and then given the present
    // time.
    sight.StampTime = kInvalidTime;
    sight.Stamp(Now());
    entry.ApplyDescriptor(&sight);
    int32_t received = 0;
    // Applying a sight may log other kinds as well, so the received records are counted apart from
    // the total.
    for (int32_t i = 0; i < log_.Count; ++i) received += records_[i].Kind == HistoryRecord::kReceived ? 1 : 0;
    EXPECT_EQ(received, 1);
}

TEST_F(DispatchTest, AStatusRecordThatIsNotAcceptedKeepsOnlyItsStamp) {
    KnowledgeEntryA entry;
    Start(&entry);
    entry.History = &log_;
    TrackedRecordD status;  // no live second target: no data, so not accepted
    status.eventStamp = Now();
    // The record is 2 units old, and the entry keeps that time, not the moment at which the record
    // was applied.
    status.Stamp(Now() - Units(2));
    const GameTime accepted = entry.LastAccepted;
    entry.ApplyDescriptor(&status);
    EXPECT_EQ(entry.KindDStamp, Now() - Units(2));
    EXPECT_EQ(entry.LastAccepted, accepted);
    EXPECT_EQ(log_.Count, 0);
}

TEST_F(DispatchTest, MatchingGatesByDistanceWithTheStatusRadiusForStatusRecords) {
    KnowledgeEntryA entry;
    Start(&entry);
    HandleAndTransform here;
    HandleAndTransform::Init(&here);
    entry.SetPosition(here, Now());

    // Halfway between the two radii is too far for an event and near enough for a status record,
    // so one distance shows which radius is used.
    const float between = (KnowledgeEntry::kMatchRadius + KnowledgeEntry::kStatusMatchRadius) / 2;
    TrackedRecordD status;
    status.secondTarget = subject_.GetHandle();
    status.target.transform.position = {between, 0, 0, 1};
    EXPECT_TRUE(entry.Matches(&status));

    TrackedRecordA event = Event(1);
    event.eventPoint = {between, 0, 0, 1};
    EXPECT_FALSE(entry.Matches(&event));
    event.eventPoint = {1, 0, 0, 1};
    EXPECT_TRUE(entry.Matches(&event));

    // About another subject: never.
    WorldEntity someoneElse;
    status.secondTarget = someoneElse.GetHandle();
    EXPECT_FALSE(entry.Matches(&status));
}

// The answer an entry class that guards its owner gives.
class GuardedEntry : public KnowledgeEntry {
public:
    bool IsGuarded() const override { return true; }
};

TEST_F(DispatchTest, AGuardingVariantAOwnersSuspectingEntryMatchesOnlyStatusRecords) {
    // Three things must hold for the restriction: the owner is a variant A, the entry is guarded,
    // and its level is 1. The checks below lift the level first and then the owner's class.
    CharacterVariantA variant;
    variant.clock = &clock_;
    GuardedEntry entry;
    entry.Initialise(variant.GetHandle(), nullptr, 1);
    entry.Perception.subjectHandle = subject_.GetHandle();
    // The switch is followed by SyncRunner so that the entry is settled at level 1 before Matches
    // is asked.
    entry.SwitchToLevel(1);
    entry.SyncRunner();
    const TrackedRecordA event = Event(1);
    TrackedRecordD status;
    status.secondTarget = subject_.GetHandle();
    EXPECT_FALSE(entry.Matches(&event));
    EXPECT_TRUE(entry.Matches(&status));

    // At another level, or for an owner of another class, every admitted record matches.
    entry.SwitchToLevel(2);
    entry.SyncRunner();
    EXPECT_TRUE(entry.Matches(&event));
    GuardedEntry otherOwner;
    // This entry is guarded and at level 1 as well, but belongs to the fixture's owner; the class
    // of the owner is the one difference.
    Start(&otherOwner, 1);
    EXPECT_TRUE(otherOwner.Matches(&event));
    variant.clock = GetEntityClock();
}

TEST_F(DispatchTest, SameAsWithoutPositionsComparesSubjectsAndLevels) {
    KnowledgeEntryA a;
    KnowledgeEntryA b;
    Start(&a, 2);
    Start(&b, 2);
    HandleAndTransform place;
    HandleAndTransform::Init(&place);
    a.SetPosition(place, Now());
    // The second entry is put 100 away on the x axis, with the same subject and level. A true
    // second argument leaves that distance out of the comparison; false makes the two entries
    // differ.
    place.transform.position = {100, 0, 0, 1};
    b.SetPosition(place, Now());
    EXPECT_FALSE(a.SameAs(&b, false));
    EXPECT_TRUE(a.SameAs(&b, true));
    // With positions left out, unequal levels are still enough to make the entries differ.
    b.SwitchToLevel(3);
    b.SyncRunner();
    EXPECT_FALSE(a.SameAs(&b, true));
}

// An entry about a character that stands at the origin, last seen at `seen`.
class EntryPlaceTest : public KnowledgeFixture {
protected:
    void SetUp() override {
        KnowledgeFixture::SetUp();
        // Boxes and walkable areas live in shared services, not in the fixture. They are cleared
        // before a test and again in TearDown, so none leaks into another test.
        SpatialScene::Clear();
        NavigationService::Reset();
        SharedSettingsRecord::Reset(GetSharedSettingsRecord());
        Start(&entry_);
        // Start binds the entry to the fixture's plain subject; these tests need a character, so
        // the handle is replaced afterwards.
        entry_.Perception.subjectHandle = character_.GetHandle();
    }
    void TearDown() override {
        SpatialScene::Clear();
        NavigationService::Reset();
        KnowledgeFixture::TearDown();
    }
    // Sets the flag along with the position, since the queries treat a position as known by its
    // flag and not by its value.
    void Seen(const Vec4& seen) {
        entry_.Perception.flags |= PerceptionRecord::kPositionUpdated;
        entry_.Perception.lastPosition.transform.position = seen;
    }
    // The reported position has a flag of its own, so it can be present without a seen one.
    void Reported(const Vec4& reported) {
        entry_.Perception.flags |= PerceptionRecord::kReportedFromDescriptor;
        entry_.Perception.reportedPosition.transform.position = reported;
    }

    Character character_;
    KnowledgeEntryA entry_;
};

TEST_F(EntryPlaceTest, AReportedPositionIsBeyondReachOnlyPastTheScaledReach) {
    // The expected reach comes from the same settings as the entry's, so the test holds for
    // whatever values they have. The rows stay 10 percent off the limit to keep rounding out of
    // it.
    const float reach = GetSharedSettingsRecord()->defaultReach * GetTierRecord4()->reachScale;
    EXPECT_FALSE(entry_.IsBeyondReach()) << "nothing reported";
    struct Case {
        float distance;
        bool beyond;
    } cases[] = {{0.0f, false}, {reach * 0.9f, false}, {reach * 1.1f, true}};
    for (const Case& c : cases) {
        Reported({c.distance, 0, 0, 1});
        EXPECT_EQ(entry_.IsBeyondReach(), c.beyond) << c.distance;
    }
    // The last row left a report beyond reach, so the false answer comes from the cleared subject
    // alone.
    entry_.Perception.subjectHandle.Clear();
    EXPECT_FALSE(entry_.IsBeyondReach()) << "no subject";
}

TEST_F(EntryPlaceTest, TheOwnerReachesAndNavigatesOnlyToAKnownPosition) {
    // No area has this index, so a successful query has to overwrite it.
    int32_t area = -1;
    EXPECT_FALSE(entry_.CanReach(10.0f)) << "no position";
    EXPECT_FALSE(entry_.CanNavigateTo(&area));

    Seen({4, 0, 0, 1});
    EXPECT_TRUE(entry_.CanReach(10.0f));
    EXPECT_FALSE(entry_.CanReach(3.0f)) << "too far";
    // The box stands across the line at x 1.5 to 2.5, in front of the position at x 4. The same
    // range of 10 that succeeded above now fails because of it.
    ASSERT_GE(SpatialScene::AddBox({1.5f, -1, -1, 1}, {2.5f, 1, 1, 1}, {nullptr, 0, 1}), 0);
    EXPECT_FALSE(entry_.CanReach(10.0f)) << "the line is blocked";

    EXPECT_FALSE(entry_.CanNavigateTo(&area)) << "no walkable area";
    // The first area lies at x -20 to -10 and does not hold the position at x 4; the second does.
    // The query must return the index of the area that holds the position, not simply the first
    // one.
    NavigationService::AddWalkableArea({-20, -1, -20, 1}, {-10, 1, -10, 1});
    const int32_t holding = NavigationService::AddWalkableArea({-5, -1, -5, 1}, {5, 1, 5, 1});
    ASSERT_TRUE(entry_.CanNavigateTo(&area));
    EXPECT_EQ(area, holding);
}

TEST_F(EntryPlaceTest, FeedbackAndSubjectStampsNeedACharacterSubject) {
    Seen({4, 0, 0, 1});
    Vec4 out{};
    Vec4 target{};
    // Taken as the fallback to compare with: without a recent enough sight the feedback query
    // returns this point.
    entry_.GetTargetPoint(&target, false, false, nullptr);
    entry_.SightLevelStamps[1] = Now() - Units(100);
    entry_.GetFeedbackOrReported(&out);
    EXPECT_EQ(out.x, target.x) << "not perceived within 75 units";
    // A sight 50 units old lies inside the limit of 75 where one of 100 did not, so the answer
    // changes to the character's own feedback point.
    entry_.SightLevelStamps[1] = Now() - Units(50);
    Vec4 feedback{};
    character_.GetFeedbackPoint(&feedback);
    entry_.GetFeedbackOrReported(&out);
    EXPECT_EQ(out.x, feedback.x);
    EXPECT_EQ(out.y, feedback.y);

    GameTime since;
    EXPECT_EQ(*entry_.TimeSinceSubjectStamp(&since), kInvalidTime) << "never stamped";
    // The character's own stamp is read through the subject handle. At 20 units old it gives an
    // age of 20, and with the plain entity as subject the answer is the invalid time again.
    character_.ownStamp = Now() - Units(20);
    EXPECT_EQ(*entry_.TimeSinceSubjectStamp(&since), Units(20));
    WorldEntity plain;
    entry_.Perception.subjectHandle = plain.GetHandle();
    EXPECT_EQ(*entry_.TimeSinceSubjectStamp(&since), kInvalidTime) << "no character";
}

TEST_F(EntryTest, AVariantAOwnerProbesFromItsOwnHeight) {
    KnowledgeEntryA plain;
    Start(&plain);
    CharacterVariantA variant;
    // The variant is made outside the fixture, so it is given the fixture's clock to share its
    // time.
    variant.clock = &clock_;
    KnowledgeEntryA raised;
    raised.Initialise(variant.GetHandle(), nullptr, 1);
    Vec4 a{}, b{};
    plain.GetProbePoint(&a);
    raised.GetProbePoint(&b);
    // The expected height is the offset alone. The owner's class chooses between the two offsets:
    // the second for the fixture's owner, the first for a variant A.
    EXPECT_FLOAT_EQ(a.y, KnowledgeEntry::kSecondProbeOffset.y);
    EXPECT_FLOAT_EQ(b.y, KnowledgeEntry::kFirstProbeOffset.y);
    TargetDescription description{};
    // Without a known position GetTargetDescription returns false and there would be no bytes to
    // look at.
    raised.Perception.flags |= PerceptionRecord::kPositionUpdated;
    ASSERT_TRUE(raised.GetTargetDescription(&description));
    EXPECT_EQ(description.bytes[3], 1) << "the owner is a variant A";
    EXPECT_EQ(description.bytes[0], 0);
    variant.clock = GetEntityClock();
}

}  // namespace

namespace {

// An owner that takes relayed requests into a queue of its own.
class RelayingOwner : public Character {
public:
    // A null return stands for an owner without a queue. The queue itself still exists, so a test
    // can check that nothing was put into it.
    RequestQueue* GetRequestQueue() override { return keepsQueue ? &queue : nullptr; }
    RequestQueue queue;
    bool keepsQueue = true;
};

class PrimaryOnlyKnowledge : public ActorKnowledge {
public:
    PrimaryOnlyKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class DownableEntity : public WorldEntity {
public:
    bool IsOutOfAction() const override { return down; }
    bool down = false;
};

}  // namespace

// Each case breaks one gate of the relay; only with every gate holding does the owner's queue
// get the one request.
TEST_F(DispatchTest, AnEngagedAimingOwnerOfTheRelayingModuleGetsOneRelayRequestPerEntry) {
    constexpr uint64_t kRelayRole = 0x3452d12a5fdb629e;
    // The registry is global: it is emptied and started here so that owners can join a
    // coordinator, and emptied again at the end.
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    // The relay wants type code 6; 5 serves as a type record that is present but wrong, apart from
    // the row with no record at all.
    CharacterTypeRecord aiming;
    aiming.typeCode = 6;
    CharacterTypeRecord other;
    other.typeCode = 5;
    DownableEntity plainSubject;
    Character characterSubject;

    struct Case {
        const char* what;
        bool primary;
        int32_t primaryLevel;
        const CharacterTypeRecord* type;
        int32_t module;
        bool subjectDown;
        bool subjectIsCharacter;
        bool coordinator;
        bool holdsRole;
        bool keepsQueue;
        int32_t requests;
    };
    const Case cases[] = {
        {"every gate holds", true, 2, &aiming, 3, false, false, true, false, true, 1},
        {"no primary entry", false, 2, &aiming, 3, false, false, true, false, true, 0},
        {"a primary entry only watching", true, 1, &aiming, 3, false, false, true, false, true, 0},
        {"no type record", true, 2, nullptr, 3, false, false, true, false, true, 0},
        {"another type code", true, 2, &other, 3, false, false, true, false, true, 0},
        {"another module active", true, 2, &aiming, 2, false, false, true, false, true, 0},
        {"a subject out of action", true, 2, &aiming, 3, true, false, true, false, true, 0},
        {"a subject of class Y", true, 2, &aiming, 3, false, true, true, false, true, 0},
        {"no coordinator", true, 2, &aiming, 3, false, false, false, false, true, 0},
        {"the owner holds the relay role", true, 2, &aiming, 3, false, false, true, true, true, 0},
        {"an owner without a queue", true, 2, &aiming, 3, false, false, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RelayingOwner owner;
        owner.clock = &clock_;
        owner.typeRef.typeRecord = c.type;
        owner.activeModuleIndex = c.module;
        owner.keepsQueue = c.keepsQueue;
        // The owner has to join a coordinator before it can take a role in it, so this comes ahead
        // of TakeRole.
        Character::JoinCoordinator(&owner);
        ASSERT_NE(Character::GetCoordinator(&owner), nullptr);
        if (c.holdsRole) {
            ASSERT_TRUE(ActorCoordinator::TakeRole(Character::GetCoordinator(&owner), &owner, kRelayRole, 0));
        }
        // The row without a coordinator joins like the others and then loses its registry entry,
        // so the join itself is checked in every row.
        if (!c.coordinator) owner.registryEntry = nullptr;
        KnowledgeEntryA primary;
        primary.Initialise(owner.GetHandle(), nullptr, 2);
        primary.Perception.subjectHandle = subject_.GetHandle();
        // At level 2 the primary entry counts as engaged; at level 1 it only watches, and the
        // relay stays silent.
        primary.SwitchToLevel(c.primaryLevel);
        primary.SyncRunner();
        PrimaryOnlyKnowledge knowledge;
        knowledge.primary = c.primary ? &primary : nullptr;
        owner.knowledge = &knowledge;
        plainSubject.down = c.subjectDown;
        TrackedRecordA event = Event(0x1234);
        event.secondHandle = c.subjectIsCharacter ? characterSubject.GetHandle() : plainSubject.GetHandle();

        KnowledgeEntryB entry;
        // The relay runs inside Initialise and reads the owner as it is at that moment, so the
        // type, module, role, knowledge and subject are all set before this call.
        entry.Initialise(owner.GetHandle(), &event, 5);
        EXPECT_EQ(entry.Key, 5u) << "initialised first, whatever the relay";
        // The count is read from the owner's member and not through GetRequestQueue, so it can
        // also be checked in the row where that returns null.
        ASSERT_EQ(owner.queue.count, c.requests);
        if (c.requests == 1) {
            // The request carries no subject and an index of -1; its type is all that it tells the
            // owner.
            EXPECT_EQ(owner.queue.requests[0].type, 0xf90bc499578fbfd8u);
            EXPECT_FALSE(owner.queue.requests[0].subject.IsSet());
            EXPECT_EQ(owner.queue.requests[0].index, -1);
        }
        // Knowledge is destroyed before the owner, so the pointer is cleared first. The role is
        // then dropped while the owner still belongs to the coordinator, and leaving comes last.
        owner.knowledge = nullptr;
        if (c.holdsRole) ActorCoordinator::DropRole(Character::GetCoordinator(&owner), &owner, kRelayRole);
        Character::LeaveCoordinator(&owner);
    }
    // An owner that left the world relays nothing.
    EntityHandle goneOwner;
    {
        // The inner scope destroys the owner while its handle is kept, which gives a handle that
        // was once valid and no longer resolves. Initialise must still store the key.
        RelayingOwner left;
        goneOwner = left.GetHandle();
    }
    const TrackedRecordA event = Event(0x1234);
    KnowledgeEntryB orphan;
    orphan.Initialise(goneOwner, &event, 6);
    EXPECT_EQ(orphan.Key, 6u);
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

namespace {

// An entry alarmed and marked as a test sets.
class MarkedEntry : public KnowledgeEntry {
public:
    bool IsAlarmed() const override { return alarmed; }
    bool IsMarked() const override { return marked; }
    bool alarmed = true;
    bool marked = true;
};

TEST_F(EntryTest, AnAlarmedEntryAimsAtItsMarkedPoints) {
    MarkedEntry entry;
    Start(&entry);
    // The points lie at x 10, 20, 30 and 40, so the x of a target tells which one was picked.
    for (int32_t i = 0; i < 4; ++i) entry.MarkedPoints[i] = Vec4{10.0f * static_cast<float>(i + 1), 0, 0, 1};
    Vec4 probe{};
    entry.GetProbePoint(&probe);
    // The probe point must stay clear of the marked points, or a fallback to it could not be told
    // from a pick.
    ASSERT_LT(probe.x, 5.0f);
    // The third point is taken ahead of the first and even with the flag set, though that flag
    // makes the first give way to the probe point. The marked result is true for the third and
    // false for the first and second.
    const struct {
        const char* what;
        uint8_t flags;
        bool flag;
        bool alarmed;
        float x;
        bool marked;
    } cases[] = {
        {"the first marked point", KnowledgeEntry::kF0MarkedFirst, false, true, 10.0f, false},
        {"the second", KnowledgeEntry::kF0MarkedSecond, false, true, 20.0f, false},
        {"the third before the others", KnowledgeEntry::kF0MarkedThird | KnowledgeEntry::kF0MarkedFirst, true,
         true, 30.0f, true},
        {"bit 0 keeps the probe point", 0x01 | KnowledgeEntry::kF0MarkedFirst, false, true, probe.x, false},
        {"the flag keeps the probe point", KnowledgeEntry::kF0MarkedFirst, true, true, probe.x, false},
        {"not alarmed", KnowledgeEntry::kF0MarkedFirst, false, false, probe.x, false},
    };
    for (const auto& c : cases) {
        entry.Flags0 = c.flags;
        entry.alarmed = c.alarmed;
        Vec4 out{};
        // Starts as the opposite of the expected value, so the call has to write the result in
        // each row, also when it is false.
        bool marked = !c.marked;
        entry.GetTargetPoint(&out, c.flag, false, &marked);
        EXPECT_FLOAT_EQ(out.x, c.x) << c.what;
        EXPECT_EQ(marked, c.marked) << c.what;
    }

    // The last row left the entry not alarmed, and a marked point is not used in that state.
    entry.alarmed = true;
    entry.Flags0 = KnowledgeEntry::kF0MarkedFourth;
    Vec4 out{};
    bool marked = false;
    // The variant with facing picks the fourth point, x 40, and reports it as marked just like the
    // third.
    entry.GetTargetPointWithFacing(&out, false, &marked);
    EXPECT_FLOAT_EQ(out.x, 40.0f);
    EXPECT_TRUE(marked);
}

TEST_F(EntryTest, StimulusAndStampQueriesReadTheirOwnStamps) {
    KnowledgeEntryA entry;
    Start(&entry);
    // Slot 5 counts as hearing. Asking for stimulus 0 or 2 finds it, while 3, which asks for
    // sight, does not.
    entry.Awareness.Stamps[5] = Now();  // heard, not seen
    EXPECT_TRUE(entry.CheckRecentStimulus(0, Units(10), true)) << "any stimulus";
    EXPECT_TRUE(entry.CheckRecentStimulus(2, Units(10), true));
    EXPECT_FALSE(entry.CheckRecentStimulus(3, Units(10), true));

    GameTime out;
    // The age is read from event stamp 3 and only while this flag is set; with the flag clear the
    // query gives the invalid time.
    entry.Flags2 |= KnowledgeEntry::kF2PartialSight;
    entry.EventStamps[3] = Now() - Units(5);
    EXPECT_EQ(*entry.TimeSinceSightBit3(&out), Units(5));

    TargetDescription description{};
    EXPECT_FALSE(entry.GetTargetDescription(&description)) << "no position";
}

}  // namespace

namespace {

TEST_F(DispatchTest, APartialSightSetsItsFlagAndStampOnceAndAFullSightClearsIt) {
    KnowledgeEntryA entry;
    Start(&entry);
    TrackedRecordE sight;
    sight.firstHandle = subject_.GetHandle();
    // The partial bit is added to the bits of a sight that saw the subject, so the record is both
    // a real sight and an incomplete one.
    sight.modeBits = 3 | TrackedRecordE::kPartial;
    sight.Stamp(Now());
    entry.ApplyDescriptor(&sight);
    EXPECT_NE(entry.Flags2 & KnowledgeEntry::kF2PartialSight, 0);
    EXPECT_EQ(entry.EventStamps[3], Now());

    const GameTime first = Now();
    // The second partial sight comes 2 units later, so a stamp that was renewed would differ from
    // the first.
    Advance(2);
    sight.StampTime = kInvalidTime;
    sight.Stamp(Now());
    entry.ApplyDescriptor(&sight);
    EXPECT_EQ(entry.EventStamps[3], first) << "still partial: the stamp keeps the start";

    // The same sight without the partial bit is a full one and takes the flag away again.
    sight.modeBits = 3;
    sight.StampTime = kInvalidTime;
    sight.Stamp(Now());
    entry.ApplyDescriptor(&sight);
    EXPECT_EQ(entry.Flags2 & KnowledgeEntry::kF2PartialSight, 0);
}

// Only a subject with a live controller state is held to the level rules.
TEST_F(DispatchTest, ASuspectingEntryRefusesRecordsAimedAtStandingDown) {
    AttachedStateB state;
    // The subject belongs to the fixture and the state is a local, so the pointer is cleared
    // before the test returns.
    subject_.attachedState = &state;
    for (int32_t level : {0, 1, 2}) {
        KnowledgeEntryA entry;
        Start(&entry, level);
        TrackedRecordB b;
        b.perception.subjectHandle = subject_.GetHandle();
        b.targetLevel = 4;
        b.Stamp(Now());
        EXPECT_EQ(entry.Matches(&b), level != 1) << level;
        // The same record aimed at level 3 matches from levels 0, 1 and 2, so the refusal at level
        // 1 is tied to the target 4 and not to the record as such.
        b.targetLevel = 3;
        EXPECT_TRUE(entry.Matches(&b)) << level;
    }
    subject_.attachedState = nullptr;
}

TEST_F(DispatchTest, AnEventExactlyAtTheMatchRadiusStillMatches) {
    KnowledgeEntryA entry;
    Start(&entry);
    HandleAndTransform here;
    HandleAndTransform::Init(&here);
    entry.SetPosition(here, Now());
    TrackedRecordA event = Event(1);
    // The entry sits at the origin, so the distance equals the radius exactly; the comparison is
    // inclusive.
    event.eventPoint = {KnowledgeEntry::kMatchRadius, 0, 0, 1};
    EXPECT_TRUE(entry.Matches(&event));
}

}  // namespace

namespace {

TEST_F(DispatchTest, ARecordThatRaisesTheLevelCarriesTheTimeTheLevelBegan) {
    KnowledgeEntryA entry;
    Start(&entry);
    TrackedRecordB b;
    b.perception.subjectHandle = subject_.GetHandle();
    b.targetLevel = 2;
    // The level began 7 units before the record was stamped. The entry takes that start time over
    // and does not count the level from the moment of the switch.
    b.levelSinceStamp = Now() - Units(7);
    b.Stamp(Now());
    entry.ApplyDescriptor(&b);
    EXPECT_EQ(entry.Level, 2);
    EXPECT_EQ(entry.LevelSince, Now() - Units(7));
}

}  // namespace

namespace {

// A confirmed entry that wants, or not, a partly seen position as a reported one.
class ReportingEntry : public KnowledgeEntry {
public:
    bool StateTestD() const override { return true; }
    bool WantsReportedPosition() const override { return wants; }
    bool wants = false;
};

TEST_F(DispatchTest, AReportingEntryTakesASightsPositionAsReportedUnlessOnlyPartlySeen) {
    // A full sight is reported even if the entry does not want partial ones. A partial sight is
    // reported only when the entry wants it, so the second and third rows differ in that answer
    // alone.
    const struct {
        bool partial;
        bool wants;
        bool reported;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        ReportingEntry entry;
        Start(&entry);
        entry.wants = c.wants;
        TrackedRecordE sight;
        sight.firstHandle = subject_.GetHandle();
        sight.modeBits = static_cast<uint8_t>(3 | (c.partial ? TrackedRecordE::kPartial : 0));
        sight.Stamp(Now());
        // Calls the position step directly, so nothing else that applying a whole record does can
        // set the reported flag.
        entry.ApplyPosition(&sight, false);
        EXPECT_EQ((entry.Perception.flags & PerceptionRecord::kReportedFromDescriptor) != 0, c.reported)
            << c.partial << c.wants;
    }
}

}  // namespace

namespace {

// The stored sight is applied last unless a stored event is newer than every sight stamp.
TEST_F(DispatchTest, ReapplyingTheStoredRecordsEndsWithTheSightUnlessAnEventIsNewer) {
    for (const bool withEvent : {false, true}) {
        KnowledgeEntryA entry;
        Start(&entry);
        TrackedRecordE sight;
        sight.firstHandle = subject_.GetHandle();
        sight.position.transform.position = Vec4{7.0f, 0.0f, 0.0f, 1.0f};
        sight.modeBits = 3;  // a sight that saw the subject
        // The sight is 5 units old and the event, when there is one, is stamped now, so the event
        // is newer and must be applied last.
        sight.Stamp(Now() - Units(5));
        // The records are put straight into the meter's storage and have not been applied, so the
        // position checked below comes from the reapplying alone.
        entry.Awareness.LastSight = sight;
        if (withEvent) {
            TrackedRecordA event = Event(1);
            event.eventPoint = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
            entry.Awareness.LastEvent = event;
        }
        entry.ReapplyStoredDescriptors();
        // Both records set the last position and the later application wins: x 7 is the sight's
        // and x 3 the event's.
        EXPECT_FLOAT_EQ(entry.Perception.lastPosition.transform.position.x, withEvent ? 3.0f : 7.0f);
    }
}

}  // namespace
