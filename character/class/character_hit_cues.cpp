/*
 * Releases, on a character's end-hit object, a fixed pair of cues and then up to two more from the
 * handler its component table gives for the current target. Without the object nothing is
 * released; without a handler only the fixed pair is.
 */
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "engine/effects/end_hit_object.h"

namespace {

// The cues every hit plays.
constexpr uint64_t kHitCues[] = {0x90fa95b23a88b6b1, 0x6fb731ccea68223b};

}  // namespace

void Character::ReleaseHitCues(Character* character) {
    EndHitObject* object = character->GetEndHitObject();
    if (object == nullptr) return;
    for (const uint64_t cue : kHitCues) EndHitObject::ReleaseCue(object, cue);
    const CharacterComponentTable* table = character->GetComponentTable();
    const TableComponent* handler =
        table != nullptr ? table->GetTargetHandler(character->GetCurrentTarget()) : nullptr;
    if (handler == nullptr) return;
    for (int32_t index = 0; index < 2; ++index) {
        const uint64_t cue = handler->GetHitCue(index);
        // Zero marks an empty slot; the other slot is still tried.
        if (cue != 0) EndHitObject::ReleaseCue(object, cue);
    }
}
