#pragma once

// The engine's keyed registrations: objects registered under a key, taking effect when the
// registrations are committed, with the place that committed them.

#include <cstdint>
#include <source_location>

class WorldEntity;

namespace KeyedRegistrations {

void Register(uint64_t key, const WorldEntity* entity);
// Registrations made since the last commit take effect.
void Commit(std::source_location loc = std::source_location::current());
// Committed registrations of the entity under the key.
bool IsRegistered(uint64_t key, const WorldEntity* entity);
// Registrations of the entity, committed or not, are forgotten.
void Forget(const WorldEntity* entity);
int32_t CommittedCount();
void Reset();

}  // namespace KeyedRegistrations
