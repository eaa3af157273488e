// A character's interaction point lists as the world's interaction requests use them.

#include <cstring>

#include "character/class/character.h"
#include "character/class/character_world_hooks.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_request.h"
#include "engine/interaction/point_lists.h"
#include "engine/interaction/result_set.h"

namespace {

// What a prepared use leaves at the start of the work block.
struct PreparedUse {
    uint16_t point;
    // The index from the caller's work when there is one, else the list's own.
    int32_t listIndex;
    Vec4 position;
};
// PrepareInteractionLayers copies the whole struct into the caller's block, so a struct grown past
// the block size would overwrite what follows it; this stops the build instead.
static_assert(sizeof(PreparedUse) <= InteractionRequest::kWorkBlockSize);

// The first point of the list that nobody but the character uses, or kNoPoint.
uint16_t FirstFreePoint(const Character* character, const InteractionPointList* list) {
    // List order decides. With users {other, none, character} the second point is returned,
    // although the character already holds the third.
    for (int32_t i = 0; i < list->count; ++i) {
        const void* user = InteractionPoints::GetUser(list->points[i]);
        if (user == nullptr || user == character) return list->points[i];
    }
    return InteractionRecord::kNoPoint;
}

}  // namespace

// Reserves nothing, so a yes here can be outdated when PrepareInteractionLayers searches the list
// again.
bool Character::CollectInteractionCandidates(Character* character, const InteractionPointList* list,
                                             const InteractionWork* /*work*/, GameTime /*limit*/) {
    return list != nullptr && FirstFreePoint(character, list) != InteractionRecord::kNoPoint;
}

bool Character::PrepareInteractionLayers(Character* character, const InteractionPointList* list,
                                         const InteractionWork* work, GameTime /*limit*/, void* workBlock,
                                         int32_t /*unused*/) {
    if (list == nullptr || workBlock == nullptr || character->IsBusy()) return false;
    const uint16_t point = FirstFreePoint(character, list);
    if (point == InteractionRecord::kNoPoint) return false;
    PreparedUse use{point, work != nullptr ? work->listIndex : list->index, {}};
    InteractionRecord record;
    record.pointId = point;
    // A point that gives no position falls back to where the character stands, so the block never
    // carries an unset one.
    if (!InteractionRecord::GetPoint(&record, &use.position)) use.position = character->transform.position;
    std::memcpy(workBlock, &use, sizeof(use));
    return true;
}

void Character::AcquireWorldEntryFor(Character* character, InteractionResultSet* set,
                                     const InteractionWork* /*work*/, int32_t tag) {
    const CharacterWorldHooks& hooks = GetCharacterWorldHooks();
    character->ownLock.Lock();
    // The entry is acquired once and kept, so the tag matters only on the call that acquires it.
    // The tag is cut to its low byte: 0x105 arrives as 5.
    if (character->worldEntry == nullptr && hooks.acquireSharedEntry != nullptr)
        character->worldEntry = hooks.acquireSharedEntry(character->GetHandle(), static_cast<uint8_t>(tag));
    // A set that already has an entry keeps it, and no second reference is added for it.
    if (character->worldEntry != nullptr && set->entry == nullptr && hooks.addSharedReference != nullptr) {
        hooks.addSharedReference(character->worldEntry, character->GetHandle());
        set->entry = character->worldEntry;
        // Going through uint32_t keeps the upper half of the key zero: an id of -1 gives
        // 0xffffffff, not 64 set bits.
        set->key = static_cast<uint64_t>(static_cast<uint32_t>(character->id));
    }
    if (InteractionRecord::IsValid(&character->interaction))
        InteractionResultSet::Add(set, character->interaction.pointId);
    character->ownLock.Unlock();
}
