/*
 * Splits a body's equipment, zones and bones between the body and a limb cut from it.
 * SeverBodyPart drives the work: the rule or the hit region names the mesh parts, SpawnPart makes
 * the new entity with a DamageBody of its own, and the attachments are then shown or hidden on
 * both sides. The part's zone table has to be set next, because ApplyInheritedRules reads its keys
 * and ReleaseBones its states. Only the full mode spawns a part, and without one the zone and bone
 * work is not reached.
 */
#include "targeting/damage/sever_body_part.h"

#include <algorithm>

#include "character/character_fwd.h"
#include "engine/core/log.h"
#include "engine/data/damage_data.h"
#include "engine/data/dependency_index.h"
#include "engine/data/named_ref.h"
#include "engine/effects/wound_effects.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"
#include "entities/types/owner_actor_entity.h"
#include "options/spawn_and_track.h"
#include "options/target_eval_record.h"
#include "targeting/damage/damage_application.h"
#include "targeting/damage/damage_lookup.h"
#include "targeting/damage/inventory_entity.h"

namespace {

struct Suffix {
    uint64_t regionKey;
    const char* text;
};
// One suffix per zone that can be cut (zones 1 to 11).
constexpr Suffix kSuffixes[] = {
    {0xe0a58303a5847ea3, "#cut_upper_arm_l"}, {0x8c46982f53f909f2, "#cut_lower_arm_l"},
    {0xaeb046fcf6f8d769, "#cut_upper_arm_r"}, {0xeb3be360b1d19c4c, "#cut_lower_arm_r"},
    {0xb76290b3456cf6e3, "#cut_upper_leg_l"}, {0x52055f4aafe4ebbc, "#cut_lower_leg_l"},
    {0x6a33b3a74fb9abbd, "#cut_upper_leg_r"}, {0xd41ed9b92cd54446, "#cut_lower_leg_r"},
    {0x48372f989dc9d75a, "#cut_head"},        {0x45ceb2f2ba814c22, "#cut_neck"},
    {0xbe6ac5ccc444e6cc, "#cut_body"},
};
// Region key 0, which SpawnPart passes for a candidate without a region, ends here too.
constexpr const char* kDefaultSuffix = "#cut_part";

struct KeyList {
    uint64_t keys[32];
    int32_t count;

    bool Has(uint64_t key) const {
        for (int32_t i = 0; i < count; ++i) {
            if (keys[i] == key) return true;
        }
        return false;
    }
};

// Show and Hide move a key from one set to the other, so that it is not left in both; a key in
// neither set just joins the one asked for.
void Show(DamageBody* body, uint64_t key) {
    DamageBody::KeySet::Remove(&body->hiddenParts, key);
    DamageBody::KeySet::Add(&body->shownParts, key);
}

void Hide(DamageBody* body, uint64_t key) {
    DamageBody::KeySet::Remove(&body->shownParts, key);
    DamageBody::KeySet::Add(&body->hiddenParts, key);
}

// The part's zones by the candidate's preview: the cut zones keep their rule keys, the zones
// the preview loses stay with the body, every other zone is missing on the part; then what
// the body holds of the zones below the cut travels with the part.
BodyZoneTable PartTable(const DamageCandidate* candidate, const BodyZoneTable& current, const DamageRule* u) {
    BodyZoneTable part;
    BodyZoneTable::Reset(&part);
    const BodyZoneTable& preview = candidate->zones;
    // Say the preview has zone 1 Severed, zone 2 Missing and the rest None. The part then starts
    // with zone 1 Severed, zone 2 None and the rest Missing. If the body holds zone 2 as Wounded,
    // the merge below makes it Wounded on the part as well.
    for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone) {
        const ZoneState s = preview.zones[zone].state;
        if (s == ZoneState::Severed) {
            part.zones[zone].state = ZoneState::Severed;
            for (int32_t slot = 0; slot < BodyZoneTable::kKeyCount; ++slot) {
                if ((preview.zones[zone].keyMask & (1u << slot)) != 0)
                    BodyZoneTable::AddKey(&part, zone, preview.ruleKeys[slot]);
            }
        } else if (s == ZoneState::Missing) {
            // None is the mildest state, so whatever the body holds for this zone wins the merge.
            part.zones[zone].state = ZoneState::None;
        } else {
            // Missing is the worst state, so the merge cannot bring back a zone that stays with
            // the body.
            part.zones[zone].state = ZoneState::Missing;
        }
    }
    part.applied = 1;
    // Merging from a copy leaves the body's own table as it is.
    BodyZoneTable copy = current;
    BodyZoneTable::Merge(&part, &copy);
    // The rule's masks override the merged states, and a severed bit beats a missing bit: with
    // pieceSeveredMask 0x2 and pieceMissingMask 0x6, zone 1 becomes Severed and zone 2 Missing.
    if (u->pieceMissingMask != 0 || u->pieceSeveredMask != 0) {
        for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone) {
            if ((u->pieceSeveredMask & (1u << zone)) != 0) {
                part.zones[zone].state = ZoneState::Severed;
            } else if ((u->pieceMissingMask & (1u << zone)) != 0) {
                part.zones[zone].state = ZoneState::Missing;
            }
        }
    }
    // States forced by the masks can leave keys that no live zone uses; their slots are freed
    // here.
    BodyZoneTable::ClearUnusedKeys(&part);
    return part;
}

// Must not be asked about key 0: a free slot holds 0 and would match. ApplyInheritedRules skips 0
// before it calls this.
bool HoldsKey(const BodyZoneTable& table, uint64_t key) {
    for (uint64_t held : table.ruleKeys) {
        if (held == key) return true;
    }
    return false;
}

// The part is an owner actor built of the mesh parts it takes: its definition, filed under its
// name, lists them.
SeveredPartBody* SpawnPart(const WorldEntity* target, const DamageBody* body, const HitRegion* region,
                           const KeyList& cut) {
    TargetEvalRecord description;
    TargetEvalRecord::Init(&description);
    TargetEvalRecord::SetTransform(&description, target->transform);
    const char* suffix = SeverTables::PartSuffix(region != nullptr ? region->key : 0);
    // Name and id depend on the target and the suffix alone, so the same zone cut from the same
    // target gets the same pair each time.
    const uint64_t nameKey = CombineNameHash(target->nameHash, suffix);
    const uint64_t idKey = CombineNameHash(target->scriptId, suffix);
    DependencyEntry entries[DependencyIndex::kEntryCapacity];
    // Mesh parts past the index's capacity are left out of the definition without notice.
    const int32_t partCount = std::min(cut.count, DependencyIndex::kEntryCapacity);
    for (int32_t i = 0; i < partCount; ++i) entries[i] = {cut.keys[i], 1};
    // The spawn parameters refer to the definition by this name, so it is filed before the entity
    // is spawned.
    DependencyIndex::File(nameKey, entries, partCount);
    SpawnParameterSet parameters;
    SpawnParameterSet::Set(&parameters, OwnerActorEntity::kDefinitionKey, TypedValue::MakeKey(nameKey));
    auto* entity = OwnerActorEntity::Cast(
        SpawnAndTrack(&description, nameKey, OwnerActorEntity::kTypeHash, idKey, &parameters));
    if (entity == nullptr) return nullptr;
    // Whatever the new entity already owns is released before its slot is overwritten, since the
    // pointer to it is lost after that.
    if (entity->ownedObject != nullptr) OwnedObject::Release(entity->ownedObject);
    auto* part = new SeveredPartBody(entity);
    entity->ownedObject = part;
    DamageBody& own = part->body;
    Inventory::SetOwner(&part->inventory, entity->GetHandle());
    own.inventory = &part->inventory;
    // The skeleton and the mesh part list are shared with the body by pointer, so that data has to
    // outlive the part.
    own.bodyBits = body->bodyBits;
    own.dismember = body->dismember;
    own.bodyType = body->bodyType;
    own.skeleton = body->skeleton;
    own.modelId = body->modelId;
    own.meshParts = body->meshParts;
    own.meshPartCount = body->meshPartCount;
    for (int32_t list = 0; list < 3; ++list) {
        own.attachments[list] = body->attachments[list];
        own.attachmentCounts[list] = body->attachmentCounts[list];
    }
    entity->team = target->team;
    // Filed only once it is filled in: later helpers get just the entity and reach this body
    // through it, and AttachDamageItem attaches nothing to a body without a model id or an
    // inventory.
    DamageBodies::Attach(entity, &own);
    return part;
}

// The part's own bones are those of the zones it keeps; the body lets go of each but the root.
void ReleaseBones(DamageBody* body, const BodyZoneTable& part, uint64_t root) {
    if (body->skeleton == nullptr) return;
    for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone) {
        if (part.zones[zone].state == ZoneState::Missing || part.zones[zone].state == ZoneState::None)
            continue;
        uint64_t bones[4];
        const int32_t count = GetZoneBoneKeys(bones, zone, false);
        for (int32_t i = 0; i < count; ++i) {
            // Keys the skeleton lacks are skipped, so they take no room in the set. A root of 0
            // means no anchor pair was found and there is no root to spare.
            if (bones[i] == root || Skeleton::FindBone(body->skeleton, bones[i]) < 0) continue;
            DamageBody::KeySet::Add(&body->releasedBones, bones[i]);
        }
    }
}

// The rules the part inherits, looked again on it: those the body holds as they were, the
// others by their look only.
void ApplyInheritedRules(SeveredPartBody* part, const BodyZoneTable& bodyTable) {
    // The loop walks a copy because applying a rule may change the part's own table.
    const BodyZoneTable table = part->body.zones;
    for (uint64_t key : table.ruleKeys) {
        if (key == 0) continue;
        const DamageRule* rule = DamageRules::FindForBody(key, part->body.bodyBits, nullptr);
        if (rule == nullptr) continue;
        DamageCandidate candidate;
        DamageCandidate::Reset(&candidate);
        candidate.rule = rule;
        // Taken from the live table, not the copy, so each rule starts from what the rules before
        // it left.
        candidate.zones = part->body.zones;
        DamageResult ignored;
        uint16_t slots[4] = {};
        // Neither mode is kApplyFull, the one in which SeverBodyPart spawns, so an inherited rule
        // does not cut a further part here.
        ApplyDamageRuleToBody(&ignored, &candidate, const_cast<WorldEntity*>(part->part),
                              HoldsKey(bodyTable, key) ? kApplyAgain : kApplyLookOnly, nullptr, false, slots);
    }
}

}  // namespace

SeveredPartBody::SeveredPartBody(const WorldEntity* entity) : part(entity) {
    DamageBody::Init(&body);
}

// Detaching comes before the members are destroyed; otherwise the registry would still point at a
// body that is gone.
SeveredPartBody::~SeveredPartBody() {
    DamageBodies::Detach(part);
}

DamageBody* SeveredPartBody::Of(WorldEntity* part) {
    // The cast is the filter: characters have a filed damage body too, but are not severed parts.
    return OwnerActorEntity::Cast(part) != nullptr ? DamageBodies::Find(part) : nullptr;
}

// Finds the list by a lower-bound search, which relies on ascending keys, then scans it, so the
// first of two equal anchor keys wins. With four keys and the wanted one at index 2, the range
// goes from 0..4 to 0..2 to 2..2.
uint64_t SeverTables::RootBoneFor(uint64_t anchorKey) {
    const NamedRef ref = NamedRef::InitFromId(kAnchorTable);
    const auto* record = static_cast<const SeverAnchorRecord*>(NamedRef::Get(&ref));
    if (record == nullptr) return 0;
    int32_t low = 0;
    int32_t high = record->count;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (record->keys[middle] < kAnchorListKey) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // The range check comes first: low equals count when the record is empty or all its keys are
    // smaller.
    if (low >= record->count || record->keys[low] != kAnchorListKey) return 0;
    const SeverAnchorList* list = record->lists[low];
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
        if (list->entries[i].anchorKey == anchorKey) return list->entries[i].boneKey;
    }
    return 0;
}

const char* SeverTables::PartSuffix(uint64_t regionKey) {
    for (const Suffix& suffix : kSuffixes) {
        if (suffix.regionKey == regionKey) return suffix.text;
    }
    LogWarning("a severed part of region %016llx takes the default name",
               static_cast<unsigned long long>(regionKey));
    return kDefaultSuffix;
}

// In the full mode the target loses the cut parts to a new entity. In the look-only mode the
// target itself is dressed as the piece. In any other mode the cut parts are just hidden on the
// target.
void SeverBodyPart(const DamageCandidate* candidate, WorldEntity* target, DamageResult* result,
                   const HitEventMessage* /*hit*/, int32_t mode) {
    const DamageRule* u = candidate != nullptr ? candidate->rule : nullptr;
    if (u == nullptr || target == nullptr) return;
    if (CastToCharacter(target) == nullptr && InventoryEntity::Cast(target) == nullptr) return;
    DamageBody* body = DamageBodies::Find(target);
    if (body == nullptr) return;

    KeyList sever{};
    bool maySpawn = false;
    // A rule with its own sever key cuts that one mesh part and may always spawn. Otherwise the
    // region's name list decides what is cut, and a part is spawned only if the rule has an item
    // for it.
    if (u->severKey != 0) {
        sever.keys[sever.count++] = u->severKey;
        maySpawn = true;
    } else {
        const HitRegion* region = candidate->region;
        const NamedRef ref = NamedRef::InitFromId(region != nullptr ? region->severDefinition : 0);
        const auto* names =
            static_cast<const DamageNameList*>(region != nullptr ? NamedRef::Get(&ref) : nullptr);
        if (names == nullptr) return;
        sever.count = BuildMeshPartKeys(sever.keys, body, candidate->sourceKey, names->count, names->names);
        if (sever.count == 0) return;
        maySpawn = u->pieceAttachKey != 0;
    }
    KeyList hide{};
    if (u->hiddenParts.count > 0)
        hide.count = BuildMeshPartKeys(hide.keys, body, candidate->sourceKey, u->hiddenParts.count,
                                       u->hiddenParts.names);
    const uint64_t root = SeverTables::RootBoneFor(u->anchorKey);

    SeveredPartBody* part = nullptr;
    // A failed spawn returns before the body's shown and hidden sets are touched, so the limb does
    // not vanish without its part.
    if (mode == kApplyFull && maySpawn) {
        part = SpawnPart(target, body, candidate->region, sever);
        if (part == nullptr) return;
    }
    WorldEntity* subject =
        mode == kApplyLookOnly ? target : const_cast<WorldEntity*>(part != nullptr ? part->part : nullptr);
    if (subject != nullptr) {
        HideMissingZoneBones(subject);
        if (u->pieceAttachKey != 0) AttachDamageItem(u, subject, 1);
        if (u->woundEffectKey != 0 && u->woundEffectSlot <= 31)
            WoundEffects::Apply(WoundEffects::Registry(), subject, u->woundEffectKey, u->woundEffectSlot);
    }

    // Take attachments A (in hide), B (in sever) and C (in neither). With a spawned part, the part
    // shows B and hides A and C, while the body hides B. In the look-only mode the body shows B,
    // hides C and leaves A alone. Hide is tested first, so a key in both lists counts as hidden.
    for (int32_t i = 0; i < body->attachmentCounts[0]; ++i) {
        const ModelAttachment& attachment = body->attachments[0][i];
        if (attachment.kind != 0) continue;
        const uint64_t k = attachment.sourceKey;
        if (hide.Has(k)) {
            if (part != nullptr) Hide(&part->body, k);
        } else if (sever.Has(k)) {
            if (part != nullptr) Show(&part->body, k);
            if (mode == kApplyLookOnly) {
                Show(body, k);
            } else {
                Hide(body, k);
            }
        } else {
            if (part != nullptr) Hide(&part->body, k);
            if (mode == kApplyLookOnly) Hide(body, k);
        }
    }
    if (part == nullptr) return;

    EntityHandle::FromEntity(&result->severedPart, part->part);
    part->body.zones = PartTable(candidate, body->zones, u);
    BodyZoneTable::ClearUnusedKeys(&part->body.zones);
    // Repeated because the earlier call ran before the part had its zone table.
    HideMissingZoneBones(const_cast<WorldEntity*>(part->part));
    ApplyInheritedRules(part, body->zones);
    ReleaseBones(body, part->body.zones, root);
}
