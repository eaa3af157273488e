#pragma once

// What a coordinator hears of its members' suspension: a member whose update is suspended is
// noted under the coordinator until it is told again. Kept apart from the coordinator record
// so the many readers of that record need not change.

#include <cstdint>

struct ActorCoordinator;
class WorldEntity;

// The member at `index` of the registry is being suspended.
void NoteMemberSuspended(ActorCoordinator* coordinator, const WorldEntity* member, int32_t index);
// How many suspensions the coordinator has been told of.
int32_t CountSuspensionNotices(const ActorCoordinator* coordinator);
// Forgets every notice (tests that start clean, and a coordinator that goes).
void ForgetSuspensionNotices(const ActorCoordinator* coordinator);
