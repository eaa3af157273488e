#include <atomic>
#include <string>

#include "character/class/character.h"
#include "character/class/character_world_hooks.h"
#include "engine/jobs/jobs.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"

void Character::HandleWorldAction(Character* character, int32_t action) {
    if (!character->AcceptsWorldAction(action)) return;
    character->OnWorldAction(action);
}

void Character::ReleaseAttachedChild(Character* character, int32_t /*one*/) {
    if (character->attachedChild.IsValid()) {
        TypedValue reply;
        SendNamedMessage(&reply, character->attachedChild, kAttachedChildReleasedMessage,
                         character->GetHandle());
    }
    character->attachFlags &= static_cast<uint8_t>(~kAttachedChildFlags);
}

bool Character::PassesEngagementTest(const Character* character) {
    return (character->engagementFlags & kEngagementBlocked) == 0 &&
           NowOf(character) >= character->engagementHoldOff;
}

void Character::RefreshNavigationFlags(Character* character) {
    UpdateTargetNavFlag(character);
    UpdatePrimaryRecordNavFlag(character);
    ResetAllInteractionLists(character);
    if (character->navigationMode == 0) return;
    const uint8_t reachable = (character->updateFlagsB & kNavProbeOk) != 0 ? kNavigationFlag : 0;
    character->navigationFlags =
        static_cast<uint8_t>((character->navigationFlags & ~kNavigationFlag) | reachable);
}

int32_t GatherWorldHandles(EntityHandle* out, int32_t maximum) {
    auto gatherHandles = GetCharacterWorldHooks().gatherHandles;
    return gatherHandles != nullptr ? gatherHandles(out, maximum) : 0;
}
