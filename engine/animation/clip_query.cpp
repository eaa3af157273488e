/*
 * Resolves a query's clips by role and samples clip tracks for placement. A role goes through the
 * source table to a clip key, and the key counts only if the animation component can resolve it.
 * The samplers look up rig and clip from the component themselves.
 */
#include "engine/animation/clip_query.h"

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/data/name_key_table.h"

namespace {

// Returns the fallback both when the role has no record and when its key finds no clip, so callers
// cannot tell the two apart.
uint64_t RoleClip(const ClipQuery* query, uint64_t role, uint64_t fallback) {
    const auto* key = static_cast<const uint64_t*>(NameRegistry::Get(query->source, role));
    if (key == nullptr || AnimationComponent::GetResource(query->animation, *key) == nullptr) return fallback;
    return *key;
}

}  // namespace

uint64_t ClipQuery::GetEntryClip(const ClipQuery* query) {
    return RoleClip(query, kEntryRole, kNoEntryClip);
}

uint64_t ClipQuery::GetAlignClip(const ClipQuery* query) {
    return RoleClip(query, kAlignRole, kNoAlignClip);
}

bool ClipSamples::SampleClipPlacement(const AnimationComponent* animation, uint64_t clip, float t,
                                      const Transform& anchor, uint64_t track, Transform* out) {
    Transform local;
    if (!AnimClip::SampleTrack(AnimationComponent::GetRigId(animation),
                               AnimationComponent::GetResource(animation, clip), track, t, &local))
        return false;
    // Sampling into a local first keeps out untouched on failure.
    Transform::Multiply(out, &local, &anchor);
    return true;
}

bool ClipSamples::SampleClipAlignment(const AnimationComponent* animation, uint64_t clip, uint64_t track,
                                      Transform* out) {
    return AnimClip::SampleTrack(AnimationComponent::GetRigId(animation),
                                 AnimationComponent::GetResource(animation, clip), track, 0.0f, out);
}
