/*
 * Exercises the knowledge containers through small stub entries whose answers each test sets by
 * hand. The fixture supplies an empty container and two entities to be subjects; tests append
 * stubs, change their fields and query again, which works because the container asks the entries
 * at query time. Other tests build the single-entry container to check its allocation, relocation
 * and dependence on the current player, or attach containers to characters. The player pointer and
 * the sight zones are global state, so the tests that set them also clear them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "engine/actors/engine_class_k.h"
#include "engine/actors/sight_world.h"
#include "engine/memory/memory.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tests/knowledge_fixture.h"

namespace {

// An entry about a subject with a newest stamp and a kind, valid as set.
class StampedEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool IsValid() const override { return valid; }
    GameTime* GetNewestStamp(GameTime* out) const override {
        *out = stamp;
        return out;
    }
    IndexedHandle GetIndexKey() const override { return index; }

    EntityHandle subject;
    // Until a test sets it, the stamp is the lowest there is, as for an entry that has perceived
    // nothing.
    GameTime stamp = kInvalidTime;
    bool valid = true;
    IndexedHandle index;
};

class ContainerTest : public ::testing::Test {
protected:
    // The subject and stamp are filled in before the entry is appended, and the container gets a
    // pointer to the caller's object, so later changes to the stub show up in queries.
    void Add(StampedEntry* entry, const WorldEntity& subject, GameTime stamp) {
        entry->subject = subject.GetHandle();
        entry->stamp = stamp;
        knowledge_.AppendEntry(entry);
    }
    // Declared first, so it is in place before the container and the entities are built and is
    // destroyed after them.
    ScopedAssertThrow assertThrow_;
    CharacterKnowledge knowledge_;
    WorldEntity a_;
    WorldEntity b_;
};

TEST_F(ContainerTest, TheNewestEntryWinsAndEqualStampsGoToTheLaterOne) {
    StampedEntry older, newer, tieFirst, tieSecond, invalid, other;
    Add(&older, a_, Units(1));
    Add(&newer, a_, Units(5));
    Add(&invalid, a_, Units(9));
    // The entry turns invalid only after it was appended, so the lookup itself must check
    // validity; otherwise its stamp of 9 would beat the 5 of the expected entry.
    invalid.valid = false;
    Add(&other, b_, Units(20));
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge_, a_.GetHandle()), &newer);

    Add(&tieFirst, b_, Units(20));
    // Both entries about this subject now carry 20, so the comparison has to let an equal stamp
    // replace the earlier find. A strictly greater test would still return the entry added first.
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge_, b_.GetHandle()), &tieFirst);
    Add(&tieSecond, b_, Units(20));
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge_, b_.GetHandle()), &tieSecond);
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(nullptr, b_.GetHandle()), nullptr);
}

TEST_F(ContainerTest, AnEntryNeverStampedIsStillFound) {
    StampedEntry never;
    // A search that starts from kInvalidTime and demands a greater stamp would miss this entry.
    Add(&never, a_, kInvalidTime);
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge_, a_.GetHandle()), &never);
    EXPECT_EQ(knowledge_.GetLevelOf(a_.GetHandle()), 0);
    // A level of -1 means no entry was found, which keeps an unknown subject apart from one known
    // at level 0.
    EXPECT_EQ(knowledge_.GetLevelOf(b_.GetHandle()), -1);
    // The 0.0f passed in is returned in neither case: an unknown subject gets the container's
    // default and a known one gets its entry's value.
    EXPECT_FLOAT_EQ(knowledge_.GetValueOrDefault(b_.GetHandle(), 0.0f), ActorKnowledge::kDefaultValue);
    EXPECT_FLOAT_EQ(knowledge_.GetValueOrDefault(a_.GetHandle(), 0.0f), KnowledgeEntryBase::kUnitValue);
}

TEST_F(ContainerTest, IndexKeysNamingNothingFindNothing) {
    int table = 0;
    StampedEntry keyed;
    Add(&keyed, a_, Units(1));
    keyed.index = IndexedHandle{&table, 3, 4};
    EXPECT_EQ(knowledge_.FindByIndexHandle(IndexedHandle{&table, 3, 4}), &keyed);
    for (const IndexedHandle& key :
         {IndexedHandle{nullptr, 3, 4}, IndexedHandle{&table, 0xffff, 4}, IndexedHandle{&table, 3, 0xffff}}) {
        // The entry is given the very key being looked up, so a null result shows that the key was
        // refused and not merely unmatched.
        keyed.index = key;
        EXPECT_EQ(knowledge_.FindByIndexHandle(key), nullptr);
    }
    keyed.Key = 42;
    EXPECT_EQ(knowledge_.FindByKey(42), &keyed);
    keyed.valid = false;
    EXPECT_EQ(knowledge_.FindByKey(42), nullptr);
}

TEST_F(ContainerTest, CollectingByKindStopsAt64) {
    // Seventy entries exceed the list's 64 places by six. They are static and outlive the
    // fixture's container, so the test unlinks each one at the end.
    static StampedEntry entries[70];
    for (StampedEntry& entry : entries) {
        entry.Kind = 9;
        knowledge_.AppendEntry(&entry);
    }
    PointerList64 list{};
    knowledge_.CollectByKind(&list, 9);
    EXPECT_EQ(PointerList64::Count(&list), 64);
    PointerList64 none{};
    knowledge_.CollectByKind(&none, 13);
    EXPECT_EQ(PointerList64::Count(&none), 0);
    for (StampedEntry& entry : entries) knowledge_.UnlinkEntry(&entry);
    EXPECT_EQ(knowledge_.EntryCount(), 0);
}

TEST_F(ContainerTest, ANearerEntryReplacesTheLightestWhenTheOutputIsFull) {
    class NearEntry : public KnowledgeEntryBase {
    public:
        bool StateTestA() const override { return true; }
        int32_t GetMode() const override { return 3; }
        HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
            HandleAndTransform::Init(out);
            out->transform.position = at;
            return out;
        }
        Vec4 at;
    };
    NearEntry far, middle, near;
    far.at = {10, 0, 0, 1};
    middle.at = {5, 0, 0, 1};
    near.at = {2, 0, 0, 1};
    for (NearEntry* entry : {&far, &middle, &near}) knowledge_.AppendEntry(entry);
    // Three entries compete for two places: far and middle fill them, then near has to displace
    // far, the one with the smallest weight.
    KnowledgeEntryBase* entries[2] = {};
    float weights[2] = {};
    int32_t count = 0;
    knowledge_.CollectNearest(entries, weights, 2, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[0], &near) << "the farthest gave way";
    EXPECT_EQ(entries[1], &middle);
    // The near entry stands at x = 2, and the expected 1/4 is 1 / (2 * 2), the inverse square of
    // that distance. By the same rule middle would weigh 1/25 and far 1/100.
    EXPECT_FLOAT_EQ(weights[0], 1.0f / 4.0f);
}

TEST(SingleEntryKnowledge, KnowsTheDistinguishedCharacterWhileThereIsOne) {
    ScopedAssertThrow assertThrow;
    Character owner;
    Character player;
    // The script id reappears below as the key of the entry.
    player.scriptId = 0x99;
    SetPlayerCharacter(&player);
    SingleEntryKnowledge knowledge;
    knowledge.Attach(owner.GetHandle());
    ASSERT_NE(knowledge.Entry, nullptr);
    EXPECT_NE(knowledge.Flags & ActorKnowledge::kFlagA, 0);
    EXPECT_EQ(knowledge.Entry->Kind, 7);
    EXPECT_EQ(knowledge.Entry->Level, 2);
    EXPECT_EQ(knowledge.Entry->Key, 0x99u);
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge, player.GetHandle()), knowledge.Entry);
    EXPECT_EQ(knowledge.GetPrimaryEntry(), knowledge.Entry);

    // Clearing the player also keeps the global from pointing at a local that is about to go. The
    // entry object remains, but it must now answer as invalid, without a subject and with an empty
    // position handle.
    SetPlayerCharacter(nullptr);
    HandleAndTransform position;
    knowledge.Entry->GetPosition(&position);
    EXPECT_FALSE(knowledge.Entry->IsValid());
    EXPECT_EQ(knowledge.Entry->GetSubjectEntity(), nullptr);
    EXPECT_EQ(position.handle, EntityHandle{});
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge, player.GetHandle()), nullptr);
}

TEST(SingleEntryKnowledge, TheContainerGivesTheEntryItAllocatedBackWhenItGoes) {
    ScopedAssertThrow assertThrow;
    Character owner;
    const Allocator* heap = HeapScope::Current();
    // Measured after the owner exists, so only what the container allocates can change the figure.
    const size_t before = heap->BytesInUse();
    {
        SingleEntryKnowledge knowledge;
        knowledge.Attach(owner.GetHandle());
        ASSERT_NE(knowledge.Entry, nullptr);
        EXPECT_GT(heap->BytesInUse(), before);
    }
    EXPECT_EQ(heap->BytesInUse(), before);
}

class NoMemoryKnowledge : public SingleEntryKnowledge {
protected:
    // Stands in for an exhausted heap: Attach must cope with a null block, leave Entry null and
    // present an empty range of entries.
    void* AllocateEntry() override { return nullptr; }
};

TEST(SingleEntryKnowledge, AFailedEntryAllocationStillMarksTheContainer) {
    ScopedAssertThrow assertThrow;
    Character owner;
    NoMemoryKnowledge knowledge;
    knowledge.Attach(owner.GetHandle());
    EXPECT_EQ(knowledge.Entry, nullptr);
    EXPECT_NE(knowledge.Flags & ActorKnowledge::kFlagA, 0);
    EXPECT_EQ(knowledge.Begin(), knowledge.End());
}

// The container and its entry in one block, as the engine moves an owner.
class InBlockKnowledge : public SingleEntryKnowledge {
public:
    explicit InBlockKnowledge(void* entryMemory) : entryMemory_(entryMemory) {}

protected:
    // The entry is built in memory the test provides, which places it next to its container inside
    // the same block.
    void* AllocateEntry() override { return entryMemory_; }
    void* entryMemory_;
};

TEST(SingleEntryKnowledge, RelocateFollowsACopiedBlock) {
    ScopedAssertThrow assertThrow;
    Character owner;
    struct Block {
        alignas(InBlockKnowledge) unsigned char container[sizeof(InBlockKnowledge)];
        alignas(MinimalKnowledgeEntry) unsigned char entry[sizeof(MinimalKnowledgeEntry)];
    };
    auto* from = new Block();
    auto* to = new Block();
    auto* original = new (from->container) InBlockKnowledge(from->entry);
    original->Attach(owner.GetHandle());
    ASSERT_EQ(static_cast<void*>(original->Entry), static_cast<void*>(from->entry));

    // A plain byte copy runs no constructor, so the copied container still points at the entry in
    // the old block until Relocate shifts that pointer.
    std::memcpy(static_cast<void*>(to), from, sizeof(Block));
    auto* moved = reinterpret_cast<InBlockKnowledge*>(to->container);
    // The arguments are the distance moved and the old block's bounds, end excluded. The entry
    // pointer lies within those bounds, so it moves by the distance and lands on the entry in the
    // new block.
    moved->Relocate(reinterpret_cast<char*>(to) - reinterpret_cast<char*>(from), from, from + 1);
    EXPECT_EQ(static_cast<void*>(moved->Entry), static_cast<void*>(to->entry));
    EXPECT_EQ(moved->Entry->Kind, 7);

    // Pointers outside the block stay.
    moved->Relocate(64, to + 1, to + 2);
    EXPECT_EQ(static_cast<void*>(moved->Entry), static_cast<void*>(to->entry));
    // Placement new made these objects in raw bytes, and deleting a Block runs no destructor for
    // them, so both are called by hand.
    moved->~InBlockKnowledge();
    original->Entry = nullptr;  // the moved copy destroyed the one entry
    original->~InBlockKnowledge();
    delete from;
    delete to;
}

TEST(CharacterSpawn, EveryCharacterHoldsAnAttachedContainerOfItsKind) {
    ScopedAssertThrow assertThrow;
    Character plain;
    Character::AttachKnowledge(&plain);
    ASSERT_NE(plain.knowledge, nullptr);
    EXPECT_EQ(plain.knowledge->ProfileId, CharacterKnowledge::kCharacterKindKey);
    EXPECT_EQ(plain.knowledge->Owner, plain.GetHandle());
    EXPECT_EQ(plain.knowledge->Begin(), plain.knowledge->End()) << "no perception, no entries";

    Character single;
    // The flag has to be set before the call, because it decides which kind of container is
    // attached.
    single.flags |= Character::kSingleEntryStateFlag;
    Character::AttachKnowledge(&single);
    ASSERT_NE(single.knowledge, nullptr);
    EXPECT_EQ(single.knowledge->ProfileId, ActorKnowledge::kSingleEntryProfile);
}

}  // namespace

namespace {

TEST(ContainerQueryTest, AQueryFromTheOwnerMeetsTheSightZonesOnItsWay) {
    ScopedAssertThrow assertThrow;
    // Zones are shared by the whole program, so the test starts and ends with none.
    SightZoneQuery::Reset();
    Character owner;
    owner.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    CharacterKnowledge knowledge;
    const Vec4 far{0.0f, 1.6f, 20.0f, 1.0f};
    EXPECT_FALSE(knowledge.QueryFromOwner(far)) << "no owner";
    knowledge.SetOwner(owner.GetHandle());
    EXPECT_FALSE(knowledge.QueryFromOwner(far));
    // The zone at z = 10 lies between the owner at 0 and the far point at 20, so the same query
    // that just failed now succeeds. The query to z = 5 ends short of it.
    ASSERT_TRUE(SightZoneQuery::Add(Vec4{0.0f, 1.6f, 10.0f, 1.0f}));
    EXPECT_TRUE(knowledge.QueryFromOwner(far));
    EXPECT_FALSE(knowledge.QueryFromOwner(Vec4{0.0f, 1.6f, 5.0f, 1.0f})) << "the zone lies beyond the point";
    SightZoneQuery::Reset();
}

}  // namespace

namespace {

// A listed entry that threatens its owner, about `subject`.
class ThreatOfClassEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    bool StateTestE() const override { return true; }
    bool StateTestF() const override { return overridden; }
    bool OwnerTestC(const WorldEntity* /*owner*/) const override { return true; }

    WorldEntity* subject = nullptr;
    bool overridden = false;
};

TEST(ContainerQueryTest, AThreatOfClassNeedsAListedThreatWhoseSubjectIsOfClassK) {
    ScopedAssertThrow assertThrow;
    WorldEntity plain;
    WorldEntity ofClassK;
    // Class membership is read from the type record, so a plain entity given this record passes
    // for class K.
    ofClassK.typeRecord = TypeRegistry::RecordOf(EngineClassK::Descriptor());
    CharacterKnowledge knowledge;
    ThreatOfClassEntry aboutPlain;
    aboutPlain.subject = &plain;
    knowledge.AppendEntry(&aboutPlain);
    EXPECT_TRUE(knowledge.AnyThreat());
    EXPECT_FALSE(knowledge.AnyThreatOfClass()) << "a threat, but of no class K";

    ThreatOfClassEntry aboutK;
    aboutK.subject = &ofClassK;
    // The only entry about a class K subject starts out overridden, so the plain threat already
    // listed must not make up for it. Clearing the flag alone turns the answer to true.
    aboutK.overridden = true;
    knowledge.AppendEntry(&aboutK);
    EXPECT_FALSE(knowledge.AnyThreatOfClass()) << "an overridden entry is no threat";
    aboutK.overridden = false;
    EXPECT_TRUE(knowledge.AnyThreatOfClass());
}

}  // namespace

namespace {

// An entry that counts what the container passes on to it, and answers the threat tests as set.
class RecordingEntry : public StampedEntry {
public:
    void ActionA() override { ++calls[0]; }
    void ActionB() override { ++calls[1]; }
    void ActionC() override { ++calls[2]; }
    void ActionD() override { ++calls[3]; }
    // The setters keep the value and not a count, so the test can tell which of the three was
    // reached.
    void SetFloatA(float value, uint8_t /*flag*/) override { floats[0] = value; }
    void SetFloatB(float value) override { floats[1] = value; }
    void SetFloatC(float value) override { floats[2] = value; }
    bool StateTestE() const override { return threat; }
    bool StateTestF() const override { return overridden; }
    bool OwnerTestB(const WorldEntity* /*owner*/) const override { return ownerB; }
    bool OwnerTestC(const WorldEntity* /*owner*/) const override { return ownerC; }

    int32_t calls[4] = {};
    float floats[3] = {};
    bool threat = false;
    bool overridden = false;
    bool ownerB = false;
    bool ownerC = false;
};

TEST_F(ContainerTest, AnIndexKeyFindsOnlyAValidEntryHoldingIt) {
    int table = 0;
    StampedEntry first, second;
    Add(&first, a_, Units(1));
    Add(&second, b_, Units(2));
    first.index = IndexedHandle{&table, 3, 4};
    // The two keys differ only in the index, 3 against 5, so a match on table and last number
    // alone would return the wrong entry.
    second.index = IndexedHandle{&table, 5, 4};
    EXPECT_EQ(knowledge_.FindByIndexHandle(IndexedHandle{&table, 5, 4}), &second);
    EXPECT_EQ(knowledge_.FindByIndexHandle(IndexedHandle{&table, 6, 4}), nullptr) << "a key nobody holds";
    first.valid = false;
    EXPECT_EQ(knowledge_.FindByIndexHandle(IndexedHandle{&table, 3, 4}), nullptr);
}

TEST_F(ContainerTest, AnotherEntryAboutTheSubjectCountsFromSuspectingToStandingDown) {
    StampedEntry entry, other, unrelated;
    Add(&entry, a_, Units(1));
    Add(&other, a_, Units(1));
    Add(&unrelated, b_, Units(1));
    // Level 3 is inside the range that counts, so if the subject were not compared, this entry
    // would make the answer true even at level 0.
    unrelated.Level = 3;
    for (int32_t level = 0; level <= 5; ++level) {
        other.Level = level;
        // Levels 2, 3 and 4 count; 0, 1 and 5 do not.
        EXPECT_EQ(knowledge_.HasOtherEntryAtLevel(&entry), level >= 2 && level <= 4) << level;
    }
    entry.Level = 3;
    other.Level = 0;
    EXPECT_FALSE(knowledge_.HasOtherEntryAtLevel(&entry)) << "the asking entry's own level does not count";
}

TEST_F(ContainerTest, CallsOnAHandleReachTheNewestEntryAboutIt) {
    RecordingEntry older, newest, other;
    Add(&older, a_, Units(1));
    Add(&newest, a_, Units(5));
    // This entry has the latest stamp of all, 9 against 5, but concerns another subject, so the
    // calls must choose by subject before they compare stamps.
    Add(&other, b_, Units(9));
    const EntityHandle subject = a_.GetHandle();
    knowledge_.ActionAOnHandle(subject);
    knowledge_.ActionBOnHandle(subject);
    knowledge_.ActionCOnHandle(subject);
    knowledge_.ActionDOnHandle(subject);
    knowledge_.SetFloatAOnHandle(subject, 1.5f, 1);
    knowledge_.SetFloatBOnHandle(subject, 2.5f);
    knowledge_.SetFloatCOnHandle(subject, 3.5f);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(newest.calls[i], 1) << i;
        // The counters only go up, so a sum of 0 proves that neither entry was called.
        EXPECT_EQ(older.calls[i] + other.calls[i], 0) << i;
    }
    EXPECT_FLOAT_EQ(newest.floats[0], 1.5f);
    EXPECT_FLOAT_EQ(newest.floats[1], 2.5f);
    EXPECT_FLOAT_EQ(newest.floats[2], 3.5f);
    EXPECT_FLOAT_EQ(older.floats[0] + older.floats[1] + older.floats[2], 0.0f);
}

TEST_F(ContainerTest, MarkingByKeyQueuesACommandForThatEntryOnly) {
    int table = 0;
    StampedEntry keyed;
    Add(&keyed, a_, Units(1));
    keyed.Key = 42;
    keyed.index = IndexedHandle{&table, 3, 4};
    // No entry holds key 43, so nothing may be queued; only the call with 42 raises the count to
    // 1.
    knowledge_.MarkByKey(43, 4);
    EXPECT_EQ(knowledge_.CommandCount(), 0);
    knowledge_.MarkByKey(42, 4);
    EXPECT_EQ(knowledge_.CommandCount(), 1);
}

// A threat is a valid entry that threatens, is not overridden and concerns the owner; the
// second form asks its own owner test.
TEST_F(ContainerTest, AThreatNeedsEveryPartOfTheTest) {
    struct Case {
        const char* what;
        bool valid, threat, overridden, ownerB, ownerC;
        bool anyThreat, anyThreatB;
    } cases[] = {
        {"a threat to the owner", true, true, false, false, true, true, true},
        {"not valid", false, true, false, false, true, false, false},
        {"no threat", true, false, false, true, true, false, false},
        {"overridden", true, true, true, true, true, false, false},
        {"only the second owner test", true, true, false, true, false, false, true},
        {"no owner test", true, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // A fresh container for each row keeps one row's entry from answering for the next.
        CharacterKnowledge knowledge;
        RecordingEntry entry;
        entry.valid = c.valid;
        entry.threat = c.threat;
        entry.overridden = c.overridden;
        entry.ownerB = c.ownerB;
        entry.ownerC = c.ownerC;
        knowledge.AppendEntry(&entry);
        EXPECT_EQ(knowledge.AnyThreat(), c.anyThreat) << c.what;
        EXPECT_EQ(knowledge.AnyThreatB(), c.anyThreatB) << c.what;
        // The entry is declared after the container and so is destroyed first; unlinking it means
        // the container is not left holding a dead entry.
        knowledge.UnlinkEntry(&entry);
    }
}

TEST_F(ContainerTest, ANewOwnerDropsTheGatesWorkedOutForTheOldOne) {
    // Both bits are set beforehand, since on an untouched container the test could pass without
    // SetOwner clearing anything.
    knowledge_.Flags |= ActorKnowledge::kFlagA | ActorKnowledge::kFlagB;
    knowledge_.SetOwner(a_.GetHandle());
    EXPECT_EQ(knowledge_.Flags & (ActorKnowledge::kFlagA | ActorKnowledge::kFlagB), 0);
    EXPECT_EQ(knowledge_.Owner, a_.GetHandle());
}

}  // namespace
