/*
 * Looks up the clip filed under a reference's requested key and returns it in a copy, leaving the
 * given reference unchanged.
 */
#include "engine/animation/anim_asset_ref.h"

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"

namespace AnimAssets {

AnimAssetRef Resolve(const AnimationComponent* animation, const AnimAssetRef& ref) {
    AnimAssetRef copy = ref;
    copy.asset = animation != nullptr && ref.requestedKey != 0 ? AnimClips::Find(ref.requestedKey) : nullptr;
    return copy;
}

}  // namespace AnimAssets
