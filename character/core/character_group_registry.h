#pragma once

// The registry of character groups: 16 groups, each of one kind (0 to 2) with a pool of
// member records whose first member is the member's handle. Callers that walk a group hold
// the registry's reader-writer lock shared.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/slot_pool.h"

class Character;

struct CharacterGroupMember {
    EntityHandle handle;
    int32_t role;  // 1 or 2 in a pair group
};

struct CharacterGroup {
    static constexpr uint32_t kMemberCapacity = 32;

    static constexpr uint8_t kNewGroupState = 3;

    // The word a member's group value starts from, and the bit a role-2 member adds to it.
    static constexpr int32_t kRoleTwoBit = 0x4;

    int32_t kind;   // 0 to 2; -1 while the group is unused
    uint8_t state;  // kNewGroupState when the group is first used
    uint64_t id;    // the script id of the character that first filled the group; 0 while unused
    int32_t value;  // the group's base value; 0 while unused
    SlotPool members;

    // The value the group gives the character's move requests: the base value, with the
    // role-2 bit for a role-2 member. The caller holds the registry's lock.
    static int32_t GetValueFor(const CharacterGroup* group, const Character* character);

    // Visits the member records in slot order until the visit answers true; answers whether
    // one did. The caller holds the registry's lock.
    template <typename Visit>
    static bool AnyMember(const CharacterGroup* group, Visit&& visit) {
        for (uint32_t i = 0; i < group->members.capacity; ++i) {
            if (!group->members.occupancy.Test(i)) continue;
            if (visit(*static_cast<CharacterGroupMember*>(SlotPool::RecordAt(&group->members, i))))
                return true;
        }
        return false;
    }
};

struct CharacterGroupRegistry {
    static constexpr int32_t kGroupCount = 16;
    static constexpr int32_t kKindCount = 3;

    RwLock lock;
    CharacterGroup groups[kGroupCount];

    // Under the lock sets up the 16 groups and their member pools (heap 94).
    static void Init(CharacterGroupRegistry* registry);
    // Under the lock releases every group.
    static void Clear(CharacterGroupRegistry* registry);
    // The group of `kind` whose members hold the character; the caller holds the lock.
    static bool FindGroupOf(CharacterGroupRegistry* registry, const Character* character, int32_t kind,
                            CharacterGroup** out);
    // Files the character in group `index` as a group of `kind`; false when the group is of
    // another kind, is full, or the character is already in a group of that kind.
    static bool AddCharacter(CharacterGroupRegistry* registry, int32_t index, int32_t kind,
                             Character* character, int32_t role = 1);
    // Stores the state byte in every group that holds the character. The lock is taken
    // exclusive: the byte is written while other characters may read it.
    static void SetGroupStateOf(CharacterGroupRegistry* registry, const Character* character, uint8_t state);
    // Removes the character from its group of each kind; a group left empty is released.
    static void RemoveCharacter(CharacterGroupRegistry* registry, const Character* character);
    // The hash a pair member's move requests carry: kLinkedPairHash for a variant-C character
    // that may act, heads for its equip mode 5 and is the role-2 member of a kind-1 group whose
    // role-1 member is live and may act, while its link object is linked; else 0. Takes the
    // lock shared.
    static constexpr uint64_t kLinkedPairHash = 0xa6bf719a4602b0bc;
    static uint64_t* GetGroupStateHash(CharacterGroupRegistry* registry, uint64_t* out,
                                       const Character* character);
    // The groups' per-frame visit, under the lock shared; run once per frame by the world.
    static void FrameStep(CharacterGroupRegistry* registry);
    // Under the lock shared: a member of a group is a live variant-A character (the head,
    // when one is given) linked to the handle's entity; then whether that member may act.
    static bool IsVariantALinkedAlive(CharacterGroupRegistry* registry, const EntityHandle& handle,
                                      const Character* head = nullptr);
};

CharacterGroupRegistry* GetCharacterGroupRegistry();
