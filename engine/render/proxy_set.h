#pragma once

// The engine's proxy set: small render proxies of many entities gathered once a frame into a
// set that the renderer culls by leaf groups. A frame is bracketed by BeginFrame and EndFrame;
// between them any number of threads may refresh proxies at once (each proxy by one thread).

#include <atomic>
#include <cstdint>

#include "engine/world/transform.h"

struct RenderProxy {
    Vec4 boundsCentre;
    float boundsRadius;
    int64_t refreshFrame;  // the set frame of the last refresh; -1 before any
    uint32_t refreshes;
    uint8_t kind;  // what the proxy base was built with
    // The contact record: bits 2 and 3 set while the proxy touches contactObject.
    uint8_t contactFlags;
    void* contactObject;

    // The engine's proxy base constructor.
    static void Construct(RenderProxy* proxy, uint8_t kind);
};

class ProxySet {
public:
    static constexpr int32_t kCapacity = 512;
    static constexpr int32_t kMaxLeaves = kCapacity;

    struct Leaf {
        Vec4 centre;
        float radius;
        int32_t first;
        int32_t count;
    };

    // Empties the set: no proxies, no leaves; frame counts stay.
    static void Reset(ProxySet* set);
    static void BeginFrame(ProxySet* set);
    static void EndFrame(ProxySet* set);
    // Starts a new gathering sized for `expected` proxies.
    static void BeginRebuild(ProxySet* set, int32_t expected);
    // False (not kept) once the set holds kCapacity proxies.
    static bool Add(ProxySet* set, RenderProxy* proxy);
    // Groups the gathered proxies into leaves of at most `leafSize`, in gathering order, and
    // records the depth limit.
    static void FinishRebuild(ProxySet* set, int32_t leafSize, int32_t maxDepth);
    // Takes the proxy's current bounds into this frame; safe from several threads at once.
    static void Refresh(RenderProxy* proxy, ProxySet* set, int32_t zero);

    RenderProxy* proxies[kCapacity] = {};
    int32_t count = 0;
    int32_t expected = 0;
    Leaf leaves[kMaxLeaves] = {};
    int32_t leafCount = 0;
    int32_t maxDepth = 0;
    int64_t frame = 0;  // frames begun
    int64_t framesEnded = 0;
    uint8_t frameOpen = 0;
    int32_t rebuilds = 0;
    int32_t resets = 0;
    std::atomic<uint32_t> refreshesThisFrame{0};
};
