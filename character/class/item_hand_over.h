#pragma once

// What scripts do with a character's items beyond its own operations: approach an object for
// the local player, hand a request or an object over to the character's action holder with
// the player recorded as the giver, mark every live character, and forward values to named
// targets. Each does nothing (false) when its character, item or object does not resolve.

#include <cstdint>

#include "engine/world/entity.h"

class Character;
struct EngineObject;
struct ScriptCallerRef;

namespace ItemHandOver {
// The script events the operations raise.
constexpr uint64_t kGivenByPlayerEvent = 0x6f0a4c2d9be13577;
constexpr uint64_t kApproachRequestedEvent = 0x2b57e1c0d8a4f369;
constexpr uint64_t kHandedOverEvent = 0x93d1c6a70e5b2f48;
// The add record's value of a give.
constexpr float kGiveValue = 1.0f;
// The entry flag that keeps a giver out.
constexpr uint32_t kEntryLocked = 0x2;
constexpr uint64_t kStateFlagBit1 = 0x2;

// The character's action request of kind 19 toward the object for the local player.
bool RequestApproachObject(Character* character, EngineObject* object, int32_t option, bool flag);
// The request of three values, a float, an int and a mode under the name, handed to the
// character's action holder; with the flag the local player is recorded as giver.
bool HandOverFromScript(Character* character, uint64_t key, void* data, void* callback, float amount,
                        int32_t value, uint8_t mode, uint64_t definitionName, bool flag);
// The object handed over from the giver, of the kind (0: the default kind), with its values.
bool HandOverObjectFromScript(Character* character, EngineObject* object, Character* giver, uint8_t byteValue,
                              int32_t value, uint64_t kind, bool flag);
// With a local player: the holder's entry (open, not busy, not locked) takes the character and
// the player as giver, and the event is raised. False when nothing was recorded.
bool RecordPlayerGiver(Character* character, uint64_t eventName);
// Sets state flag bit 1 of every live character of the world under the world lock; the count.
int32_t MarkAllCharacters();
}  // namespace ItemHandOver

// Named targets of a record: the setter, trigger and getter that scripts reach by name.
struct NamedTarget {
    virtual ~NamedTarget() = default;
    virtual void Set(int32_t a, float value) = 0;
    virtual void Trigger(int32_t a) = 0;
    // False when there is nothing to read.
    virtual bool Get(int32_t a, int32_t* out) = 0;
};

struct NamedTargetRecord {
    uint64_t name = 0;
    const char* text = "";
};

namespace NamedTargets {
void File(uint64_t name, NamedTarget* target);
void Forget(uint64_t name);
NamedTarget* Resolve(const NamedTargetRecord& record);
// The three forwarders; an unresolved name logs an error naming the record.
void ForwardSet(const NamedTargetRecord& record, int32_t a, float value);
void ForwardTrigger(const NamedTargetRecord& record, int32_t a);
int32_t ForwardGet(const NamedTargetRecord& record, int32_t a);
}  // namespace NamedTargets
