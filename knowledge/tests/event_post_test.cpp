/*
 * Tests EventPost, which keeps a record per actor for one group and a process-wide table of
 * subjects shared by every post. The fixture builds live characters whose knowledge entries answer
 * from plain fields; a test sets those fields, moves a clock, calls an update and reads the
 * records, the subject table or the queue of raised events. Time comes from two clocks, one given
 * to the post and its characters and one belonging to the population fixture, and the right one
 * has to be moved. The queue, the subject table and the team relations outlive a test, so they are
 * reset around each one.
 */
#include "knowledge/events/event_post.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/variants/character_variants.h"
#include "engine/data/keyed_vector.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "navigation/timed_status.h"
#include "world/tests/population_fixture.h"

namespace {

constexpr uint64_t kFirstSightingEvent = 0x9de03b454be6e234;
constexpr uint8_t kGroupTeam = 4;

// An entry about a subject whose tests and values the test sets.
class PostEntry : public KnowledgeEntryBase {
public:
    // The virtual queries below answer straight from the public fields, so a test can change what
    // a member knows between two updates without building real perception state.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool HasPosition() const override { return hasPosition; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Init fills the whole output first; only the position is then replaced, so the handle and
        // the rest of the transform keep their initial values.
        HandleAndTransform::Init(out);
        out->transform.position = position;
        return out;
    }
    bool StateTestB() const override { return engaged; }
    bool StateTestC() const override { return active; }
    bool StateTestD() const override { return confirmed; }
    float GetValueA(float) override { return valueA; }
    float GetValueB(float) override { return valueB; }
    uint8_t* GetSubjectTeam(uint8_t* out) const override {
        *out = subjectTeam;
        return out;
    }

    EntityHandle subject;
    bool hasPosition = true;
    Vec4 position = {0.0f, 0.0f, 0.0f, 1.0f};
    bool engaged = false;
    bool active = false;
    bool confirmed = false;
    float valueA = 0.0f;
    float valueB = 0.0f;
    uint8_t subjectTeam = 0;
};

// A container whose primary entry the test names.
class PostKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// Owns the controller states and the entries the characters point to, while each character owns
// its knowledge container. Tests therefore refer to states and entries by raw pointer and never
// delete them.
class EventPostTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        // The queue and the subject table are shared by the whole process. They are cleared here
        // as well as in TearDown, so leftovers of an earlier test cannot change counts or table
        // positions.
        ResetDeferredQueueStoreForTests();
        EventPost::ResetSubjects();
        // Two clocks start at 5000. Records, engagement and the characters' activity are timed by
        // postClock_; the mark, the suppressions and the once-per-frame check use clock_. Moving
        // the wrong one leaves the tested time unchanged.
        clock_->time = Units(5000);
        postClock_.now = Units(5000);
        post_.clock = &postClock_;
        coordinator_.team = kGroupTeam;
        EventPost::Init(&post_, &coordinator_);
        subject_ = Member(10.0f);
        // Member gives every character the group's team, so the subject is moved to team 2
        // afterwards to stand outside the group.
        subject_->team = 2;
    }
    void TearDown() override {
        EventPost::ResetSubjects();
        TeamRelations::Reset(TeamRelations::GetTable());
        ResetDeferredQueueStoreForTests();
        PopulationFixture::TearDown();
    }

    // A live character with its controller state and a knowledge container of its own.
    Character* Member(float x, bool joins = false) {
        Character* c = Spawn(x);
        Settle();
        // The character only borrows its controller state; the fixture keeps it alive.
        // UpdateSubjects leaves a subject without one untouched, so every ordinary member needs
        // it.
        states_.push_back(std::make_unique<AttachedStateB>());
        c->attachedState = states_.back().get();
        c->knowledge = new PostKnowledge;  // the character deletes it
        c->team = kGroupTeam;
        c->clock = &postClock_;
        // Joining stores a handle, not a pointer. A character that does not join is still live and
        // can be a watcher, a bystander or a subject.
        if (joins) MemberSet::Add(&coordinator_.members, c->GetHandle());
        return c;
    }
    // An entry of the member about the subject, its primary one when asked.
    PostEntry* Knows(Character* member, bool primary = false) {
        entries_.push_back(std::make_unique<PostEntry>());
        PostEntry* entry = entries_.back().get();
        entry->subject = subject_->GetHandle();
        // Valid only for characters whose container is a PostKnowledge, as Member sets it; any
        // other container would make this cast wrong.
        auto* knowledge = static_cast<PostKnowledge*>(member->knowledge);
        knowledge->AppendEntry(entry);
        if (primary) knowledge->primary = entry;
        return entry;
    }
    // The last character spawned leaves the world: its handles go stale.
    void LeaveLast() {
        // Removes the newest character only, so a test must spawn the one that is to leave after
        // all the others. Removing it makes its handles stop resolving, while records and table
        // entries still hold them.
        characters_.back()->attachedState = nullptr;
        characters_.pop_back();
    }
    static int32_t Raised(uint64_t event) {
        // Counts everything queued since the last reset, not since the last call: a second
        // sighting in one test reads 2. Tests that want a fresh count reset the store first.
        int32_t count = 0;
        const DeferredQueueStore* store = GetDeferredQueueStore();
        for (int32_t i = 0; i < store->count; ++i)
            if (static_cast<PendingRaise*>(store->items[i])->eventKey == event) ++count;
        return count;
    }

    EntityClock postClock_{1, 0, 0};
    ActorCoordinator coordinator_;
    EventPost post_;
    Character* subject_ = nullptr;
    std::vector<std::unique_ptr<AttachedStateB>> states_;
    std::vector<std::unique_ptr<PostEntry>> entries_;
};

TEST_F(EventPostTest, RecordsAreKeptPerLiveActorUpToSixtyFourAndAnswerOneWithoutOne) {
    WorldEntity notActor;
    // A plain entity and an empty handle both get no record, and neither attempt uses up a place.
    EXPECT_EQ(EventPost::FindOrAddRecord(&post_, notActor.GetHandle()), nullptr);
    EXPECT_EQ(EventPost::FindOrAddRecord(&post_, EntityHandle{}), nullptr);
    EXPECT_EQ(post_.count, 0u);

    EventPostRecord* record = EventPost::FindOrAddRecord(&post_, subject_->GetHandle());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->reportArmed, 1);
    EXPECT_EQ(record->alertAllowed, 1);
    EXPECT_EQ(record->reportTime, kInvalidTime);
    EXPECT_EQ(EventPost::FindOrAddRecord(&post_, subject_->GetHandle()), record) << "one record per subject";

    // With the record disarmed, the first query answers 0. The reported mark is a separate field
    // that is still 0 here, so it does not simply follow the armed one. Without a post the first
    // query answers 1.
    record->reportArmed = 0;
    EXPECT_EQ(EventPost::GetFlagForActor(&post_, subject_), 0);
    EXPECT_EQ(EventPost::GetReportedFlagForActor(&post_, subject_), 0);
    EXPECT_EQ(EventPost::GetFlagForActor(nullptr, subject_), 1);
    // Blocking also writes the reported mark from the armed state: armed is 0 here, so reported
    // becomes 1. Allowing again restores only the permission checked below.
    EventPost::BlockAlert(&post_, subject_->GetHandle());
    EXPECT_EQ(record->alertAllowed, 0);
    EXPECT_EQ(record->reported, 1) << "blocking marks reported the opposite of armed";
    EventPost::AllowAlert(&post_, subject_->GetHandle());
    EXPECT_EQ(record->alertAllowed, 1);

    record->reactionTime = Units(7);
    record->reportTime = Units(8);
    EventPostRecord::Reset(record);
    EXPECT_EQ(record->reactionTime, Units(7)) << "a reset keeps the reaction time";
    EXPECT_EQ(record->reportTime, kInvalidTime);

    while (post_.count < EventPost::kCapacity) EventPost::FindOrAddRecord(&post_, Member(1.0f)->GetHandle());
    // The subject already took one place, and the loop filled the rest with new live actors. One
    // more actor is refused with null and the count stays at capacity, so callers must be ready
    // for a null record.
    EXPECT_EQ(EventPost::FindOrAddRecord(&post_, Member(2.0f)->GetHandle()), nullptr);
    EXPECT_EQ(post_.count, static_cast<uint32_t>(EventPost::kCapacity));
}

TEST_F(EventPostTest, AGoneSubjectLosesItsRecordToTheLastAndThePlayerAlwaysHasOne) {
    Character* player = Member(0.0f);
    SetPlayerCharacter(player);
    Character* last = Member(4.0f);
    // Spawned last on purpose, since LeaveLast removes the newest character.
    Character* gone = Member(3.0f);
    EventPost::FindOrAddRecord(&post_, gone->GetHandle());
    EventPost::FindOrAddRecord(&post_, last->GetHandle())->reportTime = Units(9);
    LeaveLast();
    // The records start as gone, last. The player's is appended, giving gone, last, player; then
    // the stale first one is replaced by the final one, giving player, last. Pointers and indexes
    // into the records are thus not stable across this call.
    EventPost::RemoveStaleRecords(&post_);
    ASSERT_EQ(post_.count, 2u);
    EXPECT_EQ(post_.records[0].subject, player->GetHandle())
        << "the player's record, added last, takes the gone one's place";
    EXPECT_EQ(post_.records[1].subject, last->GetHandle());
    EXPECT_EQ(post_.records[1].reportTime, Units(9));
    EXPECT_EQ(post_.records[2].subject, EntityHandle{}) << "the freed slot is reset";
}

TEST_F(EventPostTest, AReportIsRearmedByAMemberThatIsActiveOnItOrAfterTheRearmTime) {
    Character* member = Member(0.0f, true);
    PostEntry* entry = Knows(member);
    EventPostRecord* record = EventPost::FindOrAddRecord(&post_, subject_->GetHandle());
    struct Case {
        const char* what;
        bool active, confirmed, hasPosition;
        float valueB;
        int64_t reportedAgo;  // units
        bool armed;
    };
    const int64_t rearm = static_cast<int64_t>(GetSharedSettingsRecord()->reportRearmTime) * 1;
    const Case cases[] = {
        {"an active member re-arms", true, false, true, 0.0f, 1, true},
        {"a member seeing it now does not decide", true, true, true, 0.0f, 1, false},
        {"nor one without a position", true, false, false, 0.0f, 1, false},
        {"nor one with a value", true, false, true, 0.5f, 1, false},
        {"nor an inactive one", false, false, true, 0.0f, 1, false},
        {"the re-arm time passed", false, false, true, 0.0f, rearm + 1, true},
        {"exactly the re-arm time", false, false, true, 0.0f, rearm, false},
    };
    // Every row rewrites all the entry's fields and disarms the record, so no result leaks into
    // the next row. Rows about the member use a report 1 second old, too recent for the time rule
    // to re-arm it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        entry->active = c.active;
        entry->confirmed = c.confirmed;
        entry->hasPosition = c.hasPosition;
        entry->valueB = c.valueB;
        record->reportArmed = 0;
        // The time rule is strict: a report exactly as old as the re-arm time stays disarmed, and
        // one second more arms it.
        record->reportTime = postClock_.now - SecondsToWorldTime(c.reportedAgo);
        EventPost::RearmReports(&post_);
        EXPECT_EQ(record->reportArmed, c.armed ? 1 : 0);
    }
    record->reportArmed = 0;
    // The member is active again, which would re-arm a real report; the unset report time alone
    // prevents it.
    record->reportTime = kInvalidTime;
    entry->active = true;
    EventPost::RearmReports(&post_);
    EXPECT_EQ(record->reportArmed, 0) << "a record never reported is left alone";
}

TEST_F(EventPostTest, EngagementIsStampedOnEveryChangeAndAFirstSightingIsRaisedOnce) {
    TeamRelations::SetHostile(TeamRelations::GetTable(), kGroupTeam, 2, true);
    Character* member = Member(0.0f, true);
    // Without this flag the member is skipped, as the end of the test shows by clearing it.
    member->knowledge->Flags |= ActorKnowledge::kFlagA;
    PostEntry* entry = Knows(member, true);
    uint8_t team6 = 0;
    // The entry reports this team although the subject itself is on team 2. GetFixedTeam6 also
    // fills the local variable, which the table of quiet cases uses later.
    entry->subjectTeam = *GetFixedTeam6(&team6);
    entry->position = subject_->transform.position;

    EventPost::UpdateEngagement(&post_);
    EXPECT_EQ(post_.engaged, 0) << "an entry neither confirmed nor engaged";
    // From here one entry is followed through three changes: engaged at 6000, lost at 6100,
    // engaged again at 6200. The stamp follows the latest engagement, the first engaged time stays
    // at 6000, and the time since disengaging reads 100.
    entry->confirmed = true;
    postClock_.now = Units(6000);
    EventPost::UpdateEngagement(&post_);
    EXPECT_EQ(post_.engaged, 1);
    EXPECT_EQ(post_.firstEngagedTime, Units(6000));
    EXPECT_EQ(post_.stamp, Units(6000));
    EXPECT_EQ(Raised(kFirstSightingEvent), 1);

    entry->confirmed = false;
    postClock_.now = Units(6100);
    EventPost::UpdateEngagement(&post_);
    EXPECT_EQ(post_.disengagedTime, Units(6100));
    entry->confirmed = true;
    postClock_.now = Units(6200);
    EventPost::UpdateEngagement(&post_);
    EXPECT_EQ(post_.firstEngagedTime, Units(6000)) << "the first engagement is kept";
    EXPECT_EQ(post_.stamp, Units(6200));
    GameTime since;
    EXPECT_EQ(*EventPost::ElapsedSinceDisengaged(&post_, &since), Units(100));
    EXPECT_EQ(Raised(kFirstSightingEvent), 2) << "sighted again after the group lost it";
    EventPost::UpdateEngagement(&post_);
    EXPECT_EQ(Raised(kFirstSightingEvent), 2) << "sighted all along: no further announcement";

    // Not announced without hostility to team 2, nor for a subject of another team, nor far away.
    struct Case {
        const char* what;
        bool hostile;
        bool team6;
        float distance;
    };
    const Case quiet[] = {
        {"the group is not hostile to team 2", false, true, 10.0f},
        {"the subject is not of team 6", true, false, 10.0f},
        {"the subject is beyond the sweep radius", true, true, 1000.0f},
    };
    for (const Case& c : quiet) {
        SCOPED_TRACE(c.what);
        ResetDeferredQueueStoreForTests();
        TeamRelations::SetHostile(TeamRelations::GetTable(), kGroupTeam, 2, c.hostile);
        entry->subjectTeam = c.team6 ? team6 : 0;
        entry->position = {c.distance, 0.0f, 0.0f, 1.0f};
        // Clears the memory of the sighting, so each row is a new sighting. Otherwise silence
        // could merely mean that the subject was already sighted.
        post_.sighted = 0;
        EventPost::UpdateEngagement(&post_);
        EXPECT_EQ(Raised(kFirstSightingEvent), 0);
    }
    // A busy or knowledge-less member does not count.
    member->knowledge->Flags &= static_cast<uint8_t>(~ActorKnowledge::kFlagA);
    // The entry is still confirmed; only the member's cleared flag ends the engagement.
    EventPost::UpdateEngagement(&post_);
    EXPECT_EQ(post_.engaged, 0);
}

// The announcement is about the member nearest its subject, names the subject, and brings one
// bystander however many stand near.
TEST_F(EventPostTest, AFirstSightingNamesTheNearestMemberTheSubjectAndOneBystander) {
    TeamRelations::SetHostile(TeamRelations::GetTable(), kGroupTeam, 2, true);
    uint8_t team6 = 0;
    // The subject stands at 10, so this member is 4 away and the next is 1 away. The farther one
    // joins first, so taking the first member in the list would name the wrong one.
    Character* far = Member(6.0f, true);
    Character* near = Member(9.0f, true);
    for (Character* member : {far, near}) {
        member->knowledge->Flags |= ActorKnowledge::kFlagA;
        PostEntry* entry = Knows(member, true);
        entry->subjectTeam = *GetFixedTeam6(&team6);
        entry->position = subject_->transform.position;
        entry->confirmed = true;
    }
    uint64_t id = 100;
    // Ids run from 101 for the far member to 105 for the subject, with two bystanders, 103 and
    // 104, between them. All are non-zero because a role that is not filled reads as key 0 below.
    for (Character* c : {far, near, Member(8.0f), Member(11.0f), subject_}) c->scriptId = ++id;

    EventPost::UpdateEngagement(&post_);
    ASSERT_EQ(Raised(kFirstSightingEvent), 1);
    const auto* raise = static_cast<PendingRaise*>(GetDeferredQueueStore()->items[0]);
    EXPECT_EQ(ResponseRules::FindValue(raise->values, kEventRoleKeys[0]).GetKey(), near->scriptId);
    EXPECT_EQ(ResponseRules::FindValue(raise->values, 0x16f3e46051eee3e8).GetKey(), subject_->scriptId);
    // Either bystander may be named, so the check asks only for some id here and for none in the
    // next role.
    EXPECT_NE(ResponseRules::FindValue(raise->values, kEventRoleKeys[1]).GetKey(), 0u);
    EXPECT_EQ(ResponseRules::FindValue(raise->values, kEventRoleKeys[2]).GetKey(), 0u)
        << "one bystander only";
    EXPECT_EQ(raise->flag, 0) << "a plain raise";
}

TEST_F(EventPostTest, ElapsedQueriesAnswerNeverForUnsetStampsAndTheMarkOnlyAfterItsDuration) {
    GameTime out;
    EXPECT_EQ(*EventPost::ElapsedSinceStamp(&post_, &out), NeverExpires);
    EXPECT_EQ(*EventPost::ElapsedSinceDisengaged(&post_, &out), NeverExpires);
    EventPost::FindOrAddRecord(&post_, subject_->GetHandle());
    EXPECT_EQ(*EventPost::ElapsedSinceLatest(&post_, &out), NeverExpires) << "every alert time unset";
    Character* other = Member(1.0f);
    // One alert was 40 units ago and the other 70, so the answer is 40: the smallest elapsed time,
    // not that of the first record. The reaction time is a separate stamp with its own query.
    EventPost::FindOrAddRecord(&post_, other->GetHandle())->alertTime = postClock_.now - Units(40);
    post_.records[0].alertTime = postClock_.now - Units(70);
    EXPECT_EQ(*EventPost::ElapsedSinceLatest(&post_, &out), Units(40)) << "the latest of the alert times";
    post_.records[0].reactionTime = postClock_.now - Units(15);
    EXPECT_EQ(*EventPost::ElapsedSinceLatestReaction(&post_, &out), Units(15));

    EXPECT_TRUE(EventPost::HasElapsedSinceMark(&post_, Units(10))) << "no mark yet";
    EventPost::MarkNow(&post_);
    EXPECT_EQ(post_.mark, clock_->time);
    // Exactly the duration does not count as elapsed; a single tick beyond it does.
    clock_->time += Units(10);
    EXPECT_FALSE(EventPost::HasElapsedSinceMark(&post_, Units(10)));
    clock_->time += 1;
    EXPECT_TRUE(EventPost::HasElapsedSinceMark(&post_, Units(10)));
}

TEST_F(EventPostTest, TeamsThatRecentlyNoticedASubjectAreKnownAndTheWorkIsDoneOncePerFrame) {
    // The direction matters: here the subject's team is hostile to the group, the reverse of what
    // the sighting tests set.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 2, kGroupTeam, true);
    Character* watcher = Member(0.0f);
    PostEntry* entry = Knows(watcher);
    entry->confirmed = true;
    Character* player = Member(20.0f);
    SetPlayerCharacter(player);
    Character* leaving = Member(30.0f);
    {
        // The exclusive lock covers only the additions and is released at the end of the block,
        // before any update runs. The order gives the subject index 0 and the leaving character
        // index 1; the update adds the player at index 2.
        RwExclusiveHold hold(&EventPost::Subjects()->lock);
        EventPost::FindOrAddSubject(subject_->GetHandle());
        EventPost::FindOrAddSubject(leaving->GetHandle());
    }
    // One bit per team, set while that team is unaware: team 4 is bit 0x10.
    const uint64_t bit = uint64_t{1} << kGroupTeam;
    EventPost::SubjectTable* table = EventPost::Subjects();

    // Activity stamps of a plain character are 0: at clock 5000 the watcher noticed nothing lately.
    EventPost::UpdateSubjects();
    ASSERT_EQ(table->count, 3u) << "the player gets an entry";
    EXPECT_NE(table->subjects[0].unawareTeams & bit, 0u);
    // The clock is moved back, not forward. With activity stamps of 0, a clock at 300 means
    // noticed 300 units ago, which is just too old, and 100 means recent enough.
    postClock_.now = Units(300);
    // The update works once per frame, so every step that expects new results must first advance
    // the frame counter.
    clock_->frameCounter += 1;
    EventPost::UpdateSubjects();
    EXPECT_NE(table->subjects[0].unawareTeams & bit, 0u) << "exactly 300 units is too long ago";
    postClock_.now = Units(100);
    clock_->frameCounter += 1;
    EventPost::UpdateSubjects();
    EXPECT_EQ(table->subjects[0].unawareTeams & bit, 0u) << "noticed within 300 units";

    // Sets all bits by hand while the watcher still qualifies. A second real pass would clear the
    // group's bit again, so finding it set proves that the call did no work.
    table->subjects[0].unawareTeams = ~uint64_t{0};
    EventPost::UpdateSubjects();
    EXPECT_NE(table->subjects[0].unawareTeams & bit, 0u) << "a second call in one frame does nothing";

    // Another aware entity keeps the bits; none at all sets them all.
    PostEntry* known = Knows(watcher);
    known->confirmed = true;
    // Only the group's bit is clear, meaning that only this team is aware. The first entry then
    // loses its confirmation while the second keeps its own.
    table->subjects[0].unawareTeams = ~bit;
    entry->confirmed = false;
    clock_->frameCounter += 1;
    EventPost::UpdateSubjects();
    EXPECT_EQ(table->subjects[0].unawareTeams & bit, 0u) << "kept while some entity is aware";
    known->confirmed = false;
    clock_->frameCounter += 1;
    EventPost::UpdateSubjects();
    EXPECT_EQ(table->subjects[0].unawareTeams, ~uint64_t{0}) << "nobody aware: every team unaware";

    // The leaving character was spawned last. Its entry at index 1 is filled by the final one, so
    // subject, leaving, player becomes subject, player.
    LeaveLast();
    clock_->frameCounter += 1;
    EventPost::UpdateSubjects();
    ASSERT_EQ(table->count, 2u);
    EXPECT_EQ(table->subjects[1].subject, player->GetHandle()) << "a gone subject's entry goes to the last";
}

TEST_F(EventPostTest, GoneFirstAndLastSubjectsAreDroppedAndAPostWithoutGroupAsksNoMember) {
    Character* first = Member(30.0f);
    Character* last = Member(31.0f);
    {
        RwExclusiveHold hold(&EventPost::Subjects()->lock);
        EventPost::FindOrAddSubject(first->GetHandle());
        EventPost::FindOrAddSubject(subject_->GetHandle());
        EventPost::FindOrAddSubject(last->GetHandle());
    }
    // Removes last and then first, the reverse of their spawning, and leaves the table as gone,
    // live, gone. Filling index 0 from the end would bring in another stale entry, so a
    // replacement has to be checked too before only the live subject remains.
    LeaveLast();
    LeaveLast();
    EventPost::UpdateSubjects();
    ASSERT_EQ(EventPost::Subjects()->count, 1u);
    EXPECT_EQ(EventPost::Subjects()->subjects[0].subject, subject_->GetHandle());

    // This post is never given a group. Its report is only 1 unit old, so the time rule does not
    // arm it either, and both updates must cope without members.
    EventPost alone;
    alone.clock = &postClock_;
    EventPostRecord* record = EventPost::FindOrAddRecord(&alone, subject_->GetHandle());
    record->reportArmed = 0;
    record->reportTime = postClock_.now - Units(1);
    EventPost::RearmReports(&alone);
    EventPost::UpdateEngagement(&alone);
    EXPECT_EQ(record->reportArmed, 0);
    EXPECT_EQ(alone.engaged, 0);
}

// A member that may not act has no say in a re-arm.
class DownedMember : public Character {
public:
    bool IsOutOfAction() const override { return true; }
};

TEST_F(EventPostTest, AMemberThatMayNotActLeavesTheReportToTheOthers) {
    Character* downed = Spawn<DownedMember>(0.0f);
    Settle();
    // Done by hand because Member spawns a plain Character. Knows casts to this container type, so
    // it must be set before that call.
    downed->knowledge = new PostKnowledge;
    MemberSet::Add(&coordinator_.members, downed->GetHandle());
    states_.push_back(std::make_unique<AttachedStateB>());
    downed->attachedState = states_.back().get();
    PostEntry* entry = Knows(downed);
    // This entry would re-arm the report if it belonged to a member able to act, as the second
    // member's entry then shows.
    entry->active = true;
    EventPostRecord* record = EventPost::FindOrAddRecord(&post_, subject_->GetHandle());
    record->reportArmed = 0;
    record->reportTime = postClock_.now - Units(1);
    EventPost::RearmReports(&post_);
    EXPECT_EQ(record->reportArmed, 0);
    Character* member = Member(1.0f, true);
    Knows(member)->active = true;
    EventPost::RearmReports(&post_);
    EXPECT_EQ(record->reportArmed, 1) << "the next member decides";
    downed->attachedState = nullptr;
}

TEST_F(EventPostTest, SuppressionsReachEveryEntryOrOnlyTheNamedOneAndNeverAddOne) {
    Character* other = Member(1.0f);
    {
        RwExclusiveHold hold(&EventPost::Subjects()->lock);
        EventPost::FindOrAddSubject(subject_->GetHandle());
        EventPost::FindOrAddSubject(other->GetHandle());
    }
    EventPost::SubjectTable* table = EventPost::Subjects();
    const GameTime ten = Units(10);
    const GameTime twenty = Units(20);
    // Suppressions are stored as end times: the clock's time plus the duration. Alerts and markers
    // have separate fields, so suppressing one leaves the other unset.
    EventPost::SuppressAlertsForAll(&ten);
    EventPost::SuppressMarkersFor(other->GetHandle(), &twenty);
    EXPECT_EQ(table->subjects[0].alertSuppressedUntil, clock_->time + ten);
    EXPECT_EQ(table->subjects[1].alertSuppressedUntil, clock_->time + ten);
    EXPECT_EQ(table->subjects[0].markerAllowedAt, kInvalidTime);
    EXPECT_EQ(table->subjects[1].markerAllowedAt, clock_->time + twenty);
    // Replaces the 10 units given to everyone with 20 for this subject alone.
    EventPost::SuppressAlertsFor(other->GetHandle(), &twenty);
    EventPost::SuppressMarkersForAll(&ten);
    EXPECT_EQ(table->subjects[1].alertSuppressedUntil, clock_->time + twenty);
    EXPECT_EQ(table->subjects[0].markerAllowedAt, clock_->time + ten);
    EventPost::SuppressAlertsFor(Member(2.0f)->GetHandle(), &ten);
    EXPECT_EQ(table->count, 2u) << "a named suppression never adds an entry";

    EXPECT_FALSE(EventPost::IsMarkerOlderThan(0)) << "no marker";
    EventPost::SetMarker(EntityHandle{});
    EventPost::SetMarker(other->GetHandle());
    // With bit 0 clear, the marker's age is taken from the activity stamp, 0 against a clock at
    // 5000, so it is older than 10 units. With the bit set again the marker does not count as old.
    other->flags &= static_cast<uint8_t>(~1u);
    EXPECT_TRUE(EventPost::IsMarkerOlderThan(Units(10))) << "its activity stamp is 0";
    other->flags |= 1;
    EXPECT_FALSE(EventPost::IsMarkerOlderThan(Units(10)));
}

}  // namespace

namespace {

constexpr uint64_t kReportEvent = 0x67f171c8af871497;

// A raise of the event, its values read by key.
TypedValue RaisedValue(uint64_t event, uint64_t key) {
    const DeferredQueueStore* store = GetDeferredQueueStore();
    TypedValue value;
    // Walks the whole queue, so when several raises carry the key the last one wins. With no match
    // the value stays empty, which the tests use to show that a key was left out.
    for (int32_t i = 0; i < store->count; ++i) {
        auto* raise = static_cast<PendingRaise*>(store->items[i]);
        if (raise->eventKey != event || raise->values == nullptr) continue;
        LockedKeyVector::TryGetValue(raise->values, &key, &value);
    }
    return value;
}

class ReportEntry : public PostEntry {
public:
    // Resolves the handle on each call instead of caching the entity.
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    bool StateTestH() const override { return held; }
    bool StateTestN() const override { return perceived; }
    bool held = false;
    bool perceived = false;
};

TEST_F(EventPostTest, ASubjectIsReportedOnceUntilRearmedAndTheReportSaysWhatTheEntryKnows) {
    Character* reporter = Member(0.0f, true);
    reporter->scriptId = 5;
    subject_->scriptId = 77;
    ReportEntry entry;
    entry.subject = subject_->GetHandle();
    entry.position = {3.0f, 0.0f, 1.0f, 1.0f};
    entry.perceived = true;
    postClock_.now = Units(5200);

    // The refusals are tried with the report forced, so a disarmed record cannot be their cause.
    EXPECT_FALSE(EventPost::ReportSubject(&post_, reporter, nullptr, nullptr, true)) << "no entry";
    entry.hasPosition = false;
    EXPECT_FALSE(EventPost::ReportSubject(&post_, reporter, &entry, nullptr, true)) << "no position";
    entry.hasPosition = true;
    reporter->scriptId = 0;
    EXPECT_FALSE(EventPost::ReportSubject(&post_, reporter, &entry, nullptr, true))
        << "nobody to raise it for";
    reporter->scriptId = 5;
    entry.hasPosition = true;
    // Not forced: it passes because a new record starts out armed.
    ASSERT_TRUE(EventPost::ReportSubject(&post_, reporter, &entry, nullptr, false));
    EXPECT_EQ(Raised(kReportEvent), 1);
    EXPECT_EQ(RaisedValue(kReportEvent, 0x3a9099ab23bad1a8).GetKey(), 77u) << "the subject's id";
    EXPECT_EQ(RaisedValue(kReportEvent, 0xe68aa2dcba1b6976).GetKey(), 0x7ba4e207d1455e6fu) << "not held";
    EXPECT_EQ(RaisedValue(kReportEvent, 0x2711778d13ac0ea0).GetKey(), 0x7d8d96a68d42bfa0u);
    EXPECT_TRUE(RaisedValue(kReportEvent, 0x1d1abcc7f2b81b8e).GetBool());
    EXPECT_TRUE(RaisedValue(kReportEvent, 0x8f04d42893c60e84).IsEmpty()) << "no leader";
    // The record looked up is the reporter's, not the subject's, so disarming stops this
    // reporter's further unforced reports. It also keeps when and where the subject was reported.
    const EventPostRecord* record = EventPost::FindOrAddRecord(&post_, reporter->GetHandle());
    EXPECT_EQ(record->reportArmed, 0);
    EXPECT_EQ(record->reported, 1);
    EXPECT_EQ(record->reportTime, Units(5200));
    EXPECT_EQ(record->reportedPosition.x, 3.0f);

    // The record is now disarmed, so nothing is queued and the count stays at 1. Forcing the
    // report skips that check.
    EXPECT_FALSE(EventPost::ReportSubject(&post_, reporter, &entry, nullptr, false)) << "not re-armed";
    EXPECT_EQ(Raised(kReportEvent), 1);
    entry.held = true;
    // With these fields set, the raise carries the entry's own event name in place of the key seen
    // in the first report.
    entry.Kind = 4;
    entry.EventName = 0x2a3164cb4a1c95d9;
    ResetDeferredQueueStoreForTests();
    EXPECT_TRUE(EventPost::ReportSubject(&post_, reporter, &entry, nullptr, true)) << "forced";
    EXPECT_EQ(RaisedValue(kReportEvent, 0xe68aa2dcba1b6976).GetKey(), 0xeb50f189e28663c9u);
    EXPECT_EQ(RaisedValue(kReportEvent, 0x2711778d13ac0ea0).GetKey(), 0x2a3164cb4a1c95d9u);

    // With every record in use, a reporter without one has nothing to report through.
    while (post_.count < EventPost::kCapacity) EventPost::FindOrAddRecord(&post_, Member(1.0f)->GetHandle());
    Character* late = Member(2.0f);
    // With an id and a forced report, only the lack of a free record is left to refuse it.
    late->scriptId = 6;
    EXPECT_FALSE(EventPost::ReportSubject(&post_, late, &entry, nullptr, true));
}

TEST_F(EventPostTest, AReportAboutAGroupWhoseHeadIsOnAStatusNamesTheHead) {
    Character* reporter = Member(0.0f, true);
    reporter->scriptId = 5;
    subject_->scriptId = 77;
    // Links the reporter to the post; the pointer is taken back at the end of the test.
    reporter->registryEntry = &post_;
    auto* head = Spawn<CharacterVariantA>(2.0f);
    Settle();
    head->scriptId = 91;
    head->clock = &postClock_;
    MemberSet::Add(&coordinator_.members, head->GetHandle());
    // Set up as a current sighting linked to the reported subject. It is a local that the head
    // merely points to, so the pointer is cleared before the test returns.
    TimedStatus status;
    TimedStatus::Init(&status);
    status.current.kind = TimedStatusRecord::kSighting;
    status.current.stamp = postClock_.now;
    status.linked = subject_->GetHandle();
    head->timedStatus = &status;
    ReportEntry entry;
    entry.subject = subject_->GetHandle();

    // Only this handle differs between the two reports, so it alone decides whether the head is
    // named. Both reports are forced, because the first one disarms the record.
    head->linkedHandle = EntityHandle{};
    ASSERT_TRUE(EventPost::ReportSubject(&post_, reporter, &entry, nullptr, true));
    EXPECT_TRUE(RaisedValue(kReportEvent, 0x8f04d42893c60e84).IsEmpty()) << "the head is linked to nobody";
    head->linkedHandle = subject_->GetHandle();
    ResetDeferredQueueStoreForTests();
    ASSERT_TRUE(EventPost::ReportSubject(&post_, reporter, &entry, nullptr, true));
    EXPECT_TRUE(RaisedValue(kReportEvent, 0x8f04d42893c60e84).GetBool());
    EXPECT_EQ(RaisedValue(kReportEvent, 0xbf851f3120ce8d7b).GetKey(), 91u);
    head->timedStatus = nullptr;
    reporter->registryEntry = nullptr;
}

}  // namespace

namespace {

TEST_F(EventPostTest, ASubjectWithoutItsControllerStateIsLeftAsItWas) {
    Character* plain = Member(40.0f);
    plain->attachedState = nullptr;
    EventPostSubject* entry = nullptr;
    {
        RwExclusiveHold hold(&EventPost::Subjects()->lock);
        entry = EventPost::FindOrAddSubject(plain->GetHandle());
    }
    ASSERT_NE(entry, nullptr);
    // A mixed pattern, so that both clearing the bits and setting them all would show. Nobody is
    // aware of this subject, which would otherwise set every bit.
    entry->unawareTeams = 0x5;
    // Without a new frame, the unchanged value could also come from the once-per-frame rule.
    clock_->frameCounter += 1;
    EventPost::UpdateSubjects();
    EXPECT_EQ(entry->unawareTeams, 0x5u);
}

TEST_F(EventPostTest, AMarkerIsDueOnlyForTheTeamOfTheActorThatSends) {
    Character* actor = Member(0.0f);
    actor->team = 0;
    // The entry is about the fixture's subject, whose handle is put in the table below; sending
    // finds the subject through it.
    PostEntry* known = Knows(actor);
    {
        RwExclusiveHold hold(&EventPost::Subjects()->lock);
        EventPostSubject* entry = EventPost::FindOrAddSubject(subject_->GetHandle());
        // Bit 0 stands for team 0, the team the actor was just given. With the permitted time at 0
        // and the clock at 5000, the marker is already allowed, so only the actor's team is left
        // to decide.
        entry->unawareTeams = 1;  // team 0 has not noticed the subject
        entry->markerAllowedAt = 0;
    }
    EXPECT_FALSE(EventPost::Send(nullptr, known, false, nullptr)) << "no actor: no team is due";
    EXPECT_TRUE(EventPost::Send(actor, known, false, nullptr));
}

}  // namespace
