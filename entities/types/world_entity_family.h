#pragma once

// What the props of the world-entity family share. Each is an EntityBase class (or one of an
// engine parent class) registered under its type hash; its overrides run in one order:
//  - spawn-time initialise: the base first, its failure returned unchanged, then the class's
//    own parameters (the aiming entity alone reads its parameters first and runs the base last);
//  - message handler: the class's own ids, every other id to the base handler;
//  - per-frame update: the base update first; the logic component's tick runs the class's
//    frame work, then EntityTicker::Step (the clock-driven entity steps first);
//  - relocate: a pointer into the moved block moves by the delta, then the base relocate.
// Handles are the engine's EntityHandle calls; the spring step is SpringDamperStep.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/keyed_holder.h"
#include "engine/world/relocate_pointer.h"
#include "entities/base/entity_base.h"

// The family's base: its operations run the prop's base operation first and then the class's
// own part, which a class gives by overriding the four steps below. A failed base initialise
// is returned unchanged and the class's parameters are not read.
class FamilyPropEntity : public PropEntity {
public:
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    void FrameUpdate() override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;

protected:
    // The class's parameters, once the base initialise succeeded.
    virtual void ReadParameters(SpawnResult* /*out*/, const SpawnParameterSet* /*params*/) {}
    // True when the class took the message; any other goes to the base handler.
    virtual bool HandleOwnMessage(NamedMessage* /*message*/) { return false; }
    // The class's update after the base update.
    virtual void UpdateOwn() {}
    // The class's pointers into movable memory (MoveIfInside each), before the base relocate.
    virtual void RelocateOwn(ptrdiff_t /*delta*/, const void* /*oldBegin*/, const void* /*oldEnd*/) {}
};

// A character's key context, asked of the character class, which sits above this folder.
using KeyContextSource = void* (*)(WorldEntity* character);
// Returns true so a static initialiser can keep the call.
bool SetKeyContextSource(KeyContextSource source);
KeyContextSource GetKeyContextSource();

namespace WorldEntityFamily {

// The children's kind the broadcast reaches.
constexpr uint64_t kBroadcastChildKind = 0x1b6642441fd94f27;
// Bit of the state-flag word the flag test reads.
constexpr uint64_t kFlagTestBit = 1ull << 26;

// The keyed operations find the named entity (World::FindEntityByName) and take it as a keyed
// holder; each answers null (or false) when either step fails. The context is the player
// character's key context when `usePlayer` is set and there is a player character.
KeyedEntry* AddKeyedEntry(uint64_t entityName, uint64_t key, bool usePlayer);
// Through the holder's own add operation, with the player character's key context.
KeyedEntry* AddOwnKeyedEntry(uint64_t entityName, uint64_t key);
bool RemoveKeyedEntry(uint64_t entityName, uint64_t key);
// out = the holder's owner word, else the entity's owner record's, else 0.
uint64_t* ReadOwnerReference(uint64_t* out, uint64_t entityName);

// Hands the value to each child of the broadcast kind, index 0 up to the first missing one.
void BroadcastToChildren(const WorldEntity* entity, float value);
// False for null; true while bit 26 of the entity's state-flag word is clear.
bool TestFlag(const WorldEntity* entity);

}  // namespace WorldEntityFamily
