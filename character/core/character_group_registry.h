#pragma once

// The registry of character groups: 16 groups of up to 4 members, each with a 64-bit key and
// a kind (0 to 2). Kind-1 groups are pairs, a head and a mate keyed by the head's script id,
// bound to each other while both are present and updated once per frame. Members are found
// by the script id of their live entity, so a replaced entity with the same id stays a member.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/slot_pool.h"

class Character;
class CharacterVariantA;
class CharacterVariantC;

struct GroupMember {
    static constexpr int32_t kHead = 1;
    static constexpr int32_t kMate = 2;

    EntityHandle character;
    int32_t memberType;  // 1 pair head, 2 pair mate; any value in groups of kinds 0 and 2
};

struct CharacterGroup {
    static constexpr uint32_t kMemberCapacity = 4;
    static constexpr int32_t kPairKind = 1;
    static constexpr uint8_t kNewGroupState = 3;

    // The word a member's group value starts from, and the bit a mate adds to it.
    static constexpr int32_t kRoleTwoBit = 0x4;

    uint64_t key;  // for a pair, the head's script id
    SlotPool members;
    int32_t kind;
    uint64_t targetScriptId;  // the pair's current target; 0 = none
    LocationRef targetLocation;
    GameTime targetStamp;
    GameTime activityStamp;
    int32_t value;  // a one-shot command from script for a pair: 1, 2 or 3
    uint8_t state;
    uint8_t alerted;
    uint8_t linkControllerActive;
    uint8_t regionFlag;
    int32_t capabilityMask;  // for a pair, the AND of its members' capability values
    // Set while the group takes no part in its members' ambient life; the joint the members
    // wander about.
    uint8_t holdFlag;
    LocationRef anchor;

    // Back to the state of a fresh group: no members, no target, state 3, mask -1.
    static void Reset(CharacterGroup* group);
    // Adds the handle's live character with the member type (0 for a pair: taken from the
    // character's pairing fields), binding head and mate once both are present. The caller
    // holds the registry's lock exclusive.
    static void AddMember(CharacterGroup* group, const EntityHandle& handle, int32_t memberType,
                          uint8_t flag);
    // Removes every member with the handle entity's script id, and their binding keys; the
    // members left. The caller holds the lock exclusive.
    static int32_t RemoveMember(CharacterGroup* group, const EntityHandle& handle);

    // The value the group gives the character's move requests: the base value, with the
    // mate bit for a mate. The caller holds the registry's lock.
    static int32_t GetValueFor(const CharacterGroup* group, const Character* character);

    // Visits the member records in bit order until the visit answers true; answers whether
    // one did. The caller holds the registry's lock.
    template <typename Visit>
    static bool AnyMember(const CharacterGroup* group, Visit&& visit) {
        for (uint32_t i = 0; i < group->members.capacity; ++i) {
            if (!group->members.occupancy.Test(i)) continue;
            if (visit(*static_cast<GroupMember*>(SlotPool::RecordAt(&group->members, i)))) return true;
        }
        return false;
    }
};

// The key the mate of a bound pair holds 1 under, and the key of its head's script id.
constexpr uint64_t kPairBoundKey = 0xa35f6138f36c2c6d;
constexpr uint64_t kPairHeadKey = 0xb7417be8e9acb07;

// How a pair treats its target: the request kinds for a chosen character whose mode word is
// 0, another value or 5, and the distances and thresholds of the pair update.
struct RelationStyleRecord {
    uint64_t requestKindDefault;
    uint64_t requestKindOther;
    uint64_t requestKindMode5;
    float headReach;
    float mateReach;
    float mateReachTimed;
    float targetReach;
    float apartDistance;
    // What the members' ambient life takes its timings from (seconds): how long a visit lasts,
    // how old a knowledge record must be, how recent a visit colours a cue, and the interval
    // between cues.
    float visitDuration;
    float minKnowledgeAge;
    float cueRecency;
    float cueIntervalMin;
    float cueIntervalMax;
    float followDuration;
    int32_t reserved32;
};
static_assert(sizeof(RelationStyleRecord) == 72, "eighteen 32-bit words");

// The record filed for the character's relation to the local player (one for no character or
// a team the player's tests hostile to, one for the rest), else the built-in defaults.
RelationStyleRecord* GetRelationStyleRecord(RelationStyleRecord* out, const Character* character);

// The bit of a character's status byte 10 that says its pair is engaged: the pair update sets
// it, leaving the pair clears it.
constexpr uint8_t kPairEngagedBit = 0x02;
constexpr int32_t kPairEngagedByte = 10;

struct CharacterGroupRegistry {
    static constexpr int32_t kGroupCount = 16;
    static constexpr int32_t kHeap = 94;
    static constexpr int32_t kKindCount = 3;

    RwLock lock;
    SlotPool groups;

    // Visits the used groups in bit order until the visit answers true. The caller holds the
    // lock.
    template <typename Visit>
    static void ForEachGroup(CharacterGroupRegistry* registry, Visit&& visit) {
        for (uint32_t i = 0; i < registry->groups.capacity; ++i) {
            if (!registry->groups.occupancy.Test(i)) continue;
            if (visit(*static_cast<CharacterGroup*>(SlotPool::RecordAt(&registry->groups, i)))) return;
        }
    }

    // Under the lock sets up the 16 groups and their member pools (heap 94); the pool starts
    // with every group free.
    static void Init(CharacterGroupRegistry* registry);
    // Under the lock empties every group's member pool, then the group pool.
    static void Shutdown(CharacterGroupRegistry* registry);
    // Under the lock gives back every group's member pool and the groups' block, leaving no
    // group: for the end of a program whose heaps then go, so a later Init frees nothing.
    static void Release(CharacterGroupRegistry* registry);
    // Puts the character into the group of the key (whatever its kind), creating one of `kind`
    // when none holds the key; with all 16 in use, one warning and nothing joined. The caller
    // holds the lock exclusive.
    static void JoinGroup(CharacterGroupRegistry* registry, Character* character, uint64_t key, int32_t kind,
                          int32_t memberType, uint8_t flag);
    static void JoinGroupLocked(CharacterGroupRegistry* registry, Character* character, uint64_t key,
                                int32_t kind, int32_t memberType, uint8_t flag);
    // Under the lock: joins the pair its partner key names as mate, then its own as head.
    static void JoinPairGroups(CharacterGroupRegistry* registry, Character* character);
    // The first group of `kind` holding a member with the character's script id; the caller
    // holds the lock.
    static bool FindGroupOf(CharacterGroupRegistry* registry, const Character* character, int32_t kind,
                            CharacterGroup** out);
    // Under the lock, once per kind 0, 1, 2: leaves that group; a group left empty is freed.
    static void RemoveCharacter(CharacterGroupRegistry* registry, Character* character);
    static void RemoveCharacterFromKind(CharacterGroupRegistry* registry, Character* character, int32_t kind);

    // Setters of the first group (in bit order, any kind) holding the character. They take the
    // lock exclusive: two writers of one group's fields would race under a shared hold.
    static void SetGroupValueOf(CharacterGroupRegistry* registry, const Character* character, int32_t value);
    static void SetGroupStateOf(CharacterGroupRegistry* registry, const Character* character, uint8_t state);
    static void SetGroupTargetOf(CharacterGroupRegistry* registry, const Character* character,
                                 const LocationRef& location);
    static void StampGroupOf(CharacterGroupRegistry* registry, const Character* character);
    // Every group holding the character, or whose valid target lies near the point, is alerted.
    static void MarkGroupsOf(CharacterGroupRegistry* registry, const Character* character);
    static constexpr float kMarkNearDistanceSq = 100.0f;
    static void MarkGroupsNear(CharacterGroupRegistry* registry, const Vec4& point);

    // The hash a pair mate's move requests carry: kLinkedPairHash for a variant-C mate that
    // may act, heads for its equip mode 5 and whose head is live and may act, while its link
    // object is linked; else 0. Takes the lock shared.
    static constexpr uint64_t kLinkedPairHash = 0xa6bf719a4602b0bc;
    static uint64_t* GetGroupStateHash(CharacterGroupRegistry* registry, uint64_t* out,
                                       const Character* character);
    // Under the lock shared: a member of a group with a valid target is a live variant-A
    // character (the head, when one is given) linked to the handle's entity; then whether
    // that member may act.
    static bool IsVariantALinkedAlive(CharacterGroupRegistry* registry, const EntityHandle& handle,
                                      const Character* head = nullptr);
    // How the character reacts to its pair's target: 2 when its group reaction is blocked,
    // 5 when it knows something or the target member heads for module 57 or 20, else 0; false
    // without a pair target other than itself.
    static bool GetTargetReaction(CharacterGroupRegistry* registry, const Character* character, int32_t* out);
    // Once per frame from the world update: the pair update of every pair group. The lock is
    // taken exclusive, as the setters take it, since the update writes group fields.
    static void Update(CharacterGroupRegistry* registry);

    // The pair update of one pair group (the caller holds the lock), and its parts.
    static void UpdatePair(CharacterGroupRegistry* registry, CharacterGroup* group);
    static bool ChooseTarget(CharacterGroupRegistry* registry, CharacterGroup* group, Character** chosen,
                             uint8_t keep);
    // Gives every live member a request naming the chosen character (by its mode word's kind)
    // unless it is the pair's target itself; without a target the members' requests are
    // cleared. Requests that name someone outside the pair, and the members' own kinds, stay.
    static void ApplyTarget(CharacterGroupRegistry* registry, CharacterGroup* group, Character* chosen);
    static bool IsPairNear(CharacterGroupRegistry* registry, CharacterVariantC* mate, CharacterVariantA* head,
                           GameTime* stamp);
    static bool IsPairApart(CharacterGroupRegistry* registry, CharacterVariantC* mate,
                            CharacterVariantA* head, const CharacterGroup* group);
    static void RaisePairEvent(CharacterGroupRegistry* registry, CharacterVariantC* mate,
                               CharacterVariantA* head, float delay);
    // A head without a live, unblocked partner takes the nearest free mate of its team that it
    // knows of. Takes the world lock shared, releases it, then the registry lock exclusive.
    static void FindMateForHead(CharacterGroupRegistry* registry, CharacterVariantA* head);
    // A variant-A member's group has been idle for `elapsed` while the member knows of
    // something: its group's activity restarts from now. Takes the lock exclusive.
    static void NoteIdleTimeOut(CharacterGroupRegistry* registry, const Character* character,
                                GameTime elapsed);
    // A variant-A character entering the world without its bound character: its group's target
    // becomes the place of the entity it is linked to.
    static void NoteLinkedEntityAt(CharacterGroupRegistry* registry, const Character* character,
                                   const Vec4& position);

    // What the registry did since its last Init, for the run's summary.
    struct Counts {
        uint64_t pairUpdates = 0;
        uint64_t joins = 0;
        uint64_t refusedJoins = 0;
        uint64_t lostTargetEvents = 0;
        uint64_t targetChoices = 0;   // pair updates that chose a target
        uint64_t targetRequests = 0;  // requests handed to members for their pair's target
    };
    static Counts& GetCounts();
    static int32_t CountGroups(CharacterGroupRegistry* registry, int32_t kind);
    static int32_t CountBoundPairs(CharacterGroupRegistry* registry);
};

CharacterGroupRegistry* GetCharacterGroupRegistry();
