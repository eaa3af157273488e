#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/distinguished_view.h"
#include "engine/players/player_lookup_table.h"
#include "engine/render/view_prediction.h"
#include "engine/world/world.h"
#include "world/tests/population_fixture.h"

namespace {

class DistinguishedViewTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        player_ = EnterAt(0.0f);
        SetPlayerCharacter(player_);
        subject_ = EnterAt(10.0f);
        subject_->lookupEntry = 1;
        // A camera behind the subject, looking at it along +z.
        CameraView::FromTransform(&camera_, Vec4{10.0f, 0.0f, -20.0f, 1.0f}, Quat{});
    }
    void TearDown() override {
        View::SetCamera(0, nullptr);
        View::SetCameraMotion(0, CameraMotion{});
        SetPlayerCharacter(nullptr);
        PopulationFixture::TearDown();
    }
    Character* player_ = nullptr;
    Character* subject_ = nullptr;
    CameraView camera_{};
};

TEST_F(DistinguishedViewTest, PassesWhileTheMarkedPointStaysInViewOrComesIntoItSoon) {
    EXPECT_TRUE(PassesDistinguishedViewTest(subject_)) << "no camera: the default time decides";

    View::SetCamera(0, &camera_);
    EXPECT_TRUE(PassesDistinguishedViewTest(subject_)) << "in view and staying in view";

    // Moving fast to the left (the negated displacement), the view loses the point at once.
    View::SetCameraMotion(0, CameraMotion{Vec4{30.0f, 0.0f, 0.0f, 0.0f}, Quat{}});
    EXPECT_FALSE(PassesDistinguishedViewTest(subject_)) << "in view, but not for long";

    // Out of view to the right, the same motion brings it into view within the hidden time.
    subject_->transform.position = Vec4{40.0f, 0.0f, 0.0f, 1.0f};
    View::SetCameraMotion(0, CameraMotion{Vec4{-30.0f, 0.0f, 0.0f, 0.0f}, Quat{}});
    EXPECT_TRUE(PassesDistinguishedViewTest(subject_)) << "hidden, but coming into view";
    View::SetCameraMotion(0, CameraMotion{});
    EXPECT_FALSE(PassesDistinguishedViewTest(subject_)) << "hidden and staying hidden";
}

// Hidden and staying hidden, the point fails the prediction; a character the lookup does not
// keep, or a world without a player, is not asked about the camera and passes.
TEST_F(DistinguishedViewTest, WithoutThePlayersLookupEntryTheDefaultTimeDecides) {
    View::SetCamera(0, &camera_);
    subject_->transform.position = Vec4{40.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_FALSE(PassesDistinguishedViewTest(subject_)) << "listed: the camera decides";
    subject_->lookupEntry = 0;
    EXPECT_TRUE(PassesDistinguishedViewTest(subject_)) << "not listed";
    subject_->lookupEntry = 1;
    SetPlayerCharacter(nullptr);
    EXPECT_TRUE(PassesDistinguishedViewTest(subject_)) << "no player";
}

// The refresh holds the entry while the player's lookup lists the character and its mark there
// is not finished; the view test then reads the entry.
TEST_F(DistinguishedViewTest, TheRefreshHoldsTheEntryWhileTheLookupListsTheCharacterUnfinished) {
    subject_->scriptId = 0x5ca7000000000802;
    const struct {
        const char* what;
        bool listed;
        uint8_t flags;
        uint32_t value;
        uint8_t held;
    } cases[] = {
        {"not listed", false, 0, 0, 0},
        {"listed", true, 0, 0, 1},
        {"flagged without a value", true, 0x01, 0, 1},
        {"a value without the flag", true, 0x02, 5, 1},
        {"finished", true, 0x01, 5, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.listed) {
            PlayerLookupTable::Add(player_, subject_->scriptId);
            PlayerLookupTable::SetMark(player_, subject_->scriptId, k.flags, k.value);
        }
        subject_->lookupEntry = k.held == 0 ? 1 : 0;
        RefreshDistinguishedLookupEntry(subject_);
        EXPECT_EQ(subject_->lookupEntry, k.held);
    }
    SetPlayerCharacter(nullptr);
    RefreshDistinguishedLookupEntry(subject_);
    EXPECT_EQ(subject_->lookupEntry, 0) << "no player, no entry";
}

}  // namespace
