/*
 * Checks the text side of a script command: the name given for a kind number, and the line
 * describing a node command, including its form when a node is missing.
 */
#include "families/script/family_a_command.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/fixed_string.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/route_follower.h"

namespace {

TEST(FamilyACommand, KindNamesCoverTheEightKindsAndNothingElse) {
    struct Case {
        int32_t kind;
        const char* name;
    };
    for (const Case& c : {Case{FamilyACommand::kHalt, "halt"}, Case{FamilyACommand::kSuspend, "suspend"},
                          Case{-1, "none"}, Case{FamilyACommand::kSuspend + 1, "none"}})
        EXPECT_STREQ(FamilyACommand::KindName(c.kind), c.name) << c.kind;
}

TEST(FamilyACommand, ANodeCommandsLineNamesBothItsNodesOrADashForAMissingOne) {
    RouteNode a{0xa, {0, 0, 0, 1}, {10, 0, 0, 1}, nullptr};
    RouteNode b{0xb, {10, 0, 0, 1}, {20, 0, 0, 1}, nullptr};
    // The nodes are filed under 0x61 and 0x62, and these keys, not the first fields 0xa and 0xb,
    // are what the described line prints as 16 hex digits.
    NavGraph::FileRouteNode(NavGraph::Global(), 0x61, &a);
    NavGraph::FileRouteNode(NavGraph::Global(), 0x62, &b);
    FamilyACommand command;
    FamilyACommand::Init(&command);
    command.kind = FamilyACommand::kNodeA;
    command.node = NavGraph::RefOf(NavGraph::Global(), &a);
    command.endNode = NavGraph::RefOf(NavGraph::Global(), &b);
    command.nodeValue = 1.5f;
    command.nodeMode = 1;

    FixedStringOf<256> both;
    FamilyACommand::Describe(&command, &both);
    EXPECT_EQ(std::string(both.Text()), "[0000] node 0000000000000061 0000000000000062 1.50 to node\n");
    command.endNode = NodeRef{};
    FixedStringOf<256> one;
    FamilyACommand::Describe(&command, &one);
    EXPECT_EQ(std::string(one.Text()), "[0000] node 0000000000000061 - 1.50 to node\n");
    // The graph is global and was given the addresses of two locals, so it is emptied before they
    // go out of scope.
    NavGraph::Clear(NavGraph::Global());
}

}  // namespace
