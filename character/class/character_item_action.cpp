#include "character/class/character.h"
#include "engine/world/held_item.h"

namespace {

// Seconds between two actions of a character without a weapon record.
constexpr float kDefaultActionDuration = 1.0f;
constexpr int32_t kNoItem = 14;

}  // namespace

int32_t Character::GetItemUseStatus(const Character* character, bool usePrimary) {
    const HeldItem* item = static_cast<const HeldItem*>(character->GetHeldItem());
    if (item == nullptr || item->definition == nullptr || item->definition->useValidator == nullptr) return kNoItem;
    return item->definition->useValidator(item, character, usePrimary);
}

bool Character::IsActionTimedOut(const Character* character) {
    if (character->linkedEntity.IsLive()) return true;
    if (!character->IsReadyToAct()) return false;
    return character->clock->now - character->lastActionStamp >= SecondsToClockTicks(kDefaultActionDuration);
}
