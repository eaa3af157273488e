/*
 * Checks the 32-step bit pattern that turns a rate into evenly spread yes and no answers, and the
 * copying of small flag bytes at spawn. A ChancePattern carries its state from call to call:
 * NextBit reads an answer and moves the cursor on, and a real change of rate gives new bits
 * without breaking the rhythm. The tests therefore drive one pattern through consecutive calls and
 * compare the answers as strings.
 */
#include "character/variants/chance_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "character/variants/spawn_flags.h"
#include "navigation/tick_profiles.h"

namespace {

// The answers of `steps` consecutive NextBit calls at one rate, as a string of 0 and 1.
std::string Answers(ChancePattern* pattern, float rate, int32_t steps) {
    std::string out;
    for (int32_t i = 0; i < steps; ++i) out += ChancePattern::NextBit(pattern, rate) ? '1' : '0';
    return out;
}

int32_t CountTrue(const std::string& answers) {
    return static_cast<int32_t>(std::count(answers.begin(), answers.end(), '1'));
}

TEST(ChancePatternTest, RatesSpreadTheirAnswersEvenlyOverTheCycle) {
    struct Case {
        float rate;
        int32_t trueIn32;
        float quantised;
    };
    // A rate becomes a number of true answers out of 32: 0.25 gives 8, and 0.01 is raised to one
    // in 32 instead of none. Rates outside 0 to 1 answer like the nearest end but stay stored as
    // given.
    const Case cases[] = {{0.0f, 0, 0.0f},       {0.5f, 16, 0.5f},  {1.0f, 32, 1.0f}, {0.25f, 8, 0.25f},
                          {0.01f, 1, 1.0f / 32}, {-3.0f, 0, -3.0f}, {7.0f, 32, 7.0f}};
    for (const Case& c : cases) {
        ChancePattern pattern;
        const std::string answers = Answers(&pattern, c.rate, 32);
        EXPECT_EQ(CountTrue(answers), c.trueIn32) << c.rate << ": " << answers;
        EXPECT_FLOAT_EQ(pattern.rate, c.quantised) << c.rate;
    }
    ChancePattern half;
    EXPECT_EQ(Answers(&half, 0.5f, 8), "10101010");
}

TEST(ChancePatternTest, ATinyChangeKeepsPatternAndCursorAndARealOneTheRhythm) {
    ChancePattern pattern;
    ChancePattern::SetRate(&pattern, 0.5f);
    EXPECT_EQ(Answers(&pattern, 0.5f, 3), "101");
    const uint32_t bits = pattern.bits;
    const uint8_t cursor = pattern.cursor;
    ChancePattern::SetRate(&pattern, 0.5f + ChancePattern::kEpsilon / 2);
    EXPECT_EQ(pattern.bits, bits);
    EXPECT_EQ(pattern.cursor, cursor);
    EXPECT_FLOAT_EQ(pattern.rate, 0.5f);
    // NextBit still moves on under a tiny change.
    EXPECT_FALSE(ChancePattern::NextBit(&pattern, 0.5f + ChancePattern::kEpsilon / 2));
    EXPECT_EQ(pattern.cursor, (cursor + 1) % 32);

    // After "1010" the quarter pattern picks up where its last two answers fit ("10" behind the
    // cursor), so the next true comes four steps after the last one.
    ChancePattern::SetRate(&pattern, 0.25f);
    EXPECT_TRUE(ChancePattern::TestBit(pattern.bits, pattern.cursor - 2));
    EXPECT_FALSE(ChancePattern::TestBit(pattern.bits, pattern.cursor - 1));
    EXPECT_EQ(Answers(&pattern, 0.25f, 8), "00100010");
}

TEST(ChancePatternTest, TestBitCountsNegativeIndicesBackFromTheEnd) {
    const uint32_t top = 0x80000000u;
    // Indices wrap modulo 32: -1 and 63 both reach bit 31, and -32 reaches bit 0.
    EXPECT_TRUE(ChancePattern::TestBit(top, -1));
    EXPECT_TRUE(ChancePattern::TestBit(top, 63));
    EXPECT_TRUE(ChancePattern::TestBit(top, 31));
    EXPECT_FALSE(ChancePattern::TestBit(top, -32));
    EXPECT_TRUE(ChancePattern::TestBit(1u, -32));
}

TEST(SpawnFlagsTest, DefaultAndCopyKeepTheTopBits) {
    uint8_t flags = 0xff;
    SpawnFlags::SetDefault(&flags);
    EXPECT_EQ(flags, 0xe0);
    SpawnFlags::CopyFrom(&flags, nullptr);
    EXPECT_EQ(flags, 0xe0);

    // d1 is never read; only bit 0 of the others counts.
    const EventFlagDefinition definition = {{0x03, 0xff, 0x02, 0x01, 0x01}};
    uint8_t copied = 0x40;
    SpawnFlags::CopyFrom(&copied, &definition);
    // The byte ends as 0x7b. 0x40 was there before, and of the six lower bits 0x04 alone stays
    // clear, matching the 0x02 in the definition, the one value read whose bit 0 is clear.
    EXPECT_EQ(copied, 0x40 | 0x01 | 0x02 | 0x10 | 0x08 | 0x20);

    FlaggedWord word{77, 0};
    FlaggedWord::Init(&word);
    EXPECT_EQ(word.value, 0u);
    EXPECT_EQ(word.flag, 1);
}

}  // namespace
