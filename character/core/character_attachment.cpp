/*
 * Builds, links, places and removes two kinds of attachment that refer to their character through
 * a handle, so the link is resolved at the point of use and may give null. The plain kind hands
 * out the linked entity and detaches from it on removal. The surface kind places itself while it
 * is being constructed: Place turns a world-space surface point into an offset in the character's
 * frame, and needsPlacement records whether that still has to succeed.
 */
#include "character/core/character_attachment.h"

#include "character/character_fwd.h"
#include "character/core/character_reads.h"
#include "engine/animation/anim_surfaces.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "entities/types/occupant_component.h"

namespace {

// Where an attachment's anchor sits above the object.
constexpr Vec4 kAnchorOffset{0.0f, 0.25f, 0.0f, 0.0f};
constexpr uint8_t kPlacementHeldBit = 0x10;  // second flag byte

}  // namespace

CharacterAttachment::CharacterAttachment(uint64_t a, uint64_t b) {
    AttachmentBase::Construct(this, kKind, kAttachmentDefaultValue, a, b);
}

CharacterAttachment::~CharacterAttachment() {
    AttachmentBase::Destroy(this);
}

WorldEntity* CharacterAttachment::GetLinkedEntity() const {
    return link.ResolveAndTouch();
}

WorldEntity* CharacterAttachment::ResolveLink() const {
    return link.Resolve();
}

Vec4 CharacterAttachment::GetAnchorPoint() const {
    return position + kAnchorOffset;
}

void CharacterAttachment::OnRemove(uint64_t value) {
    // The detach comes before the base removal and is skipped when the link no longer resolves;
    // the base removal runs in both cases.
    if (WorldEntity* entity = link.Resolve()) Entity::DetachObject(entity, this, nullptr);
    AttachmentBase::OnRemove(value);
}

int32_t CharacterAttachment::SetLink(const WorldEntity* entity) {
    link = EntityHandle::FromEntity(entity);
    return link.id;
}

CharacterSurfaceAttachment::CharacterSurfaceAttachment(uint64_t a, uint64_t b) {
    AttachmentBase::Construct(this, kKind, kAttachmentDefaultValue, a, b);
}

CharacterSurfaceAttachment::CharacterSurfaceAttachment(const EntityHandle& handle,
                                                       const SurfaceAttachmentConfig* configuration) {
    AttachmentBase::ConstructKind(this, kKind, handle, configuration);
    link = handle;
    surfaceConfig = configuration;
    needsPlacement = 0;
    // Place reads surfaceConfig, so the fields above must be set first. If no character results,
    // it only marks the placement as pending.
    Place(CastToCharacter(link.Resolve()));
}

bool CharacterSurfaceAttachment::AcceptsQuery(const AttachmentBase* other) const {
    if (other == nullptr || surfaceConfig == nullptr) return false;
    // The surface is looked up on the entity the other object is attached to, not on this
    // attachment's own link.
    const AnimationComponent* animation = Entity::GetAnimationComponent(other->attachedTo.Resolve());
    if (animation == nullptr || AnimSurfaces::Find(animation, surfaceConfig->resource) == nullptr)
        return false;
    return AttachmentBase::AcceptsQuery(other);
}

void CharacterSurfaceAttachment::Place(Character* character) {
    const WorldEntity* entity = EntityOf(character);
    // The null test must stay first, because the two tests after it read through the character.
    // This early exit leaves Offset() as it was.
    if (character == nullptr || (entity->flags2 & kPlacementHeldBit) != 0 ||
        NowOf(entity) - SpawnStampOf(character) < kSettleTime) {
        needsPlacement = 1;
        return;
    }
    Transform named;
    OccupantComponent::GetNamedPointTransform(&named, EntityOf(character));
    // Without a configuration the search still runs, with resource 0 and 0 steps.
    const uint64_t resource = surfaceConfig != nullptr ? surfaceConfig->resource : 0;
    const int32_t steps = surfaceConfig != nullptr ? surfaceConfig->steps : 0;
    Transform surface;
    uint8_t found = 0;
    OccupantComponent::FindNearestSurfacePoint(&surface, Entity::GetAnimationComponent(EntityOf(character)),
                                               resource, named, steps, false, true, &found);
    // A character at (10, 0, 5) and a surface point at (10, 1, 7) give (0, 1, 2); undoing the
    // character's rotation then makes the offset local.
    const Vec4 relative = surface.position - EntityOf(character)->transform.position;
    Offset() = Transform::InverseRotate(&EntityOf(character)->transform, relative);
    // The offset has been written whether or not a point was found, so only this flag tells the
    // two results apart.
    needsPlacement = found == 0 ? 1 : 0;
}
