#pragma once

// The replication service: what a networked session sends of an entity's state. A record of a
// kind and id registers the byte it follows; a publish sends the byte's value. Headless, the
// service keeps the last value of each record and counts what it was handed. Register and
// Publish are called with GetMutex() held, as every caller of the service does.

#include <cstdint>
#include <mutex>

namespace ReplicationService {

constexpr int32_t kCapacity = 512;

// The global replication mutex that registration and publishing take.
std::mutex& GetMutex();
// False when the service is full.
bool Register(int32_t kind, uint32_t id, const void* record, const uint8_t* value);
void Publish(int32_t kind, uint32_t id, const void* record, uint8_t value, bool ownerLocal);
// Registrations and publishes so far, and the last value published for {kind, id}; -1 for none.
int32_t RegistrationCount();
int32_t PublishCount();
int32_t LastValue(int32_t kind, uint32_t id);
void Reset();

}  // namespace ReplicationService
