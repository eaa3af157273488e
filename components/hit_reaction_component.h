#pragma once

// The hit-reaction side of the slot-3 component as hit processing drives it: whether a hit
// may start a reaction now (a query only asks), cancelling a request, and the time of the
// last reaction. A reaction starts when the current one, if any, can be interrupted.

#include <cstdint>

#include "components/character_component3.h"
#include "engine/core/game_time.h"

struct HitReactionRequest;
struct HeldItem;

struct HitReactionComponent {
    // A query request answers without changing anything; otherwise a started request becomes
    // the component's current hit type and reaction. True when it may start or started.
    static bool TryStart(CharacterComponent3* component, const HitReactionRequest* request);
    // Ends the hit type the request asked for; the mode is the engine's.
    static void Cancel(CharacterComponent3* component, const HitReactionRequest* request, int32_t mode);
    static void NoteTime(CharacterComponent3* component, GameTime time);
    static GameTime* GetLastStamp(const CharacterComponent3* component, GameTime* out);
    // The rate the next reaction plays at.
    static void SetRate(CharacterComponent3* component, float rate) { component->reactionRate = rate; }
    // The reaction in progress, or null.
    static const HitReactionDef* GetState(const CharacterComponent3* component) {
        return component->currentDef;
    }
    // The item whose action the last started reaction interrupted, handed over once: the
    // item (null for none) and its holder in `holder`.
    static HeldItem* TakePendingItem(CharacterComponent3* component, EntityHandle* holder);
    // Whether a hit dealing `amount` would take the owner out of action: at least the points
    // its vitals have left. False without an owner.
    static bool TestAmount(const CharacterComponent3* component, float amount, int32_t a, int32_t b,
                           bool kindIsZero);
    // Plays the named clip as a full-body reaction; false when the owner cannot play it.
    static bool PlayNamed(CharacterComponent3* component, uint64_t clip, uint64_t tag, const void* attributes,
                          float secondBlend);
};
