// Whether a character may act now: the central gate, the composite gates modules, tasks and
// components ask, and the busy and status bits they read with the stamps those bits carry.
// Every gate stops at its first failing test; later tests may resolve entities.

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/shared_settings.h"
#include "character/core/control_run_counts.h"
#include "character/core/interactive_entity.h"
#include "components/character_component0.h"
#include "components/slot_components.h"
#include "engine/actors/attached_children.h"
#include "engine/actors/entity_exclusion.h"
#include "engine/actors/held_item.h"
#include "engine/animation/sequence_object.h"
#include "engine/spatial/area_service.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/events/event_post.h"
#include "navigation/sight/sight_profile.h"
#include "world/tracker/tracker_queries.h"

namespace {

constexpr uint8_t kStatusFlag3 = 0x08;
constexpr uint8_t kEngagementOverride = 0x02;  // busyFlags
constexpr uint8_t kRegionFlagA = 0x80;         // busyFlags
constexpr uint8_t kRegionFlagB = 0x01;         // busyFlags2
constexpr uint8_t kOptionA = 0x02;             // busyFlags2
constexpr uint8_t kOptionB = 0x04;             // busyFlags2
constexpr uint8_t kCarriedOption = 0x08;       // busyFlags2
constexpr uint8_t kKnowledgeBypass = 0x20;     // busyFlags3
constexpr uint8_t kAreaBypass = 0x40;          // busyFlags3
constexpr uint8_t kStatusFlag7 = 0x80;         // busyFlags3
// The target-position flag that the target lies on a valid surface.
constexpr uint8_t kTargetOnSurface = 0x08;
constexpr uint64_t kCarriedOptionKey = 0x1463f19817580dec;
constexpr uint64_t kPrimaryCoordinatorKey = 0x21b06238fc4153dd;
constexpr int32_t kModuleA = 31;
constexpr int32_t kModuleB = 34;
// A skeleton at this state or beyond cannot act.
constexpr int32_t kSkeletonStateLimit = 3;

void SetBit(uint8_t* byte, uint8_t bit, bool on) {
    *byte = on ? static_cast<uint8_t>(*byte | bit) : static_cast<uint8_t>(*byte & ~bit);
}

// A key of zero means that the character has no variant selector, which the selection gates below
// take as no restriction.
bool HasVariantSelector(const Character* character) {
    return character->variantSelector.key != 0;
}

// The variant selector's record for the fallback tracked entity, or null.
const SightProfile* SelectForFallback(const Character* character) {
    return VariantSelector::SelectForTarget(&character->variantSelector,
                                            character->GetFallbackTrackedEntity(), true);
}

const Skeleton* SkeletonOf(const Character* character) {
    return character->animationDriver.skeleton;
}

// Characters are the targets the gates track; the distinguished character is guarded.
bool IsTrackedTargetClass(WorldEntity* entity) {
    return Character::Cast(entity) != nullptr;
}
bool IsGuardedClass(const WorldEntity* entity) {
    // Without the null test, a null entity would equal a missing player character and count as
    // guarded.
    return entity != nullptr && entity == GetPlayerCharacter();
}

}  // namespace

// While nonzero, CanStartModuleAction refuses the player character as a target, though other
// characters still pass, and messages about a marked carrier make nothing known.
uint8_t g_moduleActionGuard = 0;
// While zero, the held item plays no part in IsHeldOrForced and only the character's own state
// decides.
uint8_t g_itemRuleSwitch = 0;

bool Character::CanActNow(const Character* character) {
    if ((character->stateFlags & 0x01) != 0) return false;
    if (character->IsActionBlocked()) return false;
    if (!character->IsActionAllowed()) return false;
    // A character that passes has both its knowledge and its registry entry at the time of the
    // call.
    if (character->knowledge == nullptr) return false;
    if (GetRegistryEntry(character) == nullptr) return false;
    const Skeleton* skeleton = SkeletonOf(character);
    // A character without a skeleton may act; with one, states below 3 pass, so 2 is accepted and
    // 3 refused.
    return skeleton == nullptr || skeleton->state < kSkeletonStateLimit;
}

void Character::SetBusy(Character* character, bool busy) {
    SetBit(&BusyFlags(character), kBusy, busy);
    if (busy) return;
    // Written on each call with false, also when the character was not busy, so a repeated clear
    // moves the stamp forward.
    character->busyEndStamp = NowOf(character);
    // The end of the busy state also gives up a held interaction point, by putting an empty record
    // in its place. Without kPointHeld the record stays untouched.
    if ((InteractionFlags(character) & kPointHeld) == 0) return;
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    SetInteractionRecord(character, empty, false);
}

bool Character::IsBusyOrTargetMarked(const Character* character) {
    if ((BusyFlags(character) & kBusy) != 0) return true;
    // When the busy bit is clear, the answer rests on the subject of the tracked knowledge record,
    // resolved anew at each call. It can therefore change without any write to the character's
    // flags.
    const KnowledgeEntryBase* record = GetTrackedKnowledgeRecord(character);
    if (record == nullptr) return false;
    EntityHandle subject;
    record->GetSubjectHandle(&subject);
    return WorldEntity::IsMarked(subject.Resolve());
}

// Notes the first moment the character is found busy or its target marked while status flag 7 is
// off. Later calls keep that first time, because the stamp is no longer kNeverTime; SetStatusFlag7
// with true puts kNeverTime back and so allows a new stamp once the flag is off again.
void Character::StampMarkedTarget(Character* character) {
    if ((BusyFlags3(character) & kStatusFlag7) != 0) return;
    if (character->flag7ClearStamp != kNeverTime) return;
    if (!IsBusyOrTargetMarked(character)) return;
    character->flag7ClearStamp = NowOf(character);
    ControlRunCounts::NoteMarkedStamp();
}

bool Character::GetBusyOrRegionFlag(const Character* character, bool which) {
    // The two flags live in different bytes: true reads bit 0 of busyFlags2, false reads bit 7 of
    // busyFlags.
    return which ? (BusyFlags2(character) & kRegionFlagB) != 0 : (BusyFlags(character) & kRegionFlagA) != 0;
}

// While region flag B is set the answer is true for whatever duration is given, and the stamp is
// not read. Otherwise the limit is inclusive: with a stamp of 100 and a duration of 30, a clock of
// 130 still passes and 131 does not.
bool Character::IsWithinTimeOfStamp(const Character* character, GameTime duration) {
    if ((BusyFlags2(character) & kRegionFlagB) != 0) return true;
    return NowOf(character) - character->regionStamp <= duration;
}

void Character::SetStatusFlag3(Character* character, bool on) {
    SetBit(&character->statusFlags[3], kStatusFlag3, on);
}

void Character::SetStatusFlag7(Character* character, bool on) {
    uint8_t& flags = BusyFlags3(character);
    // The stamp marks a change in either direction, on or off, and stays put when the value is the
    // same. The comparison needs the old bit, so it must come before SetBit.
    if (((flags & kStatusFlag7) != 0) != on) character->flag7OnStamp = NowOf(character);
    SetBit(&flags, kStatusFlag7, on);
    if (on) character->flag7ClearStamp = kNeverTime;
}

void Character::RefreshOptionFlagA(Character* character) {
    SetBit(&BusyFlags2(character), kOptionA, character->HasOptionA());
    ControlRunCounts::NoteOptionRefresh();
}

void Character::RefreshOptionFlagB(Character* character) {
    SetBit(&BusyFlags2(character), kOptionB, character->HasOptionB());
}

// Works the bit out afresh: the first attached child whose parameter reads true ends the walk and
// sets it. A child without the parameter counts as false, and with no children the bit is cleared.
void Character::RefreshCarriedOptionFlag(Character* character) {
    bool forced = false;
    for (const AttachedChild* child = Entity::FirstChild(character); child != nullptr && !forced;
         child = Entity::NextSibling(child)) {
        const TypedValue* value = AttachedChild::FindParameter(child, kCarriedOptionKey);
        forced = value != nullptr && EventArg::GetBool(*value, false);
    }
    SetBit(&BusyFlags2(character), kCarriedOption, forced);
}

// The bits are copies of the answers at the time of the call. UsesCarriedOption, for one, reads
// the stored bit and does not walk the children again, so a change among them needs another
// refresh to show.
void Character::RefreshOptionFlags(Character* character) {
    RefreshOptionFlagA(character);
    RefreshOptionFlagB(character);
    RefreshCarriedOptionFlag(character);
}

bool Character::UsesCarriedOption(const Character* character) {
    if ((BusyFlags2(character) & kCarriedOption) != 0) return true;
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    // The shared default can turn the option on for a character whose bit is clear, but cannot
    // turn it off for one whose bit is set.
    return settings != nullptr && settings->carriedOptionDefault != 0;
}

bool Character::IsPrimaryCharacterActionable(const Character* character) {
    if (character->IsEngaged()) return false;
    if ((character->targetPositionFlags & kTargetOnSurface) != 0) return false;
    KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    if (record == nullptr || !record->IsKnown()) return false;
    EntityHandle subject;
    record->GetSubjectHandle(&subject);
    if (Cast(subject.Resolve()) == nullptr) return false;
    const EventPost* entry = GetRegistryEntry(character);
    // A registry entry that fails the coordinator key test makes a known record enough. With an
    // entry that passes, or with no entry, the record must also be confirmed.
    if (entry != nullptr && !EventPost::PassesKeyTest(entry, kPrimaryCoordinatorKey)) return true;
    return record->IsConfirmed();
}

bool Character::CanStartModuleAction(const Character* character, int32_t module, bool ignoreTarget) {
    // Either of the two modules is enough; the character is refused only when both are disabled.
    if (!IsModuleEnabled(character, kModuleA) && !IsModuleEnabled(character, kModuleB)) return false;
    if (character->IsActionBlocked()) return false;
    if (character->IsStateBlockA()) return false;
    if (character->IsInOverrideState()) return false;
    if (IsModuleZeroActive(character)) return false;
    if (character->IsStateBlockB()) return false;
    if (character->IsStateBlockC()) return false;
    const auto* movement = CharacterComponentTable::GetMotionComponent(character->GetComponentTable());
    if (movement != nullptr) {
        if (movement->IsLocked() || movement->steering.IsLocked()) return false;
        // Steering that changed at this very clock value refuses the action; as the test is for
        // equality, it passes again once the clock has moved on.
        if (movement->steering.lastChangeStamp == NowOf(character)) return false;
    }
    const BehaviourModule* active = GetActiveModuleConst(character);
    // The running module has a say over the requested one; with no active module there is nobody
    // to object.
    if (active != nullptr && !const_cast<BehaviourModule*>(active)->AcceptsAction(module)) return false;
    // Skips the target's class, exclusion and guard tests together, but none of the state,
    // movement and module tests above.
    if (ignoreTarget) return true;
    WorldEntity* tracked = GetTrackedEntity(character);
    if (!IsTrackedTargetClass(tracked)) return false;
    if (IsEntityExcluded(tracked)) return false;
    return !IsGuardedClass(tracked) || g_moduleActionGuard == 0;
}

bool Character::IsFreeToAct() const {
    // Engagement stops only a character that is not alerted; an alerted one goes on to the
    // remaining tests.
    if (!IsAlerted() && IsEngaged()) return false;
    const auto* table = static_cast<const CharacterComponentTable*>(componentTable);
    if (table == nullptr) return false;
    // The link's veto does not refuse by itself: it counts only when component 2 puts the owner in
    // category 1 or 7. Without that component the category is 0, which passes.
    if (IsVetoedByLink()) {
        const auto* classifier = dynamic_cast<const CharacterComponent2*>(GetComponentOfOwner(this, 2));
        const int32_t category = classifier != nullptr ? classifier->ClassifyOwnerState() : 0;
        if (category == 1 || category == 7) return false;
    }
    const auto* movement = CharacterComponentTable::GetMotionComponent(GetComponentTable());
    if (movement != nullptr && movement->IsLocked()) return false;
    if (table->IsLocked()) return false;
    // The override spares the character the held item test alone; the engagement, veto and lock
    // tests above have already been applied.
    if ((BusyFlags(this) & kEngagementOverride) != 0) return true;
    const auto* item = static_cast<const HeldItem*>(GetHeldItem());
    return item == nullptr || IsDescriptorKind20(item);
}

bool Character::IsTargetHandleLive(const Character* character) {
    return character->secondaryTarget.IsLive();
}

bool Character::IsNotKnownOrStale(const WorldEntity* entity) const {
    // A character whose actions are not allowed gets false before its knowledge is looked at, so
    // false does not prove that the entity is known. Past this point, missing knowledge or a null
    // entity gives true.
    if (!IsActionAllowed()) return false;
    if (knowledge == nullptr || entity == nullptr) return true;
    const KnowledgeEntryBase* record = ActorKnowledge::FindNewestByHandle(knowledge, entity->GetHandle());
    // False needs a record that is both seen and known; a record with just one of the two still
    // gives true.
    return record == nullptr || !record->IsSeen() || !record->IsKnown();
}

bool Character::IsHeldOrForced(const Character* character) {
    const auto* item = static_cast<const HeldItem*>(character->GetHeldItem());
    // The item counts only with both user slots filled and the item forced; if one condition
    // fails, the state tests below still decide.
    if (g_itemRuleSwitch != 0 && item != nullptr && HeldItem::GetUserA(item) != nullptr &&
        HeldItem::GetUserB(item) != nullptr && HeldItem::IsForced(item))
        return true;
    if (character->IsStateBlockD()) return true;
    // The qualified name calls CharacterBase's version without virtual dispatch, so an override in
    // a derived class takes no part in this answer.
    return character->CharacterBase::IsBusyState();
}

bool Character::IsTargetUsedObject(const Character* character) {
    const InteractiveEntity* used = character->GetUsedInteractive();
    if (used == nullptr || used->kind != 1) return false;
    // Compared by address: the interactive in use must be the current target itself, not merely
    // one of the same kind.
    if (static_cast<const void*>(used) != character->GetCurrentTarget()) return false;
    // Either bit 2 or bit 3 is enough.
    return (used->useFlags & 0x0c) != 0;
}

bool Character::IsModeWord3(const Character* character, bool fromField) {
    if (fromField) return character->modeWord == 3;
    int32_t mode = 0;
    // Read through the returned pointer; the local is only the storage handed to the call.
    return *GetModeWord(character, &mode) == 3;
}

bool Character::IsMovementCategory6(const Character* character) {
    const auto* component = dynamic_cast<const CharacterComponent2*>(GetComponentOfOwner(character, 2));
    return component != nullptr && CharacterComponent2::IsCategory6(component);
}

bool Character::IsSequenceAtEnd(const Character* character) {
    if (character->IsSequenceOverridden()) return true;
    const SequenceObject* sequence = character->GetSequenceObject();
    if (sequence == nullptr) return false;
    const int32_t count = SequenceObject::GetEntryCount(sequence);
    // A sequence of one entry or none is not counted as ended here. With three entries, index 3
    // passes and index 2 does not.
    return count > 1 && sequence->GetCurrentIndex() >= count;
}

bool Character::IsKnowledgeSetFlag1(const Character* character) {
    return character->knowledge != nullptr && (character->knowledge->Flags & ActorKnowledge::kFlagA) != 0;
}

bool Character::IsKnowledgeSetFlag2(const Character* character) {
    return character->knowledge != nullptr && (character->knowledge->Flags & ActorKnowledge::kFlagB) != 0;
}

bool Character::IsEntityKnownWithin(const Character* character, const WorldEntity* other, float seconds) {
    const BehaviourStateRecord* state = character->behaviourState;
    // This shortcut comes before the null tests, so a character with kKnowsAll and a variant
    // selector answers true even without knowledge or with a null entity. The flag without a
    // selector falls through to the record's age.
    if (state != nullptr && (state->flags & BehaviourStateRecord::kKnowsAll) != 0 &&
        HasVariantSelector(character))
        return true;
    if (character->knowledge == nullptr || other == nullptr) return false;
    const KnowledgeEntryBase* record =
        ActorKnowledge::FindNewestByHandle(character->knowledge, other->GetHandle());
    return record != nullptr && record->WithinTime(-1, SecondsToTime(seconds));
}

bool Character::IsPrimaryTargetInState2(const Character* character) {
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    if (record == nullptr) return false;
    EntityHandle subject;
    record->GetSubjectHandle(&subject);
    // A subject that is not a character gives false whatever state value the record holds.
    return IsTrackedTargetClass(subject.Resolve()) && record->GetStateValue() == 2;
}

bool Character::HasSelectableVariant(const Character* character) {
    // Having no selector means there is nothing to satisfy. With one, a primary knowledge record
    // is enough whatever it says, and the fallback entity's profile is consulted only when there
    // is no such record.
    if (!HasVariantSelector(character)) return true;
    if (GetPrimaryKnowledgeRecord(character) != nullptr) return true;
    const SightProfile* profile = SelectForFallback(character);
    // A missing profile refuses here, while IsTargetSelectable and IsOutsideBlockedArea take a
    // missing profile as a yes; the two rules must not be merged.
    return profile != nullptr && profile->primaryEnabled != 0;
}

namespace {

bool NoVariantRecordForFallback(const Character* character) {
    return !HasVariantSelector(character) || SelectForFallback(character) == nullptr;
}

}  // namespace

bool Character::IsTargetSelectable(const Character* character) {
    // The bypass bit answers before the selector is asked, so the fallback tracked entity is not
    // looked up at all.
    if ((BusyFlags3(character) & kKnowledgeBypass) != 0) return true;
    return NoVariantRecordForFallback(character);
}

bool Character::IsOutsideBlockedArea(const Character* character) {
    if ((BusyFlags3(character) & kAreaBypass) != 0) return true;
    const AreaService* areas = GetAreaService();
    // A position inside the service's areas passes at once. Elsewhere, or with no area service,
    // the answer falls to the variant selector, and true then means that it has no record for the
    // fallback tracked entity.
    if (areas != nullptr && AreaService::Contains(areas, character->transform.position)) return true;
    return NoVariantRecordForFallback(character);
}
