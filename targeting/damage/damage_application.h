#pragma once

// One damage candidate carried out on one body: anchored at a bone or parameter, with wound
// effects, mesh parts, attached items, material parameters, released bones of cut limbs, the
// zone preview folded into the body's table, overlays for cut and missing zones and the
// damage noted in the body's event store.

#include <cstdint>

#include "engine/world/transform.h"
#include "targeting/damage/body_zone_table.h"

class HitEventMessage;
struct DamageBody;
struct DamageRule;
struct ModelPart;
class WorldEntity;

// Modes: the look only, a re-application without spawning, a full hit.
constexpr int32_t kApplyLookOnly = 0;
constexpr int32_t kApplyAgain = 1;
constexpr int32_t kApplyFull = 2;
// What the event store keeps once a body lost or carries something.
constexpr uint64_t kDamagedStoreKey = 0x42486ac522a00e8a;

// While service 0 is in its restricted mode only bodies of this class are damaged; 0 (no
// class set) damages none then.
void SetRestrictedDamageClassBit(uint32_t bitIndex);
uint32_t GetRestrictedDamageClassBit();

DamageResult* ApplyDamageRuleToBody(DamageResult* out, const DamageCandidate* candidate, WorldEntity* target,
                                    int32_t mode, const HitEventMessage* hit, bool heavyChange,
                                    uint16_t groupSlots[4]);
// The rule's effect entities for the candidate at the anchor; a group already spawned for
// this hit (one of the four shared slots) spawns no more. Whether an effect was spawned.
bool SpawnDamageEffects(const DamageCandidate* candidate, WorldEntity* target, const HitEventMessage* hit,
                        const Transform& anchor, uint16_t groupSlots[4]);
// The rule's debris at the anchor, each a piece of the body's team settling where it lands;
// the number spawned.
int32_t SpawnDamageDebris(const DamageRule* rule, const WorldEntity* target, const DamageBody* body,
                          const Transform& anchor);
// Takes off the items and shown parts of the rules the candidate's zones lose.
void RemoveZoneRuleItems(WorldEntity* target, const DamageCandidate* candidate);
// The item of the rule (which 0: the body's own, 1: a severed part's) put into the target's
// inventory afresh, taking the body's look; null without a rule, a model, an inventory, or
// when the inventory takes no more.
WorldEntity* AttachDamageItem(const DamageRule* rule, WorldEntity* target, int32_t which);
// What the walk over the model's parts looks for: the first part shown on the target's mesh
// that shares the item's anchored word.
struct AttachmentPartSearch {
    const WorldEntity* target;
    uint32_t anchored;
    const ModelPart* found;
};
// The walk's callback: false (stop) once it stored the part as found.
bool MatchAttachmentPart(const void* ignored, const ModelPart* part, AttachmentPartSearch* context);
// Hides the bones of every missing zone.
void HideMissingZoneBones(WorldEntity* target);
