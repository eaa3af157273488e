#pragma once

// Dispatch by key: the engine's way of asking an object a question named by a 64-bit key
// with a few word arguments. The stand-in answers each key with a settable value (0 unless
// set) and counts the dispatches, so callers that must ask only once can be seen to.

#include <cstdint>

namespace KeyDispatch {

constexpr int32_t kMaxArguments = 4;

// The answer for the key; a null target answers 0 and is not counted.
int64_t Dispatch(const void* target, uint64_t key, const uint64_t* arguments, int32_t count);
void SetAnswer(uint64_t key, int64_t answer);
// Dispatches of the key so far.
uint64_t Count(uint64_t key);
// The arguments of the key's last dispatch (zeros before one).
void LastArguments(uint64_t key, uint64_t (&out)[kMaxArguments]);
void ResetForTests();

}  // namespace KeyDispatch
