// The characters of the default start-up data in a whole headless run of the program, read
// from its end-of-run lines.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tools/program_output.h"
#include "tools/run_character_counts.h"

namespace {

constexpr int64_t kFrames = 600;
// The data's script also walks one character from this frame on, after the halts.
constexpr int64_t kWalkFrame = 45;

std::string RunGame(int32_t* exitValue) {
    ProgramOutput run =
        RunProgramCommand(std::string(GAME_BINARY) + " -engineframes=" + std::to_string(kFrames));
    *exitValue = run.exitValue;
    return run.output;
}

TEST(CharacterRun, EveryWatcherUpdatesAndRunsModuleSelectionInEveryFrame) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    const int64_t characters = RunCharactersSpawned(output);
    ASSERT_GT(characters, 0) << output;

    // Spawned before the first frame, so each one's update runs in every frame.
    const std::regex line(
        "characters: (\\d+) spawned, (\\d+) in the world \\(type code 9: (\\d+); [^)]*\\), (\\d+) updates "
        "run "
        "\\((\\d+) full: (\\d+) index steps, (\\d+) trail points\\)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(output, found, line)) << output;
    auto number = [&](size_t i) { return std::stoll(found[i].str()); };
    EXPECT_EQ(number(1), characters);
    EXPECT_EQ(number(2), characters);
    EXPECT_EQ(number(3), characters);
    EXPECT_EQ(number(4), kFrames * characters);
    // None is held at the minimal level, so every update runs every step: each registered
    // watcher steps its index, and each standing watcher's trail holds its one point (one that
    // walks, more).
    EXPECT_EQ(number(5), kFrames * characters);
    EXPECT_EQ(number(6), kFrames * characters);
    EXPECT_GE(number(7), characters);
    // Both hostile teams have their watchers.
    EXPECT_GT(RunCharactersOfTeam(output, 3), 0);
    EXPECT_GT(RunCharactersOfTeam(output, 4), 0);

    // Selection runs once a frame for each. The data's script halts watchers once each: the
    // halt is a request, so selection starts the default module, whose update carries it out
    // with one task and, the halt being over at once, ends the module in the same frame. The
    // script's walk is a request too, which keeps the default module updating while it lasts.
    // A guard whose group gave it a target may take module 31's engage role besides.
    const std::regex modules(
        "modules: (\\d+) selections run; active: ([^;]+); updates: module 0: (\\d+)[;,]");
    ASSERT_TRUE(std::regex_search(output, found, modules)) << output;
    EXPECT_EQ(number(1), kFrames * characters);
    const int64_t defaultUpdates = number(3);
    EXPECT_NE(found[2].str().find("none: "), std::string::npos) << found[2].str();
    // The data's two aim watchers list modules 0, 61, 26, 22, 59 and 56. Module 59 may always start: it
    // takes both at once, gives way to the script's halt and takes them again, so it is active
    // on both at the end; their aim never set, it handed no aim task. Module 61, enabled by the
    // script, is asked in every pass and refuses while their own logic runs.
    constexpr int64_t kAimWatchers = 2;
    EXPECT_NE(found[2].str().find("module 59: " + std::to_string(kAimWatchers)), std::string::npos)
        << found[2].str();
    const std::regex aimUpdates("updates: [^;]*module 59: (\\d+)");
    ASSERT_TRUE(std::regex_search(output, found, aimUpdates)) << output;
    EXPECT_GE(number(1), kAimWatchers * (kFrames - 4));
    EXPECT_LE(number(1), kAimWatchers * kFrames);
    const std::regex aimActivations("activated: [^\\n]*module 59: (\\d+)");
    ASSERT_TRUE(std::regex_search(output, found, aimActivations)) << output;
    EXPECT_EQ(number(1), 2 * kAimWatchers) << "once at the start, once after the halt";
    const std::regex overrideAsked("asked: [^;]*module 61: (\\d+)");
    ASSERT_TRUE(std::regex_search(output, found, overrideAsked)) << output;
    EXPECT_GE(number(1), kAimWatchers * (kFrames - 4));
    // Ahead of 59 they list 26 and 22, asked in every pass that 59 is: neither starts, since
    // neither watcher is in a group of kind 1 (26) or has a definition that lets it roam (22).
    // After 59 they list 56, which is built with them and never asked while 59 runs.
    for (const int32_t kind : {26, 22}) {
        SCOPED_TRACE(kind);
        const std::regex ambientAsked("asked: [^;]*module " + std::to_string(kind) + ": (\\d+)");
        ASSERT_TRUE(std::regex_search(output, found, ambientAsked)) << output;
        EXPECT_GE(number(1), kAimWatchers * (kFrames - 4));
    }
    const std::regex useBuilt("built: [^;]*module 56: (\\d+)");
    ASSERT_TRUE(std::regex_search(output, found, useBuilt)) << output;
    EXPECT_EQ(number(1), kAimWatchers);
    const std::regex activated("activated: ([^\\n]*)");
    ASSERT_TRUE(std::regex_search(output, found, activated)) << output;
    for (const char* kind : {"module 61", "module 26", "module 22", "module 56"})
        EXPECT_EQ(found[1].str().find(kind), std::string::npos) << kind << " in " << found[1].str();
    // The aim task's type also serves the marker placers' point state (below): no aim watcher
    // holds one at the end.
    // With no aim set, module 59 cancels whatever task its character has in every pass.
    const std::regex aimTasks("module tasks: [^\\n]* module 59: (\\d+) active, (\\d+) with a task");
    ASSERT_TRUE(std::regex_search(output, found, aimTasks)) << output;
    EXPECT_EQ(number(1), kAimWatchers);
    EXPECT_EQ(number(2), 0) << "no task runs on an aim watcher";
    // The first type's two characters place markers: module 46 takes both at once (and again
    // after the halt) and keeps them, its point state handing each a point task; the kinds
    // listed ahead of it are asked in every pass and never start (their knowledge of the
    // other team is fresh, but nothing asks them to hold or move); those behind it are built
    // with them and never start.
    constexpr int64_t kPlacers = 2;
    const std::regex placerTasks("module tasks: [^\\n]* module 46: (\\d+) active, (\\d+) with a task");
    ASSERT_TRUE(std::regex_search(output, found, placerTasks)) << output;
    EXPECT_EQ(number(1), kPlacers);
    EXPECT_EQ(number(2), kPlacers);
    const std::regex placerActivations("activated: [^\\n]*module 46: (\\d+)");
    ASSERT_TRUE(std::regex_search(output, found, placerActivations)) << output;
    EXPECT_EQ(number(1), 2 * kPlacers) << "once at the start, once after the halt";
    EXPECT_NE(output.find("Task718D"), std::string::npos) << "the point state's task";
    for (const int32_t kind : {15, 17, 18, 19, 23, 24, 27, 28, 29}) {
        SCOPED_TRACE(kind);
        const std::regex asked("asked: [^;]*module " + std::to_string(kind) + ": (\\d+)");
        ASSERT_TRUE(std::regex_search(output, found, asked)) << output;
        EXPECT_GE(number(1), kPlacers * (kFrames - 4));
    }
    for (const int32_t kind : {30, 51, 58}) {
        SCOPED_TRACE(kind);
        const std::regex built("built: [^;]*module " + std::to_string(kind) + ": (\\d+)");
        ASSERT_TRUE(std::regex_search(output, found, built)) << output;
        EXPECT_EQ(number(1), kPlacers);
    }
    ASSERT_TRUE(std::regex_search(output, found, activated)) << output;
    for (const int32_t kind : {15, 17, 18, 19, 23, 24, 27, 28, 29, 30, 51, 58})
        EXPECT_EQ(found[1].str().find("module " + std::to_string(kind) + ":"), std::string::npos)
            << kind << " in " << found[1].str();
    // Nothing is left behind: every record of the world's pool names a live entity.
    const std::regex pool("entity pool: (\\d+) records held at the end, (\\d+) naming a live entity");
    ASSERT_TRUE(std::regex_search(output, found, pool)) << output;
    EXPECT_EQ(number(1), number(2));
    const std::regex tasks("tasks: (\\d+) started, (\\d+) ended \\(.*Task1D63 (\\d+) started, (\\d+) ended");
    ASSERT_TRUE(std::regex_search(output, found, tasks)) << output;
    const int64_t halts = number(3);
    EXPECT_GT(halts, 0);
    EXPECT_LE(halts, characters);
    EXPECT_EQ(number(4), halts);
    EXPECT_GT(defaultUpdates, halts) << "the walk updates the default module";
    EXPECT_LE(defaultUpdates, halts + kFrames - kWalkFrame);
    EXPECT_GE(number(1), halts);
    // The watchers' type asks for the step-aside component, which ticks in every frame.
    const std::regex stepAside("slot 17: (\\d+) ticked, 0 late");
    ASSERT_TRUE(std::regex_search(output, found, stepAside)) << output;
    EXPECT_GT(number(1), 0);
    EXPECT_EQ(number(1) % kFrames, 0);
    EXPECT_LE(number(1), kFrames * characters);
}

// The character core's gates in the same run: every update refreshes the option copies and
// looks for a marked target, the script's halts are the run's requests, and every watcher may
// act, for each reached the coordinator entry of its team's group.
TEST(CharacterRun, TheWatchersRefreshTheirGateBitsAndMayActThroughTheirCoordinatorEntries) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    const int64_t characters = RunCharactersSpawned(output);
    ASSERT_GT(characters, 0) << output;
    std::smatch carrierLine;
    ASSERT_TRUE(std::regex_search(output, carrierLine, std::regex("carriers: (\\d+) spawned"))) << output;
    const int64_t carriers = std::stoll(carrierLine[1].str());
    EXPECT_GT(carriers, 0) << "the data's reach characters are carriers";
    const std::regex control(
        "control: (\\d+) requests \\([^)]*\\), (\\d+) marked-target stamps, (\\d+) option refreshes; (\\d+) "
        "of (\\d+) characters may act");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(output, found, control)) << output;
    auto number = [&](size_t i) { return std::stoll(found[i].str()); };
    const int64_t requests = number(1);
    // A marked target is stamped only for a watcher that follows a primary entry.
    EXPECT_LE(number(2), number(3));
    EXPECT_EQ(number(3), kFrames * characters);
    const int64_t actors = characters - carriers;
    // The default data's thrower is placed held: it keeps its coordinator entry but may not act.
    constexpr int64_t kHeldInData = 1;
    EXPECT_EQ(number(4), actors - kHeldInData) << "carriers leave their coordinator at spawn";
    EXPECT_EQ(number(5), characters);
    // One group for each team, every character of it but the carriers its member.
    EXPECT_NE(output.find("coordinators: " + std::to_string(RunTeamsListed(output)) + " of 4 given out, " +
                          std::to_string(actors) + " members"),
              std::string::npos)
        << output;
    // The script's halts and its one walk are the run's only requests.
    const std::regex halts("(?:\\(|, )Task1D63 (\\d+) started");
    ASSERT_TRUE(std::regex_search(output, found, halts)) << output;
    EXPECT_EQ(requests, number(1) + 1);
}

}  // namespace

// A guard taking cover asks for a list of interaction points; the world's job refreshes each
// list in the run that queues it, and the data places points of every kind a guard asks for.
TEST(CharacterRun, EachInteractionListAskedForIsRefreshedWithTheDatasPoints) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    const std::regex interaction(
        "(\\d+) interaction runs built (\\d+) requests \\((\\d+) queued, (\\d+) dropped\\) and refreshed "
        "(\\d+) "
        "point lists keeping (\\d+) points \\((\\d+) of kinds without points\\)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(output, found, interaction)) << output;
    auto number = [&](size_t i) { return std::stoll(found[i].str()); };
    EXPECT_EQ(number(1), kFrames);
    EXPECT_EQ(number(4), 0);
    EXPECT_EQ(number(5), number(3));
    // The data leaves one kind a character may ask for without points (49, the marker placers'
    // point state): only lists of it may come back empty, every other list keeps a point.
    EXPECT_LE(number(7), number(5));
    EXPECT_GE(number(6), number(5) - number(7));
}

// Each watcher's layout is declared and created once, at spawn: the watchers carry the full
// component set without the spawn parts, so item 0xd724be583f9add7c stands in for the three
// spawn-part items, and no networked session adds the replica's.
TEST(CharacterRun, EveryWatcherDeclaresAndCreatesItsLayoutOnceInOrder) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    const int64_t characters = RunCharactersSpawned(output);
    ASSERT_GT(characters, 0) << output;
    const std::string items =
        "81b46a69304ee2c9 afc72554d0f6393d 9a7ce19baa54c278 49c0b8c1e4935641 76add18493720b5 "
        "932f90f311514ea0 "
        "764e07dbc79175ba 26aa6d884613382d 953b9b5b3bf4ed65 1ff5dc320fd687bf e176e46d7db9034f "
        "c88dc7d7a4aefc87 "
        "8f18a8e1bc204ce3 61ca0ab95393e89 8544630f064bd359 cfa272c0a6fb2a81 90ecf02e93e65dca "
        "cfa271c0a6fb28ce "
        "90ecf12e93e65f7d d724be583f9add7c e1e12a8e8409c0ba 9da0551daebb873 27756a2441539c7c "
        "4b7953355b75313a "
        "5f0e6ad4c2b9a871 95b34800dbbf8f27 f9817fff570a64a4";
    const std::string each = std::to_string(characters);
    EXPECT_NE(output.find("layouts: " + each + " built, " + each + " held (" + each +
                          " of 27 items, 14 made: " + items + ")"),
              std::string::npos)
        << output;
}

// Every update computes the watcher's blend state and play rate: none is frozen, none has a
// second graph with a blend stack, and nothing slows their play.
TEST(CharacterRun, EveryUpdateComputesTheBlendStateAndThePlayRate) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    const int64_t characters = RunCharactersSpawned(output);
    ASSERT_GT(characters, 0) << output;
    const std::string updates = std::to_string(kFrames * characters);
    EXPECT_NE(output.find("blend: " + updates + " states computed (0 frozen, 0 from a blend stack)"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("play rates: " + updates + " set (0 away from 1)"), std::string::npos) << output;
}

// Every physics step corrects the place each watcher is about to take against its neighbours'
// capsules and the nearest player, and every update scores its screen presence. The data names
// no player, so nothing is kept clear of one, no player contact is tested, and no watcher is in
// view; a watcher that walks may come near another and be pushed.
TEST(CharacterRun, EveryFrameCorrectsThePlaceAgainstNeighboursAndScoresScreenPresence) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    const int64_t characters = RunCharactersSpawned(output);
    ASSERT_GT(characters, 0) << output;
    const std::string updates = std::to_string(kFrames * characters);
    const std::regex corrections("movement corrections: " + updates +
                                 " separations \\((\\d+) pushed, \\d+ touching ahead\\), 0 kept clear of a "
                                 "player; 0 player contact tests, 0 contacts, 0 pushed out");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(output, found, corrections)) << output;
    EXPECT_LE(std::stoll(found[1].str()), kFrames * characters);
    EXPECT_NE(output.find("screen presence: " + updates + " scored, 0 in view"), std::string::npos) << output;
}

// Every update refreshes the watcher's navigation flags, and each watcher stands on the walkable
// ground the data gives, so its target probe always succeeds. No override of the default data
// names a use, so nothing gathers use candidates.
TEST(CharacterRun, EveryUpdateRefreshesTheNavigationFlagsAndFindsTheTargetReachable) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    const int64_t characters = RunCharactersSpawned(output);
    ASSERT_GT(characters, 0) << output;
    const std::string updates = std::to_string(kFrames * characters);
    // A watcher on the move may stand off the ground for a moment; most find the target.
    const std::regex refreshes(
        "reference points: " + updates +
        " navigation refreshes \\((\\d+) with the target reachable, (\\d+) asking the target at "
        "the body's extent\\); 0 use gatherings "
        "wrote 0 point and 0 object candidates");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(output, found, refreshes)) << output;
    EXPECT_GT(std::stoll(found[1].str()), kFrames * characters / 2);
    EXPECT_LE(std::stoll(found[1].str()), kFrames * characters);
}

// Each knowledge entry carries a claim that its update runs. The data's watchers are alerted by
// the hostiles they see, so some claims follow their entry into the engaged state; the alerted
// entries turn to searching at once, before a key is asked for.
TEST(CharacterRun, EveryKnowledgeEntryMakesAndRunsItsEngagementClaim) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    const int64_t characters = RunCharactersSpawned(output);
    ASSERT_GT(characters, 0) << output;
    std::smatch found;
    const std::regex knowledge(
        "knowledge: \\d+ records taken, (\\d+) entries made .*levels entered: watching \\d+, suspecting "
        "\\d+, "
        "alerted (\\d+)");
    ASSERT_TRUE(std::regex_search(output, found, knowledge)) << output;
    const int64_t entries = std::stoll(found[1].str());
    const int64_t alerted = std::stoll(found[2].str());
    const std::regex claims(
        "claims: (\\d+) made, (\\d+) updates; (\\d+) entered the engaged state; (\\d+) keys taken, \\d+ "
        "handed "
        "on, \\d+ left pending, \\d+ given up, (\\d+) keys released");
    ASSERT_TRUE(std::regex_search(output, found, claims)) << output;
    auto number = [&](size_t i) { return std::stoll(found[i].str()); };
    EXPECT_EQ(number(1), entries);
    EXPECT_GE(number(2), entries) << "every entry's update runs its claim";
    EXPECT_GT(number(3), 0);
    EXPECT_LE(number(3), alerted);
    EXPECT_LE(number(5), number(4));
}
