/*
 * Drives a CharacterKnowledge container by hand and checks what it keeps. Records enter through
 * Perceive and commands through QueueCommand; both wait in bounded buffers until Tick moves them
 * into a linked list of entries, updates the entries, drops those marked to go and refreshes the
 * threat latch and the relevant list. The fixture lends the container to one owner and supplies
 * the clock, so a test sets the time before it ticks. Some tests skip the queue and call
 * CreateEntry or AppendEntry to get an exact list. Team relations and run totals outlive a test,
 * so they are reset or compared as differences.
 */
#include "knowledge/character_knowledge.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/events/event_post.h"
#include "knowledge/knowledge_run_counts.h"

namespace {

// knowledge_ owns the container and owner_.knowledge only borrows it, which is why TearDown clears
// the borrowed pointer before it destroys the container.
class CharacterKnowledgeTest : public ::testing::Test {
protected:
    // Subjects of team 0 are hostile to the owner's team, as a watcher's are.
    void SetUp() override {
        owner_.clock = &clock_;
        owner_.team = 1;
        // The relation table is shared, so a relation left by another test would change who is
        // hostile here.
        TeamRelations::Reset(TeamRelations::GetTable());
        TeamRelations::SetHostile(TeamRelations::GetTable(), 0, 1, true);
        knowledge_ = std::make_unique<CharacterKnowledge>();
        knowledge_->Attach(owner_.GetHandle());
        // An owner that may act now: its container takes what it perceives.
        owner_.knowledge = knowledge_.get();
        owner_.registryEntry = &entry_;
    }
    void TearDown() override {
        owner_.knowledge = nullptr;
        // Members are destroyed in reverse order, so entry_ goes before owner_; without this line
        // owner_ would end its life pointing at a destroyed entry.
        owner_.registryEntry = nullptr;
        knowledge_.reset();
        owner_.clock = GetEntityClock();
        TeamRelations::Reset(TeamRelations::GetTable());
    }
    // A record of the character perceiving `subject` where it stands.
    static TrackedRecordB About(const WorldEntity& subject) {
        // The record is left without a time stamp: Perceive stamps its own copy, and some tests
        // that bypass the queue call Stamp themselves.
        TrackedRecordB record;
        record.perception.subjectHandle = subject.GetHandle();
        record.perception.lastPosition.handle = subject.GetHandle();
        record.perception.lastPosition.transform = subject.transform;
        return record;
    }
    // Returns the first match from the head of the list, so a second entry about the same subject
    // would stay hidden. The cast relies on the entry being a KnowledgeEntry; the tests that
    // append their own entry classes do not call this.
    KnowledgeEntry* EntryAbout(const WorldEntity& subject) const {
        for (KnowledgeEntryBase* entry = knowledge_->first; entry != nullptr; entry = entry->Next) {
            EntityHandle handle;
            if (*entry->GetSubjectHandle(&handle) == subject.GetHandle())
                return static_cast<KnowledgeEntry*>(entry);
        }
        return nullptr;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{1, Units(1000), 0};
    Character owner_;
    EventPost entry_;
    std::unique_ptr<CharacterKnowledge> knowledge_;
};

TEST_F(CharacterKnowledgeTest, PerceivedRecordsWaitForTheTickAndMakeOneEntryPerSubject) {
    WorldEntity subject;
    subject.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    const TrackedRecordB self = About(owner_);
    knowledge_->Perceive(&self);
    EXPECT_EQ(knowledge_->QueuedCount(), 0) << "a record about the owner itself is dropped";

    // Perceived twice with no tick between: two queued records and still no entry. The tick makes
    // an entry from the first and must then find it again for the second, so 2 records give 1
    // entry.
    TrackedRecordB record = About(subject);
    knowledge_->Perceive(&record);
    EXPECT_FALSE(record.IsSet()) << "the queue stamps its own copy";
    knowledge_->Perceive(&record);
    EXPECT_EQ(knowledge_->QueuedCount(), 2);
    EXPECT_EQ(knowledge_->EntryCount(), 0);

    knowledge_->Tick(&owner_);
    EXPECT_EQ(knowledge_->QueuedCount(), 0);
    ASSERT_EQ(knowledge_->EntryCount(), 1) << "the second record went to the entry the first made";
    const KnowledgeEntry* entry = EntryAbout(subject);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->CreatedAt, clock_.now);
    EXPECT_FLOAT_EQ(entry->Perception.lastPosition.transform.position.x, 3.0f);
    KnowledgeEntry* updated = EntryAbout(subject);
    // Nothing is queued at this point, so only the tick's own pass over the entries can set the
    // flag again.
    updated->Flags0 &= static_cast<uint8_t>(~KnowledgeEntry::kF0Resync);
    knowledge_->Tick(&owner_);
    EXPECT_NE(updated->Flags0 & KnowledgeEntry::kF0Resync, 0) << "every tick updates every entry";

    // A full queue drops what comes after.
    for (int32_t i = 0; i < CharacterKnowledge::kQueueCapacity + 3; ++i) knowledge_->Perceive(&record);
    // The last tick emptied the queue, so of the capacity + 3 records offered the final 3 are
    // refused, without an error.
    EXPECT_EQ(knowledge_->QueuedCount(), CharacterKnowledge::kQueueCapacity);
}

// Commands wait for the tick and reach the entry their index key names; the ring keeps the
// newest eight.
TEST_F(CharacterKnowledgeTest, QueuedCommandsReachTheirEntryAtTheNextTick) {
    WorldEntity subject;
    const TrackedRecordB record = About(subject);
    knowledge_->Perceive(&record);
    knowledge_->Tick(&owner_);
    KnowledgeEntry* entry = EntryAbout(subject);
    ASSERT_NE(entry, nullptr);
    int32_t table = 0;
    // Commands find their entry by this key. The stray commands below differ from it only in
    // having 4 in place of 3, which is enough to match no entry.
    const IndexedHandle key{&table, 3, 7};
    entry->SetIndexKey(key);

    const GameTime queuedAt = clock_.now;
    knowledge_->QueueCommand(IndexedHandle{}, 3);
    EXPECT_EQ(knowledge_->CommandCount(), 0) << "an invalid key is ignored";
    // Two commands without a taker and five for the entry make 7, one short of the ring's eight,
    // so nothing is pushed out yet. Code 3 is among the strays because it would show: had it
    // reached the entry, the entry would be gone after the tick.
    for (int32_t code : {3, 8}) knowledge_->QueueCommand(IndexedHandle{&table, 4, 7}, code);  // no entry
    for (int32_t code : {4, 5, 6, 7, 9}) knowledge_->QueueCommand(key, code);
    EXPECT_NE(entry->EventStamps[0], queuedAt) << "nothing happens before the tick";

    // Moving the clock between queueing and draining sets the two times 2 units apart, so the
    // checks can tell a stamp of the queue time from one of the tick's time.
    clock_.now += Units(2);
    knowledge_->Tick(&owner_);
    EXPECT_EQ(knowledge_->CommandCount(), 0);
    ASSERT_EQ(knowledge_->EntryCount(), 1);
    EXPECT_EQ(entry->EventStamps[0], queuedAt) << "the event stamps take the time queued";
    EXPECT_EQ(entry->EventStamps[1], queuedAt);
    EXPECT_EQ(entry->CommandStamp, clock_.now) << "the command stamp takes the tick's time";
    EXPECT_EQ(entry->ForgetDeadline, clock_.now + Units(600));

    // Searching, then standing down; a command for the level already held changes nothing.
    // (The entry's own update may move on from there in the same tick.) A drain takes only
    // the commands queued since the last one.
    entry->EventStamps[0] = 5;
    // The 5 is a marker in the stamp that command 4 writes. It lasts through all three rounds only
    // if commands drained earlier are not run again.
    for (const auto& [code, level] : {std::pair{1, 3}, std::pair{2, 4}, std::pair{2, 4}}) {
        SCOPED_TRACE(code);
        // Read before queueing, because the entry's own update may have left the level since the
        // last round. If level 4 still holds in the third round, the total must not grow and
        // LevelSince keeps the 0 written below.
        const bool held = entry->Level == level;
        // The total runs on from earlier rounds and tests, so only its growth is compared.
        const uint64_t entered = GetKnowledgeRunTotals().levelsEntered[level];
        entry->LevelSince = 0;
        knowledge_->QueueCommand(key, code);
        knowledge_->Tick(&owner_);
        EXPECT_EQ(GetKnowledgeRunTotals().levelsEntered[level], entered + (held ? 0 : 1));
        EXPECT_EQ(entry->LevelSince, held ? 0 : queuedAt + Units(2));
        EXPECT_EQ(entry->EventStamps[0], 5);
    }

    // A full ring gives up its oldest command (here the one that would drop the entry) and
    // keeps the order of the rest: the later of two event stamps stands.
    knowledge_->QueueCommand(key, 3);
    // Command 3, this 4 and six 9s fill the eight places. The 4 queued one unit later pushes the 3
    // out, so the entry survives. If the two 4s ran in the wrong order, the older time would be
    // left in the stamp.
    knowledge_->QueueCommand(key, 4);
    for (int32_t i = 2; i < CharacterKnowledge::kCommandCapacity; ++i) knowledge_->QueueCommand(key, 9);
    clock_.now += Units(1);
    knowledge_->QueueCommand(key, 4);
    EXPECT_EQ(knowledge_->CommandCount(), CharacterKnowledge::kCommandCapacity);
    knowledge_->Tick(&owner_);
    EXPECT_EQ(knowledge_->EntryCount(), 1);
    EXPECT_EQ(entry->EventStamps[0], clock_.now);
    // The ring is empty again, so this time command 3 is not pushed out and takes effect. The
    // entry pointer must not be used after this tick.
    knowledge_->QueueCommand(key, 3);
    knowledge_->Tick(&owner_);
    EXPECT_EQ(knowledge_->EntryCount(), 0) << "command 3 marks the entry to go";
}

// An entry that threatens its owner while `threat` is set.
class ThreatEntry : public KnowledgeEntryBase {
public:
    bool StateTestE() const override { return threat; }
    // True for whatever owner is passed, so `threat` alone decides whether a tick finds a threat.
    bool OwnerTestC(const WorldEntity* /*owner*/) const override { return true; }
    bool threat = true;
};

TEST_F(CharacterKnowledgeTest, AThreatStaysLatchedForTheLatchTimeAfterTheLastTickThatFoundOne) {
    ThreatEntry entry;
    knowledge_->AppendEntry(&entry);
    knowledge_->Tick(&owner_);
    EXPECT_TRUE(knowledge_->IsThreatLatched());
    EXPECT_EQ(knowledge_->ThreatStamp, clock_.now);
    entry.threat = false;
    const GameTime latched = clock_.now;
    // The latch includes its end: at exactly 3.0 seconds it still holds, at 3.01 it is gone. Each
    // time is counted from `latched`, not from the step before, so the steps do not add up.
    for (const auto& [after, held] : {std::pair{1.0, true}, std::pair{3.0, true}, std::pair{3.01, false}}) {
        clock_.now = latched + SecondsToTime(after);
        knowledge_->Tick(&owner_);
        EXPECT_EQ(knowledge_->IsThreatLatched(), held) << after;
    }
    // Ticks that find no threat leave the stamp alone; if they renewed it, the latch would not run
    // out while the owner keeps ticking.
    EXPECT_EQ(knowledge_->ThreatStamp, latched);
    // The entry lives on this test's stack but the container lives until TearDown, so the entry
    // has to leave the list before the test returns.
    knowledge_->UnlinkEntry(&entry);
}

TEST_F(CharacterKnowledgeTest, AKeyIsTheSubjectsIdUnlessAnEntryHasItAlready) {
    WorldEntity first;
    first.scriptId = 0x44;
    WorldEntity twin;
    twin.scriptId = 0x44;
    const TrackedRecordB a = About(first);
    const TrackedRecordB b = About(twin);
    // Queue order decides who gets the id. The record of `first` is handled first and its entry
    // takes 0x44; the twin's entry, made later in the same tick, finds the id in use and gets
    // another key.
    knowledge_->Perceive(&a);
    knowledge_->Perceive(&b);
    knowledge_->Tick(&owner_);
    ASSERT_NE(EntryAbout(first), nullptr);
    ASSERT_NE(EntryAbout(twin), nullptr);
    EXPECT_EQ(EntryAbout(first)->Key, 0x44u);
    EXPECT_NE(EntryAbout(twin)->Key, 0x44u);
    EXPECT_NE(knowledge_->MakeKey(nullptr), knowledge_->MakeKey(nullptr))
        << "keys without a subject count up";
}

TEST_F(CharacterKnowledgeTest, ARecordGoesToTheHighestLevelThenTheNearestThenTheLaterEntry) {
    WorldEntity subject;
    // Levels run from 0 watching, 1 suspecting, 2 alerted and 3 searching to 4 standing down, and
    // the larger number wins whatever the distance. Distance decides only between equal levels,
    // and list order only between equal distances.
    struct Case {
        const char* what;
        int32_t firstLevel;
        float firstX;
        int32_t secondLevel;
        float secondX;
        int32_t taker;  // 0 or 1
    } cases[] = {
        {"the nearer of equal levels", 0, 1.0f, 0, 4.0f, 0},
        {"the later on equal distance", 0, 2.0f, 0, 2.0f, 1},
        {"an alerted entry before a nearer watching one", 0, 0.5f, 2, 6.0f, 1},
        {"a searching entry before a suspecting one", 3, 6.0f, 1, 0.5f, 0},
        {"standing down before watching", 0, 0.5f, 4, 6.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new container for each case, so that entries of the case before cannot take the
        // record.
        CharacterKnowledge knowledge;
        knowledge.Attach(owner_.GetHandle());
        KnowledgeEntryBase* made[2] = {};
        const int32_t levels[2] = {c.firstLevel, c.secondLevel};
        const float xs[2] = {c.firstX, c.secondX};
        for (int32_t i = 0; i < 2; ++i) {
            // The one subject is moved between two direct CreateEntry calls, which gives two
            // entries about it with different last positions. Through Perceive and Tick the second
            // record would go to the first entry instead.
            subject.transform.position = Vec4{xs[i], 0.0f, 0.0f, 1.0f};
            TrackedRecordB record = About(subject);
            record.Stamp(clock_.now);
            made[i] = knowledge.CreateEntry(&record);
            ASSERT_NE(made[i], nullptr);
            auto* entry = static_cast<KnowledgeEntry*>(made[i]);
            entry->SwitchToLevel(levels[i]);
            entry->SyncRunner();
        }
        // The record to match stands at the origin, so firstX and secondX are its distances to the
        // two entries: 1 against 4 in the first case, which picks entry 0.
        subject.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        TrackedRecordB record = About(subject);
        record.Stamp(clock_.now);
        EXPECT_EQ(knowledge.MatchEntry(&record), made[c.taker]);
    }
}

TEST_F(CharacterKnowledgeTest, AFullPoolMakesRoomOnlyForASubjectNearerThanTheFarthest) {
    std::vector<std::unique_ptr<WorldEntity>> subjects;
    for (int32_t i = 0; i < CharacterKnowledge::kEntryCapacity; ++i) {
        // Each subject has its own allocation, so the vector can grow without moving an entity
        // whose handle is already in a record.
        subjects.push_back(std::make_unique<WorldEntity>());
        subjects.back()->transform.position = Vec4{static_cast<float>(i + 1), 0.0f, 0.0f, 1.0f};
        const TrackedRecordB record = About(*subjects.back());
        // The records all wait for one tick, so the queue has to hold at least kEntryCapacity of
        // them. A shorter queue would drop the tail and the count below would fall short.
        knowledge_->Perceive(&record);
    }
    knowledge_->Tick(&owner_);
    ASSERT_EQ(knowledge_->EntryCount(), CharacterKnowledge::kEntryCapacity);

    WorldEntity far;
    // The known subjects stand at x = 1 up to kEntryCapacity, so 40 is the farthest only while the
    // capacity stays below 40.
    far.transform.position = Vec4{40.0f, 0.0f, 0.0f, 1.0f};
    const TrackedRecordB farRecord = About(far);
    knowledge_->Perceive(&farRecord);
    knowledge_->Tick(&owner_);
    EXPECT_EQ(EntryAbout(far), nullptr) << "farther than every known subject";

    WorldEntity near;
    // At 5.5 this subject falls between the fifth and the sixth, so it is nearer than the last one
    // as long as the capacity is at least 6. The last one gives up its place and the count stays
    // the same.
    near.transform.position = Vec4{0.0f, 0.0f, 5.5f, 1.0f};
    const TrackedRecordB nearRecord = About(near);
    knowledge_->Perceive(&nearRecord);
    knowledge_->Tick(&owner_);
    EXPECT_NE(EntryAbout(near), nullptr);
    EXPECT_EQ(EntryAbout(*subjects.back()), nullptr) << "the farthest made room";
    EXPECT_EQ(knowledge_->EntryCount(), CharacterKnowledge::kEntryCapacity);
}

TEST_F(CharacterKnowledgeTest, TheTickDropsAnEntryThatAsksToGoAndKeepsTheListWhole) {
    WorldEntity subjects[3];
    KnowledgeEntry* made[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        subjects[i].transform.position = Vec4{static_cast<float>(i + 1), 0.0f, 0.0f, 1.0f};
        TrackedRecordB record = About(subjects[i]);
        record.Stamp(clock_.now);
        made[i] = static_cast<KnowledgeEntry*>(knowledge_->CreateEntry(&record));
        ASSERT_NE(made[i], nullptr);
    }
    made[1]->Flags1 |= KnowledgeEntry::kF1Command3;  // a command removed it
    // The tick removes the middle entry, so made[1] must not be read afterwards. Its neighbours
    // are checked in both directions because an unlink that mended only Next or only Prev would
    // still pass one of the two checks.
    knowledge_->Tick(&owner_);
    EXPECT_EQ(knowledge_->EntryCount(), 2);
    EXPECT_EQ(EntryAbout(subjects[1]), nullptr);
    EXPECT_EQ(made[0]->Next, made[2]) << "the list closes over the gap both ways";
    EXPECT_EQ(made[2]->Prev, made[0]);
    EXPECT_EQ(knowledge_->GetSecondaryEntry(), nullptr) << "no secondary key chosen";
}

}  // namespace

namespace {

// The run's knowledge line counts an entry about a character of a hostile team, and its owner
// once however many it makes; an entry about an ally, or about what is no character, is only
// an entry.
TEST_F(CharacterKnowledgeTest, EntriesAboutHostileCharactersCountTheirOwnerOnce) {
    TeamRelationTable* table = TeamRelations::GetTable();
    // Clears the relation made in SetUp, so that 3 against 4 is the one hostile pair in this test.
    TeamRelations::Reset(table);
    TeamRelations::SetHostile(table, 3, 4, true);
    owner_.team = 3;
    Character hostileA;
    Character hostileB;
    Character ally;
    WorldEntity thing;
    hostileA.team = hostileB.team = 4;
    ally.team = 3;
    hostileA.transform.position = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
    hostileB.transform.position = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
    ally.transform.position = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
    thing.transform.position = Vec4{8.0f, 0.0f, 0.0f, 1.0f};
    ResetKnowledgeRunTotals();
    // The hostiles come first and last: the owner is counted at hostileA and must not be counted
    // again at hostileB. That gives 4 entries, 2 of them hostile, and 1 owner.
    for (const WorldEntity* subject : std::vector<const WorldEntity*>{&hostileA, &ally, &thing, &hostileB}) {
        const TrackedRecordB record = About(*subject);
        ASSERT_NE(knowledge_->CreateEntry(&record), nullptr);
    }
    KnowledgeRunTotals totals = GetKnowledgeRunTotals();
    EXPECT_EQ(totals.entriesMade, 4u);
    EXPECT_EQ(totals.hostileEntries, 2u);
    EXPECT_EQ(totals.ownersKnowingHostiles, 1u);
    // A second owner that knows a hostile is counted beside the first.
    Character second;
    second.clock = &clock_;
    second.team = 3;
    CharacterKnowledge other;
    other.Attach(second.GetHandle());
    const TrackedRecordB record = About(hostileA);
    ASSERT_NE(other.CreateEntry(&record), nullptr);
    // `totals` is a copy, so it has to be fetched again. The counts were not reset in between: the
    // new entry takes the hostile ones from 2 to 3 and the owners from 1 to 2.
    totals = GetKnowledgeRunTotals();
    EXPECT_EQ(totals.hostileEntries, 3u);
    EXPECT_EQ(totals.ownersKnowingHostiles, 2u);
    ResetKnowledgeRunTotals();
    TeamRelations::Reset(table);
}

}  // namespace

namespace {

// An entry in the given mode whose state test answers `engaged`.
class ModeEntry : public KnowledgeEntryBase {
public:
    int32_t GetMode() const override { return mode; }
    bool StateTestG() const override { return engaged; }
    // The defaults describe an entry that gets listed; the test changes fields to make one fail.
    int32_t mode = 3;
    bool engaged = true;
};

// The relevant list is rebuilt every tick: entries in mode 3 that pass their state test, and
// those of kind 13 without one.
TEST_F(CharacterKnowledgeTest, TheTickListsTheEntriesInModeThreeThatPassTheirStateTest) {
    ModeEntry listed;
    ModeEntry otherMode;
    otherMode.mode = 2;
    ModeEntry failing;
    failing.engaged = false;
    // Fails the state test just as `failing` does, so its kind is the only thing that can put it
    // on the list.
    ModeEntry kindThirteen;
    kindThirteen.engaged = false;
    kindThirteen.Kind = 13;
    ModeEntry* entries[] = {&listed, &otherMode, &failing, &kindThirteen};
    for (ModeEntry* entry : entries) knowledge_->AppendEntry(entry);

    knowledge_->Tick(&owner_);
    // The pointer is taken once and read again after the next tick, so the test relies on the
    // container refilling the same list object.
    const PointerList64* relevant = knowledge_->GetRelevantEntries();
    ASSERT_EQ(PointerList64::Count(relevant), 2);
    EXPECT_EQ(PointerList64::At(relevant, 0), &listed);
    EXPECT_EQ(PointerList64::At(relevant, 1), &kindThirteen);

    listed.mode = 1;
    knowledge_->Tick(&owner_);
    ASSERT_EQ(PointerList64::Count(relevant), 1) << "the list follows the entries' modes";
    EXPECT_EQ(PointerList64::At(relevant, 0), &kindThirteen);
    // These entries are on the stack as well and must be unlinked before the container is torn
    // down.
    for (ModeEntry* entry : entries) knowledge_->UnlinkEntry(entry);
}

}  // namespace
