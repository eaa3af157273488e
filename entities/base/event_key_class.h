#pragma once

// The class (0 to 3) of an event key: what a character's four event bytes are indexed by. Keys
// the table lists have their own class; every other key is class 2.

#include <cstdint>

namespace EventKeyClass {
constexpr int32_t kDefaultClass = 2;
int32_t Of(uint64_t key);
// Lists a key with its class (1 to 3); false when the table is full or the class is outside.
bool List(uint64_t key, int32_t keyClass);
void Reset();
}  // namespace EventKeyClass
