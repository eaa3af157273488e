// The sight, knowledge, stimulus, event and route services in a whole run of the program on the default
// start-up data: what the end-of-run lines say is what the services did, and it is what the
// data's characters make happen.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/class/character.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/world/world_build.h"
#include "events/event_run_counts.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/knowledge_run_counts.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/perception/perception_run_counts.h"
#include "navigation/routes/route_system.h"
#include "navigation/sight/sight_run_counts.h"

namespace {

constexpr int32_t kFrames = 60;
// The stimulus every character posts where it stands, each frame.
constexpr uint64_t kPresenceStimulus = 0x77e7756cd557b406;

class ServiceRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetSightRunTotals();
        ResetPerceptionRunTotals();
        ResetEventRunTotals();
        ResetKnowledgeRunTotals();
        RouteSystem::ResetSearchTotals();
    }
    void TearDown() override { EndProgramRunForTests(); }

    static bool Logged(const std::vector<LogLine>& lines, const std::string& line) {
        return std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == line; });
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(ServiceRunTest, TheRunSaysWhatSightKnowledgeStimuliEventsAndRoutesDidWithTheDefaultData) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const std::vector<LogLine> lines = capture.Lines();
    uint64_t characters = 0;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities)
        if (Character::Cast(handle.Resolve()) != nullptr) ++characters;
    ASSERT_GT(characters, 1u) << "the data spawns characters that can see each other";
    const auto frames = static_cast<uint64_t>(RunSummary::Frames());
    ASSERT_EQ(frames, static_cast<uint64_t>(kFrames));

    // Every character with a hostile or an ally to look for looks every frame once game time
    // passes (the first frame's step is 0), and every target it sent rays toward is read back
    // and reported at one level.
    const SightRunTotals sight = GetSightRunTotals();
    EXPECT_EQ(sight.issues, static_cast<uint64_t>(CharactersWithSightTargets()) * (frames - 1));
    EXPECT_GT(sight.targets, sight.issues);
    EXPECT_GE(sight.rays, 2 * sight.targets) << "each target gets a ray and its follower at least";
    EXPECT_EQ(sight.results, sight.targets);
    EXPECT_EQ(sight.levels[1] + sight.levels[2] + sight.levels[3] + sight.levels[4], sight.results);
    EXPECT_GT(sight.levels[4], 0u) << "the data's characters face each other within their primary view";
    EXPECT_EQ(sight.located, sight.results) << "every target is seen standing on the data's walkable floor";
    EXPECT_TRUE(Logged(lines, "sight: " + DescribeSight())) << DescribeSight();

    // Every sight result reaches the looker's knowledge as a record, taken in the looker's next
    // tick (the last frame's wait in the queue), and so does each event it hears; the first
    // about each hostile character makes an entry, which starts watching, and the characters in
    // each other's primary view are alerted; never reported seen again they search, unless
    // they still hear their subject.
    uint64_t queued = 0;
    uint64_t entries = 0;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        const Character* character = Character::Cast(handle.Resolve());
        const auto* knowledge =
            character != nullptr ? dynamic_cast<const CharacterKnowledge*>(character->knowledge) : nullptr;
        if (knowledge == nullptr) continue;
        queued += static_cast<uint64_t>(knowledge->QueuedCount());
        entries += static_cast<uint64_t>(knowledge->EntryCount());
    }
    const KnowledgeRunTotals knowledge = GetKnowledgeRunTotals();
    // Carriers leave their coordinator at spawn and may not act: their gate refuses what they
    // see and hear.
    EXPECT_GT(knowledge.refusedNotActing, 0u) << "the data's carriers look at each other";
    EXPECT_GE(knowledge.recordsTaken + queued + knowledge.refusedNotActing,
              sight.results + knowledge.eventsHeard);
    EXPECT_GT(knowledge.eventsHeard, 0u);
    EXPECT_EQ(knowledge.entriesMade, entries);
    EXPECT_GE(knowledge.hostileEntries, static_cast<uint64_t>(HostilePairs())) << "each knows its hostiles";
    EXPECT_EQ(knowledge.ownersKnowingHostiles, static_cast<uint64_t>(CharactersWithHostiles()));
    EXPECT_EQ(knowledge.levelsEntered[0], knowledge.entriesMade);
    EXPECT_GT(knowledge.levelsEntered[2], 0u);
    EXPECT_LT(knowledge.levelsEntered[3], knowledge.levelsEntered[2])
        << "a heard subject keeps its entry alerted";
    EXPECT_EQ(knowledge.areaQueries, knowledge.levelsEntered[1]) << "each suspicion asks the area query";
    EXPECT_TRUE(Logged(lines, "knowledge: " + DescribeKnowledge())) << DescribeKnowledge();

    // Every character posts its presence where it stands each frame. The data's descriptor
    // gives it a reach: each character perceives its own (its knowledge drops those) and the
    // presence of those within reach; a fresh perception state sends no probes. A character on
    // the move posts its steps besides.
    const PerceptionRunTotals stimuli = GetPerceptionRunTotals();
    EXPECT_GE(stimuli.posted, characters * frames);
    const StimulusDescriptor* presence = StimulusTypes::Find(kPresenceStimulus);
    ASSERT_NE(presence, nullptr);
    EXPECT_FLOAT_EQ(presence->baseRange, 10.0f);
    EXPECT_EQ(stimuli.probeRays, 0u);
    EXPECT_GT(stimuli.perceived, characters * (frames - 1));
    EXPECT_TRUE(Logged(lines, "stimuli: " + DescribeStimuli())) << DescribeStimuli();

    // The only events are the reactions of the carrier, of the head of the pair it mates to and
    // of the keeper, which wanders into the volume, to their first volume exposure message,
    // raised around each; the first is handled by the next flush.
    const EventRunTotals events = GetEventRunTotals();
    EXPECT_EQ(events.raised, 3u + CharacterGroupRegistry::GetCounts().lostTargetEvents);
    EXPECT_GE(events.handled, 1u);
    EXPECT_TRUE(Logged(lines, "events: " + DescribeEvents())) << DescribeEvents();
    // The script's placements towards a point search the level's route network.
    EXPECT_GT(RouteSystem::GetSearchTotals().searches, 0u);
    EXPECT_EQ(RouteSystem::GetSearchTotals().reached, RouteSystem::GetSearchTotals().searches);
    EXPECT_TRUE(Logged(lines, "routes: " + RouteSystem::Describe())) << RouteSystem::Describe();
}

// Each group given out starts with its score table reset, and counts the variant A characters
// among its members.
TEST_F(ServiceRunTest, EachCoordinatorGivenOutStartsWithItsScoreTableResetAndCountsItsVariantAMembers) {
    ScopedLogCapture capture;
    const uint64_t resetsBefore = ActorCoordinator::StateResetCount();
    // Groups given out by an earlier run in this process stay given out.
    const bool freshGroups = GetCoordinatorRegistry()->occupancy == 0;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    int64_t variantAMembers = 0;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        const Character* character = Character::Cast(handle.Resolve());
        if (character != nullptr && character->coordinatorIndex >= 0 &&
            IsOfClass(character->typeRecord, CharacterVariantA::Descriptor()))
            ++variantAMembers;
    }
    ASSERT_GT(variantAMembers, 0) << "the data's guards are of variant A";
    std::string text;
    for (const LogLine& line : capture.Lines()) text += line.text + "\n";
    const std::regex coordinators(
        "coordinators: (\\d+) of \\d+ given out, \\d+ members; .*; (\\d+) score tables reset, (\\d+) variant "
        "A "
        "members");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, coordinators)) << text;
    const int64_t given = std::stoll(found[1].str());
    EXPECT_EQ(std::stoll(found[2].str()), static_cast<int64_t>(ActorCoordinator::StateResetCount()));
    if (freshGroups) {
        EXPECT_EQ(static_cast<int64_t>(ActorCoordinator::StateResetCount() - resetsBefore), given);
    }
    EXPECT_GE(static_cast<int64_t>(ActorCoordinator::StateResetCount()), given);
    EXPECT_EQ(std::stoll(found[3].str()), variantAMembers);
}

}  // namespace
