/*
 * Checks that the ids AnimActionPlayer::Play hands out stay non-zero and distinct when eight
 * threads start 500 plays each, 4000 in all.
 */
#include "engine/animation/anim_action_player.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/animation/animation.h"

namespace {

TEST(AnimActionPlayerIds, PlaysStartedOnSeveralThreadsAtOnceEachTakeAnIdOfTheirOwn) {
    constexpr int kThreads = 8;
    constexpr int kPlays = 500;
    // Sized before the threads start, so each one appends to its own list and the test needs no
    // lock.
    std::vector<std::vector<uint32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            AnimationComponent animation{};
            AnimActionPlayer player{};
            for (int i = 0; i < kPlays; ++i) {
                AnimActionPlayer::Play(&player, &animation, 0xac7, nullptr, 0);
                ids[t].push_back(player.id);
            }
        });
    }
    // The lists may be read only after every writer has finished.
    for (std::thread& thread : threads) thread.join();
    std::set<uint32_t> seen;
    for (const std::vector<uint32_t>& list : ids)
        for (uint32_t id : list) {
            EXPECT_NE(id, 0u);
            EXPECT_TRUE(seen.insert(id).second) << "id " << id << " twice";
        }
}

}  // namespace
