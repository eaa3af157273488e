#pragma once

// Finding an entity's event participant: entities excluded from events (by their flag, their
// actor's inactivity or, for family A, their own state) get none unless forced. Also the
// global recursive lock that guards participant state and the deferred queue, and the test
// of keys against the listed-key table of the current content set.

#include <cstdint>
#include <source_location>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"

class FamilyBEntity;

// The participant of the entity, or null: an excluded entity gets its participant only with
// force, and never when its own flag bit 0 is set.
FamilyBEntity* GetEntityRequestHandler(WorldEntity* entity, bool force);
FamilyBEntity* GetEntityRequestHandlerB(WorldEntity* entity, bool force);
bool IsExcluded(WorldEntity* entity);
// True at once for a record whose flags have bit 62; else whether the key is in the listed-key
// table of the current content set.
bool IsKeyListed(uint64_t key, uint64_t recordFlags);
// 0 or 1: the owner's state bit; 2 when the owner has no state of either kind.
int32_t OwnerStateBit(WorldEntity* entity);
void* OwnerDataRecord(WorldEntity* entity);

// The registry group whose record under the content-set key is the listed-key table.
constexpr uint64_t kListedKeyGroup = 0xfca11f69210cec65;

// The global recursive lock of participant state and the deferred queue.
GlobalLock* GetEventGlobalLock();
// The developer switch that turns the lock off.
extern uint8_t EventGlobalLockOff;

// Holds the global recursive lock for a scope, unless the developer switch is on.
class EventLockScope {
public:
    explicit EventLockScope(std::source_location loc = std::source_location::current());
    ~EventLockScope();
    EventLockScope(const EventLockScope&) = delete;
    EventLockScope& operator=(const EventLockScope&) = delete;

private:
    bool held_;
};
