#pragma once

// Profile totals of the family's per-entity steps. Entities step on several jobs at once, so a
// step times itself in a scope record of its own and adds only its result to the totals, which
// are atomic: no record is written by two jobs.

#include <atomic>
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

// The totals so far, as a profile record: the name, the ticks and the number of scopes closed.
ProfileRecord ReadFamilyAProfile(FamilyAProfileId id);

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
    FamilyAProfileId id_;
    ProfileRecord record_;
    bool open_;
};
