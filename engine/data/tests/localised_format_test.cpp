/*
 * Checks that integers are written with the current language's group separator and never overrun
 * the given buffer. The separator is a localised text found by key, so the fixture files one for
 * two languages and selects English before a test runs.
 */
#include "engine/data/localised_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/data/localization.h"

namespace {

constexpr uint64_t kFormat = 0x5e9a000000000001;

class LocalisedFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::Reset();
        Localization::AddText("english", kFormat, ",");
        Localization::AddText("french", kFormat, "%s ");
        Localization::SetLanguage("english");
    }
    void TearDown() override { Localization::Reset(); }

    static std::string Format(int64_t value, int32_t capacity = 32, uint64_t key = kFormat) {
        // The leading 'x' would show up in the result if nothing were written.
        char text[32] = {'x'};
        const int32_t length = LocalisedFormat::FormatInt(text, capacity, key, value);
        EXPECT_EQ(length, static_cast<int32_t>(std::string(text).size()));
        return text;
    }
};

TEST_F(LocalisedFormatTest, DigitsAreGroupedInThreesWithTheLanguagesSeparator) {
    struct Case {
        int64_t value;
        const char* text;
    };
    // INT64_MIN has no positive counterpart in 64 bits, so simply negating the value would
    // overflow.
    for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{999, "999"}, Case{1000, "1,000"},
                          Case{-1234567, "-1,234,567"}, Case{INT64_MIN, "-9,223,372,036,854,775,808"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Format(c.value), c.text);
    }
    EXPECT_EQ(Format(12345, 32, 0x77), "12345") << "a key without a text: no separator";
    // The text is copied as it is, never read as a format.
    Localization::SetLanguage("french");
    // The separator "%s " goes between 12 and 345 character for character.
    EXPECT_EQ(Format(12345), "12%s 345");
}

TEST_F(LocalisedFormatTest, ATextThatDoesNotFitIsCutAndTerminated) {
    // Six bytes hold five characters and the terminator, so "1,234,567" is cut to "1,234". With
    // one byte, just the terminator fits.
    EXPECT_EQ(Format(1234567, 6), "1,234");
    EXPECT_EQ(Format(5, 1), "");
    char untouched = 'x';
    // Without room even for a terminator, the buffer must stay untouched.
    EXPECT_EQ(LocalisedFormat::FormatInt(&untouched, 0, kFormat, 5), 0);
    EXPECT_EQ(untouched, 'x');
}

}  // namespace
