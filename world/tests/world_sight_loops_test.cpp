/*
 * Enters characters into a world fixture, runs the manager's perception loops under a shared hold
 * of the world lock, and checks what came out. The first suite counts how often the issue loop
 * asks each character for its held item, so one that is skipped or handled twice shows as a count
 * other than one. The second suite posts a single noise and runs the issue loop and then the
 * results loop, with the manager's probe queue carrying the work between them. Characters are
 * entered and settled before the lock is taken.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/core/services.h"
#include "engine/data/named_records.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/frame_memory.h"
#include "engine/render/effect_visibility.h"
#include "engine/spatial/spatial.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/perception/dampening_volume_list.h"
#include "navigation/perception/perception.h"
#include "navigation/perception/perception_state.h"
#include "world/tests/world_fixture.h"

namespace {

// Counts the issue loop's visits: the probe pass asks every character it handles what it holds.
class CountingCharacter : public Character {
public:
    // Slices may run on several workers at once, so the count is atomic; relaxed order is enough,
    // as it is read only after the loop has returned.
    void* GetHeldItem() const override {
        visits.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    mutable std::atomic<int32_t> visits{0};
};

class IssueLoopTest : public WorldFixture, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Enough workers that a full pool is cut into several slices.
        JobSystem::Stop();
        JobSystemStartRecord record = {};
        record.workerCount = kWorkers;
        ASSERT_EQ(JobSystem::StartWith(record), kWorkers);
    }

    void TearDown() override {
        JobSystem::Stop();
        WorldFixture::TearDown();
    }

    static constexpr int32_t kWorkers = 4;
};

// The loop visits every acting character once, whether the characters fit one slice (run
// inline, with no kick) or fill several that other workers may take.
TEST_P(IssueLoopTest, EveryActingCharacterIsIssuedForExactlyOnce) {
    const int32_t count = GetParam();
    std::vector<CountingCharacter*> entered;
    for (int32_t i = 0; i < count; ++i) {
        CountingCharacter* character = EnterAt<CountingCharacter>(static_cast<float>(i) * 2.0f);
        PerceptionState::Init(&character->perception, character->GetHandle());
        entered.push_back(character);
    }
    Settle();

    {
        const ScopedSharedLock hold(&manager_->worldLock);
        WorldEntityManager::RunIssueLoop(manager_);
    }

    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(entered[i]->visits.load(), 1) << "character " << i;
}

// The counts run from a single character to a full entity pool, the case the four workers of SetUp
// are there for.
INSTANTIATE_TEST_SUITE_P(CharacterCounts, IssueLoopTest,
                         ::testing::Values(1, 64, 127, static_cast<int32_t>(kEntityPoolCapacity)));

// Both loops over one character and a noise 5 m ahead: the results loop reads the probes the
// trace answered, so behind a wall (both probes blocked) the noise is not heard, and without it
// the noise comes through clear.
class SightLoopsTest : public WorldFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        DampeningVolumeList::Construct(GetDampeningVolumeList());
        StimulusRing::Clear(GetStimulusRing());
        SpatialScene::Clear();
        NameRegistry::Register(kQuietCategorySet, &categoryMask_);
        StimulusTypes::Register(&noise_);
        EffectVisibility::SetSceneLevels(1.0f, 1.0f);
        TeamRelations::SetAllied(TeamRelations::GetTable(), kOwnTeam, kOwnTeam, true);
    }
    void TearDown() override {
        SpatialScene::Clear();
        StimulusRing::Clear(GetStimulusRing());
        StimulusTypes::Reset();
        NameRegistry::Unregister(kQuietCategorySet);
        TeamRelations::SetAllied(TeamRelations::GetTable(), kOwnTeam, kOwnTeam, false);
        FrameMemory::Reset();
        // Registering null with size 0 replaces the entry made in SetUp, so the service no longer
        // points at this fixture's manager once the fixture is torn down.
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    static constexpr uint64_t kNoise = 0x1111;
    static constexpr uint64_t kQuietCategorySet = 0xc47;
    static constexpr uint8_t kOwnTeam = 41;
    // Only bit 2 is set, matching the category of 2 in noise_, so the two values have to change
    // together.
    uint64_t categoryMask_ = 1u << 2;
    StimulusDescriptor noise_ = [] {
        StimulusDescriptor d{};
        d.type = kNoise;
        // The noise is posted at x = 5, half this range from the owner at 0, so distance alone
        // does not silence it.
        d.baseRange = 10.0f;
        d.verticalLimit = 3.0f;
        d.category = 2;
        d.kind = 3;
        d.fixedRangeClass = -1;
        d.classCap = -1;
        return d;
    }();
    CharacterKnowledge* knowledge_ = nullptr;
};

TEST_P(SightLoopsTest, TheResultsLoopReadsWhatTheTraceAnswered) {
    const bool wall = GetParam();
    Character* owner = EnterAt(0.0f);
    Character* source = EnterAt(5.0f);
    owner->team = kOwnTeam;
    // SetUp allies team 41 only with itself, so a source on team 42 is not made the owner's ally
    // here.
    source->team = kOwnTeam + 1;
    knowledge_ = new CharacterKnowledge(0);
    owner->knowledge = knowledge_;
    owner->knowledge->Attach(owner->GetHandle());
    PerceptionState::Init(&owner->perception, owner->GetHandle());
    // Written after Init, which sets up the same object and could overwrite it.
    owner->perception.skipProbes = 0;
    Settle();
    // The box fills x from 2 to 3, and y and z from -10 to 10, so the straight way from the owner
    // at x = 0 to the noise at (5, 1.6, 0) has to cross it.
    if (wall) SpatialScene::AddBox({2, -10, -10, 1}, {3, 10, 10, 1}, {nullptr, 0, 1});
    StimulusRecord noise{};
    noise.type = kNoise;
    noise.source = noise.instigator = source->GetHandle();
    noise.intensity = 1.0f;
    noise.point = {5.0f, 1.6f, 0.0f, 1.0f};
    // Find can answer only because SetUp registered noise_ under this type.
    noise.descriptor = StimulusTypes::Find(kNoise);
    ASSERT_TRUE(StimulusRing::Post(GetStimulusRing(), noise));

    {
        const ScopedSharedLock hold(&manager_->worldLock);
        // The issue loop goes first because it queues the probes whose answers the results loop
        // reads.
        WorldEntityManager::RunIssueLoop(manager_);
        WorldEntityManager::RunResultsLoop(manager_);
    }
    if (wall) {
        EXPECT_EQ(knowledge_->perceivedCount, 0u) << "both probes blocked";
    } else {
        ASSERT_EQ(knowledge_->perceivedCount, 1u);
        EXPECT_EQ(knowledge_->perceived[0].visibilityClass, 0);
    }
    EXPECT_EQ(manager_->probeQueue.used, 0u) << "the results loop resets the batch it read";
}

INSTANTIATE_TEST_SUITE_P(WallBetween, SightLoopsTest, ::testing::Bool());

}  // namespace
