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

// What an owner hands the service for its agent each frame: where it stands and where it
// probes, its body, three values, the off-volume flag, the mode hash and its group's flags.
struct NavParameters {
    const void* physicsBody = nullptr;
    Transform world{};
    Vec4 probePosition{};
    float valueA = 0.0f;
    float valueB = 0.0f;
    float valueC = 0.0f;
    uint8_t offVolume = 0;
    uint64_t modeHash = 0;
    uint32_t groupFlags = 0;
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
// The stamp of the agent's slot: it grows every time the slot is given to an agent, so an
// owner that saw an older stamp knows its slot was taken anew. 0 for an index not in use.
int64_t GetAgentStamp(int32_t index);
// The record for an agent at `world`, probing at `probePosition`, with the given body; the
// builder's default value C.
NavParameters BuildNavParameters(const void* physicsBody, const Transform& world, const Vec4& probePosition);
// Keeps the agent's parameters for the service's next step; an index not in use is ignored.
void SubmitAgentUpdate(int32_t index, const NavParameters& parameters);
// The parameters submitted last for the agent; false for an index not in use or never submitted.
bool GetSubmitted(int32_t index, NavParameters* out);
// Submissions accepted since the last reset (of the registry or of the count).
int64_t SubmissionCount();
void ResetSubmissionCount();
// The owner of a registered index; an empty handle otherwise.
EntityHandle OwnerOf(int32_t index);
int32_t Count();
// Only tests: the next registration answers kNoIndex.
void RefuseNextForTests();
void Reset();

}  // namespace NavAgentRegistry
