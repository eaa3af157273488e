/*
 * Checks how a cue player is set up from registered records and how its two simpler updates pick a
 * mode cue. A set-up looks up its key in the cue tables or in the mode lists, stores what it finds
 * in the player and, when no remap key was given, hands out the record's next one. Those turns are
 * counted outside the players, so the fixture resets the counts around each test. UpdateByMode and
 * UpdateSimple then read the player's mode cues, with a pending cue going first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "character/core/cue_player.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_combine.h"
#include "engine/core/services.h"
#include "engine/effects/cue_entity.h"
#include "engine/world/world.h"
#include "families/entity/family_a_entity.h"

namespace {

// Two cue tables (one with three remap keys, one with none) and one mode cue list under the
// registries, registered for the test's life.
class CueSetUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        CuePlayer::ResetCounts();
        table_.remapKeys = remaps_;
        table_.remapCount = 3;
        // Only two of the three remap keys belong to the list, so its turns wrap one player
        // earlier than the table's.
        list_ = ModeCueList{modeCues_, 3, remaps_, 2};
        NameRegistry::Register(CuePlayer::kCueTablesRegistry, &tables_);
        NameRegistry::Register(CuePlayer::kModeListsRegistry, &lists_);
    }
    // The registries hold addresses of this fixture's members, so both are unregistered before it
    // goes away, even when a test has already dropped one.
    void TearDown() override {
        NameRegistry::Unregister(CuePlayer::kCueTablesRegistry);
        NameRegistry::Unregister(CuePlayer::kModeListsRegistry);
        CuePlayer::ResetCounts();
    }
    // The remap keys players take, one player after another.
    template <typename Init>
    std::vector<const uint64_t*> Turns(Init init, uint64_t key, int32_t players) {
        std::vector<const uint64_t*> taken;
        for (int32_t i = 0; i < players; ++i) {
            // A fresh player each round shows that the turn is remembered outside the player.
            CuePlayer player;
            init(&player, &speaker_, key, nullptr);
            taken.push_back(player.remapKey);
        }
        return taken;
    }

    const uint64_t remaps_[3] = {0x51, 0x52, 0x53};
    const uint64_t modeCues_[3] = {0x301, 0x302, 0x303};
    CueTableRecord table_{};
    CueTableRecord plain_{};  // no remap keys
    ModeCueList list_{};
    const uint64_t tableKeys_[2] = {0x10, 0x20};
    const void* tableRecords_[2] = {&table_, &plain_};
    CueRegistryTable tables_{2, tableKeys_, tableRecords_};
    const uint64_t listKeys_[1] = {0x30};
    const void* listRecords_[1] = {&list_};
    CueRegistryTable lists_{1, listKeys_, listRecords_};
    Character speaker_;
};

TEST_F(CueSetUpTest, EachSetUpTakesTheRemapKeysInItsOwnTurnAndWrapsToTheFirst) {
    // Four players over three keys take the first, second, third and again the first.
    const std::vector<const uint64_t*> first = Turns(&CuePlayer::InitFromCueTable, 0x10, 4);
    EXPECT_EQ(first, (std::vector<const uint64_t*>{&remaps_[0], &remaps_[1], &remaps_[2], &remaps_[0]}));
    // The second set-up over the cue tables and the mode lists' set-up keep turns of their own.
    const std::vector<const uint64_t*> second = Turns(&CuePlayer::InitFromCueTableB, 0x10, 2);
    // Starts at the first key although four turns were already taken over the same table.
    EXPECT_EQ(second, (std::vector<const uint64_t*>{&remaps_[0], &remaps_[1]}));
    const std::vector<const uint64_t*> modes = Turns(&CuePlayer::InitFromModeList, 0x30, 3);
    EXPECT_EQ(modes, (std::vector<const uint64_t*>{&remaps_[0], &remaps_[1], &remaps_[0]}));

    // A table without remap keys leaves the player without one; a given key is kept.
    EXPECT_EQ(Turns(&CuePlayer::InitFromCueTable, 0x20, 1).front(), nullptr);
    const uint64_t own = 0x77;
    CuePlayer player;
    CuePlayer::InitFromCueTable(&player, &speaker_, 0x10, &own);
    EXPECT_EQ(player.remapKey, &own);
    EXPECT_EQ(CuePlayer::Remapped(&player, 0x301), CombineNameHashes(0x301, own));
}

TEST_F(CueSetUpTest, TheModeListSetUpAndTheLoadsFindTheKeysRecords) {
    CuePlayer player;
    CuePlayer::InitFromModeList(&player, &speaker_, 0x30, nullptr);
    EXPECT_EQ(player.modeCues, modeCues_);
    EXPECT_EQ(player.cueSetKey, 0x30u);
    EXPECT_EQ(player.active, 1);

    // 0x20 is a key of the cue tables only, so the first load succeeds and the second finds
    // nothing. A failed load clears the field and does not keep the earlier list; 0x99, known to
    // neither, clears the table in the same way.
    player.cueSetKey = 0x20;
    CuePlayer::LoadCueTable(&player);
    EXPECT_EQ(player.cueTable, &plain_);
    EXPECT_EQ(CuePlayer::GetCueSet(&player), &plain_);
    CuePlayer::LoadModeListB(&player);
    EXPECT_EQ(player.modeCues, nullptr) << "no mode list under the key";
    player.cueSetKey = 0x99;
    CuePlayer::LoadCueTable(&player);
    EXPECT_EQ(player.cueTable, nullptr);

    // A missing registry differs from a missing key: here the player stays inactive and a line is
    // logged.
    NameRegistry::Unregister(CuePlayer::kModeListsRegistry);
    CuePlayer::ResetCounts();
    ScopedLogCapture capture;
    CuePlayer fresh;
    CuePlayer::InitFromModeList(&fresh, &speaker_, 0x30, nullptr);
    EXPECT_EQ(fresh.modeCues, nullptr);
    EXPECT_EQ(fresh.active, 0) << "an unbound registry stops the set-up";
    EXPECT_TRUE(capture.Contains("no mode cue lists"));
}

// A speaker whose probe velocity and special flag the test sets.
class MovingSpeaker : public Character {
public:
    Vec4* GetProbeVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    bool IsSpecialSubject() const override { return special; }
    Vec4 velocity{};
    bool special = false;
};

TEST(CueModeUpdate, TheModeListsEntryFollowsTheGlobalModeAndAMovingSpecialSubject) {
    const uint64_t cues[6] = {0x400, 0x401, 0x402, 0x403, 0x404, 0x405};
    MovingSpeaker speaker;
    CuePlayer player;
    CuePlayer::Init(&player, &speaker, 0, nullptr);
    player.modeCues = cues;
    player.modeCueCount = 6;
    struct Case {
        int32_t mode;
        bool special;
        float speed;
        uint64_t cue;
    };
    // In mode 0 a special speaker that moves gets entry 1 and the others entry 0; in mode 3 the
    // same choice lies between entries 5 and 4. Speed 1.0 counts as moving and 0.4 does not, so
    // the limit lies between them.
    const Case cases[] = {
        {0, false, 0.0f, 0x400}, {0, true, 1.0f, 0x401}, {0, false, 1.0f, 0x400}, {0, true, 0.4f, 0x400},
        {2, false, 0.0f, 0x402}, {4, true, 1.0f, 0x403}, {3, false, 0.0f, 0x404}, {3, true, 1.0f, 0x405},
    };
    for (const Case& k : cases) {
        SetGlobalMode(k.mode);
        speaker.special = k.special;
        speaker.velocity = Vec4{k.speed, 0.0f, 0.0f, 0.0f};
        CuePlayer::Stop(&player);
        CuePlayer::UpdateByMode(&player);
        const CueEntity* cue = CueEntity::Resolve(player.currentCue);
        ASSERT_NE(cue, nullptr) << k.mode;
        EXPECT_EQ(cue->cueId, k.cue) << "mode " << k.mode << " speed " << k.speed;
        EXPECT_EQ(player.last.stimulus, CuePlayer::kModeStimulus);
        EXPECT_EQ(player.level, 0);
    }
    // A mode beyond a short list plays nothing; a pending cue plays first.
    player.modeCueCount = 4;
    // Mode 3 with a plain speaker needs entry 4, but a list of four ends at entry 3, so there is
    // nothing to play.
    SetGlobalMode(3);
    speaker.special = false;
    CuePlayer::Stop(&player);
    CuePlayer::UpdateByMode(&player);
    EXPECT_EQ(CueEntity::Resolve(player.currentCue), nullptr);
    player.pendingCue = 0x999;
    CuePlayer::UpdateByMode(&player);
    ASSERT_NE(CueEntity::Resolve(player.currentCue), nullptr);
    EXPECT_EQ(CueEntity::Resolve(player.currentCue)->cueId, 0x999u);
    EXPECT_EQ(player.pendingCue, 0u);
    // These tests have no fixture, so the global mode is put back by hand.
    SetGlobalMode(0);
    CuePlayer::Stop(&player);
    Entity::FlushRemovalRequests();
}

TEST(CueModeUpdate, AFamilyASpeakerPlaysItsFirstModeCueUnlessItHoldsItsCuesBack) {
    const uint64_t cues[2] = {0x500, 0x501};
    FamilyAEntity speaker;
    CuePlayer player;
    player.active = 1;
    player.character = EntityHandle::FromEntity(&speaker);
    player.modeCues = cues;
    player.modeCueCount = 2;
    CuePlayer::UpdateSimple(&player);
    ASSERT_NE(CueEntity::Resolve(player.currentCue), nullptr);
    EXPECT_EQ(CueEntity::Resolve(player.currentCue)->cueId, 0x500u);
    CuePlayer::Stop(&player);
    // Bit 0x40 of flags2 holds back the mode cues only; a pending cue gets through below.
    speaker.flags2 |= 0x40;
    CuePlayer::UpdateSimple(&player);
    EXPECT_EQ(CueEntity::Resolve(player.currentCue), nullptr) << "its cues are held back";
    player.pendingCue = 0x777;
    CuePlayer::UpdateSimple(&player);
    ASSERT_NE(CueEntity::Resolve(player.currentCue), nullptr);
    EXPECT_EQ(CueEntity::Resolve(player.currentCue)->cueId, 0x777u) << "a pending cue still plays";
    CuePlayer::Stop(&player);
    Character other;
    CuePlayer::Init(&player, &other, 0, nullptr);
    // A plain Character is given the same list, so the speaker's class is what keeps the first
    // mode cue from playing.
    player.modeCues = cues;
    player.modeCueCount = 2;
    CuePlayer::UpdateSimple(&player);
    EXPECT_EQ(CueEntity::Resolve(player.currentCue), nullptr) << "only for a family-A speaker";
    Entity::FlushRemovalRequests();
}

}  // namespace
