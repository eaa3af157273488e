#pragma once

// The global registry of navigation agents: each registered agent has an index, its owner's
// handle, the registry key it was filed under and its descriptor.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// What the engine builds an agent from, with the words the owner adds to it.
struct NavAgentDescriptor {
    const void* movementBody;
    Vec4 position;
    Vec4 probePosition;
    float setting;
    int32_t valueA;
    int32_t valueB;
    uint32_t engineWord;
    uint8_t classFlag;
};

namespace NavAgentRegistry {

constexpr int32_t kCapacity = 1024;
constexpr int32_t kNoIndex = -1;

// The descriptor the engine builds from a movement body, the owner's world transform and its
// probe position.
NavAgentDescriptor BuildDescriptor(const void* movementBody, const Transform& world,
                                   const Vec4& probePosition);
// The new agent's index, or kNoIndex when the registry is full.
int32_t Register(uint64_t key, const EntityHandle& owner, const NavAgentDescriptor& descriptor, int32_t one,
                 uint8_t classFlag, int32_t zero);
// Frees the index; an index not in use is ignored.
void Unregister(int32_t index);
bool IsRegistered(int32_t index);
// The owner of a registered index; an empty handle otherwise.
EntityHandle OwnerOf(int32_t index);
int32_t Count();
// Only tests: the next registration answers kNoIndex.
void RefuseNextForTests();
void Reset();

}  // namespace NavAgentRegistry
