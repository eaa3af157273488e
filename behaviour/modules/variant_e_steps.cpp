/*
 * Helpers that turn a module's owner and its knowledge records into answers and tasks. Most only
 * read: they resolve the owner, a component or a watched entity, or measure between world
 * positions. MoveToPoint and PushTour act: each fills a parameter record and hands it to the
 * character through ModuleSteps::PushTaskRecord. No state is kept here between calls.
 */
#include "behaviour/modules/variant_e_steps.h"

#include <algorithm>
#include <cmath>

#include "behaviour/behaviour_module.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/interaction/interaction.h"
#include "engine/render/camera.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/inventory.h"
#include "tasks/move_to_task.h"
#include "tasks/task934b.h"
#include "world/attached_state.h"
#include "world/handle_and_transform.h"

namespace {

constexpr float kLengthEpsilon = 1.0e-6f;
constexpr int32_t kActionSlot = 22;

}  // namespace

namespace VariantESteps {

CharacterVariantE* Owner(const BehaviourModule* module) {
    return CharacterVariantE::Cast(module->owner);
}

CharacterComponent22* GetActionComponent(const Character* character) {
    // A null character or one without a table gives null; the cast below relies on slot 22 holding
    // this component class.
    if (character == nullptr || character->componentTable == nullptr) return nullptr;
    return static_cast<CharacterComponent22*>(ComponentTable::Get(character->componentTable, kActionSlot));
}

WorldEntity* GetWatchedEntity(const Character* character) {
    if (WorldEntity* actor = Entity::AsActor(Character::GetTrackedEntity(character))) return actor;
    return GetPlayerCharacter();
}

Vec4 WorldPosition(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

Vec4 NavigationFallback(const Character* character) {
    return LocationRef::IsValid(character->navigationLocation) ? character->navigationLocation.position
                                                               : WorldPosition(character);
}

bool IsRecordActive(const KnowledgeEntryBase* record) {
    return record != nullptr && record->IsSeen();
}

bool PassesSecondTest(const KnowledgeEntryBase* record) {
    return record != nullptr && record->IsSeenRecently();
}

bool PassesThirdTest(const KnowledgeEntryBase* record) {
    return record != nullptr && record->HasSighting();
}

// Dereferences the record, unlike the three tests above, so the caller must rule out null first.
// The position is read through the pointer GetPosition returns, not from the local directly.
Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform known;
    HandleAndTransform::Init(&known);
    return record->GetPosition(&known)->transform.position;
}

float RecordDistanceSquared(const KnowledgeEntryBase* record, const Character* character) {
    return DistanceSquared3(RecordPosition(record), WorldPosition(character));
}

Vec4 NormaliseOrZero(const Vec4& v) {
    const float length = Length3(v);
    // Written as a negated greater-than so that a NaN length also gives zero; a plain
    // less-or-equal test would let it through to the division.
    if (!(length > kLengthEpsilon)) return Vec4{};
    return Vec4{v.x / length, v.y / length, v.z / length, 0.0f};
}

Vec4 LocalOffsetTo(const Character* character, const Vec4& point) {
    Transform world;
    Transform::GetWorld(&character->transform, &world);
    // The subtraction comes before the rotation because InverseRotate undoes only the rotation, so
    // the translation must already be out.
    return Transform::InverseRotate(&world, point - world.position);
}

bool HoldsItemOtherThan(const Character* character, int32_t kind) {
    const InventoryItem* item = character->GetCurrentItem();
    return item != nullptr && item->kind != kind;
}

void MoveToPoint(Character* character, const InteractionRecord& point, uint64_t paramsType,
                 const Vec4* faceToward) {
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, paramsType);
    Transform destination;
    InteractionRecord::GetTransform(&point, &destination);
    params.destination = LocationRef::At(destination.position);
    EngineObject* object = InteractionRecord::GetObject(&point);
    params.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
    if (faceToward != nullptr) {
        // Taken in the character's frame as it stands now, before the move has turned it. Without
        // faceToward the flag keeps what Init set.
        params.facingPoint = LocalOffsetTo(character, *faceToward);
        params.hasFacingPoint = 1;
    }
    ModuleSteps::PushTaskRecord(character, MoveToTaskParams::kTypeId, &params, sizeof(params));
    Character::SetInteractionRecord(character, point, false);
}

void PushTour(CharacterVariantE* character, const VariantTourOptions& options, const Vec4& centre,
              int32_t moveMode) {
    const VariantRequiredEntry* entry = CharacterVariantE::GetRequiredEntry(character);
    // The veto alone changes nothing: hasAlternativeTour must be non-zero too, else the caller's
    // options stand. The entry is read only under the veto.
    const VariantTourOptions& chosen =
        character->IsVetoed() && entry->hasAlternativeTour != 0 ? entry->alternativeTour : options;
    Task934BParams params;
    Task934BParams::Init(&params, LocationRef::At(centre));
    params.startActing = chosen.startActing;
    params.actOnArrival = chosen.actOnArrival;
    params.minDuration = chosen.minDuration;
    params.maxDuration = chosen.maxDuration;
    params.minVisits = chosen.minVisits;
    params.maxVisits = chosen.maxVisits;
    params.nearRadius = chosen.nearRadius;
    params.farRadius = chosen.farRadius;
    params.locationRadius = chosen.locationRadius;
    params.pointKind = chosen.pointKind;
    params.moveMode = moveMode;
    ModuleSteps::PushTaskRecord(character, Task934BParams::kTypeId, &params, sizeof(params));
}

bool IsEngageSubject(const EntityHandle& subject) {
    return IsKindOf(subject, Character::kTypeHash);
}

float MeasureViewAngle(const Character* character) {
    const Camera* view = nullptr;
    // Stops at the first active camera, so the lowest index wins when several are active.
    for (int32_t i = 0; i < Camera::kCount && view == nullptr; ++i) {
        const Camera* candidate = Camera::Get(i);
        if (candidate != nullptr && candidate->active != 0) view = candidate;
    }
    if (view == nullptr || character == nullptr) return 0.0f;
    const auto flat = [](const Vec4& v) { return Vec4{v.x, 0.0f, v.z, 0.0f}; };
    const Vec4 u = NormaliseOrZero(flat(WorldPosition(character) - view->position));
    const Vec4 v = NormaliseOrZero(flat(view->forward));
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. A character straight ahead gives 0 and one directly to the side about 1.57.
    // If either flat vector is zero, as with a character right above the view, the dot product is
    // 0 and the answer is again about 1.57.
    return std::acos(std::clamp(Dot3(u, v), -1.0f, 1.0f));
}

}  // namespace VariantESteps
