#include "world/character_reads.h"

#include <gtest/gtest.h>

#include "character/class/character.h"

namespace {

TEST(CharacterReads, EitherBlockReportingComponentAloneBlocksTheCharacter) {
    const struct {
        uint8_t first, second;
        bool blocked;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
    for (const auto& c : cases) {
        Character character;
        character.componentBlocks[0] = c.first;
        character.componentBlocks[1] = c.second;
        EXPECT_EQ(HasBlockingComponent(&character), c.blocked) << int(c.first) << " " << int(c.second);
    }
}

}  // namespace
