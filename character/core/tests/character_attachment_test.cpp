/*
 * Checks how an attachment stays tied to its character, and how the surface variant finds a point
 * on an animation surface and keeps it in the character's frame. Characters are built for real and
 * linked by handle; then a character's life ends, the clock moves or a surface is added, and the
 * answer has to change with it. The table behind AnimSurfaces is shared between tests, so surfaces
 * added here are taken out again before a test ends.
 */
#include "character/core/character_attachment.h"

#include <gtest/gtest.h>

#include <cmath>

#include "character/class/character.h"
#include "engine/animation/anim_surfaces.h"
#include "engine/world/entity_state.h"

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
    // The end of the block destroyed the character, so the link has to resolve to null here and
    // not to the old address.
    EXPECT_EQ(attachment.ResolveLink(), nullptr) << "the character is gone";
    attachment.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    // The anchor is only required to lie above the attachment's own height of 2; how far above is
    // left open.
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
    // Two candidate points, at z 2 and z 4. The offset of 2 checked further down matches the first
    // one, not the second and not their middle at 3.
    surface.points[0] = Vec4{10.0f, 1.0f, 2.0f, 1.0f};
    surface.points[1] = Vec4{10.0f, 1.0f, 4.0f, 1.0f};
    ASSERT_TRUE(AnimSurfaces::AddArea(surface));
    const SurfaceAttachmentConfig config{0x5a, 8, 0x1234};

    character.spawnStamp = SecondsToWorldTime(100);
    // Age is now minus spawnStamp: 159 - 100 = 59 is too young, while 160 - 100 = 60 is settled,
    // so the limit itself counts as old enough.
    clock.now = SecondsToWorldTime(159);
    CharacterSurfaceAttachment young(character.GetHandle(), &config);
    EXPECT_EQ(young.needsPlacement, 1) << "spawned 59 units ago";
    EXPECT_EQ(young.GetConfigValue(), 0x1234u);

    young.ClearPlacement();
    EXPECT_EQ(young.needsPlacement, 0);

    clock.now = SecondsToWorldTime(160);
    CharacterSurfaceAttachment unconfigured(character.GetHandle(), nullptr);
    EXPECT_EQ(unconfigured.needsPlacement, 1) << "no surface to find";
    CharacterSurfaceAttachment settled(character.GetHandle(), &config);
    EXPECT_EQ(settled.needsPlacement, 0);
    // The point two ahead along world +z lies to the character's side in its own frame.
    const Vec4 offset = settled.Offset();
    // The first point minus the position is (10,1,2) - (10,0,0) = (0,1,2) in world axes. The
    // character faces +x, so the 2 along z becomes sideways x and nothing remains ahead. The abs
    // leaves the side's sign open.
    EXPECT_NEAR(offset.z, 0.0f, 1e-4f);
    EXPECT_NEAR(std::abs(offset.x), 2.0f, 1e-4f);
    EXPECT_NEAR(offset.y, 1.0f, 1e-4f) << "the point keeps its height";
    // Starts from a needsPlacement of 0, so the 1 read after Place was set by Place.
    settled.ClearPlacement();

    static_cast<WorldEntity&>(character).flags2 = 0x10;
    settled.Place(&character);
    EXPECT_EQ(settled.needsPlacement, 1) << "held by the entity's flag";
    settled.Place(nullptr);
    EXPECT_EQ(settled.needsPlacement, 1);
    AnimSurfaces::Reset();
}

// A surface attachment answers the queries of a live object only while that object's entity
// carries the attachment's surface in its animation.
TEST(CharacterAttachmentTest, ASurfaceAttachmentAnswersOnlyObjectsOnAnEntityCarryingItsSurface) {
    const SurfaceAttachmentConfig config{0x5b, 4, 0};
    CharacterSurfaceAttachment attachment(EntityHandle{}, &config);
    CharacterAttachment other(1, 2);
    Character carrier;
    other.attachedTo = carrier.GetHandle();
    // Both sides must be live: the last check clears other.live and is refused although the
    // surface still matches.
    attachment.live = 1;
    other.live = 1;
    EXPECT_FALSE(attachment.AcceptsQuery(nullptr));
    EXPECT_FALSE(attachment.AcceptsQuery(&other)) << "no animation";
    AnimationComponent* animation = Entity::CreateAnimationComponent(&carrier);
    ASSERT_NE(animation, nullptr);
    EXPECT_FALSE(attachment.AcceptsQuery(&other)) << "an animation without the surface";
    AnimSurface surface;
    surface.key = 0x5b;
    surface.pointCount = 1;
    surface.points[0] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(AnimSurfaces::Add(animation, surface));
    EXPECT_TRUE(attachment.AcceptsQuery(&other));
    CharacterSurfaceAttachment plain(1, 2);
    EXPECT_EQ(plain.kind, CharacterSurfaceAttachment::kKind);
    EXPECT_EQ(plain.words[0], 1u);
    plain.live = 1;
    EXPECT_FALSE(plain.AcceptsQuery(&other)) << "no configuration";
    other.live = 0;
    EXPECT_FALSE(attachment.AcceptsQuery(&other)) << "the base's answer";
    AnimSurfaces::Forget(animation);
    Entity::ForgetState(&carrier);
}

}  // namespace
