// The default world in a whole headless run of the program as users run it: the watchers of
// the two hostile teams see each other, perceive each other's presence, come to know each
// other, reach a level of awareness above the first, are given targets by their groups, take
// a module beside the default one, take the tasks their script and modules give, and move;
// at the end nothing is left half-gone.
// Each run gives every frame the same step, so that with one worker two runs are the same run.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/program_output.h"
#include "tools/run_character_counts.h"

namespace {

constexpr int32_t kFrames = 600;

std::string RunGame(int32_t* exitValue) {
    ProgramOutput run =
        RunProgramCommand(std::string(GAME_BINARY) + " -engineframes=" + std::to_string(kFrames) +
                          " -framestep=0.0333 -workers 1");
    *exitValue = run.exitValue;
    return run.output;
}

int64_t Number(const std::smatch& found, size_t i) {
    return std::stoll(found[i].str());
}

// The end-of-run lines: every line from the run's start on, but the one timing the run.
std::vector<std::string> SummaryLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    bool running = false;
    while (std::getline(in, line)) {
        if (line.find("start-up: AppRun") != std::string::npos) running = true;
        if (running && line.rfind("[main] run: ", 0) != 0) lines.push_back(line);
    }
    return lines;
}

TEST(DefaultWorldRun, TheWatchersSeeKnowAndPerceiveTheirHostiles) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    std::smatch found;
    // The data makes teams 3 and 4 hostile to each other and places every watcher of one in
    // sight of every watcher of the other.
    const int64_t characters = RunCharactersSpawned(output);
    const int64_t team3 = RunCharactersOfTeam(output, 3);
    const int64_t team4 = RunCharactersOfTeam(output, 4);
    ASSERT_GT(team3, 0) << output;
    ASSERT_GT(team4, 0) << output;

    const std::regex sight(
        "sight: \\d+ issue steps sent (\\d+) rays toward \\d+ targets; (\\d+) results read: "
        "\\d+ unseen, (\\d+) in line of sight");
    ASSERT_TRUE(std::regex_search(output, found, sight)) << output;
    EXPECT_GT(Number(found, 1), 0);
    EXPECT_GT(Number(found, 3), 0);

    // Each watcher perceives its own presence in every frame after the first (its knowledge
    // drops those) and the presence of the hostiles within the stimulus's reach; a watcher on
    // the move posts its steps besides.
    const std::regex stimuli("stimuli: (\\d+) posted, \\d+ probe rays, (\\d+) perceived");
    ASSERT_TRUE(std::regex_search(output, found, stimuli)) << output;
    EXPECT_GE(Number(found, 1), kFrames * characters);
    EXPECT_GT(Number(found, 2), (kFrames - 1) * characters);

    // What a watcher perceives of another team's steps and presence it hears: its knowledge
    // takes those events (its own team's, and its own, it does not).
    const std::regex heard("; (\\d+) events heard");
    ASSERT_TRUE(std::regex_search(output, found, heard)) << output;
    EXPECT_GT(Number(found, 1), 0);

    const std::regex knowledge(
        "knowledge: \\d+ records taken, (\\d+) entries made \\((\\d+) about hostiles, by "
        "(\\d+) characters\\); levels entered: watching (\\d+), suspecting (\\d+), alerted "
        "(\\d+), searching (\\d+), standing down (\\d+)");
    ASSERT_TRUE(std::regex_search(output, found, knowledge)) << output;
    // Each watcher knows each hostile; an entry about a hostile that was forgotten, or heard
    // far from where it was seen, makes another.
    EXPECT_GE(Number(found, 2), 2 * team3 * team4);
    EXPECT_EQ(Number(found, 3), team3 + team4) << "every watcher knows a hostile";
    EXPECT_EQ(Number(found, 4), Number(found, 1)) << "every entry starts watching";
    EXPECT_GT(Number(found, 5) + Number(found, 6) + Number(found, 7), 0) << "some awareness rises above it";
    // A guard of the engaging group that gives up on its subject marks it for every member (a
    // command to each one's knowledge): their entries about it stand down.
    EXPECT_GT(Number(found, 8), 0);

    // Each group shares what its members know and hands every member that knows a noticed
    // hostile a target; the member's knowledge follows it as its primary entry.
    const std::regex targets(
        "coordinators: \\d+ of \\d+ given out, \\d+ members; (\\d+) target assignments "
        "gave (\\d+) choices \\(to (\\d+) characters\\)");
    ASSERT_TRUE(std::regex_search(output, found, targets)) << output;
    EXPECT_GT(Number(found, 1), 0);
    EXPECT_GT(Number(found, 3), 0) << "some watcher holds a target";
    const std::regex primary("primary entries taken (\\d+) times \\(by (\\d+) characters\\)");
    ASSERT_TRUE(std::regex_search(output, found, primary)) << output;
    EXPECT_GT(Number(found, 2), 0);

    // Entries about a watcher that is itself alarmed stay alerted, so an engaged claim on one
    // takes its key; a key is given back only after it was taken (whether the claim ends within
    // the run's frames depends on how many characters share them).
    const std::regex claims(
        "claims: \\d+ made, \\d+ updates; (\\d+) entered the engaged state; (\\d+) keys taken, "
        "\\d+ handed on, \\d+ left pending, \\d+ given up, (\\d+) keys released");
    ASSERT_TRUE(std::regex_search(output, found, claims)) << output;
    EXPECT_GT(Number(found, 1), 0);
    EXPECT_GT(Number(found, 2), 0) << "an engaged claim takes a key";
    EXPECT_LE(Number(found, 3), Number(found, 2)) << "no key is given back before it is taken";

    // With a primary entry about a hostile of its group a watcher takes the group's cover role.
    const std::regex activated("activated: module 0: (\\d+), module (\\d+): (\\d+)");
    ASSERT_TRUE(std::regex_search(output, found, activated)) << output;
    EXPECT_NE(Number(found, 2), 0);
    EXPECT_GT(Number(found, 3), 0) << "a module other than the default one activates";
    const std::regex cover("activated: [^\\n]*module 14: (\\d+)");
    ASSERT_TRUE(std::regex_search(output, found, cover)) << output;
    EXPECT_GT(Number(found, 1), 0) << "a watcher takes group cover";

    // Each halt of the data's script runs as a task of the default module, which starts and
    // ends; the engaging module hands out tasks of its own.
    const std::regex tasks("tasks: (\\d+) started, (\\d+) ended \\(.*Task1D63 (\\d+) started, (\\d+) ended");
    ASSERT_TRUE(std::regex_search(output, found, tasks)) << output;
    EXPECT_GT(Number(found, 1), Number(found, 3)) << "tasks beside the halts start";
    EXPECT_GE(Number(found, 1), Number(found, 2));
    EXPECT_GT(Number(found, 3), 0);
    EXPECT_LE(Number(found, 3), characters);
    EXPECT_EQ(Number(found, 4), Number(found, 3));

    // The guard taking cover walks to an interaction point the data places for it.
    const std::regex move("MoveToTask (\\d+) started");
    ASSERT_TRUE(std::regex_search(output, found, move)) << output;
    EXPECT_GT(Number(found, 1), 0);
    const std::regex locomotion("locomotion: (\\d+) moves asked, [0-9.]+ m moved, (\\d+) movers past 1 m");
    ASSERT_TRUE(std::regex_search(output, found, locomotion)) << output;
    EXPECT_GT(Number(found, 1), 0);
    EXPECT_GT(Number(found, 2), 0);
    const int64_t farMovers = Number(found, 2);
    const std::regex watcherMovers("movers past 1 m \\([^)]*team [34]: ([1-9]\\d*)");
    EXPECT_TRUE(std::regex_search(output, found, watcherMovers)) << "a watcher moves more than a metre";
    // The far movers are named by team, each team that had one once.
    const std::regex teams("movers past 1 m \\(([^)]*)\\)");
    ASSERT_TRUE(std::regex_search(output, found, teams)) << output;
    const std::string list = found[1].str();
    const std::regex team("team \\d+: (\\d+)");
    int64_t named = 0;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), team); it != std::sregex_iterator(); ++it) {
        EXPECT_GT(Number(*it, 1), 0) << list;
        named += Number(*it, 1);
    }
    EXPECT_EQ(named, farMovers) << list;

    // The engaging guard's item-action task holds its trigger, the validator the spawn built:
    // no tick is blocked for want of one.
    const std::regex itemActions("item actions: (\\d+) ticks, \\d+ with nothing blocking([^\\n]*)");
    ASSERT_TRUE(std::regex_search(output, found, itemActions)) << output;
    EXPECT_GT(Number(found, 1), 0);
    EXPECT_EQ(found[2].str().find("f56994867a3a6ee3"), std::string::npos) << found[0];
    // The guard's sling is its action item with its action record, its table has the
    // item-action component and the sling is usable: no status says otherwise.
    EXPECT_EQ(found[2].str().find("9ebb325da5e2b006"), std::string::npos) << found[0];
    // The first type's marker placers react with an item use of their own (module 46's timed
    // reaction) without drawing their item, so its other status (reason 98c94a0b80ac037d) holds
    // their ticks back.
    EXPECT_NE(found[2].str().find("98c94a0b80ac037d"), std::string::npos) << found[0];

    // The carrier in the warm volume reacts to its first exposure with an event it raises and
    // handles.
    const std::regex events("events: (\\d+) raised \\(\\d+ queued\\), (\\d+) handled");
    ASSERT_TRUE(std::regex_search(output, found, events)) << output;
    EXPECT_GT(Number(found, 1), 0);
    EXPECT_GT(Number(found, 2), 0);

    // Nothing is left half-gone once the frames have stopped: every record the world's pool
    // holds names a live entity, and every heap's bookkeeping is sound.
    const std::regex pool("entity pool: (\\d+) records held at the end, (\\d+) naming a live entity");
    ASSERT_TRUE(std::regex_search(output, found, pool)) << output;
    EXPECT_GE(Number(found, 1), characters);
    EXPECT_EQ(Number(found, 2), Number(found, 1));
    const std::regex heaps("heaps: (\\d+) registered, (\\d+) sound at the end");
    ASSERT_TRUE(std::regex_search(output, found, heaps)) << output;
    EXPECT_GT(Number(found, 1), 0);
    EXPECT_EQ(Number(found, 2), Number(found, 1));
}

TEST(DefaultWorldRun, TwoRunsWithOneWorkerPrintTheSameSummary) {
    int32_t exitValue = -1;
    const std::vector<std::string> first = SummaryLines(RunGame(&exitValue));
    ASSERT_EQ(exitValue, 0);
    const std::vector<std::string> second = SummaryLines(RunGame(&exitValue));
    ASSERT_EQ(exitValue, 0);
    ASSERT_GT(first.size(), 30u);
    EXPECT_EQ(first, second);
}

}  // namespace
