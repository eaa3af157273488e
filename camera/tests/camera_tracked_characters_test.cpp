/*
 * Checks the fixed-size list of characters that the camera tracks, each filed under a key. An
 * entry whose character has been destroyed stops counting as live and can be taken by a later Add,
 * so Add fails only when the list holds kCapacity live characters. The list is static, so the
 * fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/camera_tracked_characters.h"
#include "character/class/camera_track_hook.h"
#include "engine/world/entity.h"

namespace {

class CameraTrackedCharactersTest : public ::testing::Test {
protected:
    void TearDown() override { CameraTrackedCharacters::Clear(); }
};

TEST_F(CameraTrackedCharactersTest, AGoneCharactersEntryIsReusedBeforeTheListGrows) {
    std::vector<std::unique_ptr<WorldEntity>> characters;
    for (int32_t i = 0; i < 3; ++i) characters.push_back(std::make_unique<WorldEntity>());
    ASSERT_TRUE(CameraTrackedCharacters::Add(characters[0].get(), 1));
    ASSERT_TRUE(CameraTrackedCharacters::Add(characters[1].get(), 2));
    EXPECT_TRUE(CameraTrackedCharacters::IsTracked(characters[1].get(), 2));
    EXPECT_FALSE(CameraTrackedCharacters::IsTracked(characters[1].get(), 1))
        << "tracked under its own key only";
    // Destroying the character is enough: nothing is removed from the list by hand, yet the live
    // count drops from 2 to 1.
    characters[0].reset();
    EXPECT_EQ(CameraTrackedCharacters::LiveCount(), 1);
    ASSERT_TRUE(CameraTrackedCharacters::Add(characters[2].get(), 3));
    EXPECT_EQ(CameraTrackedCharacters::LiveCount(), 2);

    // The list is full only with every entry live.
    std::vector<std::unique_ptr<WorldEntity>> more;
    // Two entries are live already, so counting from 2 fills the list exactly.
    for (int32_t i = 2; i < CameraTrackedCharacters::kCapacity; ++i) {
        more.push_back(std::make_unique<WorldEntity>());
        ASSERT_TRUE(CameraTrackedCharacters::Add(more.back().get(), 4));
    }
    auto extra = std::make_unique<WorldEntity>();
    EXPECT_FALSE(CameraTrackedCharacters::Add(extra.get(), 4));
    // This destroys one tracked character, which frees the place that extra was just refused.
    more.pop_back();
    EXPECT_TRUE(CameraTrackedCharacters::Add(extra.get(), 4));
}

TEST_F(CameraTrackedCharactersTest, TheCameraRegistersHowASpawnedCharacterIsTracked) {
    // The test installs no hook itself, so a non-null one shows that the camera code has done so.
    const CameraTrackHook track = GetCameraTrackHook();
    ASSERT_NE(track, nullptr);
    WorldEntity character;
    track(&character, 0xfe796b2740594625);
    EXPECT_TRUE(CameraTrackedCharacters::IsTracked(&character, 0xfe796b2740594625));
}

}  // namespace
