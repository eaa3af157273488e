#include "character/core/character_slot_registry.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "character/class/character.h"
#include "character/core/character_slot_entries.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory_region.h"
#include "engine/render/camera.h"
#include "navigation/inventory.h"
#include "options/store_all_characters.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

int32_t SlotPriorityOverride = -1;
uint8_t SlotStoreSuspended = 0;
uint8_t SlotStoreModeFlag = 0;

namespace {

constexpr uint8_t kInitialEvictable = 10;
constexpr uint8_t kHighestPriority = 253;
constexpr uint8_t kSlotStoredBit = 0x08;  // status byte 7
constexpr int32_t kSlotStoredByte = 7;
constexpr uint8_t kFlagABit = 0x04;  // status byte 4
constexpr int32_t kFlagAByte = 4;
// The fourth lane of a stored position; a refresh keeps it.
constexpr float kStoredPositionW = 1.0f;
// The sphere of a character that may not act: around its position, of a character's reach.
constexpr float kBlockedRadius = 0.5f;

std::atomic<uint64_t> g_updates{0};

bool IsLive(const CharacterSlot& slot) {
    return slot.character.Resolve() != nullptr;
}

// Marks the entity as stored: touched, and its slot-stored bit set.
void MarkStored(WorldEntity* entity) {
    if (entity == nullptr) return;
    entity->touched = 1;
    if (auto* character = Character::CastAny(entity))
        character->statusFlags[kSlotStoredByte] |= kSlotStoredBit;
}

// The record holds 4 item ids: a character carrying more stores its first 4.
void StoreItems(TargetEvalRecord* record, const Character* character) {
    const Inventory* inventory = character->inventory;
    const int32_t carried = inventory != nullptr ? Inventory::GetItemCount(inventory) : 0;
    const int32_t count = std::min(carried, TargetEvalRecord::kItemCapacity);
    record->itemCount = static_cast<uint8_t>(count);
    for (int32_t k = 0; k < count; ++k) {
        const InventoryItem* item = Inventory::GetItem(inventory, k);
        record->itemIds[k] = item != nullptr ? item->id : 0;
    }
}

void Refresh(CharacterSlot* slot, Character* character) {
    slot->record.position.x = character->transform.position.x;
    slot->record.position.y = character->transform.position.y;
    slot->record.position.z = character->transform.position.z;
    slot->record.rotation = character->transform.rotation;
    slot->record.stateStored = 1;
    slot->record.filled = 1;
    StoreItems(&slot->record, character);
}

void Fill(CharacterSlot* slot, Character* character) {
    slot->record.position.w = kStoredPositionW;
    Refresh(slot, character);
    slot->record.kindId = character->kindId;
    slot->record.team = character->team;
    slot->record.flagA = (character->statusFlags[kFlagAByte] & kFlagABit) != 0 ? 1 : 0;
    const CharacterTypeRecord* type = character->typeRef.typeRecord;
    slot->record.typeValue = type != nullptr ? static_cast<uint32_t>(type->typeCode) : 0;
    slot->nameHash = character->nameHash;
    slot->scriptId = character->scriptId;
    slot->character = EntityHandle::FromEntity(character);
    slot->parked = 0;
}

template <typename Visit>
void ForLiveSlotsOf(CharacterSlotRegistry* registry, const WorldEntity* entity, Visit&& visit) {
    if (registry->slots == nullptr || entity == nullptr) return;
    for (int32_t i = 0; i < CharacterSlotRegistry::kSlotCount; ++i) {
        CharacterSlot& slot = registry->slots[i];
        if (slot.priority == CharacterSlot::kFreePriority || slot.character.Resolve() != entity) continue;
        if (visit(slot)) return;
    }
}

}  // namespace

Vec4 MainViewPosition() {
    const Camera* view = Camera::Get(0);
    return view != nullptr ? view->position : Vec4{};
}

void CharacterSlotRegistry::Init(CharacterSlotRegistry* registry) {
    g_updates.store(0, std::memory_order_relaxed);
    void* block = AllocateRegionBlock(sizeof(CharacterSlot) * kSlotCount, kRegion);
    registry->slots = static_cast<CharacterSlot*>(block);
    if (registry->slots != nullptr) {
        for (int32_t i = 0; i < kSlotCount; ++i) {
            new (&registry->slots[i]) CharacterSlot{};
            TargetEvalRecord::Init(&registry->slots[i].record);
        }
    }
    ReleaseAll(registry);
    registry->maxEvictablePriority = kInitialEvictable;
    registry->enabled = 1;
}

void CharacterSlotRegistry::Destroy(CharacterSlotRegistry* registry) {
    ReleaseAll(registry);
    registry->maxEvictablePriority = kInitialEvictable;
    registry->enabled = 0;
    // The region's blocks go back with the regions; the registry only lets go of it.
    registry->slots = nullptr;
}

void CharacterSlotRegistry::ReleaseAll(CharacterSlotRegistry* registry) {
    registry->lock.LockExclusive();
    if (registry->slots != nullptr) {
        for (int32_t i = 0; i < kSlotCount; ++i) {
            MarkStored(registry->slots[i].character.Resolve());
            ResetSlot(registry, static_cast<uint32_t>(i));
        }
    }
    registry->lock.UnlockExclusive();
}

void CharacterSlotRegistry::ResetSlot(CharacterSlotRegistry* registry, uint32_t index) {
    if (index >= static_cast<uint32_t>(kSlotCount) || registry->slots == nullptr) return;
    CharacterSlot& slot = registry->slots[index];
    slot.definitionId = 0;
    slot.scriptId = 0;
    TargetEvalRecord::Init(&slot.record);
    slot.priority = CharacterSlot::kFreePriority;
    slot.character = EntityHandle{};
    slot.parked = 0;
    slot.inMarkedSet = 0;
}

uint32_t CharacterSlotRegistry::ChooseSlot(CharacterSlotRegistry* registry) {
    if (registry->slots == nullptr) return kNoSlot;
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (registry->slots[i].priority == CharacterSlot::kFreePriority) return static_cast<uint32_t>(i);
    const Vec4 view = MainViewPosition();
    float best = 0.0f;
    uint32_t chosen = kNoSlot;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const CharacterSlot& slot = registry->slots[i];
        if (IsLive(slot) || slot.priority > registry->maxEvictablePriority) continue;
        const Vec4 d = slot.record.position - view;
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (distance > best) {
            best = distance;
            chosen = static_cast<uint32_t>(i);
        }
    }
    return chosen;
}

void CharacterSlotRegistry::SetMaxEvictablePriority(CharacterSlotRegistry* registry, uint32_t value) {
    registry->lock.LockExclusive();
    const auto low = static_cast<uint8_t>(value & 0xff);
    registry->maxEvictablePriority = low >= CharacterSlot::kFreePriority ? kHighestPriority : low;
    registry->lock.UnlockExclusive();
}

bool CharacterSlotRegistry::StoreCharacterState(CharacterSlotRegistry* registry, Character* character) {
    if (character == nullptr || registry->slots == nullptr) return false;
    registry->lock.LockExclusive();
    bool stored = false;
    for (int32_t i = 0; i < kSlotCount && !stored; ++i) {
        CharacterSlot& slot = registry->slots[i];
        if (slot.scriptId != character->scriptId || !IsLive(slot)) continue;
        Refresh(&slot, character);
        stored = true;
    }
    registry->lock.UnlockExclusive();
    return stored;
}

bool CharacterSlotRegistry::AddCharacter(CharacterSlotRegistry* registry, Character* character) {
    if (character == nullptr) return false;
    registry->lock.LockExclusive();
    bool added = StoreCharacterState(registry, character);
    if (!added && SlotStoreSuspended == 0 && SlotStoreModeFlag == 0 && registry->enabled != 0) {
        const uint32_t i = ChooseSlot(registry);
        if (i < static_cast<uint32_t>(kSlotCount)) {
            CharacterSlot& slot = registry->slots[i];
            MarkStored(slot.character.Resolve());
            ResetSlot(registry, i);
            slot.priority = SlotPriorityOverride >= 0 ? static_cast<uint8_t>(SlotPriorityOverride & 0xff)
                                                      : registry->maxEvictablePriority;
            Fill(&slot, character);
            added = true;
        }
    }
    registry->lock.UnlockExclusive();
    return added;
}

bool CharacterSlotRegistry::UpdateFromCharacter(CharacterSlotRegistry* registry, Character* character) {
    if (character == nullptr || registry->slots == nullptr) return false;
    registry->lock.LockExclusive();
    bool updated = false;
    for (int32_t i = 0; i < kSlotCount && !updated; ++i) {
        CharacterSlot& slot = registry->slots[i];
        if (slot.priority == CharacterSlot::kFreePriority || slot.scriptId != character->scriptId) continue;
        slot.character = EntityHandle::FromEntity(character);
        Refresh(&slot, character);
        updated = true;
    }
    registry->lock.UnlockExclusive();
    return updated;
}

void CharacterSlotRegistry::FlagSlotOf(CharacterSlotRegistry* registry, const WorldEntity* entity) {
    registry->lock.LockExclusive();
    ForLiveSlotsOf(registry, entity, [](CharacterSlot& slot) {
        slot.parked = 1;
        return true;
    });
    registry->lock.UnlockExclusive();
}

void CharacterSlotRegistry::ForgetMarkedStateOf(CharacterSlotRegistry* registry, const WorldEntity* entity) {
    registry->lock.LockExclusive();
    ForLiveSlotsOf(registry, entity, [](CharacterSlot& slot) {
        slot.inMarkedSet = 0;
        return false;
    });
    registry->lock.UnlockExclusive();
}

void CharacterSlotRegistry::FreeSlotsOf(CharacterSlotRegistry* registry, const WorldEntity* entity) {
    registry->lock.LockExclusive();
    ForLiveSlotsOf(registry, entity, [registry](CharacterSlot& slot) {
        ResetSlot(registry, static_cast<uint32_t>(&slot - registry->slots));
        return false;
    });
    registry->lock.UnlockExclusive();
}

void CharacterSlotRegistry::Update(CharacterSlotRegistry* registry) {
    registry->lock.LockExclusive();
    registry->blockedSphereCount = 0;
    if (WorldEntityManager* manager = GetWorldEntityManager()) {
        const ScopedSharedLock hold(&manager->worldLock);
        // Every occupied record, read by its occupancy alone: the world update clears the
        // records' pending bytes meanwhile, holding the world lock only shared.
        EntityPoolIterator it;
        EntityPoolIterator::InitUnfiltered(&it, &manager->entityPool);
        EntityPoolIterator end;
        EntityPool::EndUnfiltered(&manager->entityPool, &end);
        for (; it.index != end.index; EntityPoolIterator::NextSetBit(&it)) {
            const Character* character = Character::CastAny(EntityPoolIterator::Deref(&it)->Resolve());
            if (character == nullptr || !character->IsActionBlocked()) continue;
            if (registry->blockedSphereCount == kSphereCapacity) break;
            const Vec4 at = character->transform.position;
            registry->blockedSpheres[registry->blockedSphereCount++] = {at.x, at.y, at.z, kBlockedRadius};
        }
    }
    g_updates.fetch_add(1, std::memory_order_relaxed);
    registry->lock.UnlockExclusive();
}

int32_t CharacterSlotRegistry::UsedSlots(CharacterSlotRegistry* registry) {
    if (registry->slots == nullptr) return 0;
    registry->lock.LockShared();
    int32_t used = 0;
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (registry->slots[i].priority != CharacterSlot::kFreePriority) ++used;
    registry->lock.UnlockShared();
    return used;
}

uint64_t CharacterSlotRegistry::Updates() {
    return g_updates.load(std::memory_order_relaxed);
}

CharacterSlotRegistry* GetCharacterSlotRegistry() {
    static CharacterSlotRegistry registry;
    return &registry;
}

namespace {

// The list the registry exports now, read back from its archive text, comes back equal.
bool ExportRoundTripsEqual(CharacterSlotRegistry* registry, int32_t* exported) {
    auto before = std::make_unique<CharacterSlotEntryList>();
    before->count = 0;
    CharacterSlotRegistry::Export(registry, before.get(), false);
    *exported = before->count;
    if (!ImportSlotArchiveText(registry, ExportSlotArchiveText(registry), "the run's slot export"))
        return false;
    auto after = std::make_unique<CharacterSlotEntryList>();
    after->count = 0;
    CharacterSlotRegistry::Export(registry, after.get(), false);
    return CharacterSlotEntryList::Equals(*before, *after);
}

// "character slots: 0 of 32 used, 0 blocked spheres; 600 updates; an export of 0 entries
// imports back equal"
std::string DescribeSlots() {
    CharacterSlotRegistry* registry = GetCharacterSlotRegistry();
    int32_t exported = 0;
    const bool equal = ExportRoundTripsEqual(registry, &exported);
    return std::to_string(CharacterSlotRegistry::UsedSlots(registry)) + " of " +
           std::to_string(CharacterSlotRegistry::kSlotCount) + " used, " +
           std::to_string(registry->blockedSphereCount) + " blocked spheres; " +
           std::to_string(CharacterSlotRegistry::Updates()) + " updates; an export of " +
           std::to_string(exported) + " entries imports back " + (equal ? "equal" : "changed");
}

const RunSummary::Registration kSlotSummary{"character slots", &DescribeSlots};

}  // namespace

namespace {

// A character asked to store itself is marked so; one that may not act and has a spawn
// record stores its slot (refreshed once stored, added the first time).
void StoreCharacter(WorldEntity* entity) {
    Character* character = Character::CastAny(entity);
    if (character == nullptr) return;
    character->statusFlags[0] |= 0x01;
    if (!character->IsActionBlocked() || character->GetSpawnRecord() == nullptr) return;
    CharacterSlotRegistry* registry = GetCharacterSlotRegistry();
    if ((character->statusFlags[kSlotStoredByte] & kSlotStoredBit) != 0) {
        CharacterSlotRegistry::StoreCharacterState(registry, character);
        return;
    }
    CharacterSlotRegistry::AddCharacter(registry, character);
    character->statusFlags[kSlotStoredByte] |= kSlotStoredBit;
}

const bool kStoreOperationSet = (SetEntityStoreOperation(&StoreCharacter), true);

}  // namespace
