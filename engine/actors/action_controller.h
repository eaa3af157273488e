#pragma once

// The action controller of a character: what the character is doing with its item, as the
// hit reactions ask it. It may be busy, its definition carries a flag word, it may refuse an
// attacker for a filter, and it takes notices; a reaction marks its reaction byte.

#include <cstdint>

#include "engine/world/entity.h"

struct ActionControllerDefinition {
    uint64_t flags = 0;
};

struct ActionController {
    uint8_t busy = 0;
    const ActionControllerDefinition* definition = nullptr;
    uint8_t reactionByte = 0;
    uint64_t refusedFilter = 0;  // the filter for which it accepts no attacker (0: none)
    // The notices it took: how many, and the last one's holder, kind and key.
    int32_t notices = 0;
    EntityHandle lastHolder;
    int32_t lastKind = 0;
    uint64_t lastKey = 0;

    static bool IsBusy(const ActionController* controller) { return controller->busy != 0; }
    static const ActionControllerDefinition* GetDefinition(const ActionController* controller) {
        return controller->definition;
    }
    static bool AcceptsAttacker(const ActionController* controller, const WorldEntity* attacker,
                                const WorldEntity* owner, uint64_t filter);
    static void Notify(ActionController* controller, const WorldEntity* holder, int32_t kind, uint64_t key);
};

namespace Entity {
// The entity's action controller, or null; the owner of the controller keeps it alive while set.
ActionController* GetActionController(const WorldEntity* entity);
void SetActionController(const WorldEntity* entity, ActionController* controller);
}  // namespace Entity
