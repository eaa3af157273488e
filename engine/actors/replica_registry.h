#pragma once

// The registry of replicated objects of a networked session: each object is filed under its
// owner's debug name with two keys. An offline run never files one.

#include <cstdint>

class WorldEntity;

namespace ReplicaRegistry {

struct Entry {
    const char* name;
    uint64_t keyA;
    uint64_t keyB;
    void* object;
    const WorldEntity* owner;
};

// False when the registry is full.
bool Register(const char* name, uint64_t keyA, uint64_t keyB, void* object, const WorldEntity* owner);
// The owner's entry goes (when it goes from the world); nothing without one.
void Forget(const WorldEntity* owner);
int32_t Count();
const Entry* Find(const WorldEntity* owner);
void Reset();

}  // namespace ReplicaRegistry
