#pragma once

// The identities a networked session gives the entities it places: per session slot, the
// name, second name and script id an entity placed for that slot takes. Offline, and for a
// slot the session has given nothing, the identity stays as the spawner chose it.

#include <cstdint>

struct SessionIdentity {
    uint64_t name;
    uint64_t secondName;
    uint64_t scriptId;
};

namespace Session {

constexpr int32_t kIdentitySlots = 16;

// False for a slot outside [0, kIdentitySlots).
bool SetSlotIdentity(int32_t slot, const SessionIdentity& identity);
// Replaces the three with the slot's identity when the session gave one; false otherwise,
// leaving them as they were.
bool TranslateIdentity(int32_t slot, uint64_t* name, uint64_t* secondName, uint64_t* scriptId);
void ClearSlotIdentities();

}  // namespace Session
