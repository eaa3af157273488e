#pragma once

// The engine registry that sixteen-slot tables add their made objects to, and the engine's
// four kinds of made object. Headless, a made object keeps what its constructor was given
// and the registry keeps what was added to it, so callers can read both back.

#include <cstddef>
#include <cstdint>
#include <vector>

struct EngineSlotRegistry;

// Handed to a made object's constructor and to the registry's add: {registry, 0, 0}.
struct SlotRegistration {
    EngineSlotRegistry* registry;
    uint64_t first;
    uint64_t second;
};

// The four kinds and the bytes each takes.
enum class SlotObjectKind : uint8_t { kFirst = 1, kSecond = 2, kThird = 3, kFourth = 4 };
constexpr size_t kSlotObjectBytes[5] = {0, 168, 160, 120, 120};

// What every made object starts with; the rest of its bytes are the kind's own.
struct SlotObject {
    SlotObjectKind kind;
    int32_t heapId;
    const void* descriptor;
    SlotRegistration registration;  // a copy: the caller's record lives on its stack
    void* context;
    uint8_t extra[2];
};

namespace SlotObjects {
// Each builds its kind in `block` (at least its kind's bytes) and returns it; null for no block.
SlotObject* ConstructFirst(void* block, int32_t heapId, const void* descriptor,
                           const SlotRegistration* registration, void* context, uint8_t extra);
SlotObject* ConstructSecond(void* block, int32_t heapId, const void* descriptor,
                            const SlotRegistration* registration, void* context);
SlotObject* ConstructThird(void* block, int32_t heapId, const void* descriptor,
                           const SlotRegistration* registration, void* context, uint8_t extraA,
                           uint8_t extraB);
SlotObject* ConstructFourth(void* block, int32_t heapId, const void* descriptor,
                            const SlotRegistration* registration, void* context, uint8_t extra);
}  // namespace SlotObjects

struct EngineSlotRegistry {
    // Adds in call order; a null object is kept too, as the engine was handed it.
    std::vector<SlotObject*> objects;

    static void Add(EngineSlotRegistry* registry, const SlotRegistration* registration, SlotObject* object);
};

// The slot registry's three questions the frame asks each frame, set by the engine.
struct SlotRegistry {
    uint8_t answerA;
    uint8_t answerB;
    uint8_t answerC;

    static SlotRegistry* Get();
    static bool QueryA(const SlotRegistry* registry, int32_t which);
    static bool QueryB(const SlotRegistry* registry);
    static bool QueryC(const SlotRegistry* registry);
};
