/*
 * Carries out a chosen damage candidate on a body: its look, effects, attached items, debris,
 * loose bones and zone states. ApplyDamageRuleToBody drives the rest; it refuses what the body
 * does not allow before changing anything, finds the anchor, runs the steps the mode permits and
 * merges the candidate's zones near the end. Steps that compare old and new zones therefore have
 * to run before that merge, and those that show the new state after it. The helpers share the
 * DamageBody found from the target, whose key sets collect hidden and shown parts, released and
 * hidden bones, overlays and material keys. The result's severity rises as the steps succeed and
 * decides at the end whether the body's event store is marked.
 */
#include "targeting/damage/damage_application.h"

#include <atomic>
#include <cmath>

#include "engine/core/log.h"
#include "engine/data/named_ref.h"
#include "engine/effects/debris_entity.h"
#include "engine/effects/effect_entity.h"
#include "engine/effects/wound_effects.h"
#include "engine/world/entity_look.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/sorted_key_vector.h"
#include "navigation/inventory.h"
#include "options/options_services.h"
#include "targeting/damage/damage_body.h"
#include "targeting/damage/damage_lookup.h"
#include "targeting/damage/hit_event_message.h"
#include "targeting/damage/sever_body_part.h"
#include "targeting/damage/triple_buffer.h"
#include "world/attached_state.h"

namespace {

// Zero means no class has been set, and the restricted mode then refuses every body. Relaxed order
// is enough because the value stands alone and publishes no other data.
std::atomic<uint32_t> g_restrictedClassBit{0};

// In the restricted mode a body must be of the class the global names.
bool RestrictionAllows(const WorldEntity* target) {
    if (!OptionsAsk::IsRestrictedMode()) return true;
    const uint32_t bit = g_restrictedClassBit.load(std::memory_order_relaxed);
    return bit != 0 && target->typeRecord != nullptr && target->typeRecord->HasBit(bit);
}

// Also the first zone key of zone 9. It serves an anchored rule that names no key, and spawns for
// regions of a kind other than 0 and 2.
constexpr uint64_t kFallbackAnchorParameter = 0x48372f989dc9d75a;
// The anchor parameter of zone 11, where a kind-2 region's spawn falls back to.
constexpr uint64_t kBodyAnchorParameter = 0xbe6ac5ccc444e6cc;
// Debris of the lower legs, never shown once that leg is missing.
constexpr uint64_t kZone8Debris = 0x2cf02db5f1a5ca5d;
constexpr uint64_t kZone6Debris = 0x2cf02fb5f1a5cdc3;
constexpr int32_t kDebrisSettleMode = 3;
// An anchor parameter with this index has a transform but no record, so it changes neither the
// anchor key nor a wound slot.
constexpr uint16_t kNoRecord = 0xffff;
// The effect slot a status effect names when it fills none, the value read as 0, and the
// weight every status effect is set with.
constexpr uint32_t kNoEffectSlot = 31;
constexpr uint32_t kUnsetEffectValue = 0xffffffffu;
constexpr float kEffectWeight = 1.0f;
// An item attached by a rule that is not anchored is added with these flags.
constexpr int32_t kUnanchoredItemFlags = 16;
// The vector property the model's tint goes to, and the blend every parameter set here takes.
constexpr int32_t kTintProperty = 11;
constexpr float kDefaultParameterBlend = 1.0f;
// Items of this class take the body's wounds and the attachment record of the part they sit on.
constexpr uint64_t kWoundedItemClass = 0xaa1e203558ea19cd;
// The mesh flag an attached item shares with its body.
constexpr uint32_t kSharedMeshFlag = 0x800;
// What an item attached in the restricted mode is marked with.
constexpr uint64_t kRestrictedItemParameter = 0x367314994eee81eb;
constexpr uint64_t kRestrictedItemValue = 0x84a9d5a4e30d4a8a;

// The bones below a severed zone that come loose with it; zones 6 and 8 keep the bone at
// the end of their own list, which stays with the body.
struct ReleaseList {
    int32_t count;
    uint64_t bones[4];
};
// An upper limb zone lists every bone of its lower zone, while a lower zone leaves out its own
// first bone: zone 5 releases all four bones of zone 6, zone 6 only the middle two.
constexpr ReleaseList kSeveredRelease[BodyZoneTable::kZoneCount] = {
    {0, {}},
    {2, {0x083017c71debf63b, 0x0f8fe2f80927b397}},
    {1, {0x0f8fe2f80927b397}},
    {2, {0x2950bb040960d515, 0xf164c82adc8fd1b1}},
    {1, {0xf164c82adc8fd1b1}},
    {4, {0x78c11121f30a230b, 0x61212bb72e527fd3, 0x7613f909fef96ca2, 0xb35089339429a0b0}},
    {2, {0x61212bb72e527fd3, 0x7613f909fef96ca2}},
    {4, {0x32e5af0ee7ca6d65, 0x1932141f23d602f1, 0x229c93152722f404, 0x9235c0b22295b632}},
    {2, {0x1932141f23d602f1, 0x229c93152722f404}},
    {0, {}},
    {0, {}},
    {0, {}},
    {0, {}},
    {0, {}},
};

// Overlays of zones 0 to 11 at Severed and at Missing (0 after the last).
constexpr uint64_t kZone0MissingOverlays[2] = {0x5a1e0f3c7b2d4e61, 0x5a1e0f3c7b2d4e62};
// Zones 1 and 3 have no overlay when severed, though they have one when missing.
constexpr uint64_t kSeveredOverlays[12][1] = {
    {0xfe1766d9cdefba25},
    {0},
    {0x71288ea74a4dd033},
    {0},
    {0x7128aca74a4e032d},
    {0x8eb6b2b8027d225e},
    {0xca8456afa2cb2c6f},
    {0x8eb6bcb8027d335c},
    {0xca844cafa2cb1b71},
    {0},
    {0},
    {0},
};
// A missing zone does not also get its severed row, so keys wanted in both states are repeated
// here, as in zone 0.
constexpr uint64_t kMissingOverlays[12][3] = {
    {0xfe1766d9cdefba25, kZone0MissingOverlays[0], kZone0MissingOverlays[1]},
    {0xfc66b10f6999b034, 0, 0},
    {0x71288ea74a4dd033, 0, 0},
    {0xfc66970f69998406, 0, 0},
    {0x7128aca74a4e032d, 0, 0},
    {0x8eb6b2b8027d225e, 0xd0f249939fbd6c52, 0},
    {0xca8456afa2cb2c6f, 0, 0},
    {0x8eb6bcb8027d335c, 0xd0f25b939fbd8ae8, 0},
    {0xca844cafa2cb1b71, 0, 0},
    {0x82d5d67636f69a16, 0xc5c9655e7ef165b3, 0},
    {0x82d5d67636f69a16, 0xc5c9655e7ef165b3, 0},
    {0xbe4e244d07e89b83, 0xd5d7a1a0fb15d5e4, 0},
};

constexpr uint64_t kDirectionParameter = 0x8f5a36f841ad92b1;
constexpr uint64_t kIntegerParameters[3] = {0x7f3ae307d3cc1f67, 0x2ca6370c3cad1f4e, 0xc1d0c8a352edd6b9};
constexpr uint64_t kScaleParameter = 0xf32285b01fabde69;
constexpr uint64_t kSpawnParameterA = 0x8c30080da895c1f4;
constexpr uint64_t kSpawnParameterB = 0x8c300b0da895c70d;
constexpr uint64_t kSpawnScaleParameter = 0xea11573f1af59eb5;
// Compared in squared form with a vector's dot product, so lengths up to 0.0001 count as no
// direction and no square root is needed for the test.
constexpr float kSmallLength = 1e-4f;
constexpr float kMinEffectScale = 0.0f;
constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
// Bits of an effect entry's flags.
constexpr uint8_t kEffectNeedsActiveHit = 1u << 0;
constexpr uint8_t kEffectWhileDown = 1u << 2;
constexpr uint8_t kEffectWhileUp = 1u << 3;

// The four slots list the effect groups already used. The caller owns them, so passing the same
// array to several applications lets a group spawn once across them.
bool HasGroup(const uint16_t slots[4], uint16_t group) {
    for (int32_t i = 0; i < 4; ++i) {
        if (slots[i] == group) return true;
    }
    return false;
}

// Zero marks a free slot, which is why group 0 means ungrouped. When all four are taken the group
// is not recorded and does not hold back later entries.
void TakeGroup(uint16_t slots[4], uint16_t group) {
    for (int32_t i = 0; i < 4; ++i) {
        if (slots[i] != 0) continue;
        slots[i] = group;
        return;
    }
}

// The Hamilton product a times b, so the order of the arguments matters. With b at (0, 0, 0, 1)
// the result is a.
Quat Compose(const Quat& a, const Quat& b) {
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Where an effect entry goes: the anchor, or a bone the skeleton knows, moved and turned by
// the entry's offsets; at the target's own position when it asks for the aim point.
Transform PlaceEffect(const DamageEffectEntry& entry, const DamageBody* body, const WorldEntity* target,
                      const Transform& anchor) {
    // The anchor stays in force when the entry names no bone or the skeleton lacks it.
    Transform placement = anchor;
    if (entry.boneKey != 0 && body->skeleton != nullptr) {
        const int32_t bone = Skeleton::FindBone(body->skeleton, entry.boneKey);
        if (bone >= 0) Skeleton::GetBoneTransform(body->skeleton, bone, &placement);
    }
    // The offset is turned by the rotation as it stands here, before the entry's own rotation
    // offset is added; swapping the two steps would move the effect.
    if (entry.offset != nullptr)
        placement.position = placement.position + Transform::Rotate(&placement, *entry.offset);
    if (entry.rotationOffset != nullptr)
        placement.rotation = Compose(placement.rotation, *entry.rotationOffset);
    // A usable orientation replaces the rotation outright, including the rotation offset just
    // applied. A near-zero one is passed over, since it gives no direction.
    if (entry.orientation != nullptr &&
        Dot3(*entry.orientation, *entry.orientation) > kSmallLength * kSmallLength)
        Quat::FromDirection(&placement.rotation, *entry.orientation, kUpAxis, Quat::kLookAlong);
    // This comes last so that it overrides the bone and the offset; the rotation worked out above
    // is kept.
    if (entry.atAimPoint != 0) placement.position = target->transform.position;
    return placement;
}

bool IsHeavy(const DamageRule* rule) {
    return !DamageRule::IsLight(rule);
}

bool AnyZoneMissing(const BodyZoneTable& table) {
    for (const BodyZone& zone : table.zones) {
        if (zone.state == ZoneState::Missing) return true;
    }
    return false;
}

// Releases the named bone when the skeleton has it; whether it had.
bool ReleaseBone(DamageBody* body, uint64_t bone) {
    if (body->skeleton == nullptr || Skeleton::FindBone(body->skeleton, bone) < 0) return false;
    DamageBody::KeySet::Add(&body->releasedBones, bone);
    return true;
}

void AddOverlays(DamageBody* body, const BodyZoneTable& table) {
    // The overlay tables have twelve rows, so zones 12 and 13 must not be looked up. Keys are only
    // added here, so overlays from an earlier state stay on the body.
    for (int32_t zone = 0; zone < 12; ++zone) {
        const ZoneState state = table.zones[zone].state;
        if (state == ZoneState::Severed) {
            if (kSeveredOverlays[zone][0] != 0)
                DamageBody::KeySet::Add(&body->overlays, kSeveredOverlays[zone][0]);
        } else if (state == ZoneState::Missing) {
            for (uint64_t key : kMissingOverlays[zone]) {
                if (key != 0) DamageBody::KeySet::Add(&body->overlays, key);
            }
        }
    }
}

// The anchor transform, and the anchor key the anchor parameter's record gives.
Transform AnchorOf(DamageBody* body, const WorldEntity* target, const DamageRule* rule,
                   DamageResult* result) {
    // Without any parameters the anchor is the origin, not the target's place, and the anchor key
    // is left alone.
    if (body->parameterCount == 0) return Transform{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    uint64_t name = BodyZones::kDefaultAnchorBone;
    bool recordSlot = false;
    if (rule->anchored != 0) {
        name = rule->anchorKey != 0 ? rule->anchorKey : kFallbackAnchorParameter;
        // A wound slot is recorded only when the rule names its own anchor key, not when the
        // fallback name stands in.
        recordSlot = rule->anchorKey != 0 && rule->recordWoundSlot != 0;
    }
    const DamageAnchorParameter* parameter = DamageBody::FindParameter(body, name);
    // The target's own transform serves when the named parameter is absent; the anchor key the
    // caller took from the hit bone then remains.
    if (parameter == nullptr) return target->transform;
    if (parameter->index != kNoRecord) {
        // Overwrites the key the caller took from the first impact, so an anchor record outranks
        // the bone that was hit.
        result->anchorKey = parameter->recordKey;
        if (recordSlot) WoundEffects::SetSlot(WoundEffects::Registry(), target, parameter->index);
    }
    return parameter->transform;
}

// The rule's status effect, resolved through its reference, fills an effect slot; slot 31
// means none.
void ApplySlotEffect(DamageBody* body, uint64_t effectKey) {
    const NamedRef ref = NamedRef::InitFromId(effectKey);
    const auto* record = static_cast<const EffectSlotValue*>(NamedRef::Get(&ref));
    if (record == nullptr || record->index == kNoEffectSlot) return;
    const uint32_t value = record->value == kUnsetEffectValue ? 0 : record->value;
    DamageBody::SetEffectSlot(body, record->index, kEffectWeight, value);
}

// The rule's spawn at a full application: on the hit bone when the candidate has one, else at
// the anchor parameter the region names (falling back by the region's kind).
void SpawnAtBody(const DamageCandidate* candidate, WorldEntity* target, const DamageBody* body) {
    const DamageRule* u = candidate->rule;
    const auto* bone = static_cast<const BoneRecord*>(candidate->bone);
    if (bone != nullptr) {
        EffectEntity::Spawn(u->spawnKey, target->GetHandle(), bone->name, target->transform);
        return;
    }
    const HitRegion* v = candidate->region;
    if (v != nullptr && body->parameterCount > 0) {
        // A kind-0 region goes to the default anchor whatever key it carries.
        const uint64_t name = v->kind == 0 ? BodyZones::kDefaultAnchorBone : v->key;
        const DamageAnchorParameter* parameter = DamageBody::FindParameter(body, name);
        if (parameter == nullptr) {
            // The second try is for regions whose own key was not found: kind 2 goes to zone 11's
            // parameter, other nonzero kinds to the zone 9 one. Kind 0 has no further name to try.
            const uint64_t fallback = v->kind == 0   ? BodyZones::kDefaultAnchorBone
                                      : v->kind == 2 ? kBodyAnchorParameter
                                                     : kFallbackAnchorParameter;
            parameter = DamageBody::FindParameter(body, fallback);
        }
        if (parameter != nullptr) {
            // Bone 0 is passed because the parameter's transform alone gives the place.
            EffectEntity::Spawn(u->spawnKey, target->GetHandle(), 0, parameter->transform);
            return;
        }
    }
    LogWarning("a damage rule's spawn %016llx found no place on its body",
               static_cast<unsigned long long>(u->spawnKey));
}

}  // namespace

// Tells whether at least one effect was spawned, which the caller turns into severity 1. The
// rule's entry list is filtered and grouped; the single effectSpawnKey effect is not.
bool SpawnDamageEffects(const DamageCandidate* candidate, WorldEntity* target, const HitEventMessage* hit,
                        const Transform& anchor, uint16_t groupSlots[4]) {
    const DamageRule* u = candidate->rule;
    const DamageBody* body = DamageBodies::Find(target);
    if (u == nullptr || body == nullptr) return false;
    bool spawned = false;
    const bool down = target->IsOutOfAction();
    for (int32_t i = 0; i < u->effects.count; ++i) {
        const DamageEffectEntry& entry = u->effects.entries[i];
        if ((entry.flags & kEffectWhileDown) != 0 && !down) continue;
        // The two tests are independent: an entry with neither flag spawns in both states, and one
        // with both flags spawns in neither.
        if ((entry.flags & kEffectWhileUp) != 0 && down) continue;
        // A body that is down passes this test even when the candidate cannot act; one still up
        // needs canAct.
        if ((entry.flags & kEffectNeedsActiveHit) != 0 && !down && candidate->canAct == 0) continue;
        if (entry.group != 0 && HasGroup(groupSlots, entry.group)) continue;
        const Transform placement = PlaceEffect(entry, body, target, anchor);
        const BoneRecord* bone = static_cast<const BoneRecord*>(candidate->bone);
        // An effect at the aim point is not tied to the hit bone, as its position was taken from
        // the target itself.
        const uint64_t ownerBone = entry.atAimPoint == 0 && bone != nullptr ? bone->name : 0;
        EffectEntity* effect =
            EffectEntity::Spawn(entry.effectType, target->GetHandle(), ownerBone, placement);
        // A failed spawn leaves before the group is taken, so a later entry of the same group
        // still gets its chance.
        if (effect == nullptr) continue;
        if (hit != nullptr && hit->impactCount > 0 && effect->acceptsDirection != 0) {
            Vec4 direction;
            if (entry.direction != nullptr &&
                Dot3(*entry.direction, *entry.direction) > kSmallLength * kSmallLength) {
                // Scaled to length one; the test above keeps the division away from zero.
                direction = *entry.direction * (1.0f / std::sqrt(Dot3(*entry.direction, *entry.direction)));
            } else {
                // Without a direction of its own the entry uses the first impact's, turned by the
                // placement's rotation, so a bone or rotation offset changes it too.
                direction = Transform::Rotate(&placement, hit->impacts[0].direction);
            }
            EffectEntity::SetParameter(effect, kDirectionParameter, TypedValue::MakeVector(direction));
        }
        for (int32_t p = 0; p < 3; ++p) {
            // Negative means unset, while 0 is a real value and is passed on.
            if (entry.parameters[p] >= 0)
                EffectEntity::SetParameter(effect, kIntegerParameters[p],
                                           TypedValue::MakeInt(entry.parameters[p]));
        }
        // Here 0 leaves the effect's scale untouched, unlike effectScale below, where 0 is set and
        // only a negative value is skipped.
        if (entry.scale > kMinEffectScale)
            EffectEntity::SetParameter(effect, kScaleParameter, TypedValue::MakeFloat(entry.scale));
        if (entry.group != 0) TakeGroup(groupSlots, entry.group);
        spawned = true;
    }
    if (u->effectSpawnKey != 0) {
        // This effect has no owner and sits at the plain anchor, without the offsets an entry may
        // add.
        if (EffectEntity* effect = EffectEntity::Spawn(u->effectSpawnKey, EntityHandle{}, 0, anchor)) {
            if (u->effectParams != nullptr) {
                EffectEntity::SetParameter(effect, kSpawnParameterA,
                                           TypedValue::MakeInt(static_cast<int32_t>(u->effectParams[0])));
                EffectEntity::SetParameter(effect, kSpawnParameterB,
                                           TypedValue::MakeInt(static_cast<int32_t>(u->effectParams[1])));
            }
            if (u->effectScale >= 0.0f)
                EffectEntity::SetParameter(effect, kSpawnScaleParameter,
                                           TypedValue::MakeFloat(u->effectScale));
            spawned = true;
        }
    }
    return spawned;
}

// Takes away the items and parts of rules the body is about to lose. It compares the body's
// present zones with the candidate's, so it must run before they are merged; afterwards the old
// keys could already be gone.
void RemoveZoneRuleItems(WorldEntity* target, const DamageCandidate* candidate) {
    DamageBody* body = DamageBodies::Find(target);
    if (body == nullptr) return;
    const BodyZoneTable& current = body->zones;
    bool loses = false;
    for (uint64_t key : current.ruleKeys) {
        if (key == 0) continue;
        bool kept = false;
        // With current keys A and B against candidate keys A and C, B is not found and the body
        // loses something. Slot positions do not matter.
        for (uint64_t next : candidate->zones.ruleKeys) kept = kept || next == key;
        loses = loses || !kept;
    }
    if (!loses) return;
    for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone) {
        const ZoneState s = candidate->zones.zones[zone].state;
        const ZoneState c = current.zones[zone].state;
        // Only zones that end up missing, or were severed and stay so, give up items; a wounded or
        // newly severed zone keeps them. In a zone that qualifies, all its keys are handled,
        // including ones the candidate retains.
        if (s != ZoneState::Missing && !(s == ZoneState::Severed && c == ZoneState::Severed)) continue;
        for (int32_t slot = 0; slot < BodyZoneTable::kKeyCount; ++slot) {
            if ((current.zones[zone].keyMask & (1u << slot)) == 0) continue;
            const uint64_t key = current.ruleKeys[slot];
            const DamageRule* rule = DamageRules::FindForBody(key, body->bodyBits, nullptr);
            // A rule not found by the body's bits may belong to something attached to it, so the
            // sources of its kind-0 attachments are tried until one knows the key.
            for (int32_t a = 0; rule == nullptr && a < body->attachmentCounts[0]; ++a) {
                const ModelAttachment& attachment = body->attachments[0][a];
                if (attachment.kind == 0) rule = DamageRules::FindForSource(key, attachment.sourceKey);
            }
            if (rule == nullptr) continue;
            // A body without an inventory has nothing of the rules to give up.
            if (body->inventory == nullptr) return;
            // Both names are removed because AttachDamageItem can have added either, depending on
            // its which argument.
            Inventory::RemoveByName(body->inventory, rule->pieceAttachKey);
            Inventory::RemoveByName(body->inventory, rule->attachKey);
            if (rule->shownPart != 0) {
                // Reverses what applying the rule did: the part leaves the shown set and enters
                // the hidden one.
                DamageBody::KeySet::Remove(&body->shownParts, rule->shownPart);
                DamageBody::KeySet::Add(&body->hiddenParts, rule->shownPart);
            }
        }
    }
}

int32_t SpawnDamageDebris(const DamageRule* rule, const WorldEntity* target, const DamageBody* body,
                          const Transform& anchor) {
    const uint32_t altMask = rule->debrisAltBodyMask;
    // The body must have every bit of the mask: type 0b0110 takes the alternative list for mask
    // 0b0100 but not for 0b1100. A zero mask is ruled out first, as it would match any type.
    const bool alt = body->bodyType != 0 && altMask != 0 && (body->bodyType & altMask) == altMask;
    const DamageKeyList* list = alt ? rule->debrisListAlt : rule->debrisList;
    if (list == nullptr) return 0;
    DebrisEntity::Descriptor();  // the spawner finds the class by its type hash
    int32_t spawned = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const uint64_t key = list->keys[i];
        // These are the body's states before the caller merges this hit's zones, so a leg that the
        // candidate's zones mark missing can still shed its debris.
        if (key == kZone8Debris && body->zones.zones[8].state == ZoneState::Missing) continue;
        if (key == kZone6Debris && body->zones.zones[6].state == ZoneState::Missing) continue;
        SpawnParams params;
        SpawnParams::ConstructAt(&params, DebrisEntity::kTypeHash, nullptr, anchor);
        SpawnParams::Init(&params);
        params.flags = DebrisEntity::kPlacementFlag;
        // The debris key travels in the spawn parameters, so it has to be set before SpawnEntity
        // is called.
        SpawnParameterSet::Set(&params.parameters, DebrisEntity::kDebrisKeyParameter,
                               TypedValue::MakeKey(key));
        DebrisEntity* debris = DebrisEntity::Cast(SpawnEntity(&params));
        // A failed spawn is skipped and not counted; the rest of the list still goes on.
        if (debris == nullptr) continue;
        debris->Initialise();
        debris->team = target->team;
        // The pieces copy the body's team, material parameters and tint so that they match what
        // they broke from, before they are settled.
        for (int32_t p = 0; body->modelParameters != nullptr && p < body->modelParameters->count; ++p) {
            const DamageParameterValue& parameter = body->modelParameters->entries[p];
            debris->SetMaterialParameter(parameter.key, parameter.value);
        }
        if (body->modelTint != nullptr) debris->SetTint(*body->modelTint);
        debris->Settle(kDebrisSettleMode, 0.0f);
        ++spawned;
    }
    return spawned;
}

// Works as a visitor: true asks for the next part, false stops with the part left in found. Hidden
// parts and parts with another anchored word are passed over, and found stays null when nothing
// fits.
bool MatchAttachmentPart(const void* /*ignored*/, const ModelPart* part, AttachmentPartSearch* context) {
    const DamageBody* body = DamageBodies::Find(context->target);
    if (body == nullptr || body->meshParts == nullptr) return true;
    if (DamageBody::KeySet::Contains(&body->hiddenParts, part->key) || part->anchored != context->anchored)
        return true;
    context->found = part;
    return false;
}

namespace {

// Every active material override of the body's mesh records, as the current frame holds them.
void CopyActiveOverrides(const DamageBody* body, const WorldEntity* item) {
    for (int32_t r = 0; r < body->meshRecordCount; ++r) {
        const MeshOverrideRecord* record = body->meshRecords[r];
        for (int32_t slot = 0; record != nullptr && slot < MeshOverrideRecord::kSlotCount; ++slot) {
            // Empty records and empty slots are normal and are skipped; within an entry only
            // overrides whose active value is 1 are copied.
            if (record->slots[slot] == nullptr) continue;
            const MeshOverrideEntry* entry = TripleBuffer::GetCurrent(record->slots[slot]);
            for (const MaterialOverride& o : entry->overrides) {
                if (o.active == 1) Entity::SetMaterialParameter(item, o.key, o.value, o.blend, o.flag);
            }
        }
    }
}

// The attachment record of the first part shown on the body that shares the rule's anchored
// word goes to the item, when it has data.
void ApplyPartAttachment(const DamageBody* body, const WorldEntity* target, const DamageRule* rule,
                         const WorldEntity* item) {
    AttachmentPartSearch search{target, rule->anchored, nullptr};
    for (int32_t i = 0; i < body->modelPartCount; ++i) {
        if (!MatchAttachmentPart(nullptr, &body->modelParts[i], &search)) break;
    }
    if (search.found == nullptr) return;
    for (int32_t i = 0; i < body->attachmentMatchCount; ++i) {
        const AttachmentMatchRecord& match = body->attachmentMatches[i];
        // The first record for the part settles the matter: if it has no data, later records for
        // the same part are not tried.
        if (match.partKey != search.found->key) continue;
        if (match.data != nullptr) Entity::ApplyAttachmentRecord(item, match.data);
        return;
    }
}

}  // namespace

// Adds the rule's item to the body's inventory and dresses it to match the body. Null comes back
// when the body has no model or inventory, or when the item cannot be added or resolved, so the
// caller must check.
WorldEntity* AttachDamageItem(const DamageRule* rule, WorldEntity* target, int32_t which) {
    DamageBody* body = DamageBodies::Find(target);
    if (rule == nullptr || body == nullptr || body->modelId == 0 || body->inventory == nullptr)
        return nullptr;
    const uint64_t key = which == 0 ? rule->attachKey : rule->pieceAttachKey;
    // An item of the same name is removed first, so applying a rule again replaces it instead of
    // adding a second.
    Inventory::RemoveByName(body->inventory, key);
    if (!Inventory::AddByName(body->inventory, key, rule->anchored == 0 ? kUnanchoredItemFlags : 0))
        return nullptr;
    // AddByName only reports success, so the new item is looked up again by name to reach its
    // entity.
    const InventoryItem* added =
        Inventory::GetItem(body->inventory, Inventory::FindIndexByName(body->inventory, key));
    WorldEntity* item = added != nullptr ? added->entity.Resolve() : nullptr;
    if (item == nullptr) return nullptr;
    if (body->modelTint != nullptr) Entity::SetVectorProperty(item, kTintProperty, *body->modelTint);
    CopyActiveOverrides(body, item);
    // Written after the mesh overrides, so for a key found in both the model's parameter is the
    // later write.
    for (int32_t p = 0; body->modelParameters != nullptr && p < body->modelParameters->count; ++p) {
        const DamageParameterValue& parameter = body->modelParameters->entries[p];
        Entity::SetMaterialParameter(item, parameter.key, parameter.value, kDefaultParameterBlend, 1);
    }
    if (IsKindOf(item->GetHandle(), kWoundedItemClass)) {
        WoundEffects::RegisterItem(WoundEffects::Registry(), target, item);
        ApplyPartAttachment(body, target, rule, item);
    }
    if ((body->meshFlags & kSharedMeshFlag) != 0) Entity::AddMeshFlags(item, kSharedMeshFlag);
    if (OptionsAsk::IsRestrictedMode())
        Entity::SetMaterialParameter(item, kRestrictedItemParameter, kRestrictedItemValue,
                                     kDefaultParameterBlend, 0);
    return item;
}

void HideMissingZoneBones(WorldEntity* target) {
    DamageBody* body = DamageBodies::Find(target);
    if (body == nullptr || body->skeleton == nullptr) return;
    for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone) {
        if (body->zones.zones[zone].state != ZoneState::Missing) continue;
        uint64_t bones[4];
        // Zone 11 is asked for here, so its bones are hidden when it is missing; the release step
        // in ApplyDamageRuleToBody leaves it out.
        const int32_t count = GetZoneBoneKeys(bones, zone, true);
        for (int32_t i = 0; i < count; ++i) {
            // Bones the skeleton does not have are left out of the set.
            if (Skeleton::FindBone(body->skeleton, bones[i]) >= 0)
                DamageBody::KeySet::Add(&body->hiddenBones, bones[i]);
        }
    }
}

void SetRestrictedDamageClassBit(uint32_t bitIndex) {
    g_restrictedClassBit.store(bitIndex, std::memory_order_relaxed);
}

uint32_t GetRestrictedDamageClassBit() {
    return g_restrictedClassBit.load(std::memory_order_relaxed);
}

// Applies one candidate and reports what happened. Full mode runs every step; look-only skips the
// attached item, message, bone release and zone merge, and any other mode skips just the rule's
// spawn, effects and debris. Part visibility, material keys and overlays are handled in all modes.
// The early returns come before the body is touched and leave the result zeroed.
DamageResult* ApplyDamageRuleToBody(DamageResult* out, const DamageCandidate* candidate, WorldEntity* target,
                                    int32_t mode, const HitEventMessage* hit, bool heavyChange,
                                    uint16_t groupSlots[4]) {
    *out = DamageResult{};
    const DamageRule* u = candidate != nullptr ? candidate->rule : nullptr;
    DamageBody* body = DamageBodies::Find(target);
    if (u == nullptr || target == nullptr || body == nullptr || !RestrictionAllows(target)) return out;
    const HitRegion* v = candidate->region;
    const bool heavy = IsHeavy(u);
    // With bit 0 of dismember clear the body must not lose parts: a rule or region that severs is
    // refused, and so is a candidate with any missing zone, whatever the rule's weight.
    if ((body->dismember & 1u) == 0) {
        if (heavy && GetHitDamageTypes(hit) == kUntypedKind2Damage) return out;
        if (u->severKey != 0 || (v != nullptr && v->severDefinition != 0) || AnyZoneMissing(candidate->zones))
            return out;
    }
    out->region = v;
    out->ruleValue = u->resultTag;
    if (hit != nullptr && hit->impactCount > 0) {
        // A first guess at the anchor key; AnchorOf may replace it, so this has to come before
        // that call.
        if (const BoneRecord* bone = ReferenceId::Resolve(hit->impacts[0].bone)) out->anchorKey = bone->name;
    }
    const Transform anchor = AnchorOf(body, target, u, out);
    // Has to stay ahead of the merge below, since it needs the body's old keys and states.
    if (heavyChange) RemoveZoneRuleItems(target, candidate);
    if (u->woundEffectKey != 0 && u->woundEffectSlot <= 31)
        WoundEffects::Apply(WoundEffects::Registry(), target, u->woundEffectKey, u->woundEffectSlot);
    if (u->statusEffect != 0) ApplySlotEffect(body, u->statusEffect);
    if (mode == kApplyFull && u->spawnKey != 0) SpawnAtBody(candidate, target, body);

    if (u->hiddenParts.count > 0) {
        uint64_t parts[32];
        const int32_t count =
            BuildMeshPartKeys(parts, body, candidate->sourceKey, u->hiddenParts.count, u->hiddenParts.names);
        for (int32_t i = 0; i < count; ++i) DamageBody::KeySet::Add(&body->hiddenParts, parts[i]);
    }
    // Done after the rule's hidden parts, so a part named in both ends up shown. A model without
    // that attachment is left as it is.
    if (u->shownPart != 0 && ModelHasAttachment(body, 0, u->shownPart)) {
        DamageBody::KeySet::Remove(&body->hiddenParts, u->shownPart);
        DamageBody::KeySet::Add(&body->shownParts, u->shownPart);
    }
    // Severity 1 is set first and later steps overwrite it, so effects never lower a stronger
    // outcome.
    if (mode == kApplyFull && SpawnDamageEffects(candidate, target, hit, anchor, groupSlots))
        out->severity = 1;
    ++body->lookChangeNotices;
    body->lookChanged = 1;
    if (u->attachKey != 0 && mode != kApplyLookOnly) {
        const WorldEntity* item = AttachDamageItem(u, target, 0);
        out->attached = item != nullptr ? item->GetHandle() : EntityHandle{};
        out->severity = 2;
    }
    // A light rule does not sever here even when it carries a sever key.
    if (heavy && (u->severKey != 0 || (v != nullptr && v->severDefinition != 0))) {
        out->severity = 3;
        SeverBodyPart(candidate, target, out, hit, mode);
    }
    for (int32_t i = 0; i < u->parameters.count; ++i)
        DamageBody::KeySet::Add(&body->materialKeys, u->parameters.entries[i].key);
    if (mode == kApplyFull) SpawnDamageDebris(u, target, body, anchor);
    if (u->messageKey != 0 && mode != kApplyLookOnly) {
        TypedValue answer;
        SendNamedMessage(&answer, EntityHandle{}, u->messageKey, target->GetHandle());
    }

    if (mode != kApplyLookOnly) {
        if (u->missingMask != 0) {
            for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone) {
                // A mask of 0b110 picks zones 1 and 2 and releases the two bones of each that the
                // skeleton has. Bit 11 releases nothing, because zone 11 is not asked for.
                if ((u->missingMask & (1u << zone)) == 0) continue;
                uint64_t bones[4];
                const int32_t count = GetZoneBoneKeys(bones, zone, false);
                for (int32_t i = 0; i < count; ++i) ReleaseBone(body, bones[i]);
            }
            out->severity = 3;
        } else if (u->severKey == 0) {
            // Used when the rule has neither a missing mask nor a sever key: the severed zones of
            // the candidate itself decide which bones come loose.
            for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone) {
                if (candidate->zones.zones[zone].state != ZoneState::Severed) continue;
                const ReleaseList& list = kSeveredRelease[zone];
                for (int32_t i = 0; i < list.count; ++i) {
                    // Counts as a lost part only if the skeleton really has one of the bones.
                    if (ReleaseBone(body, list.bones[i])) out->severity = 3;
                }
            }
        }
    }

    // In look-only mode this copy stays unmerged, so the overlays below follow the state the body
    // already has.
    BodyZoneTable table = body->zones;
    if (mode != kApplyLookOnly) {
        BodyZoneTable::Merge(&table, &candidate->zones);
        body->zones = table;
        // Zones that have just gone missing still hold mask bits after the merge; this clears
        // them, zone 0 aside, and frees slots for later rules.
        BodyZoneTable::ClearUnusedKeys(&body->zones);
    }
    AddOverlays(body, table);
    // Reads the body's own table, so it has to follow the merge for newly missing zones to be
    // hidden.
    HideMissingZoneBones(target);
    WoundEffects::Refresh(WoundEffects::Registry(), target, 1);

    // A candidate with a missing zone counts as a lost part even when no bone was released, for
    // instance in look-only mode.
    if (out->severity < 3 && AnyZoneMissing(candidate->zones)) out->severity = 3;
    // Effects alone, at severity 1, do not mark the body as damaged in its event store.
    if (out->severity >= 2 && body->eventStore != nullptr) {
        SortedKeyInsertResult inserted;
        const uint64_t key = kDamagedStoreKey;
        LockedKeyVector::InsertOrAssign(body->eventStore, &inserted, &key, TypedValue::MakeBool(true));
    }
    return out;
}
