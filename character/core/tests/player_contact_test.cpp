/*
 * Checks when a character counts as touching the player and how it pushes the player away. The
 * fixture gives the character a snapshot with a vertical body segment and the player a physics
 * body, and places the player 0.5 to the side, where both checks succeed. The tests then change
 * the position, a flag or the standing handle and call the contact test or the push. Results are
 * read from the returned flag and radius, the message the character receives, the player's
 * position and the records kept by the body.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "character/class/character.h"
#include "character/core/character_base_snapshot.h"
#include "engine/players/player_body.h"
#include "engine/world/messages.h"

namespace {

constexpr uint64_t kPushedMessage = 0x9da6d1f0c338951a;

// Counts the push message and keeps its sender, then hands every message on to the base class, so
// the character still reacts as usual.
class PushedCharacter : public Character {
public:
    void HandleMessage(NamedMessage* message) override {
        if (message->id == kPushedMessage) {
            ++pushes;
            sender = message->sender;
        }
        Character::HandleMessage(message);
    }
    int pushes = 0;
    EntityHandle sender;
};

class PlayerContactTest : public ::testing::Test {
protected:
    void SetUp() override {
        snapshot_.contactFlags = CharacterBaseSnapshot::kTouchesPlayer;
        snapshot_.contactRadius = 1.0f;
        snapshot_.radii[0] = 0.4f;
        snapshot_.radii[1] = 0.1f;
        snapshot_.segmentStart = Vec4{0.0f, 0.3f, 0.0f, 0.0f};
        snapshot_.segmentEnd = Vec4{0.0f, 1.5f, 0.0f, 0.0f};
        c_.attachedState = &snapshot_;
        PlayerPhysicsObject::Attach(&player_, &body_);
        player_.transform.position = Vec4{0.5f, 0.0f, 0.0f, 1.0f};
    }
    // The player and the character only borrow these fixture members, so both links are cut while
    // body_ and snapshot_ still exist.
    void TearDown() override {
        PlayerPhysicsObject::Attach(&player_, nullptr);
        c_.attachedState = nullptr;
    }
    CharacterBaseSnapshot snapshot_;
    PushedCharacter c_;
    WorldEntity player_;
    PlayerPhysicsObject body_;
};

TEST_F(PlayerContactTest, TheContactTestNeedsThePlayerTheBitAndReachBeyondTheRadii) {
    // Starts at an impossible value, so 0.5 can only have been written by the call: 0.4 + 0.1.
    float radius = -1.0f;
    EXPECT_TRUE(CharacterBase::TestPlayerContact(&player_, c_.GetHandle(), &radius));
    EXPECT_FLOAT_EQ(radius, 0.5f) << "the two radii";

    // The first two cases bracket the sideways limit, 0.5 plus a margin near 0.1. The third lies
    // 0.8 above the segment's end at 1.5 and still touches, so height is not held to the sideways
    // limit.
    const struct {
        const char* name;
        Vec4 player;
        bool contact;
    } cases[] = {
        {"just inside radii and margin", {0.59f, 1.0f, 0.0f, 1.0f}, true},
        {"beyond them", {0.61f, 1.0f, 0.0f, 1.0f}, false},
        {"above the body, within reach of its top", {0.0f, 2.3f, 0.0f, 1.0f}, true},
    };
    for (const auto& test : cases) {
        player_.transform.position = test.player;
        EXPECT_EQ(CharacterBase::TestPlayerContact(&player_, c_.GetHandle(), &radius), test.contact)
            << test.name;
    }
    // Back to a touching position, so that each refusal below comes from the one condition it
    // changes.
    player_.transform.position = Vec4{0.5f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(CharacterBase::TestPlayerContact(nullptr, c_.GetHandle(), &radius)) << "no player";
    body_.standingAt = c_.GetHandle();
    EXPECT_FALSE(CharacterBase::TestPlayerContact(&player_, c_.GetHandle(), &radius))
        << "already standing at it";
    body_.standingAt = EntityHandle{};
    snapshot_.contactFlags = 0;
    EXPECT_FALSE(CharacterBase::TestPlayerContact(&player_, c_.GetHandle(), &radius)) << "no contact bit";
}

TEST_F(PlayerContactTest, APushMovesThePlayerOutAcrossItsOldDirection) {
    body_.movementDirection = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    player_.transform.position = Vec4{0.6f, 1.0f, 0.2f, 1.0f};
    CharacterBase::PushPlayerOut(&player_, c_.GetHandle());

    // No queue is pumped before this check, so the message has to arrive during the push itself.
    EXPECT_EQ(c_.pushes, 1);
    EXPECT_EQ(c_.sender, player_.GetHandle());
    EXPECT_FLOAT_EQ(body_.movementDirection.z, 0.0f) << "nothing along the old direction";
    EXPECT_FLOAT_EQ(body_.movementDirection.x, 1.0f);
    EXPECT_EQ(body_.moves, 1);
    // Out to the contact radius along x; the share along z is dropped.
    EXPECT_FLOAT_EQ(player_.transform.position.x, 1.0f / std::sqrt(1.0f + 1.0f / 9.0f));
    // The way out from the segment has x and z in the ratio 0.6 to 0.2, hence x = 1 / sqrt(1 +
    // 1/9), about 0.949, while z keeps its starting value.
    EXPECT_FLOAT_EQ(player_.transform.position.z, 0.2f);
    EXPECT_EQ(body_.notices, 1);
    EXPECT_EQ(body_.lastNotice, 0x73f405372360dd01u);
    EXPECT_EQ(body_.noticeBefore.position.x, 0.6f);
    EXPECT_EQ(body_.offsets, 1);
    EXPECT_EQ(body_.offsetAfter.position, player_.transform.position);
}

TEST_F(PlayerContactTest, APlayerBelowTheBodyIsPushedAwayFromTheSegmentsLowerEnd) {
    // The body segment starts 0.3 up; the player's feet at 0 are pushed out from that end.
    player_.transform.position = Vec4{0.5f, 0.0f, 0.0f, 1.0f};
    CharacterBase::PushPlayerOut(&player_, c_.GetHandle());
    // The distance from the lower end is about 0.583, less than the radius of 1, so the offset is
    // stretched to length 1: x becomes about 0.857 and y about -0.214.
    const float length = std::sqrt(0.5f * 0.5f + 0.3f * 0.3f);
    EXPECT_FLOAT_EQ(player_.transform.position.x, 0.5f / length);
    EXPECT_FLOAT_EQ(player_.transform.position.y, 0.3f - 0.3f / length);
}

TEST_F(PlayerContactTest, NoPushAtTheRadiusWithoutContactOrWhileContactsAreOff) {
    player_.transform.position = Vec4{1.0f, 1.0f, 0.0f, 1.0f};
    CharacterBase::PushPlayerOut(&player_, c_.GetHandle());
    EXPECT_EQ(c_.pushes, 0) << "exactly at the contact radius";

    // Well inside the radius, so from here on only the switched condition can stop the push.
    player_.transform.position = Vec4{0.5f, 1.0f, 0.0f, 1.0f};
    body_.contactEnabled = 0;
    CharacterBase::PushPlayerOut(&player_, c_.GetHandle());
    EXPECT_EQ(c_.pushes, 0) << "contacts off";
    body_.contactEnabled = 1;
    body_.standingAt = c_.GetHandle();
    CharacterBase::PushPlayerOut(&player_, c_.GetHandle());
    EXPECT_EQ(c_.pushes, 0) << "the player stands at the character";
    body_.standingAt = EntityHandle{};
    snapshot_.contactFlags = 0;
    CharacterBase::PushPlayerOut(&player_, c_.GetHandle());
    EXPECT_EQ(c_.pushes, 0) << "no contact bit";
    CharacterBase::PushPlayerOut(nullptr, c_.GetHandle());
    // Also shows that none of the refused pushes moved the player without sending a message.
    EXPECT_EQ(player_.transform.position.x, 0.5f);
}

}  // namespace
