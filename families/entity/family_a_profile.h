#pragma once

// Profile totals of the family's per-entity steps, one record per step for every entity.

#include <cstdint>
#include <source_location>

#include "engine/memory/profile_scope.h"

enum class FamilyAProfileId : int32_t {
    kSteering,   // the behaviour step's steering, its stop beside the used object and its player watch
    kMovement,   // the movement step
    kAvoidance,  // the movement step's obstacle avoidance
    kRegion,     // the region update after a move
    kArrival,    // the arrival test of the motion controller
    kCount,
};

// The totals so far: the name, the ticks and the number of scopes closed.
const ProfileRecord& ReadFamilyAProfile(FamilyAProfileId id);

// Open from construction until Close or the end of the enclosing block, whichever comes first.
class FamilyAProfileScope {
public:
    explicit FamilyAProfileScope(FamilyAProfileId id,
                                 std::source_location loc = std::source_location::current());
    ~FamilyAProfileScope() { Close(); }
    FamilyAProfileScope(const FamilyAProfileScope&) = delete;
    FamilyAProfileScope& operator=(const FamilyAProfileScope&) = delete;

    // Adds this scope's ticks to the totals; a second call adds nothing.
    void Close();

private:
    ProfileRecord* record_;
    uint64_t startTicks_;
    bool open_;
};
