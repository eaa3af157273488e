/*
 * Keeps three tables of function pointers and answers the event code's questions about entities
 * through them. A registration call replaces a whole table, and the functions in EventEntity
 * forward to its entries or fall back to a default where an entry is null. Accepting events and
 * redirects defaults to yes; the other yes-or-no questions default to no.
 */
#include "events/event_entity_hooks.h"

#include "engine/world/entity_queries.h"

namespace {

// Null function pointers are constant initialisation, which comes before any dynamic initialiser,
// so a table registered from another file's static initialiser is not wiped afterwards.
EventCharacterHooks g_characters = {};
EventFamilyAHooks g_familyA = {};
EventActorHooks g_actors = {};

}  // namespace

bool SetEventCharacterHooks(const EventCharacterHooks& hooks) {
    // A null member in the new table drops that hook even if it was set before.
    g_characters = hooks;
    return true;
}

const EventCharacterHooks& GetEventCharacterHooks() {
    return g_characters;
}

bool SetEventFamilyAHooks(const EventFamilyAHooks& hooks) {
    g_familyA = hooks;
    return true;
}

const EventFamilyAHooks& GetEventFamilyAHooks() {
    return g_familyA;
}

bool SetEventActorHooks(const EventActorHooks& hooks) {
    g_actors = hooks;
    return true;
}

namespace EventEntity {

bool IsCharacter(const WorldEntity* entity) {
    return entity != nullptr && g_characters.isCharacter != nullptr && g_characters.isCharacter(entity);
}

void ClearEventFlag(WorldEntity* character) {
    if (g_characters.clearEventFlag != nullptr) g_characters.clearEventFlag(character);
}

bool StandInFor(const WorldEntity* entity, EntityHandle* out) {
    return g_characters.standInFor != nullptr && g_characters.standInFor(entity, out);
}

bool IsAwareOf(const WorldEntity* character, const WorldEntity* subject) {
    return g_characters.isAwareOf != nullptr && g_characters.isAwareOf(character, subject);
}

void OnEventRole(WorldEntity* entity) {
    if (entity != nullptr && g_actors.onEventRole != nullptr) g_actors.onEventRole(entity);
}

bool AcceptsEvents(const WorldEntity* actor) {
    return g_actors.acceptsEvents == nullptr || g_actors.acceptsEvents(actor);
}

bool AcceptsRedirect(const WorldEntity* actor, uint8_t kind) {
    return g_actors.acceptsRedirect == nullptr || g_actors.acceptsRedirect(actor, kind);
}

bool StartNamed(WorldEntity* entity, uint64_t name, bool flag) {
    if (entity == nullptr) return false;
    // Actors are handled first and report true even with no hook; flag matters only to family A.
    if (WorldEntity* actor = Entity::AsActor(entity)) {
        if (g_actors.startNamed != nullptr) g_actors.startNamed(actor, name);
        return true;
    }
    // The byte itself is not used; the call only tells whether the entity is of family A.
    uint8_t familyAFlags = 0;
    if (!FamilyAStateFlags(entity, &familyAFlags)) return false;
    if (g_familyA.setStartName != nullptr) g_familyA.setStartName(entity, name, flag);
    return true;
}

bool TakesAlliedEvents(const WorldEntity* actor) {
    return actor != nullptr && g_actors.takesAlliedEvents != nullptr && g_actors.takesAlliedEvents(actor);
}

int32_t StyleClass(const WorldEntity* actor) {
    return actor != nullptr && g_actors.styleClass != nullptr ? g_actors.styleClass(actor) : 0;
}

bool SessionBusy(const WorldEntity* actor) {
    return actor != nullptr && g_actors.sessionBusy != nullptr && g_actors.sessionBusy(actor);
}

bool FamilyAStateFlags(const WorldEntity* entity, uint8_t* out) {
    // Without a hook *out is left as it was, so the caller sets it beforehand.
    return entity != nullptr && g_familyA.stateFlags != nullptr && g_familyA.stateFlags(entity, out);
}

void* FamilyADataComponent(const WorldEntity* entity) {
    return g_familyA.dataComponent != nullptr ? g_familyA.dataComponent(entity) : nullptr;
}

}  // namespace EventEntity
