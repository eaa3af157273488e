/*
 * Checks how the window title travels from the localization store, through conversion to wide
 * characters, to the platform window. The tests add UTF-8 texts under the title's key and pick a
 * language, then read the result from a buffer or from the window itself. Localization and window
 * are reset around each test, because texts, callbacks and the title are shared state.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "app/platform/window_input.h"
#include "engine/data/localization.h"
#include "engine/platform/window.h"

namespace {

class WindowTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::Reset();
        PlatformWindow::Reset();
    }
    void TearDown() override {
        Localization::Reset();
        PlatformWindow::Reset();
    }
};

TEST_F(WindowTitleTest, TitleComesFromTheCurrentLanguageAndIsEmptyWhenMissing) {
    Localization::AddText("en", kWindowTitleTextName, "Harbour Lights");
    // A neighbouring key with another text would show up if the wrong entry were read.
    Localization::AddText("en", kWindowTitleTextName + 1, "not the title");
    wchar_t title[64];

    Localization::SetLanguage("en");
    // The returned length leaves out the terminator.
    EXPECT_EQ(GetWindowTitleText(title, 64), 14);
    EXPECT_STREQ(title, L"Harbour Lights");
    UpdateWindowTitle();
    EXPECT_STREQ(PlatformWindow::Title(), L"Harbour Lights");

    // A language without the text gives an empty title, replacing the old one.
    Localization::SetLanguage("de");
    title[0] = L'x';
    EXPECT_EQ(GetWindowTitleText(title, 64), 0);
    EXPECT_STREQ(title, L"");
    UpdateWindowTitle();
    EXPECT_STREQ(PlatformWindow::Title(), L"");
}

TEST_F(WindowTitleTest, WideTextIsUtf16AndCutAtWholeCharactersWithoutOverrun) {
    // U+00E9 takes one unit; U+1F600 takes a surrogate pair.
    const char* const smile = "a\U0001f600b";
    struct Case {
        const char* utf8;
        int32_t capacity;
        std::wstring expected;
    };
    // The capacity includes the terminator, so 4 leaves room for "abc". With 3, the letter a and
    // the terminator leave one unit, too few for the pair, so the pair is dropped whole; with 4 it
    // fits.
    const Case cases[] = {
        {"abcdef", 4, L"abc"},
        {"abc", 4, L"abc"},
        {"abc", 1, L""},
        {"caf\xc3\xa9", 8, L"caf\x00e9"},
        {smile, 3, L"a"},
        {smile, 4, std::wstring(L"a") + wchar_t(0xd83d) + wchar_t(0xde00)},
        {smile, 5, std::wstring(L"a") + wchar_t(0xd83d) + wchar_t(0xde00) + L"b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        Localization::Reset();
        Localization::AddText("en", kWindowTitleTextName, c.utf8);
        Localization::SetLanguage("en");
        wchar_t buffer[16];
        // The fill character reveals any write at or beyond the given capacity, which is always
        // smaller than the real buffer.
        std::wmemset(buffer, L'#', 16);
        int32_t written = GetWindowTitleText(buffer, c.capacity);
        EXPECT_EQ(written, static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(std::wstring(buffer), c.expected);
        for (int32_t i = c.capacity; i < 16; ++i)
            EXPECT_EQ(buffer[i], L'#') << "written past capacity at " << i;
    }
}

TEST_F(WindowTitleTest, NoRoomLeavesTheBufferAlone) {
    Localization::AddText("en", kWindowTitleTextName, "title");
    Localization::SetLanguage("en");
    wchar_t buffer[2] = {L'#', L'#'};
    // With a capacity of 0 not even the terminator may be written.
    EXPECT_EQ(GetWindowTitleText(buffer, 0), 0);
    EXPECT_EQ(buffer[0], L'#');
}

TEST_F(WindowTitleTest, LongTitleFillsTheWindowsBufferAndStops) {
    Localization::AddText("en", kWindowTitleTextName, std::string(400, 'w').c_str());
    Localization::SetLanguage("en");
    UpdateWindowTitle();
    // The title is cut to fit, and one place is kept for the terminator.
    EXPECT_EQ(std::wcslen(PlatformWindow::Title()), static_cast<size_t>(kWindowTitleCapacity - 1));
}

TEST_F(WindowTitleTest, RegisteredTitleFollowsEachLanguageSwitchOnce) {
    Localization::AddText("en", kWindowTitleTextName, "Harbour Lights");
    Localization::AddText("fr", kWindowTitleTextName, "Lumi\xc3\xa8res du port");
    RegisterTitleUpdate();
    // The second registration must not add a second entry, or each language switch would set the
    // title twice.
    RegisterTitleUpdate();
    EXPECT_EQ(Localization::CallbackCount(), 1);

    Localization::SetLanguage("en");
    // Nothing here calls UpdateWindowTitle; the language switch does it through the callback.
    EXPECT_STREQ(PlatformWindow::Title(), L"Harbour Lights");
    Localization::SetLanguage("fr");
    EXPECT_STREQ(PlatformWindow::Title(), L"Lumi\x00e8res du port");
    // No title was added for this language, so the previous one is cleared, not kept.
    Localization::SetLanguage("pt");
    EXPECT_STREQ(PlatformWindow::Title(), L"");
}

}  // namespace
