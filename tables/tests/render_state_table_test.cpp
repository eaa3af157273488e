/*
 * Compares the states that static initialisers created before main with a hand-written table,
 * index by index, then spot-checks fields the table does not hold. The program set is tested id by
 * id over its whole 128-bit range. The tests only read shared data, so they can run in any order.
 */
#include "tables/render_state_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct StateRow {
    std::vector<int32_t> programs;
    std::vector<int32_t> formats;  // slot by slot, 0 for no target
    int32_t depth;
    uint8_t kind;
};

// The built-in states in creation order, builder by builder.
const StateRow kRows[kBuiltInRenderStateCount] = {
    {{55}, {101}, 20, 30},             // 1
    {{31}, {}, 20, 30},                // 2
    {{44, 45, 46}, {26, 34}, 20, 30},  // 3
    {{44, 45, 46}, {26}, 20, 30},
    {{44, 45, 46}, {26, 34}, 20, 30},
    {{56}, {28}, 0, 30},  // 4
    {{57}, {28}, 0, 30},
    {{6}, {26, 10}, 20, 30},  // 5
    {{15, 16}, {}, 20, 30},   // 6
    {{17, 18}, {17}, 20, 30},
    {{35, 36, 37}, {26, 34}, 20, 30},  // 7
    {{35, 36, 37}, {10}, 40, 30},
    {{11, 12, 13}, {12, 12, 62, 34, 26, 26, 12}, 20, 30},  // 8
    {{61}, {}, 40, 30},                                    // 9
    {{62}, {}, 40, 30},
    {{63}, {}, 40, 30},
    {{64}, {}, 40, 30},
    {{65}, {}, 40, 30},
    {{24, 25}, {}, 20, 30},            // 10
    {{27}, {}, 20, 30},                // 11
    {{28}, {}, 20, 30},                // 12
    {{32, 33, 34}, {26, 34}, 20, 30},  // 13
    {{19}, {}, 40, 30},                // 14
    {{19}, {}, 40, 30},
    {{20}, {26, 34}, 40, 30},
    {{20}, {26, 34}, 40, 30},
    {{22}, {26, 34}, 40, 30},
    {{22}, {26, 34}, 40, 30},
    {{26}, {10, 10}, 40, 30},  // 15
    {{5}, {}, 55, 30},         // 16
    {{5}, {}, 40, 30},
    {{5}, {}, 20, 30},
    {{5}, {}, 55, 30},
    {{5}, {}, 40, 30},
    {{50}, {0, 0, 0, 34, 10, 54}, 0, 14},  // 17
    {{50}, {0, 0, 0, 34, 10, 54}, 0, 14},
    {{50}, {0, 0, 0, 26, 26, 34, 10, 34}, 0, 16},
};

TEST(RenderStateTable, BuiltInStatesAreCreatedBeforeMainInBuilderOrder) {
    const RenderStateObject* states = GetBuiltInRenderStates();
    for (int32_t i = 0; i < kBuiltInRenderStateCount; ++i) {
        SCOPED_TRACE(i);
        const RenderStateObject& state = states[i];
        const StateRow& row = kRows[i];
        ASSERT_NE(state.id, 0u);
        // Ids must rise strictly, which ties array order to creation order; the first state has no
        // predecessor to compare with.
        if (i > 0) {
            EXPECT_GT(state.id, states[i - 1].id);
        }
        EXPECT_EQ(std::vector<int32_t>(state.programs.ids, state.programs.ids + state.programs.count),
                  row.programs);
        // Trailing zeros are trimmed so that rows can be short: 26, 34, 0, ... becomes {26, 34}.
        // Zeros before a target stay, so {0, 0, 0, 34, 10, 54} also checks that slots 0 to 2 are
        // unused.
        std::vector<int32_t> formats(state.desc.targetFormats, state.desc.targetFormats + kRenderTargetSlots);
        while (!formats.empty() && formats.back() == 0) formats.pop_back();
        EXPECT_EQ(formats, row.formats);
        EXPECT_EQ(state.desc.depthFormat, row.depth);
        EXPECT_EQ(state.kind, row.kind);
        for (int32_t slot = 0; slot < kRenderTargetSlots; ++slot) {
            // A slot has the full mask 15 exactly when it has a format, so a mask set on an empty
            // slot fails too.
            EXPECT_EQ(state.desc.targets[slot].writeMask, state.desc.targetFormats[slot] != 0 ? 15 : 0);
        }
    }
}

TEST(RenderStateTable, DescriptionsCarryTheirFlagsCountsAndPresets) {
    const RenderStateObject* states = GetBuiltInRenderStates();
    EXPECT_EQ(states[0].desc.flags, 0xe000u);
    EXPECT_EQ(states[1].desc.flags, 0xa000u);
    // Index 4 is the third state of programs 44 to 46, whose preset was set to 0; index 3 beside
    // it shows the default 8.
    EXPECT_EQ(states[4].desc.slotPresets[2], 0);
    EXPECT_EQ(states[3].desc.slotPresets[2], 8);
    EXPECT_EQ(states[21].desc.slotPresets[2], 0);
    // These are the three pairs: i = 23 is the second of its pair and expects 0, i = 24 starts the
    // next and expects 8.
    for (int32_t i = 22; i < 28; ++i) {
        EXPECT_EQ(states[i].desc.count, 5);
        EXPECT_EQ(states[i].desc.slotPresets[2], (i - 22) % 2 == 1 ? 0 : 8);
    }
    EXPECT_EQ(states[35].desc.slotPresets[4], 18);
    EXPECT_EQ(states[34].desc.slotPresets[4], 8);
    // No builder sets these two fields for index 2, so the values are the description's own
    // defaults.
    EXPECT_EQ(states[2].desc.count, 2);
    EXPECT_EQ(states[2].desc.halfWord, 5);
}

TEST(RenderStateTable, ProgramSetHoldsItsEightPrograms) {
    const ProgramIdSet& set = GetProgramIdSet();
    EXPECT_EQ(set.kind, 2);
    // Going past 63 covers the second word, which must be empty; 44 to 46 are a gap between
    // members.
    for (int32_t id = 0; id < 128; ++id) {
        const bool member = id == 53 || id == 47 || (id >= 38 && id <= 43);
        EXPECT_EQ(set.Contains(id), member) << id;
    }
}

}  // namespace
