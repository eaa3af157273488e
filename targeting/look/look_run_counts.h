#pragma once

// What the look controllers gave in a run, for the end-of-run line: the points each kind of
// controller handed its slots, and how often the request-driven ones joined the target request.

#include <cstdint>
#include <string>

enum class LookSource : int32_t {
    FixedPoint = 0,
    EntityPoint,
    PlayerEyes,
    AheadOfEyes,
    Glance,
    RandomGlance,
    StraightAhead,
    StoredRequest,
    OwnPoint,
    AlongLook,
    EntityPart,
    TrackedCharacter,
    AlongPath,
    Count,
};

struct LookRunTotals {
    uint64_t points[static_cast<int32_t>(LookSource::Count)];
    uint64_t requestUsers;
    uint64_t requestUpdates;
};

LookRunTotals GetLookRunTotals();
void CountLookPoint(LookSource source);
void CountRequestUser();
void CountRequestUpdate();
void ResetLookRunTotals();
// "F fixed points, E entity points, P at the player's eyes, A ahead of the eyes, G glances at
// known entities, R random glances, S straight ahead, Q from the target request; U target
// request users, O at the owners' own points, L along the owners' look, M at parts of entities,
// T at tracked characters, W along paths, N target request updates"
std::string DescribeLook();
