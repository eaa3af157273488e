#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "components/flag_set_text.h"

namespace {

std::string Text(uint64_t set, uint64_t mask) {
    char* text = FlagSetText::Describe(set, mask);
    EXPECT_NE(text, nullptr);
    std::string copy = text != nullptr ? text : "";
    FlagSetText::Free(text);
    return copy;
}

TEST(FlagSetText, NamesTheNamedBitsThenNumbersTheRest) {
    static const char* const names[] = {"stagger", "fall", "shove"};
    static const FlagSetText::Names set{3, names};
    FlagSetText::Register(FlagSetText::kWideSet, &set);
    EXPECT_EQ(Text(FlagSetText::kWideSet, 0x5), "stagger|shove");
    EXPECT_EQ(Text(FlagSetText::kWideSet, 0x2 | (1ull << 40) | (1ull << 63)), "fall|bits(40,63)");
    EXPECT_EQ(Text(FlagSetText::kWideSet, 0), "");
    // An unregistered set has only the numbered form.
    EXPECT_EQ(Text(FlagSetText::kFirstWordSet, 0x9), "bits(0,3)");
    FlagSetText::Register(FlagSetText::kWideSet, nullptr);
}

TEST(FlagSetText, ALongTextIsCutAtItsBlockNeverWrittenPast) {
    static const std::string longName(100, 'n');
    static const char* const names[] = {longName.c_str(), longName.c_str(), longName.c_str(),
                                        longName.c_str()};
    static const FlagSetText::Names set{4, names};
    FlagSetText::Register(FlagSetText::kSecondWordSet, &set);
    char* text = FlagSetText::Describe(FlagSetText::kSecondWordSet, 0xffffffff);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), static_cast<size_t>(FlagSetText::kLength - 1));
    EXPECT_EQ(std::string(text, 101), longName + "|");
    FlagSetText::Free(text);
    FlagSetText::Register(FlagSetText::kSecondWordSet, nullptr);
}

}  // namespace
