/*
 * Gathers proxy pointers into a fixed array, cuts that array into consecutive leaves with a
 * bounding sphere each, and stamps and counts refreshes per frame. A rebuild runs BeginRebuild,
 * then Add for each proxy, then FinishRebuild, which computes the leaves from the bounds the
 * proxies have at that moment. The set holds bare pointers and does not own the proxies.
 */
#include "engine/render/proxy_set.h"

#include <algorithm>
#include <cmath>

void RenderProxy::Construct(RenderProxy* proxy, uint8_t kind) {
    *proxy = RenderProxy{};
    proxy->refreshFrame = -1;
    proxy->kind = kind;
}

void ProxySet::Reset(ProxySet* set) {
    set->count = 0;
    set->expected = 0;
    set->leafCount = 0;
    ++set->resets;
}

void ProxySet::BeginFrame(ProxySet* set) {
    ++set->frame;
    set->frameOpen = 1;
    set->refreshesThisFrame.store(0, std::memory_order_relaxed);
}

void ProxySet::EndFrame(ProxySet* set) {
    set->frameOpen = 0;
    ++set->framesEnded;
}

void ProxySet::BeginRebuild(ProxySet* set, int32_t expected) {
    set->count = 0;
    set->leafCount = 0;
    set->expected = std::min(expected, kCapacity);
}

bool ProxySet::Add(ProxySet* set, RenderProxy* proxy) {
    if (proxy == nullptr || set->count >= kCapacity) return false;
    set->proxies[set->count++] = proxy;
    return true;
}

void ProxySet::FinishRebuild(ProxySet* set, int32_t leafSize, int32_t maxDepth) {
    set->maxDepth = maxDepth;
    set->leafCount = 0;
    // A size of at least 1 keeps the loop advancing and the leaves within kMaxLeaves.
    if (leafSize < 1) leafSize = 1;
    for (int32_t first = 0; first < set->count; first += leafSize) {
        Leaf& leaf = set->leaves[set->leafCount++];
        leaf.first = first;
        // The last leaf takes the remainder: 10 proxies at leafSize 4 give counts of 4, 4 and 2.
        leaf.count = std::min(leafSize, set->count - first);
        Vec4 sum{};
        for (int32_t i = 0; i < leaf.count; ++i) sum = sum + set->proxies[first + i]->boundsCentre;
        leaf.centre = sum * (1.0f / static_cast<float>(leaf.count));
        leaf.radius = 0.0f;
        for (int32_t i = 0; i < leaf.count; ++i) {
            const RenderProxy* proxy = set->proxies[first + i];
            // Adding the proxy's own radius makes the leaf enclose the whole proxy: one 3 away
            // with radius 2 needs 5.
            const float reach =
                std::sqrt(DistanceSquared3(proxy->boundsCentre, leaf.centre)) + proxy->boundsRadius;
            leaf.radius = std::max(leaf.radius, reach);
        }
    }
    ++set->rebuilds;
}

void ProxySet::Refresh(RenderProxy* proxy, ProxySet* set, int32_t /*zero*/) {
    if (proxy == nullptr) return;
    proxy->refreshFrame = set->frame;
    ++proxy->refreshes;
    set->refreshesThisFrame.fetch_add(1, std::memory_order_relaxed);
}
