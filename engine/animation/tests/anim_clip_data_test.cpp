/*
 * Feeds JSON clip records to AnimClips::AddFromData and checks what AnimClips::Find then returns.
 * Accepted records are probed through their duration and alignment window. Refused ones must give
 * a reason and leave their key unfiled.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/anim_clip.h"
#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"

namespace {

class AnimClipDataTest : public ::testing::Test {
protected:
    // Empties the clip table so that no clip filed by one test is found by the next.
    void TearDown() override { AnimClips::Reset(); }
    // Also false when the text fails to load, in which case why is left as it was.
    bool Add(uint64_t key, const std::string& text, const char** why) {
        const PropertyTree* root = json_.Load(text, "clip.json");
        return root != nullptr && AnimClips::AddFromData(key, root, why);
    }

    JsonData json_;
};

// A clip from data is filed with its duration and alignment window, the whole clip when the
// data names none; a duration not above 0 or a window out of order is refused and files
// nothing.
TEST_F(AnimClipDataTest, TheDataGivesADurationAndAnAlignmentWindow) {
    const char* why = nullptr;
    ASSERT_TRUE(Add(0x51, R"({"duration": 2.0, "alignWindow": [0.25, 0.5]})", &why));
    const AnimClip* clip = AnimClips::Find(0x51);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->duration, 2.0f);
    // Both ends of the window are inclusive: 0.25 and 0.5 are open, 0.2 and 0.6 are not.
    EXPECT_FALSE(AnimClip::IsAlignWindowOpen(clip, 0.2f));
    EXPECT_TRUE(AnimClip::IsAlignWindowOpen(clip, 0.25f));
    EXPECT_TRUE(AnimClip::IsAlignWindowOpen(clip, 0.5f));
    EXPECT_FALSE(AnimClip::IsAlignWindowOpen(clip, 0.6f));

    ASSERT_TRUE(Add(0x52, R"({"duration": 1})", &why));
    EXPECT_TRUE(AnimClip::IsAlignWindowOpen(AnimClips::Find(0x52), 0.0f));
    EXPECT_TRUE(AnimClip::IsAlignWindowOpen(AnimClips::Find(0x52), 1.0f));
    EXPECT_EQ(AnimClips::Find(0x51)->duration, 2.0f) << "a later clip leaves the first where it was";
    ASSERT_TRUE(Add(0x59, R"({"duration": 1, "alignWindow": [0.5, 0.5]})", &why))
        << "one instant is in order";
    EXPECT_TRUE(AnimClip::IsAlignWindowOpen(AnimClips::Find(0x59), 0.5f));

    // In order: a zero duration, a missing duration, a reversed window, an end beyond 1, a single
    // bound and a window that is no list.
    const struct {
        uint64_t key;
        const char* text;
    } refused[] = {
        {0x53, R"({"duration": 0})"},
        {0x54, R"({"alignWindow": [0, 1]})"},
        {0x55, R"({"duration": 1, "alignWindow": [0.5, 0.25]})"},
        {0x56, R"({"duration": 1, "alignWindow": [0, 1.5]})"},
        {0x57, R"({"duration": 1, "alignWindow": [0.5]})"},
        {0x58, R"({"duration": 1, "alignWindow": "all"})"},
    };
    for (const auto& r : refused) {
        // Cleared each round so that an earlier record's reason can't satisfy the check below.
        why = nullptr;
        EXPECT_FALSE(Add(r.key, r.text, &why)) << r.text;
        EXPECT_NE(why, nullptr) << r.text;
        EXPECT_EQ(AnimClips::Find(r.key), nullptr) << r.text;
    }
}

}  // namespace
