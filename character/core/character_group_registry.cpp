#include "character/core/character_group_registry.h"

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "gameplay/pair_link_object.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

constexpr HeapTag kGroupTag{94, 0};

CharacterGroupMember* FindMember(CharacterGroup* group, const EntityHandle& handle) {
    CharacterGroupMember* found = nullptr;
    CharacterGroup::AnyMember(group, [&](CharacterGroupMember& member) {
        if (member.handle == handle) found = &member;
        return found != nullptr;
    });
    return found;
}

void ReleaseGroup(CharacterGroup* group) {
    SlotPool::Destroy(&group->members);
    SlotPool::Construct(&group->members);
    group->kind = -1;
    group->id = 0;
    group->value = 0;
}

constexpr int32_t kPairEquipMode = 5;

// The character's own checks before its group is asked: it may act, it knows nothing that
// holds it, and it heads for the pair's equip mode.
bool MayTakePairHash(const Character* character) {
    if (character->TestState(1)) return false;
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
    if (primary != nullptr && !primary->HasStateC()) return false;
    int32_t mode = 0;
    return *GetModeWord(character, &mode) == kPairEquipMode;
}

}  // namespace

int32_t CharacterGroup::GetValueFor(const CharacterGroup* group, const Character* character) {
    int32_t value = group->value;
    if (character == nullptr) return value;
    const EntityHandle handle = EntityHandle::FromEntity(character);
    AnyMember(group, [&](const CharacterGroupMember& member) {
        if (member.handle == handle && member.role == 2) value |= kRoleTwoBit;
        return false;
    });
    return value;
}

uint64_t* CharacterGroupRegistry::GetGroupStateHash(CharacterGroupRegistry* registry, uint64_t* out,
                                                    const Character* character) {
    *out = 0;
    if (character == nullptr || !MayTakePairHash(character)) return out;
    const EntityHandle handle = EntityHandle::FromEntity(character);
    bool roleTwo = false;
    bool headMayAct = false;
    {
        RwSharedHold hold(&registry->lock);
        for (const CharacterGroup& group : registry->groups) {
            if (group.kind != 1 || group.members.base == nullptr) continue;
            CharacterGroup::AnyMember(&group, [&](const CharacterGroupMember& member) {
                if (member.role == 2 && member.handle == handle) roleTwo = true;
                if (member.role == 1) {
                    const Character* head = Character::Cast(member.handle.Resolve());
                    headMayAct = head != nullptr && !head->IsActionBlocked();
                }
                return false;
            });
        }
    }
    const auto* variant = CharacterVariantC::Cast(const_cast<Character*>(character));
    if (!roleTwo || !headMayAct || variant == nullptr) return out;
    const PairLinkObject* link = PairLinkObject::Resolve(variant->linkObjectHandle);
    if (link != nullptr && link->linkState == PairLinkObject::kLinked) *out = kLinkedPairHash;
    return out;
}

void CharacterGroupRegistry::Init(CharacterGroupRegistry* registry) {
    registry->lock.LockExclusive();
    for (CharacterGroup& group : registry->groups) {
        if (group.members.base != nullptr) SlotPool::Destroy(&group.members);
        SlotPool::Construct(&group.members);
        group.kind = -1;
        group.id = 0;
        group.value = 0;
    }
    registry->lock.UnlockExclusive();
}

void CharacterGroupRegistry::Clear(CharacterGroupRegistry* registry) {
    registry->lock.LockExclusive();
    for (CharacterGroup& group : registry->groups) ReleaseGroup(&group);
    registry->lock.UnlockExclusive();
}

bool CharacterGroupRegistry::FindGroupOf(CharacterGroupRegistry* registry, const Character* character,
                                         int32_t kind, CharacterGroup** out) {
    if (character == nullptr) return false;
    const EntityHandle handle = EntityHandle::FromEntity(character);
    for (CharacterGroup& group : registry->groups) {
        if (group.kind != kind || group.members.base == nullptr) continue;
        if (FindMember(&group, handle) == nullptr) continue;
        *out = &group;
        return true;
    }
    return false;
}

bool CharacterGroupRegistry::AddCharacter(CharacterGroupRegistry* registry, int32_t index, int32_t kind,
                                          Character* character, int32_t role) {
    if (index < 0 || index >= kGroupCount || kind < 0 || kind >= kKindCount || character == nullptr)
        return false;
    registry->lock.LockExclusive();
    CharacterGroup* existing = nullptr;
    CharacterGroup& group = registry->groups[index];
    bool added = false;
    if (!FindGroupOf(registry, character, kind, &existing) && (group.kind == -1 || group.kind == kind)) {
        if (group.members.base == nullptr) {
            SlotPool::Init(&group.members, CharacterGroup::kMemberCapacity, sizeof(CharacterGroupMember),
                           &kGroupTag, 16);
        }
        if (auto* member = static_cast<CharacterGroupMember*>(SlotPool::Alloc(&group.members))) {
            EntityHandle::FromEntity(&member->handle, character);
            member->role = role;
            if (group.kind == -1) {
                group.state = CharacterGroup::kNewGroupState;
                group.id = character->scriptId;
            }
            group.kind = kind;
            added = true;
        }
    }
    registry->lock.UnlockExclusive();
    return added;
}

void CharacterGroupRegistry::RemoveCharacter(CharacterGroupRegistry* registry, const Character* character) {
    if (character == nullptr) return;
    const EntityHandle handle = EntityHandle::FromEntity(character);
    registry->lock.LockExclusive();
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        CharacterGroup* group = nullptr;
        if (!FindGroupOf(registry, character, kind, &group)) continue;
        SlotPool::Free(&group->members, FindMember(group, handle));
        if (group->members.inUse == 0) ReleaseGroup(group);
    }
    registry->lock.UnlockExclusive();
}

void CharacterGroupRegistry::SetGroupStateOf(CharacterGroupRegistry* registry, const Character* character,
                                             uint8_t state) {
    if (character == nullptr) return;
    registry->lock.LockExclusive();
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        CharacterGroup* group = nullptr;
        if (FindGroupOf(registry, character, kind, &group)) group->state = state;
    }
    registry->lock.UnlockExclusive();
}

CharacterGroupRegistry* GetCharacterGroupRegistry() {
    static CharacterGroupRegistry registry;
    static const bool ready = [] {
        for (CharacterGroup& group : registry.groups) {
            SlotPool::Construct(&group.members);
            group.kind = -1;
        }
        return true;
    }();
    (void)ready;
    return &registry;
}

// Only pair groups have per-frame work, and they keep none of their own yet; the shared hold
// orders the visit against joins and removals.
void CharacterGroupRegistry::FrameStep(CharacterGroupRegistry* registry) {
    registry->lock.LockShared();
    registry->lock.UnlockShared();
}

bool CharacterGroupRegistry::IsVariantALinkedAlive(CharacterGroupRegistry* registry,
                                                   const EntityHandle& handle, const Character* head) {
    const WorldEntity* linked = handle.Resolve();
    if (linked == nullptr) return false;
    RwSharedHold hold(&registry->lock);
    for (CharacterGroup& group : registry->groups) {
        if (group.kind < 0) continue;
        const CharacterVariantA* found = nullptr;
        CharacterGroup::AnyMember(&group, [&](const CharacterGroupMember& record) {
            const CharacterVariantA* member = CharacterVariantA::CastAny(record.handle.Resolve());
            if (member != nullptr && (head == nullptr || member == head) &&
                member->linkedId == linked->scriptId)
                found = member;
            return found != nullptr;
        });
        if (found != nullptr) return !found->IsActBlocked();
    }
    return false;
}
