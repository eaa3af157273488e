/*
 * Keeps characters in a fixed set of keyed groups and ties the head and mate of a pair to each
 * other. Joins run through JoinGroup, which finds or takes a group slot and hands the character to
 * CharacterGroup::AddMember; departures run through RemoveCharacterFromKind, which frees a group
 * once its last member record is gone. Queries and setters locate a group by the script ids of its
 * members. One lock guards this state, and JoinGroup, FindGroupOf and the CharacterGroup methods
 * rely on their caller to hold it. Init must come before the first join, since it builds the
 * member pools that joins reuse.
 */
#include "character/core/character_group_registry.h"

#include "character/class/character.h"
#include "character/core/spawn_flag.h"
#include "character/variants/character_variants.h"
#include "engine/actors/pair_notice.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "events/sorted_key_vector.h"
#include "gameplay/pair_link_object.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// Both the group pool and the member pools inside the groups are set up with this tag.
constexpr HeapTag kGroupTag{CharacterGroupRegistry::kHeap, 0};
constexpr float kPairLinkLength = 1.5f;

// Gives 0 when the handle no longer resolves, so members whose entities are gone all compare equal
// under id 0.
uint64_t ScriptIdOf(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr ? entity->scriptId : 0;
}

bool HoldsScriptId(const CharacterGroup* group, uint64_t scriptId) {
    return CharacterGroup::AnyMember(
        group, [scriptId](const GroupMember& member) { return ScriptIdOf(member.character) == scriptId; });
}

// The first group of any kind holding the character; null for none or no character.
CharacterGroup* FirstGroupOf(CharacterGroupRegistry* registry, const Character* character) {
    if (character == nullptr) return nullptr;
    CharacterGroup* found = nullptr;
    // A character may sit in groups of several kinds at once; the visit stops at the lowest used
    // slot that holds it, whatever the kind.
    CharacterGroupRegistry::ForEachGroup(registry, [&](CharacterGroup& group) {
        if (HoldsScriptId(&group, character->scriptId)) found = &group;
        return found != nullptr;
    });
    return found;
}

// The no-capability flag overrides the stored value with 0. As a pair ANDs these values, one such
// member brings the whole pair's mask down to 0.
int32_t CapabilityOf(const Character* character) {
    const CharacterBase::CapabilityRecord& record = character->capability;
    return (record.flags & CharacterBase::CapabilityRecord::kNoCapability) != 0 ? 0 : record.value;
}

// The head flag wins when a body record has both a head flag and a partner key. A result of 0
// means the character has no pairing role, and AddMember then refuses it for a pair.
int32_t DeriveMemberType(const Character* character) {
    const BodyRecord* body = character->bodyRecord;
    if (body == nullptr) return 0;
    if (body->pairHeadFlag != 0) return GroupMember::kHead;
    return body->pairPartnerKey != 0 ? GroupMember::kMate : 0;
}

// Runs each time AddMember completes a pair, so a replaced head or mate is bound afresh. The old
// target and alert are dropped, each side gets a handle to the other, and the mate's keyed store
// records the bond. The link between the two is spawned only for a nonzero flag and a mate without
// spawn flag one.
void BindPair(CharacterGroup* group, CharacterVariantA* head, CharacterVariantC* mate, uint8_t flag) {
    if (!HasSpawnFlagOne(mate) && flag != 0) SpawnTwoEntityLink(mate, head, kPairLinkLength);
    group->targetLocation = LocationRef{};
    group->alerted = 0;
    group->targetStamp = kNeverTime;
    mate->boundCharacter = EntityHandle::FromEntity(head);
    head->boundCharacter = EntityHandle::FromEntity(mate);
    // Tests the handle stored in the mate two lines above, so that assignment has to come first.
    // IsVariantALinkedAlive later compares this id with the script id of the entity it is asked
    // about.
    head->linkedId = mate->boundCharacter.IsLive() ? mate->scriptId : 0;
    LockedKeyVector* store = mate->GetKeyedStore();
    // The handles are already set by now, so a mate without a store is still bound; it just
    // carries no keys. RemoveMember takes the same two keys out again.
    if (store == nullptr) return;
    SortedKeyInsertResult result;
    const TypedValue bound = TypedValue::MakeBool(true);
    const TypedValue headId = TypedValue::MakeKey(head->scriptId);
    LockedKeyVector::InsertOrAssign(store, &result, &kPairBoundKey, bound);
    LockedKeyVector::InsertOrAssign(store, &result, &kPairHeadKey, headId);
}

}  // namespace

void CharacterGroup::Reset(CharacterGroup* group) {
    // Empties the member pool but keeps its block, which Init allocated once and the next user of
    // this slot needs.
    SlotPool::Reset(&group->members);
    group->key = 0;
    group->kind = 0;
    group->targetScriptId = 0;
    group->targetLocation = LocationRef{};
    group->alerted = 0;
    group->linkControllerActive = 0;
    group->regionFlag = 0;
    group->holdFlag = 0;
    group->anchor = LocationRef{};
    group->targetStamp = kNeverTime;
    group->activityStamp = kNeverTime;
    group->value = 0;
    // All bits set is the neutral start for an AND: the first member's capability value then
    // passes through unchanged.
    group->capabilityMask = -1;
    group->state = kNewGroupState;
}

// Does its work in two stages for a pair: it scans the present members to find the current head
// and mate, then clears the place the newcomer takes. Groups of other kinds skip both and store
// the character as it comes, with no test for an earlier record of the same character.
void CharacterGroup::AddMember(CharacterGroup* group, const EntityHandle& handle, int32_t memberType,
                               uint8_t flag) {
    Character* added = Character::CastAny(handle.ResolveAndTouch());
    if (added == nullptr) return;
    CharacterVariantA* head = nullptr;
    CharacterVariantC* mate = nullptr;
    if (group->kind == kPairKind) {
        // Narrows the mask with every member: starting from -1, a value of 6 gives 6, and a second
        // member with 3 leaves 2, the bits both share.
        group->capabilityMask &= CapabilityOf(added);
        if (memberType == 0) memberType = DeriveMemberType(added);
        bool foreign = false;
        // Members whose entity is gone are passed over. A live member that is neither head nor
        // mate ends the scan and the whole join, since a pair has no place for other types.
        AnyMember(group, [&](const GroupMember& member) {
            WorldEntity* entity = member.character.ResolveAndTouch();
            if (entity == nullptr) return false;
            if (member.memberType == GroupMember::kMate) {
                mate = CharacterVariantC::CastAny(entity);
            } else if (member.memberType == GroupMember::kHead) {
                head = CharacterVariantA::CastAny(entity);
            } else {
                foreign = true;
                return true;
            }
            auto* other = Character::CastAny(entity);
            // The script id test keeps a character that joins again from being linked to itself.
            // Otherwise the two capability records point at each other, unless the present member
            // has spawn flag one.
            if (other != nullptr && other->scriptId != added->scriptId && !HasSpawnFlagOne(other)) {
                other->capability.linkedHandle = EntityHandle::FromEntity(added);
                added->capability.linkedHandle = EntityHandle::FromEntity(other);
            }
            return false;
        });
        if (foreign) return;
        // The previous holder of the role leaves before the new one is stored, so a character
        // joining twice in the same role does not end up with two records. This waits until the
        // scan is over because RemoveMember frees slots of the pool being walked.
        if (memberType == GroupMember::kHead) {
            if (head != nullptr) RemoveMember(group, EntityHandle::FromEntity(head));
            head = CharacterVariantA::CastAny(added);
        } else if (memberType == GroupMember::kMate) {
            if (mate != nullptr) RemoveMember(group, EntityHandle::FromEntity(mate));
            mate = CharacterVariantC::CastAny(added);
        } else {
            return;
        }
    }
    // A full group refuses: the pool holds 4 members.
    auto* member = static_cast<GroupMember*>(SlotPool::Alloc(&group->members));
    if (member == nullptr) {
        LogWarning("character group %llx is full; character %llx not added",
                   static_cast<unsigned long long>(group->key),
                   static_cast<unsigned long long>(added->scriptId));
        return;
    }
    member->character = EntityHandle::FromEntity(added);
    member->memberType = memberType;
    // Either pointer is null while the partner is absent or when a cast to the needed variant gave
    // nothing. The record is kept in both cases, and binding waits for a later join that finds
    // both.
    if (group->kind == kPairKind && head != nullptr && mate != nullptr) BindPair(group, head, mate, flag);
}

// Compares by script id, so a handle that no longer resolves has id 0 and takes out the records
// whose own entities are gone.
int32_t CharacterGroup::RemoveMember(CharacterGroup* group, const EntityHandle& handle) {
    const uint64_t scriptId = ScriptIdOf(handle);
    // Goes on after a match, because groups of kinds 0 and 2 can hold several records of one
    // character.
    for (uint32_t i = 0; i < group->members.capacity; ++i) {
        if (!group->members.occupancy.Test(i)) continue;
        auto* member = static_cast<GroupMember*>(SlotPool::RecordAt(&group->members, i));
        if (ScriptIdOf(member->character) != scriptId) continue;
        if (WorldEntity* entity = member->character.ResolveAndTouch()) {
            auto* character = Character::CastAny(entity);
            LockedKeyVector* store = character != nullptr ? character->GetKeyedStore() : nullptr;
            if (store != nullptr) {
                LockedKeyVector::Remove(store, &kPairBoundKey);
                LockedKeyVector::Remove(store, &kPairHeadKey);
            }
        }
        SlotPool::Free(&group->members, member);
    }
    // Counts the records still in use, including those whose entity no longer resolves.
    // RemoveCharacterFromKind frees the group when this reaches 0.
    return static_cast<int32_t>(group->members.inUse);
}

// The stored value is not changed; the mate bit is added to a copy. With a group value of 1 the
// mate gets 5 (1 | 4) and the head gets 1. A null character gets the plain value.
int32_t CharacterGroup::GetValueFor(const CharacterGroup* group, const Character* character) {
    int32_t value = group->value;
    if (character == nullptr) return value;
    AnyMember(group, [&](const GroupMember& member) {
        if (member.memberType == GroupMember::kMate && ScriptIdOf(member.character) == character->scriptId)
            value |= kRoleTwoBit;
        return false;
    });
    return value;
}

namespace {

// Expects the lock held and the heap scope pushed, as Release and Init do. The first step empties
// the pools through Shutdown, which takes the lock exclusive again, so that hold must be able to
// nest within one thread. The base tests let it run on a registry that has no block yet.
void ReleaseLocked(CharacterGroupRegistry* registry) {
    if (registry->groups.base != nullptr) CharacterGroupRegistry::Shutdown(registry);
    // Each group's member pool lives in its own block: free those before the groups' block.
    for (uint64_t i = 0; registry->groups.base != nullptr && i < registry->groups.capacity; ++i)
        SlotPool::Destroy(&static_cast<CharacterGroup*>(SlotPool::RecordAt(&registry->groups, i))->members);
    // Destroying and then constructing leaves the pool in its starting form, ready for another
    // Init.
    SlotPool::Destroy(&registry->groups);
    SlotPool::Construct(&registry->groups);
}

}  // namespace

void CharacterGroupRegistry::Release(CharacterGroupRegistry* registry) {
    RwExclusiveHold hold(&registry->lock);
    const int32_t heap = CharacterGroupRegistry::kHeap;
    HeapScope::Push(&heap);
    ReleaseLocked(registry);
    HeapScope::Pop();
}

// May be called again on a registry in use: the counters and pair notices start over, and the
// earlier blocks are given back before new ones are made. The heap scope is pushed around both
// steps and must be popped on every way out.
void CharacterGroupRegistry::Init(CharacterGroupRegistry* registry) {
    RwExclusiveHold hold(&registry->lock);
    GetCounts() = Counts{};
    ResetPairApartNotices();
    const int32_t heap = kHeap;
    HeapScope::Push(&heap);
    ReleaseLocked(registry);
    // When the group block cannot be set up, the loop is skipped and no group is built.
    if (SlotPool::Init(&registry->groups, kGroupCount, sizeof(CharacterGroup), &kGroupTag, 16)) {
        // Takes every slot once so that each group gets its own member pool. The pool was just
        // made with exactly this many slots.
        for (int32_t i = 0; i < kGroupCount; ++i) {
            auto* group = static_cast<CharacterGroup*>(SlotPool::Alloc(&registry->groups));
            SlotPool::Construct(&group->members);
            group->targetLocation = LocationRef{};
            SlotPool::Init(&group->members, CharacterGroup::kMemberCapacity, sizeof(GroupMember), &kGroupTag,
                           16);
            CharacterGroup::Reset(group);
        }
        // Hands all the slots back while their contents stay in place. Later joins depend on that:
        // JoinGroup only resets the group it gets from Alloc and never builds a member pool.
        SlotPool::Reset(&registry->groups);
    }
    HeapScope::Pop();
}

void CharacterGroupRegistry::Shutdown(CharacterGroupRegistry* registry) {
    RwExclusiveHold hold(&registry->lock);
    // The member pools are emptied first because ForEachGroup visits used slots only; once the
    // group pool is reset, no group would be visited.
    CharacterGroupRegistry::ForEachGroup(registry, [](CharacterGroup& group) {
        SlotPool::Reset(&group.members);
        return false;
    });
    SlotPool::Reset(&registry->groups);
}

// The key alone decides which group is used, so `kind` matters only when a new group is made. The
// new group is taken after the visit has ended, so the pool does not change while it is being
// walked.
void CharacterGroupRegistry::JoinGroup(CharacterGroupRegistry* registry, Character* character, uint64_t key,
                                       int32_t kind, int32_t memberType, uint8_t flag) {
    if (character == nullptr) return;
    const EntityHandle handle = EntityHandle::FromEntity(character);
    bool joined = false;
    CharacterGroupRegistry::ForEachGroup(registry, [&](CharacterGroup& group) {
        if (group.key != key) return false;
        CharacterGroup::AddMember(&group, handle, memberType, flag);
        // Set once the group is found, whether or not AddMember took the character, so the join
        // counter counts calls that reached a group and not members stored.
        joined = true;
        return true;
    });
    if (joined) {
        ++GetCounts().joins;
        return;
    }
    auto* group = static_cast<CharacterGroup*>(SlotPool::Alloc(&registry->groups));
    if (group == nullptr) {
        ++GetCounts().refusedJoins;
        LogWarning("all %d character groups are in use; group %llx not created", kGroupCount,
                   static_cast<unsigned long long>(key));
        return;
    }
    // The slot may still hold the fields of an earlier group, so they are cleared before the new
    // key and kind go in.
    CharacterGroup::Reset(group);
    group->kind = kind;
    group->key = key;
    CharacterGroup::AddMember(group, handle, memberType, flag);
    ++GetCounts().joins;
}

void CharacterGroupRegistry::JoinGroupLocked(CharacterGroupRegistry* registry, Character* character,
                                             uint64_t key, int32_t kind, int32_t memberType, uint8_t flag) {
    RwExclusiveHold hold(&registry->lock);
    JoinGroup(registry, character, key, kind, memberType, flag);
}

// Head and mate meet under one key, in either order of arrival. If a head has script id 700 and
// its mate's partner key is 700, whichever comes first creates group 700 and the other joins it,
// which binds them. A character with both a partner key and a head flag ends up in two pair
// groups, one in each role.
void CharacterGroupRegistry::JoinPairGroups(CharacterGroupRegistry* registry, Character* character) {
    if (character == nullptr || character->bodyRecord == nullptr) return;
    const BodyRecord* body = character->bodyRecord;
    RwExclusiveHold hold(&registry->lock);
    if (body->pairPartnerKey != 0)
        JoinGroup(registry, character, body->pairPartnerKey, CharacterGroup::kPairKind, GroupMember::kMate,
                  1);
    if (body->pairHeadFlag != 0)
        JoinGroup(registry, character, character->scriptId, CharacterGroup::kPairKind, GroupMember::kHead, 1);
}

bool CharacterGroupRegistry::FindGroupOf(CharacterGroupRegistry* registry, const Character* character,
                                         int32_t kind, CharacterGroup** out) {
    *out = nullptr;
    if (character == nullptr) return false;
    CharacterGroupRegistry::ForEachGroup(registry, [&](CharacterGroup& group) {
        if (group.kind != kind) return false;
        if (HoldsScriptId(&group, character->scriptId)) *out = &group;
        return *out != nullptr;
    });
    return *out != nullptr;
}

// Leaves the first group of the kind that holds the character, and does nothing when there is
// none. If others remain in a pair, the pair's shared data is worked out again from them.
void CharacterGroupRegistry::RemoveCharacterFromKind(CharacterGroupRegistry* registry, Character* character,
                                                     int32_t kind) {
    if (character == nullptr) return;
    RwExclusiveHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    if (!FindGroupOf(registry, character, kind, &group)) return;
    if (CharacterGroup::RemoveMember(group, EntityHandle::FromEntity(character)) == 0) {
        SlotPool::Free(&registry->groups, group, 0);
        return;
    }
    if (kind != CharacterGroup::kPairKind) return;
    // An AND cannot be undone for one member, so the mask is rebuilt from those who stay. With
    // members of 6 and 3 the mask was 2; once the one with 3 has left, it is -1 & 6 = 6.
    group->capabilityMask = -1;
    CharacterGroup::AnyMember(group, [group](const GroupMember& member) {
        if (const Character* other = Character::CastAny(member.character.Resolve()))
            group->capabilityMask &= CapabilityOf(other);
        return false;
    });
    // Asked of the type record, not by a cast: a leaving character may be in its destructor.
    if (IsOfClass(character->typeRecord, CharacterVariantA::Descriptor()))
        character->statusFlags[kPairEngagedByte] &= static_cast<uint8_t>(~kPairEngagedBit);
}

void CharacterGroupRegistry::RemoveCharacter(CharacterGroupRegistry* registry, Character* character) {
    // The lock is taken and released once per kind, so other threads may use the registry between
    // two kinds.
    for (int32_t kind = 0; kind < kKindCount; ++kind) RemoveCharacterFromKind(registry, character, kind);
}

void CharacterGroupRegistry::SetGroupValueOf(CharacterGroupRegistry* registry, const Character* character,
                                             int32_t value) {
    RwExclusiveHold hold(&registry->lock);
    if (CharacterGroup* group = FirstGroupOf(registry, character)) group->value = value;
}

void CharacterGroupRegistry::SetGroupStateOf(CharacterGroupRegistry* registry, const Character* character,
                                             uint8_t state) {
    RwExclusiveHold hold(&registry->lock);
    if (CharacterGroup* group = FirstGroupOf(registry, character)) group->state = state;
}

// A new target clears the alert raised for the old one and is stamped with the character's current
// time. A null character finds no group, so the function returns before that time is asked for.
void CharacterGroupRegistry::SetGroupTargetOf(CharacterGroupRegistry* registry, const Character* character,
                                              const LocationRef& location) {
    RwExclusiveHold hold(&registry->lock);
    CharacterGroup* group = FirstGroupOf(registry, character);
    if (group == nullptr) return;
    group->alerted = 0;
    group->targetLocation = location;
    group->targetStamp = Character::NowOfCharacter(character);
}

void CharacterGroupRegistry::StampGroupOf(CharacterGroupRegistry* registry, const Character* character) {
    RwExclusiveHold hold(&registry->lock);
    if (CharacterGroup* group = FirstGroupOf(registry, character))
        group->activityStamp = Character::NowOfCharacter(character);
}

// The elapsed time is ignored; the group's activity simply restarts at the character's current
// time.
void CharacterGroupRegistry::NoteIdleTimeOut(CharacterGroupRegistry* registry, const Character* character,
                                             GameTime /*elapsed*/) {
    StampGroupOf(registry, character);
}

void CharacterGroupRegistry::NoteLinkedEntityAt(CharacterGroupRegistry* registry, const Character* character,
                                                const Vec4& position) {
    SetGroupTargetOf(registry, character, LocationRef::At(position));
}

void CharacterGroupRegistry::MarkGroupsOf(CharacterGroupRegistry* registry, const Character* character) {
    if (character == nullptr) return;
    RwExclusiveHold hold(&registry->lock);
    // The visit never stops early, so unlike the setters it reaches the character's groups of
    // every kind.
    CharacterGroupRegistry::ForEachGroup(registry, [character](CharacterGroup& group) {
        if (HoldsScriptId(&group, character->scriptId)) group.alerted = 1;
        return false;
    });
}

// Works on squared distances, so the limit of 100 means 10 units, with the limit itself left out.
// A target offset by (6, 0, 7) gives 85 and alerts the group; (6, 0, 8) gives exactly 100 and does
// not.
void CharacterGroupRegistry::MarkGroupsNear(CharacterGroupRegistry* registry, const Vec4& point) {
    RwExclusiveHold hold(&registry->lock);
    CharacterGroupRegistry::ForEachGroup(registry, [&point](CharacterGroup& group) {
        if (!LocationRef::IsValid(group.targetLocation)) return false;
        const Vec4 d = LocationRef::GetPosition(group.targetLocation) - point;
        if (d.x * d.x + d.y * d.y + d.z * d.z < kMarkNearDistanceSq) group.alerted = 1;
        return false;
    });
}

namespace {

constexpr int32_t kPairEquipMode = 5;

// The character's own checks before its group is asked: it may act, it knows nothing that
// holds it, and it heads for the pair's equip mode.
bool MayTakePairHash(const Character* character) {
    if (character->TestState(1)) return false;
    // Having no primary record is fine; a record stops the character only while it lacks state C.
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
    if (primary != nullptr && !primary->HasStateC()) return false;
    int32_t mode = 0;
    return *GetModeWord(character, &mode) == kPairEquipMode;
}

}  // namespace

uint64_t* CharacterGroupRegistry::GetGroupStateHash(CharacterGroupRegistry* registry, uint64_t* out,
                                                    const Character* character) {
    *out = 0;
    // The tests that need no group data come first, so a character that fails them costs no lock.
    if (character == nullptr || !MayTakePairHash(character)) return out;
    bool isMate = false;
    bool headMayAct = false;
    {
        RwSharedHold hold(&registry->lock);
        CharacterGroupRegistry::ForEachGroup(registry, [&](CharacterGroup& group) {
            if (group.kind != CharacterGroup::kPairKind) return false;
            CharacterGroup::AnyMember(&group, [&](const GroupMember& member) {
                if (member.memberType == GroupMember::kMate &&
                    ScriptIdOf(member.character) == character->scriptId)
                    isMate = true;
                if (member.memberType == GroupMember::kHead) {
                    const Character* head = Character::Cast(member.character.Resolve());
                    headMayAct = head != nullptr && !head->IsActionBlocked();
                }
                return false;
            });
            return false;
        });
    }
    // From here on only the character and its link object are read, so the shared hold has already
    // ended.
    const auto* variant = CharacterVariantC::Cast(const_cast<Character*>(character));
    if (!isMate || !headMayAct || variant == nullptr) return out;
    const PairLinkObject* link = PairLinkObject::Resolve(variant->linkObjectHandle);
    if (link != nullptr && link->linkState == PairLinkObject::kLinked) *out = kLinkedPairHash;
    return out;
}

bool CharacterGroupRegistry::IsVariantALinkedAlive(CharacterGroupRegistry* registry,
                                                   const EntityHandle& handle, const Character* head) {
    const WorldEntity* linked = handle.Resolve();
    if (linked == nullptr) return false;
    RwSharedHold hold(&registry->lock);
    const CharacterVariantA* found = nullptr;
    CharacterGroupRegistry::ForEachGroup(registry, [&](CharacterGroup& group) {
        // Groups without a valid target are skipped, so a linked pair with nothing to go for does
        // not count.
        if (!LocationRef::IsValid(group.targetLocation)) return false;
        CharacterGroup::AnyMember(&group, [&](const GroupMember& record) {
            const CharacterVariantA* member = CharacterVariantA::CastAny(record.character.Resolve());
            if (member != nullptr && (head == nullptr || member == head) &&
                member->linkedId == linked->scriptId)
                found = member;
            // One match ends the member visit, and the test below repeats it to end the group
            // visit as well.
            return found != nullptr;
        });
        return found != nullptr;
    });
    // Still under the shared hold, which lasts to the end of the function. The member is chosen by
    // its link alone; being blocked makes the answer false and does not start a search for
    // another.
    return found != nullptr && !found->IsActionBlocked();
}

bool CharacterGroupRegistry::GetTargetReaction(CharacterGroupRegistry* registry, const Character* character,
                                               int32_t* out) {
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    // FindGroupOf takes no lock itself, so it can run under the shared hold here. A false answer
    // from this function leaves `out` as the caller set it.
    if (!FindGroupOf(registry, character, CharacterGroup::kPairKind, &group) || group->targetScriptId == 0)
        return false;
    const Character* target = nullptr;
    // The target is looked up among the pair's own members, so a target id that no member has any
    // more gives false.
    CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
        if (ScriptIdOf(member.character) != group->targetScriptId) return false;
        target = Character::CastAny(member.character.Resolve());
        return true;
    });
    if (target == nullptr || target == character) return false;
    *out = 0;
    // A blocked reaction is tested first and wins: a blocked character that also knows something
    // gets 2, not 5.
    if (character->IsGroupReactionBlocked()) {
        *out = 2;
    } else if (Character::GetPrimaryKnowledgeRecord(character) != nullptr ||
               target->pendingModuleIndex == 57 || target->pendingModuleIndex == 20) {
        *out = 5;
    }
    return true;
}

void CharacterGroupRegistry::Update(CharacterGroupRegistry* registry) {
    RwExclusiveHold hold(&registry->lock);
    // Answers false for every group so that one call reaches all pairs. The counter grows per pair
    // and per call: one pair over 600 calls gives 600 updates.
    CharacterGroupRegistry::ForEachGroup(registry, [registry](CharacterGroup& group) {
        if (group.kind != CharacterGroup::kPairKind) return false;
        UpdatePair(registry, &group);
        ++GetCounts().pairUpdates;
        return false;
    });
}

CharacterGroupRegistry::Counts& CharacterGroupRegistry::GetCounts() {
    static Counts counts;
    return counts;
}

int32_t CharacterGroupRegistry::CountGroups(CharacterGroupRegistry* registry, int32_t kind) {
    RwSharedHold hold(&registry->lock);
    int32_t count = 0;
    CharacterGroupRegistry::ForEachGroup(registry, [&](CharacterGroup& group) {
        if (group.kind == kind) ++count;
        return false;
    });
    return count;
}

// Having both roles filled is not enough: the head's stored handle must also name the present
// mate. The head's side alone is compared.
int32_t CharacterGroupRegistry::CountBoundPairs(CharacterGroupRegistry* registry) {
    RwSharedHold hold(&registry->lock);
    int32_t count = 0;
    CharacterGroupRegistry::ForEachGroup(registry, [&](CharacterGroup& group) {
        if (group.kind != CharacterGroup::kPairKind) return false;
        const CharacterVariantA* head = nullptr;
        const CharacterVariantC* mate = nullptr;
        CharacterGroup::AnyMember(&group, [&](const GroupMember& member) {
            if (member.memberType == GroupMember::kHead)
                head = CharacterVariantA::CastAny(member.character.Resolve());
            if (member.memberType == GroupMember::kMate)
                mate = CharacterVariantC::CastAny(member.character.Resolve());
            return false;
        });
        if (head != nullptr && mate != nullptr && head->boundCharacter == EntityHandle::FromEntity(mate))
            ++count;
        return false;
    });
    return count;
}

CharacterGroupRegistry* GetCharacterGroupRegistry() {
    static CharacterGroupRegistry registry;
    // A static initializer runs once, on the first call, so the pool is constructed before anyone
    // gets the pointer and is not constructed again by later calls.
    static const bool ready = [] {
        SlotPool::Construct(&registry.groups);
        return true;
    }();
    (void)ready;
    return &registry;
}

namespace {

// "character groups: 0 of kind 0, 1 of kind 1 (1 pairs bound), 0 of kind 2; 2 joins (0 refused),
// 600 pair updates (600 with a target, 1 target requests, 1 apart notices), 1 lost-target events"
std::string DescribeGroups() {
    // Each count takes and releases the shared lock on its own, and the counters are read without
    // it, so figures in one line may come from slightly different moments.
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    const CharacterGroupRegistry::Counts& counts = CharacterGroupRegistry::GetCounts();
    return std::to_string(CharacterGroupRegistry::CountGroups(registry, 0)) + " of kind 0, " +
           std::to_string(CharacterGroupRegistry::CountGroups(registry, 1)) + " of kind 1 (" +
           std::to_string(CharacterGroupRegistry::CountBoundPairs(registry)) + " pairs bound), " +
           std::to_string(CharacterGroupRegistry::CountGroups(registry, 2)) + " of kind 2; " +
           std::to_string(counts.joins) + " joins (" + std::to_string(counts.refusedJoins) + " refused), " +
           std::to_string(counts.pairUpdates) + " pair updates (" + std::to_string(counts.targetChoices) +
           " with a target, " + std::to_string(counts.targetRequests) + " target requests, " +
           std::to_string(PairApartNotices()) + " apart notices), " +
           std::to_string(counts.lostTargetEvents) + " lost-target events";
}

// Ties the text to its heading in the run summary; nothing else here refers to this constant.
const RunSummary::Registration kGroupSummary{"character groups", &DescribeGroups};

}  // namespace
