#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "engine/actors/engine_class_k.h"
#include "engine/actors/sight_world.h"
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
    GameTime stamp = kInvalidTime;
    bool valid = true;
    IndexedHandle index;
};

class ContainerTest : public ::testing::Test {
protected:
    void Add(StampedEntry* entry, const WorldEntity& subject, GameTime stamp) {
        entry->subject = subject.GetHandle();
        entry->stamp = stamp;
        knowledge_.AppendEntry(entry);
    }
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
    invalid.valid = false;
    Add(&other, b_, Units(20));
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge_, a_.GetHandle()), &newer);

    Add(&tieFirst, b_, Units(20));
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge_, b_.GetHandle()), &tieFirst);
    Add(&tieSecond, b_, Units(20));
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge_, b_.GetHandle()), &tieSecond);
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(nullptr, b_.GetHandle()), nullptr);
}

TEST_F(ContainerTest, AnEntryNeverStampedIsStillFound) {
    StampedEntry never;
    Add(&never, a_, kInvalidTime);
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge_, a_.GetHandle()), &never);
    EXPECT_EQ(knowledge_.GetLevelOf(a_.GetHandle()), 0);
    EXPECT_EQ(knowledge_.GetLevelOf(b_.GetHandle()), -1);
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
        keyed.index = key;
        EXPECT_EQ(knowledge_.FindByIndexHandle(key), nullptr);
    }
    keyed.Key = 42;
    EXPECT_EQ(knowledge_.FindByKey(42), &keyed);
    keyed.valid = false;
    EXPECT_EQ(knowledge_.FindByKey(42), nullptr);
}

TEST_F(ContainerTest, CollectingByKindStopsAt64) {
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
    KnowledgeEntryBase* entries[2] = {};
    float weights[2] = {};
    int32_t count = 0;
    knowledge_.CollectNearest(entries, weights, 2, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[0], &near) << "the farthest gave way";
    EXPECT_EQ(entries[1], &middle);
    EXPECT_FLOAT_EQ(weights[0], 1.0f / 4.0f);
}

TEST(SingleEntryKnowledge, KnowsTheDistinguishedCharacterWhileThereIsOne) {
    ScopedAssertThrow assertThrow;
    Character owner;
    Character player;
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

    SetPlayerCharacter(nullptr);
    HandleAndTransform position;
    knowledge.Entry->GetPosition(&position);
    EXPECT_FALSE(knowledge.Entry->IsValid());
    EXPECT_EQ(knowledge.Entry->GetSubjectEntity(), nullptr);
    EXPECT_EQ(position.handle, EntityHandle{});
    EXPECT_EQ(ActorKnowledge::FindNewestByHandle(&knowledge, player.GetHandle()), nullptr);
}

class NoMemoryKnowledge : public SingleEntryKnowledge {
protected:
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

    std::memcpy(static_cast<void*>(to), from, sizeof(Block));
    auto* moved = reinterpret_cast<InBlockKnowledge*>(to->container);
    moved->Relocate(reinterpret_cast<char*>(to) - reinterpret_cast<char*>(from), from, from + 1);
    EXPECT_EQ(static_cast<void*>(moved->Entry), static_cast<void*>(to->entry));
    EXPECT_EQ(moved->Entry->Kind, 7);

    // Pointers outside the block stay.
    moved->Relocate(64, to + 1, to + 2);
    EXPECT_EQ(static_cast<void*>(moved->Entry), static_cast<void*>(to->entry));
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
    single.flags |= Character::kSingleEntryStateFlag;
    Character::AttachKnowledge(&single);
    ASSERT_NE(single.knowledge, nullptr);
    EXPECT_EQ(single.knowledge->ProfileId, ActorKnowledge::kSingleEntryProfile);
}

}  // namespace

namespace {

TEST(ContainerQueryTest, AQueryFromTheOwnerMeetsTheSightZonesOnItsWay) {
    ScopedAssertThrow assertThrow;
    SightZoneQuery::Reset();
    Character owner;
    owner.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    CharacterKnowledge knowledge;
    const Vec4 far{0.0f, 1.6f, 20.0f, 1.0f};
    EXPECT_FALSE(knowledge.QueryFromOwner(far)) << "no owner";
    knowledge.SetOwner(owner.GetHandle());
    EXPECT_FALSE(knowledge.QueryFromOwner(far));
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
    ofClassK.typeRecord = TypeRegistry::RecordOf(EngineClassK::Descriptor());
    CharacterKnowledge knowledge;
    ThreatOfClassEntry aboutPlain;
    aboutPlain.subject = &plain;
    knowledge.AppendEntry(&aboutPlain);
    EXPECT_TRUE(knowledge.AnyThreat());
    EXPECT_FALSE(knowledge.AnyThreatOfClass()) << "a threat, but of no class K";

    ThreatOfClassEntry aboutK;
    aboutK.subject = &ofClassK;
    aboutK.overridden = true;
    knowledge.AppendEntry(&aboutK);
    EXPECT_FALSE(knowledge.AnyThreatOfClass()) << "an overridden entry is no threat";
    aboutK.overridden = false;
    EXPECT_TRUE(knowledge.AnyThreatOfClass());
}

}  // namespace
