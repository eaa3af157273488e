#pragma once

// The engine's attachment object: what the application makes for an entity when the engine
// asks for one at its spawn. It is set up with its owner's handle and the key it was made for;
// the engine accepts a key for an entity only when both are set.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"

class AttachmentObject {
public:
    AttachmentObject() = default;
    virtual ~AttachmentObject() = default;
    AttachmentObject(const AttachmentObject&) = delete;
    AttachmentObject& operator=(const AttachmentObject&) = delete;

    // Attachment objects live in the current heap, zero-filled; null when memory ran out.
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    static bool Accepts(const WorldEntity* entity, uint64_t key) { return entity != nullptr && key != 0; }
    virtual void SetUp(const EntityHandle& owner, uint64_t key);

    EntityHandle owner;
    uint64_t key = 0;
    uint32_t setUps = 0;
};
