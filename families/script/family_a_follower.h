#pragma once

// The base of the object some family-A entities follow world objects with. The entity keeps
// it in its `follower` field and calls it in a fixed order: removal when the entity leaves the
// world, relocation when its block moves, and each behaviour step a test and, when the test
// passes, a step. A base follower's test never passes; the follower proper chooses targets.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"

class FamilyAFollowerBase {
public:
    static constexpr size_t kStateBlockSize = 96;

    virtual ~FamilyAFollowerBase() = default;
    virtual void Remove(WorldEntity* entity, int32_t a, int32_t b) { (void)entity, (void)a, (void)b; }
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
        (void)delta, (void)oldBegin, (void)oldEnd;
    }
    // Whether this behaviour step runs the follower's step.
    virtual bool Test() { return false; }
    virtual void Step() {}
    virtual void EnterInitial() {}
    // A group the entity joins hands its key on; a follower with a key of its own keeps it.
    virtual void AssignGroupKey(uint64_t key) { (void)key; }
    virtual size_t GetStateBlockSize() const { return kStateBlockSize; }

    EntityHandle owner;
};
