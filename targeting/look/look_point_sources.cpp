/*
 * Turns what a character is doing into look points. The Look functions fill the caller's output
 * with two points and a status and hand back a pointer, so LookAtRecordChecked can test the status
 * inside its conditions as it falls from an entry to the path to no point. GatherLookCandidates
 * instead fills parallel arrays of entries and weights for a caller to pick among.
 */
#include "targeting/look/look_point_sources.h"

#include "character/character_fwd.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "targeting/character_reads.h"

namespace {

// How far ahead of its own eyes an entity looks.
constexpr float kAheadOfEyes = 2.0f;

// The eye transform of a character, else the entity's own transform.
Transform EyeOf(const WorldEntity* entity) {
    Transform eye = entity->transform;
    if (const Character* character = CastToCharacter(const_cast<WorldEntity*>(entity)))
        EyeTransformOf(character, &eye);
    return eye;
}

TargetOutput* PointOutput(TargetOutput* out, const Vec4& point) {
    out->first = point;
    out->second = point;
    out->status = TargetOutput::kValid;
    return out;
}

}  // namespace

TargetOutput* LookAtDistinguishedEyes(TargetOutput* out, const Character* /*character*/) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return TargetOutput::MakeEmpty(out);
    return PointOutput(out, EyeOf(player).position);
}

TargetOutput* LookAheadOfEyes(TargetOutput* out, const WorldEntity* entity) {
    if (entity == nullptr) return TargetOutput::MakeEmpty(out);
    const Transform eye = EyeOf(entity);
    // Only the offset is rotated, then added to the eye position: an unrotated eye at (1, 2, 3)
    // gives (1, 2, 5).
    return PointOutput(out, eye.position + Transform::Rotate(&eye, Vec4{0.0f, 0.0f, kAheadOfEyes, 0.0f}));
}

TargetOutput* LookAlongPath(TargetOutput* out, const Character* /*character*/) {
    return TargetOutput::MakeEmpty(out);
}

// `entry` must not be null, since it is used unchecked; LookAtRecordChecked tests it before
// calling.
TargetOutput* LookAtRecord(TargetOutput* out, const Character* /*character*/,
                           const KnowledgeEntryBase* entry) {
    // The entry writes its found flag unasked, so it gets one to write.
    bool found = false;
    entry->GetLookPointA(&out->first);
    entry->GetLookPointB(&out->second, 0, false, &found);
    out->status = TargetOutput::kValid;
    return out;
}

TargetOutput* LookAtRecordChecked(TargetOutput* out, const Character* character,
                                  const KnowledgeEntryBase* entry) {
    TargetOutput r;
    if (entry != nullptr && LookAtRecord(&r, character, entry)->status != TargetOutput::kNothing) {
        *out = r;
        return out;
    }
    if (LookAlongPath(&r, character)->status != TargetOutput::kNothing) {
        *out = r;
        return out;
    }
    // The status is set after emptying, so the caller gets 3 rather than the 0 of an empty output.
    TargetOutput::MakeEmpty(out)->status = TargetOutput::kNoPoint;
    return out;
}

int32_t GatherLookCandidates(const Character* character, KnowledgeEntryBase** entries, float* weights,
                             int32_t capacity) {
    // A capacity of zero has to stop here, because the player's entry is written to index 0
    // without another check.
    if (character == nullptr || KnowledgeOf(character) == nullptr || capacity <= 0) return 0;
    int32_t count = 0;
    const WorldEntity* player = GetPlayerCharacter();
    if (HasClassFlag(character) && player != nullptr) {
        KnowledgeEntryBase* known =
            ActorKnowledge::FindNewestByHandle(KnowledgeOf(character), player->GetHandle());
        if (known != nullptr) {
            entries[0] = known;
            weights[0] = 1.0f;
            count = 1;
        }
    }
    int32_t gathered = 0;
    // Writes after the player's entry, if there is one: a capacity of 12 then leaves room for 11.
    KnowledgeOf(character)->CollectNearest(entries + count, weights + count, capacity - count, &gathered);
    // Equal shares replace whatever weights the call left: four entries get 0.25 each, together as
    // much as the player's entry. With none gathered, nothing is divided.
    for (int32_t i = 0; i < gathered; ++i) weights[count + i] = 1.0f / static_cast<float>(gathered);
    return count + gathered;
}

int32_t GatherInterestPoints(void* /*items*/, int32_t /*capacity*/, void* /*context*/) {
    return 0;
}
