#pragma once

// Callbacks the game registers on an entity's running animation node for one frame: the
// animation update runs each once with the node's subject (the object the node places) and
// forgets them. An entity reaches its host through NodeCallbacks; without a host nothing can
// be registered.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

struct AnimState;
class WorldEntity;

// What a node places: its class bits, its world transform, the alignment key its clip is
// sampled with and the placement the node gives it (which a callback may change).
struct NodeSubject {
    uint64_t classBits = 0;
    Transform world;
    uint64_t alignmentKey = 0;
    Transform placement;
};

using NodeCallback = void (*)(const AnimState* node, NodeSubject* subject, const void* data);

struct NodeCallbackHost {
    static constexpr int32_t kMaxCallbacks = 4;
    static constexpr size_t kMaxData = 128;
    struct Entry {
        const AnimState* node = nullptr;
        NodeCallback callback = nullptr;
        alignas(16) unsigned char data[kMaxData] = {};
    };
    Entry entries[kMaxCallbacks];
    int32_t count = 0;

    // Copies the frame data (at most kMaxData bytes) beside the callback; false, with nothing
    // registered, when the host is full, the data too large or an argument missing.
    static bool Register(NodeCallbackHost* host, const AnimState* node, NodeCallback callback,
                         const void* data, size_t size);
    // Runs the callbacks registered on the node with the subject, then forgets every callback
    // of the frame; returns how many ran.
    static int32_t Run(NodeCallbackHost* host, const AnimState* node, NodeSubject* subject);
};

namespace NodeCallbacks {
// The entity's host (null until one is set); the caller keeps it alive while set.
void SetHost(const WorldEntity* entity, NodeCallbackHost* host);
NodeCallbackHost* GetHost(const WorldEntity* entity);
}  // namespace NodeCallbacks
