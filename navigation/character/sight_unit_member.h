#pragma once

// The member that the sight unit builds inside every character: an engine member whose three
// calls the sight unit answers by doing nothing, with six pointers that start cleared.

#include <cstdint>

#include "engine/world/entity_member.h"

class SightUnitMember : public EntityMember {
public:
    static constexpr int32_t kPointerCount = 6;

    // Builds the member in its owner's memory, which may hold anything before: the engine base,
    // then this unit's operations, then the pointers cleared.
    static SightUnitMember* Construct(SightUnitMember* member);

    void OnAttach() override {}
    void OnDetach() override {}
    void OnRefresh() override {}

    void* pointers[kPointerCount];

private:
    SightUnitMember() = default;
};
