#pragma once

// The engine's base of an object that lives inside an entity and that the engine calls on the
// entity's behalf. The base's own operations count their calls: a class that installs its own
// table answers them itself, and the count says whether it did.

#include <cstdint>

class EntityMember {
public:
    EntityMember() : built(1) {}
    virtual ~EntityMember() = default;
    EntityMember(const EntityMember&) = delete;
    EntityMember& operator=(const EntityMember&) = delete;

    virtual void OnAttach() { ++baseCalls; }
    virtual void OnDetach() { ++baseCalls; }
    virtual void OnRefresh() { ++baseCalls; }

    uint8_t built;
    int32_t baseCalls = 0;
};
