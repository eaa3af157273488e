/*
 * Passes actions to a character that accepts them, drops the marks of an attached child, refreshes
 * navigation flags, and gathers handles through a hook. The character operations take the
 * character explicitly and don't check it for null. Each relies on helpers declared elsewhere for
 * the deeper work.
 */
#include <atomic>
#include <string>

#include "character/class/character.h"
#include "character/class/character_world_hooks.h"
#include "engine/jobs/jobs.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"

namespace {

constexpr uint8_t kReleasedOriginFlag = 0x80;  // originFlags: the attached-child flag
constexpr uint8_t kReleasedQueryFlag = 0x08;   // queryFlags

}  // namespace

void Character::HandleWorldAction(Character* character, int32_t action) {
    if (!character->AcceptsWorldAction(action)) return;
    character->OnWorldAction(action);
}

// The children hear the flag; the character no longer holds one, and the placement mark that
// a held child set goes with it.
void Character::ReleaseAttachedChild(Character* character, int32_t flag) {
    // The signal goes first, so whatever it runs starts with the three flag bytes not yet cleared
    // here.
    SignalAttachedChild(character, flag != 0);
    character->originFlags &= static_cast<uint8_t>(~kReleasedOriginFlag);
    character->queryFlags &= static_cast<uint8_t>(~kReleasedQueryFlag);
    character->attachFlags &= static_cast<uint8_t>(~kAttachedChildFlags);
}

void Character::RefreshNavigationFlags(Character* character) {
    UpdateTargetNavFlag(character);
    UpdatePrimaryRecordNavFlag(character);
    ResetAllInteractionLists(character);
    // Mode 0 leaves the bit as the calls above left it; other modes rewrite it from the probe
    // result.
    if (character->navigationMode == 0) return;
    const uint8_t reachable = (character->updateFlagsB & kNavProbeOk) != 0 ? kNavigationFlag : 0;
    character->navigationFlags =
        static_cast<uint8_t>((character->navigationFlags & ~kNavigationFlag) | reachable);
}

int32_t GatherWorldHandles(EntityHandle* out, int32_t maximum) {
    // With no hook installed the answer is 0 and out stays unwritten.
    auto gatherHandles = GetCharacterWorldHooks().gatherHandles;
    return gatherHandles != nullptr ? gatherHandles(out, maximum) : 0;
}
