/*
 * Checks the late pass over the world's characters: the rebuild of the spatial hash, the character
 * pass, the choice of the nearest detail units, the knowledge steps and the retiring of stimuli.
 * Live spawns a character, places it and runs a world update before a test adjusts its state. Some
 * tests run the whole LatePass, others one pass alone, and the results are read from counters and
 * flags on the test characters. Team relations, view positions and the pause switch are global, so
 * the fixture puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "character/class/character.h"
#include "engine/world/entity_targets.h"
#include "engine/world/object_records.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/events/event_post.h"
#include "knowledge/stimulus_ring.h"
#include "world/spatial_cell_hash.h"
#include "world/tests/population_fixture.h"
#include "world/world_entity_manager.h"

namespace {

class CountingKnowledge : public ActorKnowledge {
public:
    CountingKnowledge() : ActorKnowledge(0) {}
    void PhaseStepA() override { calls.push_back('A'); }
    void PhaseStepB() override { calls.push_back('I'); }
    void PhaseStepC() override { calls.push_back('S'); }

    std::vector<char> calls;
};

// Answers the questions the passes ask from plain fields and counts the calls it receives, so a
// test can set up one condition at a time.
class LateCharacter : public Character {
public:
    bool IsActive() const override { return active; }
    bool IsOutOfAction() const override { return outOfAction; }
    void LateTick() override { ++lateTicks; }
    void LateStepWork() override { ++lateSteps; }
    CharacterDetailUnit* GetDetailUnit() const override { return hasUnit ? &unit : nullptr; }
    bool IsDetailBlocked() const override { return blocked; }

    bool active = true;
    bool outOfAction = false;
    bool hasUnit = true;
    bool blocked = false;
    int32_t lateTicks = 0;
    int32_t lateSteps = 0;
    // Mutable because the const getter hands out a pointer through which the pass writes.
    mutable CharacterDetailUnit unit;
};

class LatePassTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        TeamRelations::Reset(TeamRelations::GetTable());
        ViewPositions::Reset();
        // A step above zero stands for a moving clock; the knowledge passes are held back when it
        // is 0.
        manager_->lastFrameStep = 1.0f / 30.0f;
    }

    void TearDown() override {
        for (auto& character : characters_) {
            // The knowledge objects come from plain new in the tests, so they are deleted here.
            // Clearing the pointer keeps the base teardown from meeting a deleted object.
            delete character->knowledge;
            character->knowledge = nullptr;
        }
        TeamRelations::Reset(TeamRelations::GetTable());
        ViewPositions::Reset();
        LatePassesWhilePaused = 0;
        PopulationFixture::TearDown();
    }

    LateCharacter* Live(const Vec4& position, uint8_t flags = 0x20) {
        LateCharacter* character = Spawn<LateCharacter>();
        character->transform.position = position;
        character->flags = flags;
        // The update takes in the new character, so the position and flags must be set before it.
        WorldEntityManager::Update(manager_);
        return character;
    }

    // What a full scan of the pool says is in the query's cell or a neighbouring one.
    std::vector<int32_t> BruteForceNear(const Vec4& point) const {
        const SpatialCellHash* hash = manager_->spatialHash;
        const CellCoords p = SpatialCellHash::CoordsOf(hash, point);
        std::vector<int32_t> ids;
        for (const auto& character : characters_) {
            const CellCoords c = SpatialCellHash::CoordsOf(hash, character->transform.position);
            // At most one cell away on each axis, which makes a block of 27 cells around the
            // query. The cells come from the hash's own rounding, so the comparison tests the
            // lookup and the rebuild, not the rounding.
            if (std::abs(c.x - p.x) <= 1 && std::abs(c.y - p.y) <= 1 && std::abs(c.z - p.z) <= 1)
                ids.push_back(character->id);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::vector<int32_t> HashNear(const Vec4& point) const {
        // Room for the whole pool, so the answer is never cut short by the buffer.
        EntityHandle out[kEntityPoolCapacity];
        const uint32_t n = WorldEntityManager::QueryNear(manager_, point, out, kEntityPoolCapacity);
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < n; ++i) ids.push_back(out[i].id);
        // Sorted because the order of the answer depends on the buckets; both scans are compared
        // as sets.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(LatePassTest, RebuiltHashAnswersAsABruteForceScanAfterEntitiesMove) {
    ASSERT_NE(manager_->spatialHash, nullptr);
    const float s = manager_->spatialHash->cellSize;
    struct Move {
        Vec4 before;
        Vec4 after;
    };
    // Cell boundaries (which go to the cell above), negative cells, shared cells and far moves.
    const Move moves[] = {
        {{0, 0, 0, 1}, {s, 0, 0, 1}},
        {{0.5f, 0, 0, 1}, {s - 0.01f, 0, 0, 1}},
        {{-0.5f, 0, 0, 1}, {-s, -s, 0, 1}},
        {{3 * s, 0, 3 * s, 1}, {0.25f, 0.25f, 0.25f, 1}},
        {{-4 * s, 2 * s, 0, 1}, {-4 * s, 2 * s, 0, 1}},
        {{100, 0, 100, 1}, {2 * s + 0.5f, 0, -s, 1}},
        {{7, 7, 7, 1}, {-2 * s, 0, 0, 1}},
    };
    std::vector<LateCharacter*> characters;
    for (const Move& m : moves) characters.push_back(Live(m.before));
    const Vec4 queries[] = {{0, 0, 0, 1},     {s, 0, 0, 1},          {-s, -s, 0, 1},    {3 * s, 0, 3 * s, 1},
                            {100, 0, 100, 1}, {-4 * s, 2 * s, 0, 1}, {2 * s, 0, -s, 1}, {-1.5f * s, 0, 0, 1}};

    // The first round checks the starting positions and then moves everybody; the second checks
    // the new ones.
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        WorldEntityManager::LatePass(manager_);
        EXPECT_EQ(manager_->spatialHash->count, characters.size());
        for (const Vec4& q : queries)
            EXPECT_EQ(HashNear(q), BruteForceNear(q)) << q.x << " " << q.y << " " << q.z;
        // The hash is not told of the moves. The rebuild in the next late pass has to find them.
        for (size_t i = 0; i < characters.size(); ++i) characters[i]->transform.position = moves[i].after;
    }

    // A character that left the world is gone from the next rebuild.
    WorldEntityManager::RemoveEntity(manager_, characters[0]);
    WorldEntityManager::LatePass(manager_);
    EXPECT_EQ(manager_->spatialHash->count, characters.size() - 1);
}

TEST_F(LatePassTest, CharacterPassCountsHostilesAndMarksBankThreeMembers) {
    // Team 4 is left without a hostile relation, so the last case can be marked but not counted.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 5, 2, true);
    struct Case {
        uint8_t team;
        uint8_t flags;
        uint64_t stateFlags;
        uint8_t lookupEntry;
        bool bankThree;
        bool counted;
        bool marked;
    };
    const Case cases[] = {
        {5, 0x20, 0, 0, true, true, true},     // hostile and a bank-3 member
        {5, 0x20, 0, 0, false, true, false},   // hostile, other bank
        {5, 0x20, 0, 1, false, false, false},  // holds a distinguished lookup entry
        {5, 0x00, 0, 0, true, false, false},   // not flagged for the frame: left alone
        {5, 0x20, 1, 0, true, false, false},   // suspended: left alone
        {4, 0x20, 0, 0, true, false, true},    // not hostile
    };
    std::vector<LateCharacter*> characters;
    for (const Case& c : cases) {
        LateCharacter* character = Live({0, 0, 0, 1}, c.flags);
        character->team = c.team;
        character->stateFlags = c.stateFlags;
        character->lookupEntry = c.lookupEntry;
        // Starts at 0, so a 1 afterwards comes from the pass.
        character->bankMember = 0;
        WorldEntityManager::AdmitWithBank(&manager_->admittedEntities, character->GetHandle(),
                                          c.bankThree ? 3 : 1);
        characters.push_back(character);
    }
    // A leftover count: the pass has to start afresh and give 2, not 101.
    manager_->hostileCount = 99;

    WorldEntityManager::RunCharacterPass(manager_);

    EXPECT_EQ(manager_->hostileCount, 2);
    for (size_t i = 0; i < characters.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(characters[i]->bankMember, cases[i].marked ? 1 : 0);
        // The late step depends on the frame flag and the state flags alone. The third case is
        // stepped though it is neither counted nor marked.
        const bool stepped = (cases[i].flags & 0x20) != 0 && cases[i].stateFlags == 0;
        EXPECT_EQ(characters[i]->lateSteps, stepped ? 1 : 0);
    }
    // The pass has closed the update scopes it opened.
    EXPECT_EQ(EntityUpdateScope::Depth(), 0);
}

TEST_F(LatePassTest, NearestFirstPassSwitchesOnAtMostTwoUnblockedNearestCharacters) {
    // With the view at the origin, a character's x is its distance. The characters are spawned out
    // of that order, so the pass must sort them itself.
    ViewPositions::Set(0, {0, 0, 0, 1});
    LateCharacter* far = Live({50, 0, 0, 1});
    LateCharacter* blocked = Live({1, 0, 0, 1});
    blocked->blocked = true;
    LateCharacter* second = Live({20, 0, 0, 1});
    LateCharacter* nearest = Live({2, 0, 0, 1});
    LateCharacter* locked = Live({0.5f, 0, 0, 1});
    locked->unit.locked = 1;
    locked->unit.on = 1;
    LateCharacter* out = Live({0.1f, 0, 0, 1});
    out->outOfAction = true;
    LateCharacter* outKept = Live({30, 0, 0, 1});
    outKept->outOfAction = true;
    // This flag keeps an out-of-action character among those visited, unlike the one at 0.1.
    outKept->frameFlags |= 0x80;
    // These start switched on, so the pass has to turn off the ones that do not qualify.
    for (LateCharacter* c : {far, blocked, second, nearest, outKept}) c->unit.on = 1;

    WorldEntityManager::RunNearestFirstPass(manager_);

    EXPECT_EQ(nearest->unit.on, 1);
    // By distance the blocked one comes first and is passed over, then those at 2 and 20 take the
    // two places, leaving none for 30 and 50. The locked unit is on as well but does not use up a
    // place.
    EXPECT_EQ(second->unit.on, 1);
    EXPECT_EQ(blocked->unit.on, 0);
    EXPECT_EQ(outKept->unit.on, 0);  // visited, but two are on already
    EXPECT_EQ(far->unit.on, 0);
    EXPECT_EQ(locked->unit.on, 1);  // a locked unit is left as it is
    EXPECT_EQ(out->unit.on, 0);
    EXPECT_EQ(nearest->unit.targetId, nearest->scriptId);
}

TEST_F(LatePassTest, KnowledgePassesRunUnderTheLateTickAndOnlyWhileTheClockMoves) {
    LateCharacter* acting = Live({0, 0, 0, 1});
    LateCharacter* idle = Live({1, 0, 0, 1});
    idle->outOfAction = true;
    LateCharacter* moded = Live({2, 0, 0, 1});
    moded->modeWord = 3;
    LateCharacter* inactive = Live({3, 0, 0, 1});
    inactive->active = false;
    // Acting needs knowledge and a coordinator entry; the idle one is held by its state flag.
    EventPost entry;
    // They share one entry, since what matters here is that it is present.
    for (LateCharacter* c : {acting, idle, moded, inactive}) {
        c->knowledge = new CountingKnowledge;
        c->registryEntry = &entry;
    }
    idle->stateFlags |= 0x01;
    auto calls = [](const LateCharacter* c) { return static_cast<CountingKnowledge*>(c->knowledge)->calls; };

    WorldEntityManager::LatePass(manager_);

    // Acting characters get the first and third steps; the two others checked here get the second
    // alone.
    EXPECT_EQ(calls(acting), (std::vector<char>{'A', 'S'}));
    EXPECT_EQ(calls(idle), (std::vector<char>{'I'}));
    EXPECT_EQ(calls(moded), (std::vector<char>{'I'}));  // left out of bank 5's selection; the mode pass
    EXPECT_EQ(acting->lateTicks, 1);
    EXPECT_EQ(inactive->lateTicks, 0);

    // A frame step of 0 is a paused world: the knowledge steps stay at two calls.
    manager_->lastFrameStep = 0.0f;
    WorldEntityManager::LatePass(manager_);
    EXPECT_EQ(calls(acting).size(), 2u);
    EXPECT_EQ(acting->lateTicks, 2);  // the late tick runs while paused

    LatePassesWhilePaused = 1;
    WorldEntityManager::LatePass(manager_);
    // With the switch on, the two steps run again in spite of the pause.
    EXPECT_EQ(calls(acting).size(), 4u);
}

TEST_F(LatePassTest, RetiresTheStimuliMarkedForThisFrame) {
    StimulusRing* ring = GetStimulusRing();
    // Three stimuli are marked from index 1022 on, so retiring them crosses the end of the
    // 1024-entry ring: 1022 + 3 = 1025, which wraps to 1, and 5 - 3 leaves 2.
    ring->ReadIndex = 1022;
    ring->Count = 5;
    ring->MarkIndex = 1022;
    ring->MarkCount = 3;
    WorldEntityManager::LatePass(manager_);
    EXPECT_EQ(ring->Count, 2);
    EXPECT_EQ(ring->ReadIndex, 1);
    // -1 means that no mark is set, so the next pass would not retire the same stimuli twice.
    EXPECT_EQ(ring->MarkCount, -1);
    // The ring is shared by the process, so it is left empty for other tests.
    ring->ReadIndex = 0;
    ring->Count = 0;
}

}  // namespace
