#include "character/core/character_attachment.h"

#include <gtest/gtest.h>

#include <cmath>

#include "character/class/character.h"
#include "engine/animation/anim_surfaces.h"

namespace {

TEST(CharacterAttachmentTest, ThePlainAttachmentFollowsItsCharacterThroughAWeakLink) {
    CharacterAttachment attachment(1, 2);
    EXPECT_EQ(attachment.kind, CharacterAttachment::kKind);
    EXPECT_EQ(attachment.GetLinkedEntity(), nullptr);
    {
        Character character;
        EXPECT_EQ(attachment.SetLink(&character), character.id);
        attachment.attachedTo = character.GetHandle();
        EXPECT_EQ(attachment.ResolveLink(), &character);
        attachment.OnRemove(0);
        EXPECT_EQ(attachment.attachedTo, EntityHandle{}) << "detached from its character";
        EXPECT_EQ(attachment.removed, 1);
    }
    EXPECT_EQ(attachment.ResolveLink(), nullptr) << "the character is gone";
    attachment.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    EXPECT_GT(attachment.GetAnchorPoint().y, 2.0f);
}

TEST(CharacterAttachmentTest, TheSurfaceAttachmentWaitsForASettledCharacterThenKeepsThePointInItsFrame) {
    AnimSurfaces::Reset();
    EntityClock clock{};
    Character character;
    character.clock = &clock;
    character.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    character.transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    AnimSurface surface;
    surface.key = 0x5a;
    surface.stepLength = 1.0f;
    surface.pointCount = 2;
    surface.points[0] = Vec4{10.0f, 0.0f, 2.0f, 1.0f};
    surface.points[1] = Vec4{10.0f, 0.0f, 4.0f, 1.0f};
    ASSERT_TRUE(AnimSurfaces::AddArea(surface));
    const SurfaceAttachmentConfig config{0x5a, 8, 0x1234};

    clock.now = SecondsToWorldTime(59);
    CharacterSurfaceAttachment young(character.GetHandle(), &config);
    EXPECT_EQ(young.needsPlacement, 1) << "spawned 59 units ago";
    EXPECT_EQ(young.GetConfigValue(), 0x1234u);

    clock.now = SecondsToWorldTime(60);
    CharacterSurfaceAttachment settled(character.GetHandle(), &config);
    EXPECT_EQ(settled.needsPlacement, 0);
    // The point two ahead along world +z lies to the character's side in its own frame.
    const Vec4 offset = settled.Offset();
    EXPECT_NEAR(offset.z, 0.0f, 1e-4f);
    EXPECT_NEAR(std::abs(offset.x), 2.0f, 1e-4f);
    settled.ClearPlacement();

    static_cast<WorldEntity&>(character).flags2 = 0x10;
    settled.Place(&character);
    EXPECT_EQ(settled.needsPlacement, 1) << "held by the entity's flag";
    settled.Place(nullptr);
    EXPECT_EQ(settled.needsPlacement, 1);
    AnimSurfaces::Reset();
}

}  // namespace
