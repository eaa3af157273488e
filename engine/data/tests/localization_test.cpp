/*
 * Checks text lookup by language, the callbacks that follow a language switch, and the conversion
 * from UTF-8 to UTF-16 units. Localization keeps its state in static storage, so the fixture
 * resets it before and after a test. Callbacks record what they see in a shared list, which shows
 * both their order and that the new language is already in effect when they run.
 */
#include "engine/data/localization.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/app_state_base.h"

namespace {

// Callbacks are plain function pointers without a context argument, so they report through this
// global.
std::vector<std::string> g_calls;

// Looks up a text from inside the callback, which reveals the language in effect at that moment;
// "-" stands for no text.
void FirstCallback() {
    const char* text = FindLocalizedText(7);
    g_calls.push_back(std::string("first:") + (text != nullptr ? text : "-"));
}
void SecondCallback() {
    g_calls.push_back(std::string("second:") + Localization::GetLanguage());
}

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::Reset();
        g_calls.clear();
    }
    void TearDown() override { Localization::Reset(); }
};

TEST_F(LocalizationTest, TextsAreReadInTheCurrentLanguageOnly) {
    Localization::AddText("en", 7, "seven");
    Localization::AddText("fr", 7, "sept");
    EXPECT_EQ(FindLocalizedText(7), nullptr);  // no language yet

    ASSERT_TRUE(Localization::SetLanguage("fr"));
    EXPECT_STREQ(FindLocalizedText(7), "sept");
    EXPECT_EQ(FindLocalizedText(8), nullptr);

    Localization::AddText("fr", 7, "SEPT");  // replaces
    EXPECT_STREQ(FindLocalizedText(7), "SEPT");
}

TEST_F(LocalizationTest, SelectingTheApplicationLanguageSwitchesTheTexts) {
    Localization::AddText("fr", 7, "sept");
    Localization::RegisterLanguageChangeCallback(FirstCallback);
    AppStateBase state;
    // The switch is made through the application state alone; the callback's "sept" shows that it
    // reached Localization.
    state.SelectLanguage("fr", false);
    EXPECT_STREQ(Localization::GetLanguage(), "fr");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first:sept"}));
}

TEST_F(LocalizationTest, BadLanguageNamesAreRefusedAndKeepTheLanguage) {
    ASSERT_TRUE(Localization::SetLanguage("en"));
    EXPECT_FALSE(Localization::SetLanguage(nullptr));
    EXPECT_FALSE(Localization::SetLanguage(""));
    // A name of kLanguageCapacity characters leaves no room for the terminator. It is refused
    // whole, not cut short.
    EXPECT_FALSE(Localization::SetLanguage(std::string(Localization::kLanguageCapacity, 'x').c_str()));
    EXPECT_STREQ(Localization::GetLanguage(), "en");
}

TEST_F(LocalizationTest, CallbacksRunInOrderAfterARealSwitchOnly) {
    Localization::AddText("en", 7, "seven");
    EXPECT_TRUE(Localization::RegisterLanguageChangeCallback(FirstCallback));
    EXPECT_TRUE(Localization::RegisterLanguageChangeCallback(SecondCallback));
    EXPECT_FALSE(Localization::RegisterLanguageChangeCallback(FirstCallback));
    EXPECT_FALSE(Localization::RegisterLanguageChangeCallback(nullptr));

    Localization::SetLanguage("en");
    Localization::SetLanguage("en");  // same language: no callbacks
    Localization::SetLanguage("fr");
    // Three calls give two rounds of callbacks, since the repeated "en" changes nothing. Text 7
    // exists in English alone, hence "first:-" after the switch to French.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first:seven", "second:en", "first:-", "second:fr"}));
}

TEST_F(LocalizationTest, CallbackListIsBounded) {
    // Distinct function pointers from a template let the list fill up.
    auto fill = []<int... I>(std::integer_sequence<int, I...>) {
        return (Localization::RegisterLanguageChangeCallback([] { (void)I; }) + ...);
    };
    EXPECT_EQ(fill(std::make_integer_sequence<int, Localization::kCallbackCapacity + 1>()),
              Localization::kCallbackCapacity);
    EXPECT_EQ(Localization::CallbackCount(), Localization::kCallbackCapacity);
}

// wchar_t is wider than 16 bits on some platforms, so the units are narrowed one by one to compare
// with u"" literals.
std::u16string Convert(const char* text) {
    wchar_t buffer[32];
    int32_t written = ConvertUtf8ToWide(text, buffer, 32);
    std::u16string units;
    for (int32_t i = 0; i < written; ++i) units.push_back(static_cast<char16_t>(buffer[i]));
    return units;
}

TEST_F(LocalizationTest, Utf8ConvertsToUtf16WithMalformedBytesReplaced) {
    struct Case {
        const char* utf8;
        std::u16string expected;
    };
    // A character above U+FFFF takes two units, a surrogate pair. A malformed sequence yields one
    // U+FFFD for the longest part that could have begun a valid character: "\xe2\x82" gives one,
    // but "\xed\xa0\x80" gives three because a0 may not follow ed. A byte that breaks a sequence
    // is read again, so 'b' survives after "\xe2". It is written \x62 because a plain b would join
    // the hex escape before it.
    const Case cases[] = {
        {"", u""},
        {"A\xc3\xa9\xe2\x82\xac", u"A\u00e9\u20ac"},
        {"\xf0\x9f\x98\x80", u"\U0001f600"},
        {"\xf4\x8f\xbf\xbf", u"\U0010ffff"},
        {"\xff\x61", u"\ufffda"},
        {"\xc0\xaf", u"\ufffd\ufffd"},                      // overlong
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},            // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
        {"a\xe2\x82", u"a\ufffd"},                          // cut short at the end: stops at the terminator
        {"\xe2\x62", u"\ufffdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Convert(c.utf8), c.expected);
    }
    EXPECT_EQ(Convert(nullptr), u"");
}

}  // namespace
