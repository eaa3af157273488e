#pragma once

// The limb-rig registry: characters file their rigs here at spawn. A rig is a set of limb
// chains named by two bone lists; the registry refuses a rig whose skeleton lacks a bone
// either list names, so a character never runs limb work on bones it does not have.

#include <cstdint>
#include <mutex>

struct Skeleton;

struct LimbRigRegistry {
    static constexpr int32_t kListLength = 5;

    std::mutex lock;
    uint64_t added = 0;
    uint64_t refused = 0;
    uint64_t chains = 0;  // chains of every rig added
    uint8_t cleared = 0;

    // The process-wide registry, cleared at start-up.
    static LimbRigRegistry* Get();
    static void Reset();
    // Files a rig of `count` chains over the skeleton: every name of both lists must be a bone
    // of it. False (nothing filed) without a skeleton or when a bone is missing. The options
    // are the rig's solver switches; the registry only keeps the count of what it filed.
    // The two checks a character runs before it relies on its skeleton for limb work: the
    // skeleton is there, and it has bones to carry a rig.
    static bool IsPresent(const LimbRigRegistry* registry, const Skeleton* skeleton);
    static bool Validates(const LimbRigRegistry* registry, const Skeleton* skeleton);
    static bool Add(LimbRigRegistry* registry, const Skeleton* skeleton, int32_t count,
                    const uint64_t (&first)[kListLength], const uint64_t (&second)[kListLength],
                    int32_t optionA, int32_t optionB);
};
