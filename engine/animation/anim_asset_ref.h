#pragma once

// A reference to an animation asset by key: the key asked for, the key bound, the asset it
// resolved to and the key last applied. Resolving reads the clip library.

#include <cstdint>

struct AnimClip;
struct AnimationComponent;

struct AnimAssetRef {
    uint64_t requestedKey;
    uint64_t boundKey;
    const AnimClip* asset;
    uint64_t appliedKey;

    static void Release(AnimAssetRef* ref) {
        ref->asset = nullptr;
        ref->requestedKey = 0;
        ref->boundKey = 0;
    }
    // A new key drops what the old one resolved to; the applied key always takes it.
    static void SetKey(AnimAssetRef* ref, uint64_t key) {
        if (key != ref->requestedKey) Release(ref);
        if (key != ref->requestedKey) {
            ref->asset = nullptr;
            ref->requestedKey = key;
            ref->boundKey = key;
        }
        ref->appliedKey = key;
    }
};

namespace AnimAssets {
// A fresh copy of the reference with its asset resolved (none while no clip of the requested
// key is filed, or without a component).
AnimAssetRef Resolve(const AnimationComponent* animation, const AnimAssetRef& ref);
}  // namespace AnimAssets
