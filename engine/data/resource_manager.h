#pragma once

// The engine's resource manager as definition code asks it: named resources are requested and
// released by reference, and each reports its state (2: ready). With nothing to stream here a
// requested resource is ready at once, unless a state was set for it (tests hold one back).

#include <cstdint>

// A reference to a named resource: the name's hash (its kind beside it) and the resource id
// the manager knows it by.
struct NamedResourceRef {
    static constexpr int32_t kReady = 2;

    uint64_t name;
    int32_t kind;
    uint64_t resourceId;

    static NamedResourceRef FromName(int32_t kind, const char* name);
    static NamedResourceRef FromKey(int32_t kind, uint64_t key);
    // out := the resource's state: 0 never requested, 1 loading, 2 ready. Returns out.
    static int32_t* GetState(const NamedResourceRef* ref, int32_t* out);
};

namespace ResourceManager {

void Request(const NamedResourceRef* ref, int32_t count);
void Release(uint64_t resourceId, int32_t count);
// How many requests the resource holds now.
int32_t RequestCount(uint64_t resourceId);
// A state the resource reports whatever is requested (tests); -1 clears it.
void SetState(uint64_t resourceId, int32_t state);
void Reset();

}  // namespace ResourceManager
