/*
 * Checks two per-frame calls on a character: the knowledge tick, which must do nothing when there
 * is no knowledge object, and the frame step, which counts the hold-off down and raises bit 0 of
 * the frame flags.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "knowledge/entries/actor_knowledge.h"

namespace {

class CountingKnowledge : public ActorKnowledge {
public:
    CountingKnowledge() : ActorKnowledge(0) {}
    void Tick(Character* character) override { seen.push_back(character); }
    std::vector<Character*> seen;
};

TEST(CharacterWorldCalls, KnowledgeTickNeedsAKnowledgeObject) {
    ScopedAssertThrow assertThrow;
    Character without;
    Character::TickKnowledge(&without, &without);

    Character with;
    auto* knowledge = new CountingKnowledge;
    with.knowledge = knowledge;
    Character::TickKnowledge(&with, &with);
    EXPECT_EQ(knowledge->seen, std::vector<Character*>{&with});
}

TEST(CharacterWorldCalls, FrameStepCountsHoldOffDownToZero) {
    ScopedAssertThrow assertThrow;
    Character c;
    const struct {
        int32_t before;
        int32_t after;
    } cases[] = {{2, 1}, {1, 0}, {0, 0}, {-3, 0}};
    // A count that is already negative is raised to 0 in one step, so -3 ends at 0 and not at -4.
    for (const auto& k : cases) {
        c.HoldOffFrames = k.before;
        c.frameFlags = 0;
        Character::FrameStep(&c);
        EXPECT_EQ(c.HoldOffFrames, k.after) << k.before;
        EXPECT_EQ(c.frameFlags & 1u, 1u);
    }
}

}  // namespace
