// The character's choice of its next action from its selection set, and the summary test of
// whether it is occupied.

#include "behaviour/behaviour_module.h"
#include "character/class/animation_driver.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_run_counts.h"
#include "character/class/debug_drawing.h"
#include "character/class/record_component.h"
#include "character/class/scalar_source.h"
#include "character/variants/character_variants.h"
#include "engine/actors/selected_record.h"
#include "engine/spatial/attachment_queries.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/keyed_values.h"
#include "engine/world/location_ref.h"
#include "engine/world/world.h"
#include "gameplay/actor_update_batch.h"
#include "navigation/target_slots.h"

namespace {

// The two settings every request carries; ours leave the set's own defaults.
constexpr int32_t kRequestSetting = -1;
constexpr uint8_t kRequestSettingByte = 0;
// The target key of a request toward an object.
constexpr uint64_t kObjectTargetKey = 0x5a2d194b8a8ae591;
// The engine state of a variant-C character's link object that the request reports.
constexpr int32_t kLinkObjectState = 3;
constexpr int32_t kActionObjectFreeMode = 2;
constexpr float kDefaultActionDuration = 1.0f;

// The keyed value that keeps a character occupied while set.
constexpr uint64_t kOccupiedValueKey = 0xd99e026ed62e5812;
// Module 20 tests this record alone, and module 28 accepts it as the first of its two, so changing
// it alters both cases in IsModuleOccupied.
constexpr uint64_t kModule20Record = 0x9375cab2f4e8da28;
constexpr uint64_t kModule13RecordA = 0xaa347e4eb9a21020;
constexpr uint64_t kModule13RecordB = 0x6e92886460d349ab;
constexpr uint64_t kModule28RecordB = 0x61cc20e3432dead;
constexpr int32_t kMovementHeldMode = 2;

// False for a character that is not variant C, for a link handle that no longer resolves and for a
// link object without an engine state record; only state 3 gives true.
bool IsLinkObjectInState(Character* character) {
    const CharacterVariantC* variant = CharacterVariantC::Cast(character);
    if (variant == nullptr) return false;
    const WorldEntity* link = variant->linkObjectHandle.Resolve();
    if (link == nullptr) return false;
    const EngineStateRecord* record = Entity::GetEngineStateRecord(link);
    return record != nullptr && record->state == kLinkObjectState;
}

// Completes a request once the component and the target choice have written their parts. `world`
// is a world position, the target's or else the character's own, and serves only to derive the
// second key.
void FillRest(Character* character, SelectionRequest* request, const Vec4& world) {
    request->setting = kRequestSetting;
    request->settingByte = kRequestSettingByte;
    request->variantFlag = IsLinkObjectInState(character) ? 1 : 0;
    const uint8_t carried = character->carrierHandle.IsValid() ? 1 : 0;
    request->carrier[0] = carried;
    request->carrier[1] = carried;
    request->lastSelection = character->lastSelection;
    request->keys[1] = SelectionSet::KeyForPosition(world);
}

// Subtracts the character's position, then undoes its rotation. With no rotation, a character at
// (10, 0, 0) sees the world point (12, 0, 5) as (2, 0, 5). The w of 0 marks the result as an
// offset, not a point.
Vec4 ToLocal(const Character* character, const Vec4& world) {
    const Vec4& origin = character->transform.position;
    const Vec4 offset{world.x - origin.x, world.y - origin.y, world.z - origin.z, 0.0f};
    return Transform::InverseRotate(&character->transform, offset);
}

// The override target: one of the override slot's marked targets whose position resolves.
struct OverrideTarget {
    TargetEntry* entry = nullptr;
    Vec4 position{};
};

// A null `entry` in the returned value means there is no override target, and in that case neither
// the request nor the character has been changed. Callers must test `entry`, not `position`. The
// slots must not be null in practice: EvaluateSelectionSet checks them before calling.
OverrideTarget PickOverrideTarget(Character* character, SelectionRequest* request) {
    OverrideTarget picked;
    TargetEntry* entry = TargetSlots::PickRandom(character->targetSlots, Character::kOverrideEntryKey);
    if (entry == nullptr || !TargetEntry::ResolvePosition(entry, &picked.position)) return picked;
    picked.entry = entry;
    const Vec4 local = ToLocal(character, picked.position);
    request->vectors[1] = local;
    request->hasTarget = 1;
    request->slotValue = TargetEntry::GetValue(entry);
    if (character->debugText != nullptr) TargetSlots::UpdateEntry(entry, character->debugText, 256, local);
    character->overrideTargetSet = 1;
    // The character keeps the world position, while the request above received the same point in
    // the character's own axes.
    character->overrideTarget = picked.position;
    return picked;
}

// Writes `result` only when it returns true, so a caller must not read it after a failure.
bool Evaluate(Character* character, const OverrideTarget& target, const SelectionRequest& request,
              SelectionResult* result) {
    SelectionChoice choice;
    bool selected = false;
    // An override target replaces the character's own set for this evaluation: a local set holding
    // one entry, built from the target's point index, is evaluated against the same request.
    if (target.entry != nullptr) {
        SelectionSet single;
        SelectionSet::Put(
            &single, {Character::kOverrideTargetEntryKey, target.entry->pointIndex, 1.0f, 0, nullptr, 0});
        selected = SelectionSet::Evaluate(&single, request, &choice);
    } else {
        selected = SelectionSet::Evaluate(&character->selectionSet, request, &choice);
    }
    if (!selected) return false;
    result->selectedAction = choice.action;
    // The target requirement is dropped from the flags handed on; the other bits pass through, so
    // the caller can still test whether the choice starts an action.
    result->flags = choice.flags & ~SelectionSet::kNeedsTarget;
    return true;
}

// Does nothing when the character has no action object or that object is not free. The caller
// returns either way, so such a selection is not kept for later.
void StartSelectedAction(Character* character, const OverrideTarget& target, const SelectionResult& result) {
    CharacterActionObject* action = character->GetActionObject();
    if (action == nullptr || !action->IsFree(kActionObjectFreeMode)) return;
    CharacterActionObject::StartRecord record;
    // Without an override target the record carries this no-position value, and `hasTarget` is not
    // set here.
    record.target = kNoPosition;
    if (target.entry != nullptr) {
        record.target = target.position;
        record.hasTarget = 1;
    }
    record.duration = kDefaultActionDuration;
    action->StartSelectedAction(result.selectedAction, record);
}

// Gives 0 when the entry's handle resolves to no entity.
uint64_t ScriptIdOf(const TargetEntry* entry) {
    const WorldEntity* entity = TargetEntry::GetHandle(entry).Resolve();
    return entity != nullptr ? entity->scriptId : 0;
}

// A current hash of 0 matches nothing, whatever is passed. Passing the same hash twice tests for a
// single record.
bool ModuleRecordIs(const BehaviourModule* module, uint64_t first, uint64_t second) {
    const uint64_t record = module->runner.GetCurrentNameHash();
    return record != 0 && (record == first || record == second);
}

// The held mode is tested first and wins over the effective state. In other modes, movement counts
// as occupied when it has no effective state or when that state is one.
bool IsMovementOccupied(const Character* character) {
    const MovementComponent* movement = &character->groundMovement;
    if (movement->mode == kMovementHeldMode) return false;
    return !MovementComponent::HasEffectiveState(movement) ||
           MovementComponent::IsEffectiveStateOne(movement);
}

// Module 21 occupies the character by being active, and module 20 by its record alone. Modules 13
// and 28 also need occupied movement: module 13 on either of its records with movement mode 2
// gives false.
bool IsModuleOccupied(const Character* character) {
    const BehaviourModule* module = Character::GetActiveModuleConst(character);
    if (module == nullptr) return false;
    switch (Character::GetActiveModuleIndex(character)) {
        case 21:
            return true;
        case 20:
            return ModuleRecordIs(module, kModule20Record, kModule20Record);
        case 13:
            return ModuleRecordIs(module, kModule13RecordA, kModule13RecordB) &&
                   IsMovementOccupied(character);
        case 28:
            return ModuleRecordIs(module, kModule20Record, kModule28RecordB) && IsMovementOccupied(character);
        default:
            return false;
    }
}

}  // namespace

// Runs one selection pass: the component and the override slot fill the request, a set is
// evaluated, and the choice goes either to the action object or to the component. The early
// returns leave the last selection as it was.
void Character::EvaluateSelectionSet(Character* character) {
    // The skip lasts for one call: it is cleared here, so the next call evaluates again.
    if (character->selectionSkip != 0) {
        character->selectionSkip = 0;
        return;
    }
    SelectionComponent* component =
        CharacterComponentTable::GetSelectionComponent(character->GetComponentTable());
    if (component == nullptr || component->IsBusy()) return;
    SelectionRequest request;
    // FillRequest stands first so that it runs even for a carried character; its failure ends the
    // pass only when there is no valid carrier.
    if (!component->FillRequest(&request) && !character->carrierHandle.IsValid()) return;
    if (character->targetSlots == nullptr) return;
    // The target must be picked before FillRest, which derives the position key from it.
    const OverrideTarget target = PickOverrideTarget(character, &request);
    FillRest(character, &request, target.entry != nullptr ? target.position : character->transform.position);
    SelectionResult result;
    const bool selected = Evaluate(character, target, request, &result);
    // Counted before the return below, so that failed evaluations are recorded too.
    CharacterRunCounts::NoteSelectionEvaluation(selected);
    if (!selected) return;
    // A choice that starts an action bypasses the component, and `lastSelection` keeps its earlier
    // value.
    if ((result.flags & SelectionResult::kStartsAction) != 0) {
        StartSelectedAction(character, target, result);
        return;
    }
    if (!component->AcceptResult(result)) return;
    // Stored only after the component accepts, because FillRest puts this value into the next
    // request.
    character->lastSelection = result.selectedAction;
    if (target.entry != nullptr) character->lastSelectionTarget = ScriptIdOf(target.entry);
}

// Evaluates the character's own set toward one object, or with no target when `object` is null.
// Unlike EvaluateSelectionSet, it ignores the skip and the override slot, does not ask whether the
// component is busy, and leaves `lastSelection` alone. True means that the component accepted the
// choice.
bool Character::EvaluateSelectionFor(Character* character, const WorldEntity* object) {
    SelectionComponent* component =
        CharacterComponentTable::GetSelectionComponent(character->GetComponentTable(), object);
    if (component == nullptr) return false;
    SelectionRequest request;
    component->FillRequest(&request);
    Vec4 world = character->transform.position;
    if (object != nullptr) {
        world = object->transform.position;
        request.vectors[1] = ToLocal(character, world);
        request.hasTarget = 1;
        request.target = kObjectTargetKey;
    }
    FillRest(character, &request, world);
    SelectionChoice choice;
    if (!SelectionSet::Evaluate(&character->selectionSet, request, &choice)) return false;
    SelectionResult result;
    result.selectedAction = choice.action;
    result.flags = choice.flags & ~SelectionSet::kNeedsTarget;
    return component->AcceptResult(result);
}

// One positive test is enough, and the tests stop at the first. The module test comes last and
// decides the answer when the others find nothing.
bool Character::IsOccupied(const Character* character) {
    auto* self = const_cast<Character*>(character);
    CharacterVariantE* variant = CharacterVariantE::Cast(self);
    if (variant != nullptr && CharacterVariantE::AskActiveModule(variant)) return true;
    // The Part's busy test is the busy state of the character's class (IsBusyState).
    if (IsOwnedHeldItemEngaged(character) || character->IsBusyState()) return true;
    if (EntityKeyedValues::IsTrue(character->GetKeyedValues(), kOccupiedValueKey)) return true;
    const CharacterComponentC* busy =
        CharacterComponentTable::GetBusyComponent(character->GetComponentTable());
    if (busy != nullptr && busy->IsBusy(0)) return true;
    return IsModuleOccupied(character);
}

namespace {

// Farther than any candidate of a level.
constexpr float kFarDistanceSquared = 1.0e12f;
// The first query's segment reaches this far to either side of the attachment point.
constexpr float kCrossingReach = 0.5f;
// The main query starts behind the attachment point and ends beyond it, along the approach.
constexpr float kQueryStartBack = 1.0f;
constexpr float kQueryEndAhead = 0.25f;

// A negative distance goes backwards. The direction is not normalised, so the distance is exact
// only for a unit vector; w is kept from the point.
Vec4 Along(const Vec4& point, const Vec4& direction, float distance) {
    return {point.x + direction.x * distance, point.y + direction.y * distance,
            point.z + direction.z * distance, point.w};
}

// Left squared because it is only compared with other squared distances; w is ignored. An offset
// of (3, 4, 0) gives 25.
float DistanceSquared(const Vec4& a, const Vec4& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The bit for attachB depends on attachA: B alone gives 0x804, A with B gives 0x902, and all three
// give 0x942.
uint32_t QueryFlags(const Character::AttachmentQuery& query) {
    uint32_t flags = 0x800;
    if (query.attachA != 0) flags |= 0x002;
    if (query.attachC != 0) flags |= 0x040;
    if (query.attachB != 0) flags |= query.attachA != 0 ? 0x100 : 0x004;
    return flags;
}

}  // namespace

void Character::PostAttachmentQuery(Character* character) {
    AttachmentQuery& query = character->attachmentQuery;
    const EntityClock* clock = character->clock != nullptr ? character->clock : GetEntityClock();
    // The sign is tested before the cast, since a negative frame would become a huge unsigned one.
    // The frame must match exactly: a query not posted in its due frame is not posted in a later
    // one.
    if (query.dueFrame < 0 || static_cast<uint64_t>(query.dueFrame) != clock->frame) return;
    const Skeleton* skeleton = character->GetAnimationDriver()->skeleton;
    int32_t bone = skeleton != nullptr ? Skeleton::FindBone(skeleton, query.boneKey) : -1;
    // An unknown bone falls back to bone 0; if no bone transform can be had at all, the
    // character's own transform serves below.
    if (bone < 0) bone = 0;
    Transform boneTransform;
    if (skeleton == nullptr || !Skeleton::GetBoneTransform(skeleton, bone, &boneTransform))
        Transform::Assign(&boneTransform, &character->transform);
    const Vec4 offset = Transform::Rotate(&boneTransform, query.offset);
    Vec4 point{boneTransform.position.x + offset.x, boneTransform.position.y + offset.y,
               boneTransform.position.z + offset.z, 1.0f};
    Vec4 approach = query.approach;
    const auto* candidates = static_cast<const AttachmentCandidate*>(query.candidates);
    // Starting at 1e12 means a candidate 1,000,000 units or more from the target cannot win.
    float best = kFarDistanceSquared;
    const AttachmentCandidate* winner = nullptr;
    Transform winnerWorld;
    DebugDrawParams drawn;
    DebugDraw::InitParams(&drawn);
    for (int32_t i = 0; candidates != nullptr && i < query.candidateCount; ++i) {
        Transform world;
        Transform::Multiply(&world, &character->transform, &candidates[i].local);
        if (g_attachmentCandidateDraw != 0)
            DebugDrawInterface::Get()->DrawMarker(drawn, world.position, kDefaultMarkerRadius);
        const float d = DistanceSquared(world.position, query.target);
        // Only a strictly nearer candidate replaces the winner, so the earlier of two equals
        // stays. Written this way, the test also skips a distance that is not a number.
        if (!(d < best)) continue;
        best = d;
        winner = &candidates[i];
        Transform::Assign(&winnerWorld, &world);
    }
    if (winner != nullptr) {
        if (g_attachmentCandidateDraw != 0)
            DebugDrawInterface::Get()->DrawLine(drawn, point, winnerWorld.position);
        // A winning candidate replaces both the bone's point and the query's approach; its own z
        // axis, turned into the world, becomes the direction.
        approach = Transform::Rotate(&winnerWorld, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        point = winnerWorld.position;
    }
    const uint32_t flags = QueryFlags(query);
    if (query.attachB != 0) character->SetPhysicsActive(true);
    AttachmentQueryRecord record;
    record.bone = boneTransform;
    record.entity = character->GetHandle();
    record.copiedByte = query.copiedByte;
    record.owner = query.owner;
    // With attachC two queries are posted, the crossing one first. Both use the same record, so
    // start, end and flags must be set again for the second.
    if (query.attachC != 0) {
        record.start = Along(point, approach, -kCrossingReach);
        record.end = Along(point, approach, kCrossingReach);
        record.flags = AttachmentQueries::kCrossingFlag;
        AttachmentQueries::Post(record);
    }
    // For a point at z = 10 and an approach along +z, this query runs from 9 to 10.25, while the
    // crossing one runs from 9.5 to 10.5.
    record.start = Along(point, approach, -kQueryStartBack);
    record.end = Along(point, approach, kQueryEndAhead);
    record.flags = flags;
    AttachmentQueries::Post(record);
}

namespace {

constexpr int32_t kEventRecordCode = 1024;
// A record of the event code goes on as an event message of this kind and hash, its value range
// widened by the margin.
constexpr int32_t kRecordEventKind = 2;
constexpr uint64_t kRecordEventHash = 0x4aa84350733e1c60;
constexpr float kRecordEventMargin = 0.5f;
// A selected record about this item ends the reaction under way when a record arrives.
constexpr int32_t kReactionItemCode = 188;
constexpr uint64_t kReactionItemKey = 0x1f0ad2c4e6b8a935;

// The table's record component: the first of its slots that holds one.
RecordComponent* FindRecordComponent(const Character* character) {
    // A dynamic_cast of a null pointer gives null, so a slot that yields no component is simply
    // passed over.
    for (int32_t slot = 0; slot < CharacterComponentTable::kSlotCount; ++slot)
        if (auto* found = dynamic_cast<RecordComponent*>(Character::GetComponentOfOwner(character, slot)))
            return found;
    return nullptr;
}

}  // namespace

// Forwards the record only while the action gate is false; otherwise the record is dropped.
void Character::ApplyLinkedObject(Character* character, const RecordMessage& record) {
    if (!character->ActionGate()) HandleRecordMessage(character, record);
}

void Character::HandleRecordMessage(Character* character, const RecordMessage& record) {
    // This comes before the reaction test, so an ignored record does not end a reaction either.
    if (record.ignoreAnnounced != 0 && (character->worldFlags & kPlayerTeamFlag) != 0) return;
    if (SelectedRecord::PassesItemTest(character->GetSelectedRecord(), kReactionItemCode, kReactionItemKey)) {
        const ScalarSource* source = character->scalarSource;
        character->EndReaction(static_cast<float>(source != nullptr ? source->GetCount() : 0));
    }
    // Two cases go on as an event: the event code, and any other code while the action gate is
    // true. Code 7 reaches the component only when the gate is false.
    if (record.code != kEventRecordCode && !character->ActionGate()) {
        if (RecordComponent* component = FindRecordComponent(character))
            component->TakeRecord(record.value, record.code);
        // Returns even when no record component was found, so such a record does not turn into an
        // event.
        return;
    }
    BatchEventMessage message;
    message.kind = kRecordEventKind;
    message.hash = kRecordEventHash;
    message.position = record.position;
    message.value = record.value;
    // A record value of 3.0 gives a range from 3.0 to 3.5.
    message.limit = record.value + kRecordEventMargin;
    message.direction = record.direction;
    BatchResultEntry entries[kBatchResultCount];
    ActorUpdateWithDebugBatch(character, message, entries);
}
