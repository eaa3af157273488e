#pragma once

// What the event service asks about the entities it raises events for. Characters, their
// stand-ins, their knowledge and the entities of family A sit above the event service, so
// their folders register these before main; with none registered every entity is a plain one
// (no character, no stand-in, no family-A state).

#include <cstdint>

class WorldEntity;
struct EntityHandle;

struct EventCharacterHooks {
    // True when the entity is a character.
    bool (*isCharacter)(const WorldEntity* entity);
    // Clears the character's event flag.
    void (*clearEventFlag)(WorldEntity* character);
    // True when the entity stands in for another in events; *out is then the handle of the
    // character it is bound to (empty when none is).
    bool (*standInFor)(const WorldEntity* entity, EntityHandle* out);
    // True when the character's newest knowledge of the subject exists and is aware of it.
    bool (*isAwareOf)(const WorldEntity* character, const WorldEntity* subject);
};

struct EventFamilyAHooks {
    // True when the entity is of family A; *out is then its state flag byte.
    bool (*stateFlags)(const WorldEntity* entity, uint8_t* out);
    // The family-A entity's data component, or null.
    void* (*dataComponent)(const WorldEntity* entity);
    // Flag set: the name becomes the entity's start name (its alternate name cleared); flag
    // clear: the alternate name (the start name cleared).
    void (*setStartName)(WorldEntity* entity, uint64_t name, bool flag);
};

// What the response handling asks of the actors of events; whoever owns the actor classes
// registers them.
struct EventActorHooks {
    // Told that an event being handled names the entity in one of its roles.
    void (*onEventRole)(WorldEntity* entity);
    // Whether events may start responses on the actor.
    bool (*acceptsEvents)(const WorldEntity* actor);
    // Whether an event may be redirected to the actor, given the response's redirect kind.
    bool (*acceptsRedirect)(const WorldEntity* actor, uint8_t kind);
    // Starts the named start on the actor.
    void (*startNamed)(WorldEntity* actor, uint64_t name);
    // Whether the actor takes the events of its allies.
    bool (*takesAlliedEvents)(const WorldEntity* actor);
    // The actor's style class: 1 or 2, 0 without one.
    int32_t (*styleClass)(const WorldEntity* actor);
    // Whether the actor's element of the session list is busy.
    bool (*sessionBusy)(const WorldEntity* actor);
};

// The family-A state flag bits the event service reads.
constexpr uint8_t kFamilyAEventsBlocked = 0x40;
constexpr uint8_t kFamilyAStateBit = 0x08;

// Each replaces every hook of its kind; returns true so a static initialiser can keep the call.
bool SetEventCharacterHooks(const EventCharacterHooks& hooks);
const EventCharacterHooks& GetEventCharacterHooks();
bool SetEventFamilyAHooks(const EventFamilyAHooks& hooks);
const EventFamilyAHooks& GetEventFamilyAHooks();
bool SetEventActorHooks(const EventActorHooks& hooks);

// The hooks' answers; with no hook registered, those of a plain entity.
namespace EventEntity {
bool IsCharacter(const WorldEntity* entity);
void ClearEventFlag(WorldEntity* character);
bool StandInFor(const WorldEntity* entity, EntityHandle* out);
bool IsAwareOf(const WorldEntity* character, const WorldEntity* subject);
// With no hook: nothing is told, and every actor accepts events and redirects.
void OnEventRole(WorldEntity* entity);
bool AcceptsEvents(const WorldEntity* actor);
bool AcceptsRedirect(const WorldEntity* actor, uint8_t kind);
// The named start of the actor, or of the family-A entity; false when the entity is neither.
bool StartNamed(WorldEntity* entity, uint64_t name, bool flag);
bool TakesAlliedEvents(const WorldEntity* actor);
int32_t StyleClass(const WorldEntity* actor);
bool SessionBusy(const WorldEntity* actor);
bool FamilyAStateFlags(const WorldEntity* entity, uint8_t* out);
void* FamilyADataComponent(const WorldEntity* entity);
}  // namespace EventEntity
