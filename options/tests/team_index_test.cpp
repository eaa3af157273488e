/*
 * Checks that team indexes 0 and 14 are kept while 15, 255 and negative ones become kNoTeam.
 */
#include "options/team_index.h"

#include <gtest/gtest.h>

namespace {

TEST(TeamIndexTest, ValidateKeepsExistingTeamsOnly) {
    // Cut to eight bits, -256 would be 0, an existing team, so the whole number has to be judged.
    const struct {
        int32_t index;
        uint8_t expected;
    } cases[] = {{0, 0}, {14, 14}, {15, kNoTeam}, {-1, kNoTeam}, {255, kNoTeam}, {-256, kNoTeam}};
    for (const auto& c : cases) {
        uint8_t out = 99;
        EXPECT_EQ(ValidateTeamIndex(&out, c.index), &out);
        EXPECT_EQ(out, c.expected) << c.index;
    }
}

}  // namespace
