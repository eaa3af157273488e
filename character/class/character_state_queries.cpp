// Small state tests and keys of a character: whether a hit would cross its thresholds, whether
// it is disengaged or distracted, the keys its animation and actions are chosen by, its named
// points and the bone names its skeleton holds.

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component17.h"
#include "components/character_component27.h"
#include "components/character_component6.h"
#include "engine/actors/component_table.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/sight_world.h"
#include "engine/bodies/entity_parts.h"
#include "engine/bodies/hit_response_base.h"
#include "engine/data/name_key_table.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/character/module_list.h"

namespace {

// The shift puts 150 in the upper 32 bits, the same scale as the stamp differences in
// IsDisengaged. An unshifted 150 would count as a tiny fraction of that span.
constexpr GameTime kDisengageAge = GameTime{150} << 32;
constexpr GameTime kLinkVetoAge = GameTime{600} << 32;
// A primary record nearer than this keeps the character's mind on it.
constexpr float kDistractionDistance = 5.0f;
constexpr uint8_t kFullPartsFlag = 0x02;  // bit 1 of entityFlags
constexpr uint64_t kNameGroup = 0x89c3b07b545891f;
constexpr int32_t kBoneLimit = 128;

constexpr uint64_t kBlockedAnimationKey = 0xb928688adfbb60c5;
constexpr uint64_t kCarriedAnimationKey = 0xcf0d3d2518907c4d;
constexpr uint64_t kOverrideAnimationKey = 0x9565553d163fc92a;
constexpr uint64_t kHeldItemAnimationKey = 0xb78dfc2e510485db;
constexpr uint64_t kFlaggedTargetAnimationKey = 0x15a477e9f9a165ad;
// 0x7c00 covers bits 10 to 14 and 0x1f8000 bits 15 to 20, so the mask is bits 10 to 20. One of
// them set is enough for IsFlaggedTarget.
constexpr uint32_t kFlaggedTargetBits = 0x7c00 | 0x1f8000;

// Pairs the name a caller asks for with the key its vector is filed under in socketSet. Two names
// may share one key, as the third and fourth rows do.
struct NamedPointKey {
    uint64_t name;
    uint64_t key;
};
constexpr NamedPointKey kSocketKeys[] = {
    {0x312c3ac837a3ae, 0xbe6ac5ccc444e6cc},   {0x51135e2ed62c85c3, 0x48372f989dc9d75a},
    {0x64eba9cab4cfd43d, 0xe5986422566daccf}, {0xe9def6abca4afabe, 0xe5986422566daccf},
    {0x9571c9e6999977c3, 0x1e9c0abd3ba3e3e},  {0xaa3fb72a47b9dc8b, 0xde75e557e1bbbaee},
};

// The shared list of bone names, as the name registry files it.
struct BoneNameList {
    int32_t count;
    const uint64_t* names;
};

// Gives null when there is no table, when the slot is empty or when it holds another type, because
// the cast is checked at run time. Callers must test the result.
template <typename T>
const T* SlotComponent(const Character* c, int32_t slot) {
    return c->componentTable != nullptr ? dynamic_cast<const T*>(ComponentTable::Get(c->componentTable, slot))
                                        : nullptr;
}

int32_t CountCrossedThresholds(const HitThresholdRecord* record, float remaining) {
    int32_t count = 0;
    for (int32_t i = 0; i < record->thresholdCount; ++i)
        if (record->thresholds[i] >= remaining) ++count;
    return count;
}

// Counts mask bits, not zones: a mode 1 zone with mask 0b101 adds 2. Zone 0 is left out, and zones
// in another mode add nothing.
int32_t CountMarkedZones(const Character* c) {
    int32_t count = 0;
    for (int32_t i = 1; i < Character::kHitZoneCount; ++i) {
        const Character::HitZoneMask& zone = c->hitZoneMasks[i];
        if (zone.mode == 1) count += __builtin_popcount(zone.mask);
    }
    return count;
}

bool IsFlaggedTarget(const Character* c) {
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    return target != nullptr && target->kind == EngineObject::kWorldKind &&
           (target->useFlags & kFlaggedTargetBits) != 0;
}

}  // namespace

void Character::ClearModuleTargetHigh(Character* c) {
    if (c->behaviourState == nullptr) return;
    c->behaviourState->targetPoint.z = 0.0f;
    c->behaviourState->targetPoint.w = 0.0f;
}

int32_t Character::GetStateByPermission(const Character* c) {
    return c->IsActionAllowed() ? c->GetStateWhenAllowed() : c->GetStateWhenBlocked();
}

bool Character::WouldCrossHitThreshold(const Character* c, float damage) {
    const VitalsComponent* vitals = &c->vitals;
    const int32_t points = VitalsComponent::GetPoints(vitals);
    const int32_t maximum = VitalsComponent::GetMaxPoints(vitals);
    // These tests keep the division below from a zero maximum and the remaining share above zero.
    if (points <= 0 || maximum <= 0 || damage >= static_cast<float>(points)) return true;
    const HitThresholdRecord* record = c->GetHitThresholdRecord(nullptr, VitalsComponent::GetLevel(vitals));
    if (record == nullptr || record->thresholds == nullptr) return true;
    const float remaining = (static_cast<float>(points) - damage) / static_cast<float>(maximum);
    return CountMarkedZones(c) < CountCrossedThresholds(record, remaining);
}

// Needs three things together: quiet modules, no fresh target and no override state. Without the
// full-parts bit the answer is false before the component table is read.
bool Character::IsDisengaged(const Character* c) {
    if ((c->flags & kFullPartsFlag) == 0) return false;
    const ModuleList modules = ModuleList::FromTable(c->componentTable);
    const auto* idle = SlotComponent<CharacterComponent6>(c, 6);
    const auto* step = SlotComponent<CharacterComponent17>(c, 17);
    const bool quiet = !ModuleList::AnyFlag(&modules) ||
                       (idle != nullptr && CharacterComponent6::IsPlaying(idle)) ||
                       (step != nullptr && step->IsStepAllowed());
    // Having no target counts as old. With a target, the age of movedStamp decides, and an age of
    // exactly 150 is enough.
    const bool targetOld = c->GetCurrentTarget() == nullptr || NowOf(c) - c->movedStamp >= kDisengageAge;
    return quiet && targetOld && !c->IsInOverrideState();
}

bool Character::IsDistracted(const Character* c) {
    if (c->forceCondition != 0) return true;
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c);
    if (record != nullptr && record->GetDistance() < kDistractionDistance) return true;
    if (c->IsVetoedByLink() && NowOf(c) - c->linkStamp > kLinkVetoAge) return true;
    return c->IsInSecondaryState();
}

uint64_t* Character::GetActionKey(uint64_t* out, bool flag) {
    *out = flag ? 0x7fc668a6051191fe : 0x39b709926dc2a60d;
    return out;
}

// The order of the tests is the priority, and the first match wins: a carried character that holds
// an item gets the carried key, not the held-item key. Each path writes out and returns it.
uint64_t* Character::GetAnimationKey(const Character* c, uint64_t* out) {
    if (c->animationReasonKey != 0) return &(*out = c->animationReasonKey);
    if (c->IsStateBlockG() || c->selectedEntry == 1) return &(*out = kBlockedAnimationKey);
    if (c->IsCarried()) return &(*out = kCarriedAnimationKey);
    if (c->IsInOverrideState()) {
        const auto* keyed = SlotComponent<CharacterComponent27>(c, 27);
        const uint64_t key = keyed != nullptr ? keyed->GetKey() : 0;
        // A zero key from the component, or no such component, falls back to the general override
        // key.
        return &(*out = key != 0 ? key : kOverrideAnimationKey);
    }
    if (c->GetHeldItem() != nullptr) return &(*out = kHeldItemAnimationKey);
    if (IsFlaggedTarget(c)) return &(*out = kFlaggedTargetAnimationKey);
    return &(*out = kDefaultAnimationKey);
}

bool Character::GetNamedPoint(uint64_t name, Vec4* out) const {
    for (const NamedPointKey& entry : kSocketKeys) {
        // Without a socket set the table is passed over, and the name goes to the entity's own
        // lookup after the loop.
        if (entry.name != name || socketSet == nullptr) continue;
        uint8_t index = ParameterSet::kNoIndex;
        Vec4 value[2];
        // Once the name is in the table and a set exists, a missing value ends the search with
        // false; the entity's own lookup is not tried.
        if (!ParameterSet::TryGet(socketSet, entry.key, &index) ||
            !ParameterSet::GetVector(socketSet, index, value))
            return false;
        *out = value[0];
        return true;
    }
    return Entity::GetNamedPoint(this, name, out);
}

int32_t Character::CollectPresentBoneNames(const WorldEntity* entity, uint64_t* outNames, int32_t maximum) {
    const PoseComponent* pose = Entity::GetPoseComponent(entity);
    const Skeleton* skeleton = pose != nullptr ? pose->skeleton : nullptr;
    const auto* list = static_cast<const BoneNameList*>(NameRegistry::GetGroup(kNameGroup, kBoneNameListKey));
    if (skeleton == nullptr || list == nullptr) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < list->count && count < maximum; ++i) {
        const int32_t bone = Skeleton::FindBone(skeleton, list->names[i]);
        // Bones not found, or at index 128 and above, are skipped without using a place, so
        // outNames has no gaps and count is the number of names written.
        if (bone >= 0 && bone < kBoneLimit) outNames[count++] = list->names[i];
    }
    return count;
}

uint64_t g_linkProbeStateBit = 0x1;

bool Character::IsPointBlocked(const Character* character, const Vec4& point, float radius) {
    return SpatialScene::OverlapsSphere(point, radius, 0xffffffffu, character);
}
