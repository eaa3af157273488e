#pragma once

// Pairs of physics bodies the simulation keeps from colliding: a carrier and its rider, say.
// Each call names one direction; a pair ignores both ways only after both calls. Bodies are
// only compared, never read; whoever adds a body's pairs forgets them before the body goes.
// Characters add pairs from the frame's workers, so the table takes its own lock.

#include <cstdint>

struct PhysicsBody;

namespace BodyIgnorePairs {
constexpr int32_t kCapacity = 256;
// The body ignores the other from now on; adding a pair it has changes nothing. False when the
// table is full.
bool Ignore(const PhysicsBody* body, const PhysicsBody* other);
bool Ignores(const PhysicsBody* body, const PhysicsBody* other);
// Every pair the body is in, either way.
void Forget(const PhysicsBody* body);
int32_t Count();
// How many Ignore calls were made since the last Reset.
uint64_t Calls();
void Reset();
}  // namespace BodyIgnorePairs
