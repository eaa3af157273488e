#pragma once

// The attached children a character keeps: children of the spawner's kind whose definition
// has the child type key count; they are found, spawned, given their parameters and told of
// changes with named messages.

#include <cstdint>

class Character;
struct NamedValueObject;

namespace AttachedChildKeys {
constexpr uint64_t kChildType = 0x30d56f345f672b8;
constexpr uint64_t kAlternateChildType = 0x2ef4379a1f4c7eb0;
// Parameters by name hash: a float, the character's child flag (byte), a 64-bit value.
constexpr uint64_t kFloatParameter = 0x2abcae3f60e22801;
constexpr uint64_t kFlagParameter = 0x467e8f353139a979;
constexpr uint64_t kValueParameter = 0x74ed90cb4d619fbf;
// Messages to children.
constexpr uint64_t kFlagSetMessage = 0x21c8bac24a55f5ba;
constexpr uint64_t kFlagClearMessage = 0xb617559efb0e8b3e;
constexpr uint64_t kUpdatedMessage = 0x1c28d861e267349f;
constexpr uint64_t kSpawnedMessage = 0x2cf6b437e117056d;
// The named value SetComputedNamedValue sets.
constexpr uint64_t kComputedValueKey = 0x517874e18dbba0a6;
}  // namespace AttachedChildKeys

// True at once (no message) when a child of either child type exists; otherwise spawns one of
// the alternate type with the value, x and the child flag, tells it it was spawned and answers
// true; false when the spawn fails.
bool FindOrSpawnAttachedChild(Character* character, uint64_t value, float x);
// Sets the object's computed named value (flag 1) from (object, a, b, c); answers the object.
NamedValueObject* SetComputedNamedValue(NamedValueObject* object, uint64_t a, uint64_t b, uint64_t c);
