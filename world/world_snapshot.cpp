/*
 * Builds the snapshot of the world around the player in a fixed array of entries.
 * BuildWorldSnapshot clears the snapshot, then adds the player, the pool's entities that carry an
 * attached snapshot, and last the manager's record list, so earlier sources take the slots first
 * when space runs short. NewEntry hands out a cleared slot, and the caller must have ruled out a
 * full array with Full. Entities are either written in full by FillFullEntry or reduced to their
 * kind key.
 */
#include "world/world_snapshot.h"

#include <algorithm>
#include <cstring>

#include "character/character_fwd.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/world/world.h"
#include "engine/world/world_answers.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/inventory.h"
#include "options/frame_state.h"
#include "world/attached_state.h"
#include "world/entity_lookup.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

// The item keys of the player's entry.
constexpr uint64_t kCarriedItemKey = 0x74a8b61eac898bc8;
constexpr uint64_t kMarkedItemKey = 0x3cb5a369922ff6d7;
constexpr int32_t kReadyItemState = 8;
constexpr int32_t kCarriedItemKind = 4;
constexpr int32_t kMarkedItemKind = 5;
constexpr int32_t kInteractionMode = 13;
constexpr int32_t kSnapshotModeWithPlayer = 4;
constexpr int32_t kPlayerGameMode = 3;

uint64_t KindKeyOf(const WorldEntity* entity) {
    const Character* character = Character::Cast(const_cast<WorldEntity*>(entity));
    return character != nullptr ? character->typeKey : entity->nameHash;
}

uint64_t NameKeyOf(const WorldEntity* entity) {
    return entity->nameHash != 0 ? entity->nameHash : entity->scriptId;
}

// The key of the item the character holds ready for use, or 0.
uint64_t ItemKeyOf(const Character* character) {
    const InventoryItem* item = character->GetCurrentItem();
    // State 8 is required whatever the kind. Kinds 4 and 5 map to fixed keys, and another kind in
    // that state yields the holder's own script id.
    if (item == nullptr || item->state != kReadyItemState) return 0;
    if (item->kind == kCarriedItemKind) return kCarriedItemKey;
    if (item->kind == kMarkedItemKind) return kMarkedItemKey;
    return character->scriptId;
}

// Does no bounds check, so a call with 36 entries in place would write past the array. The
// extended index needs its own value after the clear because 0 is the index of a real block.
WorldSnapshotEntry* NewEntry(WorldSnapshot* snapshot, uint64_t kindKey) {
    WorldSnapshotEntry* entry = &snapshot->entries[snapshot->entryCount++];
    std::memset(static_cast<void*>(entry), 0, sizeof(*entry));
    entry->rotation = Quat{};
    entry->kindKey = kindKey;
    entry->extended = WorldSnapshotEntry::kNoExtended;
    return entry;
}

bool Full(const WorldSnapshot* snapshot) {
    return snapshot->entryCount >= WorldSnapshot::kEntryCapacity;
}

// The character's extended block: where it stands and faces, its snapshot's look point and
// reference points, and the points of its path, up to the block's 42.
void FillExtended(Vec4* blocks, const Character* character, const CharacterSnapshot* controller) {
    // The position, rotation and look point take blocks 0 to 2 and the reference points follow, so
    // their number must leave the total within 42. The path gets what remains and zeros fill the
    // rest, overwriting whatever the block held before.
    int32_t at = 0;
    blocks[at++] = character->transform.position;
    const Quat& q = character->transform.rotation;
    blocks[at++] = {q.x, q.y, q.z, q.w};
    blocks[at++] = controller->lookPoint;
    for (const Vec4& point : controller->referencePoints) blocks[at++] = point;
    const int32_t pathPoints = std::clamp(character->path.count, 0, PathObject::kPointCapacity);
    for (int32_t i = 0; i < pathPoints && at < WorldSnapshot::kExtendedBlocks; ++i)
        blocks[at++] = character->path.points[i];
    while (at < WorldSnapshot::kExtendedBlocks) blocks[at++] = Vec4{};
}

void FillFullEntry(WorldSnapshot* snapshot, WorldSnapshotEntry* entry, WorldEntity* entity,
                   const CharacterSnapshot* controller, const WorldEntity* player) {
    entry->position = controller->transform.position;
    entry->rotation = controller->transform.rotation;
    entry->size = controller->sphereRadius * 2.0f;
    entry->radius = controller->sphereRadius;
    entry->nameKey = NameKeyOf(entity);
    Character* character = Character::Cast(entity);
    // An entity that is no character keeps the placement, size and name written so far; everything
    // below needs character data.
    if (character == nullptr) return;
    // The flag is set only when GetPoint reports success, so a reader can tell a real point from
    // the zeros of the cleared entry.
    if (character->GetMode() == kInteractionMode &&
        InteractionRecord::GetPoint(&character->interaction, &entry->interactionPoint))
        entry->flags |= WorldSnapshotEntry::kInteractionPointFlag;
    if (const KnowledgeEntryBase* known = Character::GetPrimaryKnowledgeRecord(character)) {
        HandleAndTransform position;
        if (known->HasPosition()) {
            known->GetPosition(&position);
            entry->targetPoint = position.transform.position;
            entry->flags |= WorldSnapshotEntry::kTargetPointFlag;
        }
    }
    std::copy_n(character->statusFlags, WorldSnapshotEntry::kFlagGroups, entry->flagGroups);
    entry->linkedRecord = ItemKeyOf(character);
    if (player != nullptr && character->typeRecord == player->typeRecord) {
        if (snapshot->extendedCount >= WorldSnapshot::kExtendedCapacity) {
            AssertReport("extendedCount < 5", "a world snapshot holds at most 5 extended entries");
        } else {
            // The index is taken before the count rises: the first match gets block 0 and the
            // fifth block 4. A sixth is reported and keeps kNoExtended, with its other fields
            // still filled.
            entry->extended = snapshot->extendedCount;
            FillExtended(snapshot->extended[snapshot->extendedCount++], character, controller);
        }
    }
    if (CharacterVariantE* variant = CharacterVariantE::CastAny(character))
        entry->variantAnswer = variant->requiredEntry != nullptr ? variant->requiredEntry->flags : 0;
}

}  // namespace

void WorldEntityManager::SetSnapshotRecord(SnapshotRecord* record, uint64_t key, uint64_t value) {
    Check(key != 0, "key != 0", "a snapshot record needs a key");
    record->key = key;
    record->value = value;
    record->time = GetFrameTime();
    record->set = 1;
}

void WorldEntityManager::BuildWorldSnapshot(WorldEntityManager* m, WorldSnapshot* snapshot,
                                            WorldSnapshotHeader* header, bool includePlayer,
                                            bool forceHostile, const Transform* playerTransform) {
    ResetQueryResult(snapshot, header);
    WorldEntity* player = GetPlayerCharacter();
    if (includePlayer && (player != nullptr || playerTransform != nullptr)) {
        // A given transform wins over the player's own, which also allows a player entry when no
        // player entity exists.
        const Transform& at = playerTransform != nullptr ? *playerTransform : player->transform;
        WorldSnapshotEntry* entry = NewEntry(snapshot, kPlayerTypeKey);
        entry->flags = WorldSnapshotEntry::kPlayerFlag;
        entry->position = at.position;
        entry->rotation = at.rotation;
        if (const Character* character = Character::Cast(player)) entry->linkedRecord = ItemKeyOf(character);
        // x fills the first four bytes and z the next four; memcpy carries the bit patterns over
        // unchanged. The height's 32 bits widen to 64 with zeros above.
        float plane[2] = {at.position.x, at.position.z};
        uint64_t planeBits = 0;
        std::memcpy(&planeBits, plane, sizeof(planeBits));
        uint32_t heightBits = 0;
        std::memcpy(&heightBits, &at.position.y, sizeof(heightBits));
        SetSnapshotRecord(&snapshot->records[0], WorldSnapshot::kPlayerPlaneKey, planeBits);
        SetSnapshotRecord(&snapshot->records[1], WorldSnapshot::kPlayerHeightKey, heightBits);
    }
    const uint8_t playerTeam = player != nullptr ? player->team : 0;
    if (!Full(snapshot)) {
        WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::Default, [&](WorldEntity* entity) {
            const CharacterSnapshot* controller = GetAttachedSnapshot(entity);
            if (controller == nullptr) return true;
            // Entities flagged out of use are listed whatever their team, with the kind key alone;
            // the others must pass the team test or be forced in.
            if ((controller->flags & CharacterSnapshot::kOutOfUseFlag) != 0) {
                NewEntry(snapshot, KindKeyOf(entity))->flags = WorldSnapshotEntry::kShortFlag;
            } else if (forceHostile ||
                       (player != nullptr && TeamRelations::Test(controller->team, playerTeam))) {
                FillFullEntry(snapshot, NewEntry(snapshot, KindKeyOf(entity)), entity, controller, player);
            }
            // Stopping the walk as the last slot fills keeps NewEntry's condition for the next
            // entity.
            return !Full(snapshot);
        });
    }
    // The record list gets the slots left over: with 30 entries in place, at most 6 of its keys
    // are added.
    for (int32_t i = 0;
         i < m->recordListCount && i < static_cast<int32_t>(kRecordListCapacity) && !Full(snapshot); ++i)
        NewEntry(snapshot, m->recordList[i])->flags = WorldSnapshotEntry::kShortFlag;
    if (WorldQuery::GameMode() == kPlayerGameMode && includePlayer && header != nullptr)
        header->mode = kSnapshotModeWithPlayer;
}
