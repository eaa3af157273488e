/*
 * Constructs the member over its owner's memory; placement new leaves the pointer array
 * uninitialised, so the loop clears it.
 */
#include "navigation/character/sight_unit_member.h"

#include <new>

SightUnitMember* SightUnitMember::Construct(SightUnitMember* member) {
    SightUnitMember* built = new (member) SightUnitMember;
    for (void*& pointer : built->pointers) pointer = nullptr;
    return built;
}
