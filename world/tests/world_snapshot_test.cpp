/*
 * Builds world snapshots from a few staged characters and checks the entries, the keyed records,
 * the header and the extended blocks. Hostile enters a character and gives it the attached
 * snapshot that the build looks for, and each test calls Settle between entering characters and
 * building. One snapshot object serves all the builds of a test, so a later build writes over the
 * slots of an earlier one. An included player takes slot 0, the chosen characters follow, and keys
 * from the manager's record list come last.
 */
#include "world/world_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/world/world_answers.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/inventory.h"
#include "world/attached_state.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr uint8_t kPlayerTeam = 3;
constexpr uint8_t kHostileTeam = 4;

class HoldingCharacter : public Character {
public:
    // The character owns the item and lends out a plain pointer, which is null until a test sets
    // an item.
    InventoryItem* GetCurrentItem() const override { return item.get(); }
    std::unique_ptr<InventoryItem> item;
};

// A knowledge container whose primary entry knows where its target stands.
class PlacedEntry : public KnowledgeEntryBase {
public:
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = {8.0f, 9.0f, 10.0f, 1.0f};
        return out;
    }
};

class PlacedKnowledge : public ActorKnowledge {
public:
    PlacedKnowledge() : ActorKnowledge(0) {}
    // The base method is const but returns a pointer to a mutable entry, hence the cast. The entry
    // is a member, so the pointer lasts as long as this container.
    KnowledgeEntryBase* GetPrimaryEntry() const override { return const_cast<PlacedEntry*>(&entry); }
    PlacedEntry entry;
};

class WorldSnapshotTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Marks kHostileTeam as hostile to kPlayerTeam. Without this the build would choose the
        // Hostile characters only when told to force it.
        TeamRelations::SetHostile(TeamRelations::GetTable(), kHostileTeam, kPlayerTeam, true);
        player_.team = kPlayerTeam;
        player_.transform.position = {1.0f, 2.0f, 3.0f, 1.0f};
        SetPlayerCharacter(&player_);
        // Starts the count afresh, so that a report counted later belongs to the test itself.
        ResetAssertCount();
        snapshot_ = std::make_unique<WorldSnapshot>();
    }
    void TearDown() override {
        // The interaction points and team relations live outside the fixture, so without these
        // resets a point or a hostility set by one test would carry over into the next.
        InteractionPoints::Reset();
        TeamRelations::Reset(TeamRelations::GetTable());
        WorldQuery::ResetPointQuery();
        WorldFixture::TearDown();
    }

    template <typename T = Character>
    T* Hostile(uint16_t flags = 0) {
        // Every character made here stands at the same place; a test that must tell them apart
        // sets a position or key on the returned pointer.
        T* character = EnterAt<T>(0.0f);
        GiveSnapshot(character, kHostileTeam, 0.0f)->flags = flags;
        return character;
    }

    // The header may be null when a test does not look at it. With forceHostile the build takes
    // characters whatever their team.
    void Build(bool includePlayer, WorldSnapshotHeader* header = nullptr, bool forceHostile = false) {
        WorldEntityManager::BuildWorldSnapshot(manager_, snapshot_.get(), header, includePlayer, forceHostile,
                                               nullptr);
    }

    HoldingCharacter player_;
    std::unique_ptr<WorldSnapshot> snapshot_;
};

TEST_F(WorldSnapshotTest, ThePlayersEntryComesFirstWithItsItemAndPosition) {
    struct Case {
        int32_t kind;
        int32_t state;
        uint64_t linked;
    };
    // In state 8 the linked value follows the item's kind: 4 and 5 each give a fixed key, while 2
    // gives the player's own scriptId, 0x51. Kind 4 in state 3 gives 0, so the kind alone is not
    // enough.
    const Case cases[] = {{4, 8, 0x74a8b61eac898bc8}, {5, 8, 0x3cb5a369922ff6d7}, {2, 8, 0x51}, {4, 3, 0}};
    player_.scriptId = 0x51;
    for (const Case& c : cases) {
        player_.item = std::make_unique<InventoryItem>(9);
        player_.item->kind = c.kind;
        player_.item->state = c.state;
        Build(true);
        // The count is 1 on each pass although the snapshot is reused, so a build starts its
        // entries over instead of appending.
        ASSERT_EQ(snapshot_->entryCount, 1);
        const WorldSnapshotEntry& entry = snapshot_->entries[0];
        EXPECT_EQ(entry.kindKey, 0x333dc56ddffd8ea0u);
        EXPECT_EQ(entry.linkedRecord, c.linked) << c.kind << " " << c.state;
        EXPECT_EQ(entry.position.y, 2.0f);
    }
    player_.item.reset();
    EXPECT_EQ(snapshot_->records[0].key, 0x777cf6de483a9a25u);
    EXPECT_EQ(snapshot_->records[1].key, 0xcd5ee89bc6d7a77bu);
    EXPECT_EQ(snapshot_->records[0].set, 1);
    float plane[2];
    // The value packs two floats, the player's x and z (1 and 3). The y is left to records[1],
    // which the interaction test below reads.
    std::memcpy(plane, &snapshot_->records[0].value, sizeof(plane));
    EXPECT_EQ(plane[0], 1.0f);
    EXPECT_EQ(plane[1], 3.0f);
}

TEST_F(WorldSnapshotTest, TheHeaderReadsTwoAfterTheResetAndFourInGameModeThreeWithThePlayer) {
    // Both fields start at 9, a value no build here gives, so a field left unwritten would show.
    WorldSnapshotHeader header{9, 9};
    Build(true, &header);
    EXPECT_EQ(header.mode, 2);
    EXPECT_EQ(header.second, 0);
    WorldQuery::SetGameMode(3);
    Build(false, &header);
    EXPECT_EQ(header.mode, 2) << "without the player";
    Build(true, &header);
    EXPECT_EQ(header.mode, 4);
}

// Forty hostiles are more than fit. With the player it is one entry plus 35 hostiles, without it
// 36 hostiles, so the player takes a place within the limit rather than adding one.
TEST_F(WorldSnapshotTest, AtMostThirtySixEntriesThePlayersIncluded) {
    for (int32_t i = 0; i < 40; ++i) Hostile();
    Settle();
    Build(true);
    EXPECT_EQ(snapshot_->entryCount, 36);
    EXPECT_EQ(snapshot_->entries[0].flags & WorldSnapshotEntry::kPlayerFlag, WorldSnapshotEntry::kPlayerFlag);
    Build(false);
    EXPECT_EQ(snapshot_->entryCount, 36);
}

TEST_F(WorldSnapshotTest, HostilesGetFullEntriesOutOfUseOnesShortAndTheRecordListFollows) {
    Character* hostile = Hostile();
    hostile->nameHash = 0x1234;
    hostile->typeKey = 0x99;
    Hostile(CharacterSnapshot::kOutOfUseFlag);
    // This character has a snapshot just as the hostiles do, so it is left out for its team alone;
    // the forced build at the end picks it up as the fifth entry.
    GiveSnapshot(EnterAt(0.0f), kPlayerTeam, 0.0f);
    manager_->recordList[0] = 0xaaa;
    manager_->recordList[1] = 0xbbb;
    manager_->recordListCount = 2;
    Settle();

    Build(false);
    ASSERT_EQ(snapshot_->entryCount, 4) << "the friendly character is left out";
    EXPECT_EQ(snapshot_->entries[0].kindKey, 0x99u);
    EXPECT_EQ(snapshot_->entries[0].nameKey, 0x1234u);
    EXPECT_EQ(snapshot_->entries[0].flags & WorldSnapshotEntry::kShortFlag, 0u);
    // The whole flags word is compared, so a short entry carries no other flag.
    EXPECT_EQ(snapshot_->entries[1].flags, WorldSnapshotEntry::kShortFlag);
    EXPECT_EQ(snapshot_->entries[2].kindKey, 0xaaau);
    EXPECT_EQ(snapshot_->entries[3].kindKey, 0xbbbu);
    EXPECT_EQ(snapshot_->entries[3].flags, WorldSnapshotEntry::kShortFlag);

    Build(false, nullptr, true);
    EXPECT_EQ(snapshot_->entryCount, 5) << "force hostile takes the friendly character too";
}

// Each x is the character's place in the walk, and block 0 of an extended slot carries the
// position, so x = 4 in extended[4] ties the fifth entry to the fifth slot. The sixth character
// keeps its ordinary entry, marked kNoExtended, and the assert count rises by one without a throw.
TEST_F(WorldSnapshotTest, AtMostFiveExtendedEntriesAndASixthIsReportedNotWritten) {
    for (int32_t i = 0; i < 6; ++i) Hostile<HoldingCharacter>()->transform.position.x = static_cast<float>(i);
    Settle();
    Build(false);
    EXPECT_EQ(snapshot_->entryCount, 6);
    EXPECT_EQ(snapshot_->extendedCount, 5);
    EXPECT_EQ(GetAssertCount(), 1);
    EXPECT_EQ(snapshot_->entries[4].extended, 4);
    EXPECT_EQ(snapshot_->extended[4][0].x, 4.0f);
    EXPECT_EQ(snapshot_->entries[5].extended, WorldSnapshotEntry::kNoExtended);
}

TEST_F(WorldSnapshotTest, AFullEntryCarriesTheItemTheExtendedPathAndTheVariantsAnswer) {
    EnterAt(0.0f);  // no snapshot: passed over, and the walk goes on
    auto* holder = Hostile<HoldingCharacter>();
    holder->item = std::make_unique<InventoryItem>(3);
    holder->item->kind = 4;
    holder->item->state = 8;
    holder->path.count = 2;
    holder->path.points[0] = {1.0f, 0.0f, 0.0f, 1.0f};
    holder->path.points[1] = {2.0f, 0.0f, 0.0f, 1.0f};
    holder->path.points[2] = {9.0f, 9.0f, 9.0f, 9.0f};  // beyond the path's count
    auto* variant = Hostile<CharacterVariantE>();
    VariantRequiredEntry required;
    required.flags = 5;
    variant->requiredEntry = &required;
    Settle();
    Build(false);
    ASSERT_EQ(snapshot_->entryCount, 2);
    const WorldSnapshotEntry& held = snapshot_->entries[0];
    EXPECT_EQ(held.linkedRecord, 0x74a8b61eac898bc8u);
    ASSERT_EQ(held.extended, 0);
    const Vec4* blocks = snapshot_->extended[0];
    // The path begins behind three leading blocks and the reference points, so this index follows
    // kReferencePoints if that changes.
    constexpr int32_t kPathBlocks = 3 + CharacterSnapshot::kReferencePoints;
    EXPECT_EQ(blocks[kPathBlocks].x, 1.0f);
    EXPECT_EQ(blocks[kPathBlocks + 1].x, 2.0f);
    EXPECT_EQ(blocks[kPathBlocks + 2].x, 0.0f) << "only the path's own points";
    // The answer is the flags value of the required entry, 5.
    EXPECT_EQ(snapshot_->entries[1].variantAnswer, 5);
    // `required` is a local of this test while the character lives on until TearDown, so the
    // pointer is taken back before it dangles.
    variant->requiredEntry = nullptr;
}

TEST_F(WorldSnapshotTest, AnInteractingEntryHasItsPointAndTheHeightRecordItsBits) {
    Character* interacting = Hostile();
    Character* idle = Hostile();
    InteractionPoints::Place(7, {4.0f, 5.0f, 6.0f, 1.0f});
    // Both characters share point 7 and differ only in modeWord, so the flag on one and not the
    // other can come only from the mode.
    for (Character* c : {interacting, idle}) c->interaction.pointId = 7;
    interacting->modeWord = 13;
    idle->modeWord = 12;
    Settle();
    Build(true);
    ASSERT_EQ(snapshot_->entryCount, 3);
    const WorldSnapshotEntry& at = snapshot_->entries[1];
    EXPECT_NE(at.flags & WorldSnapshotEntry::kInteractionPointFlag, 0u);
    EXPECT_EQ(at.interactionPoint.y, 5.0f);
    EXPECT_EQ(snapshot_->entries[2].flags & WorldSnapshotEntry::kInteractionPointFlag, 0u) << "mode 13 only";
    float height = 0.0f;
    // The first four bytes of the value hold the player's y as a float, 2 from SetUp.
    std::memcpy(&height, &snapshot_->records[1].value, sizeof(height));
    EXPECT_EQ(height, 2.0f);

    // The same slot as a short entry keeps nothing of the full one before it.
    GetAttachedSnapshot(interacting)->flags = CharacterSnapshot::kOutOfUseFlag;
    Build(true);
    EXPECT_EQ(snapshot_->entries[1].flags, WorldSnapshotEntry::kShortFlag);
    EXPECT_EQ(snapshot_->entries[1].interactionPoint.y, 0.0f);
}

TEST_F(WorldSnapshotTest, WithoutAPlayerThereIsNoPlayersEntryAndForcedEntriesAreNeverExtended) {
    SetPlayerCharacter(nullptr);
    Hostile<HoldingCharacter>();
    Settle();
    Build(true);
    EXPECT_EQ(snapshot_->entryCount, 0) << "no player and no transform of it; no one hostile to it";
    // Forcing needs no player to be hostile to. The entry gets no extended block, although the
    // same character type gets one in the unforced builds above.
    Build(false, nullptr, true);
    ASSERT_EQ(snapshot_->entryCount, 1);
    EXPECT_EQ(snapshot_->extendedCount, 0);
}

TEST_F(WorldSnapshotTest, ASnapshotRecordNeedsAKey) {
    SnapshotRecord record{};
    // A key of 0 throws, unlike the sixth extended entry, which is only counted.
    EXPECT_THROW(WorldEntityManager::SetSnapshotRecord(&record, 0, 5), AssertionFailure);
    // The low 32 bits of this time are all zero, so a time cut to 32 bits would read back as 0.
    clock_->time = 0x700000000;
    WorldEntityManager::SetSnapshotRecord(&record, 1, 5);
    EXPECT_EQ(record.value, 5u);
    EXPECT_EQ(record.time, 0x700000000);
    EXPECT_EQ(record.set, 1);
}

TEST_F(WorldSnapshotTest, TheExtendedBlockEndsAtItsFortySecondBlockAndTheTargetPointComesFromKnowledge) {
    auto* holder = Hostile<HoldingCharacter>();
    holder->path.count = PathObject::kPointCapacity;
    // With x = 7 in every point, whichever one lands in the last block reads 7, and one written
    // past the end would show in extended[1].
    for (Vec4& point : holder->path.points) point = {7.0f, 0.0f, 0.0f, 1.0f};
    holder->knowledge = new PlacedKnowledge;
    Settle();
    Build(false);
    ASSERT_EQ(snapshot_->entries[0].extended, 0);
    EXPECT_EQ(snapshot_->extended[0][WorldSnapshot::kExtendedBlocks - 1].x, 7.0f);
    EXPECT_EQ(snapshot_->extended[1][0].x, 0.0f) << "a long path stops at the block's end";
    EXPECT_NE(snapshot_->entries[0].flags & WorldSnapshotEntry::kTargetPointFlag, 0u);
    // The 9 is the y that PlacedEntry answers through the knowledge's primary entry.
    EXPECT_EQ(snapshot_->entries[0].targetPoint.y, 9.0f);
}

}  // namespace
