#pragma once

// The registry of stored characters: 32 slots in a block of memory region 68, each keeping a
// character's state beyond the life of the entity that plays it. When all are used, a newly
// stored character evicts the one farthest from the main view whose entity is gone and whose
// priority allows it. Once per frame the registry also collects the spheres of up to 64
// characters that may not act.

#include <cstddef>
#include <cstdint>

#include "engine/core/name_hash.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "options/target_eval_record.h"

class Character;
class AttachedState;
struct CharacterSlotEntry;
struct CharacterSlotEntryList;

struct CharacterSlot {
    static constexpr uint8_t kFreePriority = 254;

    TargetEvalRecord record;
    uint64_t definitionId;
    uint64_t nameHash;
    uint64_t nameKey;
    uint64_t scriptId;  // identifies the stored character across the entities that play it
    uint8_t priority;   // kFreePriority: a free slot
    uint8_t inMarkedSet;
    EntityHandle character;  // the entity that plays it now
    uint8_t parked;          // a parked slot is not restored
};

struct CharacterSlotRegistry {
    static constexpr int32_t kSlotCount = 32;
    static constexpr int32_t kRegion = 68;
    static constexpr int32_t kSphereCapacity = 64;
    static constexpr uint64_t kLockLabel = 0x8cff61fe58815d73;
    static constexpr int32_t kLockLevel = 33;
    static constexpr uint32_t kNoSlot = 0xFFFFFFFF;
    // The settings question that holds the update back, and the key kinds are restored under.
    static constexpr uint64_t kSuspendSettingKey = HashName64("character slots suspended");
    static constexpr uint64_t kArchetypeKey = HashName64("restored character");

    struct Sphere {
        float x, y, z, radius;
    };

    SharedMutex lock;
    uint64_t lockLabel = kLockLabel;
    int32_t lockLevel = kLockLevel;
    Sphere blockedSpheres[kSphereCapacity] = {};
    int32_t blockedSphereCount = 0;
    CharacterSlot* slots = nullptr;  // null before Init, after Destroy, or when its block failed
    uint8_t maxEvictablePriority = 254;
    uint8_t enabled = 0;

    // Takes the region block, frees every slot, evictable up to 10, enabled.
    static void Init(CharacterSlotRegistry* registry);
    // Frees every slot and the block; disabled.
    static void Destroy(CharacterSlotRegistry* registry);
    // Under the lock: marks every live stored character as stored, drops its handle, and
    // frees every slot.
    static void ReleaseAll(CharacterSlotRegistry* registry);
    // Frees the slot; an index above 31 does nothing. No lock of its own.
    static void ResetSlot(CharacterSlotRegistry* registry, uint32_t index);
    // The lowest free slot, else the evictable slot farthest from the main view (strictly
    // farther than any before it, so the lowest index wins a tie and distance 0 never does),
    // else kNoSlot. The caller holds the lock.
    static uint32_t ChooseSlot(CharacterSlotRegistry* registry);
    // Only the low byte counts; 254 and 255 are stored as 253.
    static void SetMaxEvictablePriority(CharacterSlotRegistry* registry, uint32_t value);

    // Stores the character: refreshes the slot of its script id, else takes a slot while
    // storing is on; false when nothing was stored.
    static bool AddCharacter(CharacterSlotRegistry* registry, Character* character);
    // Refreshes the lowest slot whose live entity carries the character's script id (another
    // entity too); false without one.
    static bool StoreCharacterState(CharacterSlotRegistry* registry, Character* character);
    // Stores a restored character: refreshes the slot of its script id, else takes a slot
    // while storing is on (its stored priority when it is one, else the evictable one).
    static bool AddRestoredCharacter(CharacterSlotRegistry* registry, WorldEntity* restored);
    // A restored character spawned from its restore request takes its slot back: the lowest
    // used slot of its script id is refreshed from it and names it; false without one.
    static bool UpdateFromCharacter(CharacterSlotRegistry* registry, WorldEntity* restored);
    // Under the lock, for the slots whose live character is the entity: parks the lowest,
    // forgets the marked state of each, or frees each.
    static void FlagSlotOf(CharacterSlotRegistry* registry, const WorldEntity* entity);
    static void ForgetMarkedStateOf(CharacterSlotRegistry* registry, const WorldEntity* entity);
    static void FreeSlotsOf(CharacterSlotRegistry* registry, const WorldEntity* entity);

    // Once per frame, first in its frame step, unless the settings or the level hold it back:
    // takes the live stored characters allied with an alerted team out of the marked set,
    // restores the gone ones whose definition (or its alias) is available, and collects the
    // spheres of the characters that may not act, up to 64.
    static void Update(CharacterSlotRegistry* registry);
    // Restores the stored character of the script id now, when its slot is used, not parked,
    // not live, its definition (or alias) available and its kind allowed: out = the new
    // entity's handle, else empty. Under the lock.
    static EntityHandle* RestoreById(CharacterSlotRegistry* registry, EntityHandle* out, uint64_t scriptId);
    // out = the alias of the definition in DefinitionAliasTable, else 0; returns out.
    static uint64_t* FindAlias(uint64_t* out, uint64_t definitionId);
    // The live entity's attached state when it is valid and markable; else null.
    static const AttachedState* ResolveMarkableState(const EntityHandle& handle);

    // The list form. Export stores every character first and lists the used slots in export
    // order (onlyListed: only those whose script id the list's entries carry); Import frees
    // every slot and puts the list's entries into the lowest free slots (its count kept within
    // 0..32). Both under the lock.
    static void Export(CharacterSlotRegistry* registry, CharacterSlotEntryList* list, bool onlyListed);
    static void Import(CharacterSlotRegistry* registry, const CharacterSlotEntryList* list);
    // The indices of the used slots in export order (higher priority first, then nearer the
    // main view), at most max; returns how many were written. Under the lock, shared.
    static uint32_t CollectUsedSlots(CharacterSlotRegistry* registry, int32_t* indices, uint32_t max);
    // Into the lowest free slot, with no live character; nothing when none is free or the
    // entry's priority is no priority (254 or 255). No lock.
    static void AddEntry(CharacterSlotRegistry* registry, const CharacterSlotEntry* entry);
    // The slot's entry; an index of 32 or more reads slot 0. No lock.
    static void GetEntry(CharacterSlotRegistry* registry, uint32_t index, CharacterSlotEntry* entry);
    // True when a goes before b.
    using SlotOrder = bool (*)(const CharacterSlot* a, const CharacterSlot* b, const void* context);
    // Sorts in place: a quicksort with median-of-three pivots whose pending ranges wait on a
    // stack in the zone scope's temporary memory; short ranges go by insertion.
    static void SortSlotPointers(CharacterSlot** slots, uint32_t count, SlotOrder order, const void* context);

    static int32_t UsedSlots(CharacterSlotRegistry* registry);
    static uint64_t Updates();
    // Characters restored, and stored characters taken out of the marked set, since Init.
    static uint64_t Restores();
    static uint64_t Unmarked();
};

// A definition paired with the one a stored character of it may be restored with.
struct DefinitionAlias {
    uint64_t definitionId;
    uint64_t aliasId;
};

// The priority every newly stored character takes while 0 or more (its low byte).
extern int32_t SlotPriorityOverride;
// While set, no new character is stored.
extern uint8_t SlotStoreSuspended;
// While set, no new ordinary character is stored.
extern uint8_t SlotStoreModeFlag;
// While set (from a script), no new restored character is stored.
extern uint8_t RestoredStoreSuspended;
// Ended by a pair whose definition id is 0.
extern const DefinitionAlias* DefinitionAliasTable;
// The position the slots' distances are measured from: the first view's.
Vec4 MainViewPosition();

CharacterSlotRegistry* GetCharacterSlotRegistry();
