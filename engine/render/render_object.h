#pragma once

// Render objects: the engine's per-entity drawing records, 768 bytes each in one array that
// service 17 holds, so an object's index is its distance from the array start over 768. The
// render side writes each frame which objects were on screen and in view; the last four
// frames are kept. An entity that sleeps registers a callback that the engine runs at every
// frame end, so its render object follows the entity while the entity's own update is off.

#include <atomic>
#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct RenderObject;
using RenderObjectCallback = void (*)(RenderObject* object);

struct RenderObject {
    static constexpr uint8_t kNoLinkNotify = 0x01;  // flags: moves are not told to the render link

    EntityHandle owner;
    Transform transform;
    int32_t level;
    uint8_t flags;
    uint8_t live;
    std::atomic<RenderObjectCallback> sleepCallback;
    uint32_t moves;           // engine moves to a new transform
    uint32_t linkNotifies;    // moves told to the render link
    uint32_t baseCallbacks;   // runs of the object's base callback
    uint8_t engineData[692];  // the rest of the engine's drawing record

    // The engine moves the object; the render link is told unless kNoLinkNotify is set.
    static void MoveTo(RenderObject* object, const Transform& transform);
    static void NotifyRenderLink(RenderObject* object) { ++object->linkNotifies; }
    static void RunBaseCallback(RenderObject* object) { ++object->baseCallbacks; }
};
static_assert(sizeof(RenderObject) == 768);

struct RenderObjectTable {
    static constexpr int32_t kCapacity = 1024;
    static constexpr int32_t kWords = kCapacity / 64;
    static constexpr int32_t kFrameHistory = 4;

    struct FrameVisibility {
        int64_t frame;  // -1: no record
        uint64_t onScreen[kWords];
        uint64_t inView[kWords];
    };

    RenderObject objects[kCapacity];
    uint64_t occupancy[kWords];
    FrameVisibility history[kFrameHistory];

    // A cleared object for the owner; null when every object is taken.
    static RenderObject* Acquire(RenderObjectTable* table, const WorldEntity* owner);
    static void Release(RenderObjectTable* table, RenderObject* object);
    // The object's index: its distance from the array start over 768.
    static int32_t IndexOf(const RenderObjectTable* table, const RenderObject* object);

    // The render side's record of one object for a frame; a new frame replaces the oldest.
    static void RecordVisibility(RenderObjectTable* table, int64_t frame, int32_t index, bool onScreen,
                                 bool inView);
    // False when no record of that frame is kept; otherwise the two bits of the object.
    static bool ReadVisibility(const RenderObjectTable* table, int64_t frame, int32_t index, bool* onScreen,
                               bool* inView);

    static void RegisterSleeping(RenderObject* object, RenderObjectCallback callback);
    static void UnregisterSleeping(RenderObject* object);
    // Runs the callback of every sleeping object; returns how many ran.
    static int32_t RunSleepingCallbacks(RenderObjectTable* table);

    static void Reset(RenderObjectTable* table);
};

// The engine's render-object table (the one service 17 holds).
RenderObjectTable* GetRenderObjectTable();
