#pragma once

// A 64-bit reference to one part of a physics body. It names the part and resolves to it
// while the part exists; zero is the empty reference.

#include <cstdint>

struct BodyPart;
struct ImpactParameters;
struct PhysicsBody;

struct PartRef {
    uint64_t value = 0;

    // The part the reference names, or null.
    static BodyPart* Get(const PartRef* ref);
    static void Set(PartRef* ref, BodyPart* part);
    // The physics body of the named part, or null (no part, or a part nothing simulates).
    static PhysicsBody* GetBody(const PartRef* ref);
    // Tells the part's body of the push it took; nothing for an empty reference.
    static void Notify(const PartRef* ref, const ImpactParameters& record);
    // How many times Get ran since the last Reset: resolving a part is work the engine counts.
    static uint64_t ResolveCount();
    static void ResetResolveCount();
};
static_assert(sizeof(PartRef) == 8);
