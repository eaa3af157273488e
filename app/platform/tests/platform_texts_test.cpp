/*
 * Exercises the platform text helpers: protected strings and their cache, text keys, variant keys
 * and the unescaping of localized texts. The fixture empties the cache, the localization store and
 * the service registry before and after a test, so texts and services from one test do not reach
 * the next. The variant mode is read from a frame state registered as a service, which the fixture
 * builds the first time a test sets a mode and then reuses.
 */
#include "app/platform/platform_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/data/localization.h"
#include "options/frame_state.h"

namespace {

class PlatformTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseProtectedTextCache();
        Localization::Reset();
        ServiceLocator::Reset();
    }
    void TearDown() override {
        ReleaseProtectedTextCache();
        Localization::Reset();
        ServiceLocator::Reset();
    }

    // Service 1 with the given text-variant mode.
    void SetTextVariantMode(int32_t mode) {
        if (clock_ == nullptr) {
            // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding:
            // 100 bytes would become 112.
            clockBlock_.reset(std::aligned_alloc(16, (sizeof(FrameState) + 15) / 16 * 16));
            clock_ = FrameState::Construct(clockBlock_.get());
            ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        }
        clock_->textVariantMode = mode;
    }

    struct Free {
        void operator()(void* block) const { std::free(block); }
    };
    // Owns the raw memory that clock_ points into. It goes away with the fixture, after TearDown
    // has reset the registry that still refers to it.
    std::unique_ptr<void, Free> clockBlock_;
    FrameState* clock_ = nullptr;
    ScopedAssertThrow assertThrow_;
};

TEST_F(PlatformTextsTest, ProtectedTextsDecodeAndCacheOnce) {
    const std::string texts[] = {GetProtectedString(0), GetProtectedString(5), GetProtectedString(6)};
    for (const std::string& text : texts) EXPECT_FALSE(text.empty());
    EXPECT_NE(texts[1], texts[2]);
    EXPECT_EQ(GetProtectedString(0), GetProtectedString(0));  // built once, then kept
    EXPECT_STREQ(GetProtectedString(kProtectedTextCount), "");
    EXPECT_STREQ(GetProtectedString(-1), "");

    // Asking the cache does not fill it; the entry appears only after CacheProtectedText.
    EXPECT_EQ(GetCachedProtectedText(1), nullptr);
    CacheProtectedText(1);
    const char* cached = GetCachedProtectedText(1);
    ASSERT_NE(cached, nullptr);
    EXPECT_STREQ(cached, GetProtectedString(1));
    EXPECT_NE(cached, GetProtectedString(1));  // a copy of its own
    CacheProtectedText(1);
    // The unchanged pointer shows that a second call keeps the entry, so a pointer taken earlier
    // still holds.
    EXPECT_EQ(GetCachedProtectedText(1), cached);
    CacheProtectedText(kProtectedTextCount);  // out of range: nothing
    EXPECT_EQ(GetCachedProtectedText(kProtectedTextCount), nullptr);
}

TEST_F(PlatformTextsTest, TextKeysArePrefixedLowerCaseAndRegisteredOnce) {
    const TextKey key = MakeTextKey("Menu.Title");
    EXPECT_STREQ(key.text, "plat.menu.title");
    EXPECT_EQ(key.hash, HashName64("plat.menu.title"));
    EXPECT_TRUE(IsTextKeyRegistered(key.hash));
    EXPECT_FALSE(RegisterTextKey(key));  // already recorded by MakeTextKey

    const TextKey longKey = MakeTextKey(std::string(100, 'A').c_str());
    // The prefix takes 5 characters, which leaves room for 58 of the 100 letters: 5 + 58 = 63.
    EXPECT_EQ(std::strlen(longKey.text), 63u);
    EXPECT_EQ(std::string(longKey.text).substr(5), std::string(58, 'a'));

    // The hash can be continued from a prefix, so a key can be built without joining the strings
    // first. The appended part must already be in lower case to match.
    EXPECT_EQ(AppendNameHash(HashName64("plat."), "menu.title"), key.hash);
}

TEST_F(PlatformTextsTest, VariantKeysOnlyInTheLocalizedTablesAndMode1) {
    const NameHash listed = kTextVariantKeys[5];
    const NameHash variant = AppendNameHash(listed, kTextVariantSuffix);
    const NameHash unlisted = 0x1234;
    struct Case {
        int32_t mode;  // -1: no service 1
        NameHash key;
        TextTable table;
        NameHash expected;
    };
    const Case cases[] = {
        {1, listed, TextTable::kLocalized, variant}, {1, listed, TextTable::kLocalizedSecondPart, variant},
        {1, listed, TextTable::kOther, listed},      {1, unlisted, TextTable::kLocalized, unlisted},
        {0, listed, TextTable::kLocalized, listed},  {2, listed, TextTable::kLocalized, listed},
        {-1, listed, TextTable::kLocalized, listed},
    };
    for (const Case& c : cases) {
        if (c.mode >= 0) SetTextVariantMode(c.mode);
        // Starts at 0 to show that the key is also written through the pointer, even when no
        // variant is chosen.
        NameHash out = 0;
        EXPECT_EQ(SelectTextVariant(&out, c.key, c.table), c.expected) << c.mode;
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(PlatformTextsTest, LocalizedTextsUndoTheEscapes) {
    Localization::SetLanguage("english");
    // The literal holds a backslash followed by an n, not a line break. The text is stored under
    // "quit" and looked up as "Quit", which works because keys are lower-cased.
    Localization::AddText("english", MakeTextKey("quit").hash, "Really quit?\\nSave &amp; exit at 100%%");

    PlatformText text = {"stale", true};
    EXPECT_TRUE(GetLocalizedPlatformText(&text, "Quit")->found);
    EXPECT_EQ(text.text, "Really quit?\nSave & exit at 100%");

    // A miss must also clear the text that the hit before it left behind.
    EXPECT_FALSE(GetLocalizedPlatformText(&text, "missing")->found);
    EXPECT_EQ(text.text, "");
}

}  // namespace
