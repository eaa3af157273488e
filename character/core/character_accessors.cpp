/*
 * Answers questions about a character from the parts it points to: the task controller for its
 * definition, the knowledge container for what it knows, the event tracker for what it follows,
 * and held items for its effective team. Lookups of the followed entity start with the tracked
 * handle and go to a shared fallback, which tries the override handle, then the primary knowledge
 * record, then the character's own circumstances. The focus transform needs a primary record first
 * and then asks the active module, the running task chain and the player record in turn.
 */
#include <cstdint>
#include <cstring>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "options/player_record80.h"
#include "tasks/task_controller.h"
#include "tasks/taskaeaa.h"

namespace {

// What the definition reads as while its reference names no record, so callers that read it
// without a null test read zeros instead of faulting.
const CharacterDefinition kNoDefinition{};
// Modules that keep the focus themselves: the first always with its stored placement, the
// second with its second placement once it has raised its second request.
constexpr uint64_t kStoredFocusModule = 0x907fbe164f436596;
constexpr uint64_t kGatedFocusModule = 0x2b6691a035a1dca;
// The property whose record makes a held item count for a link.
constexpr int32_t kLinkPropertyCode = 30;

// Folds a missing entry and one that reports itself invalid into the same null, so callers need a
// single test.
KnowledgeEntryBase* ValidOrNull(KnowledgeEntryBase* entry) {
    return entry != nullptr && entry->IsValid() ? entry : nullptr;
}

// Null covers both a character without a tracker and a tracked handle that resolves to nothing;
// either one sends the callers to their fallback.
WorldEntity* LiveTrackedEntity(const Character* character) {
    return character->eventTracker != nullptr ? character->eventTracker->tracked.Resolve() : nullptr;
}

}  // namespace

const CharacterDefinition* Character::GetDefinitionRecord(const Character* character) {
    const TaskController* controller = character->taskController;
    const void* record = controller != nullptr ? NamedRef::Get(&controller->definitionRef) : nullptr;
    return record != nullptr ? static_cast<const CharacterDefinition*>(record) : &kNoDefinition;
}

bool Character::HasDefinitionRecord(const Character* character) {
    const TaskController* controller = character->taskController;
    return controller != nullptr && NamedRef::Get(&controller->definitionRef) != nullptr;
}

bool Character::HeldItemHasProperty30(const Character* character) {
    const auto* item = static_cast<const HeldItem*>(character->GetHeldItem());
    return item != nullptr && HeldItem::FindProperty(item, kLinkPropertyCode, 0);
}

uint8_t Character::GetDefinitionAuxOption(const Character* character) {
    return GetDefinitionRecord(character)->auxOption;
}

void* Character::GetDataRecord(const Character* character) {
    return character->taskController != nullptr ? character->taskController->dataRecord : nullptr;
}

// Writes through out and returns the same pointer, as GetStatusByte and GetEffectiveTeam do, so
// that a call can be dereferenced in place. Without a controller the key is 0.
uint64_t* Character::GetDataKey(const Character* character, uint64_t* out) {
    *out = character->taskController != nullptr ? character->taskController->dataKey : 0;
    return out;
}

KnowledgeEntryBase* Character::GetPrimaryKnowledgeRecordFor(const Character* character, uint64_t a,
                                                            uint64_t b) {
    if (character->knowledge == nullptr) return nullptr;
    // The container names one primary entry whatever the caller passes.
    (void)a;
    (void)b;
    return ValidOrNull(character->knowledge->GetPrimaryEntry());
}

KnowledgeEntryBase* Character::GetTrackedKnowledgeRecord(const Character* character) {
    if (character->knowledge == nullptr) return nullptr;
    // A valid tracked handle decides the answer alone: its newest entry is returned as found,
    // without a validity test, and the primary record is not tried when there is no such entry.
    if (character->eventTracker != nullptr && character->eventTracker->tracked.IsValid())
        return ActorKnowledge::FindNewestByHandle(character->knowledge, character->eventTracker->tracked);
    return GetPrimaryKnowledgeRecord(character);
}

KnowledgeEntryBase* Character::GetTrackedCharacterRecord(const Character* character) {
    if (character->knowledge == nullptr) return nullptr;
    // Only a tracked entity that is a character counts here. When it is not one, or its newest
    // entry is missing or invalid, the primary record answers instead, so the result may concern
    // somebody other than the tracked entity.
    if (Character* tracked = Character::CastAny(LiveTrackedEntity(character))) {
        KnowledgeEntryBase* entry =
            ActorKnowledge::FindNewestByHandle(character->knowledge, tracked->GetHandle());
        if (ValidOrNull(entry) != nullptr) return entry;
    }
    return GetPrimaryKnowledgeRecord(character);
}

void* Character::GetKnowledgeRecordPart(const Character* character, const EntityHandle& handle) {
    KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(character->knowledge, handle);
    return entry != nullptr ? entry->GetStatusRecord() : nullptr;
}

// Precondition: the character has a knowledge container. This getter and the two time getters
// after it read its last source directly.
uint8_t* Character::GetStatusByte(const Character* character, uint8_t* out) {
    *out = character->knowledge->GetLastSource()->flags;
    return out;
}

// Elapsed time is the character's current time minus the stamp, so a first stamp of 12 read at 15
// gives 3. GetTimeSinceStatusB does the same from the second stamp.
GameTime* Character::GetTimeSinceStatusA(const Character* character, GameTime* out) {
    *out = NowOf(character) - character->knowledge->GetLastSource()->firstStamp;
    return out;
}

GameTime* Character::GetTimeSinceStatusB(const Character* character, GameTime* out) {
    *out = NowOf(character) - character->knowledge->GetLastSource()->secondStamp;
    return out;
}

WorldEntity* Character::GetTrackedEntity(const Character* character) {
    if (WorldEntity* tracked = LiveTrackedEntity(character)) return tracked;
    return character->GetFallbackTrackedEntity();
}

// The touching twin of GetTrackedEntity: the tracked handle and the fallback both go through
// ResolveAndTouch, so choosing between the twins matters beyond the pointer returned.
WorldEntity* Character::GetTrackedEntityAlt(const Character* character) {
    if (character->eventTracker != nullptr)
        if (WorldEntity* tracked = character->eventTracker->tracked.ResolveAndTouch()) return tracked;
    return character->GetFallbackTrackedEntityTouched();
}

EntityHandle* Character::GetTrackedHandle(const Character* character, EntityHandle* out) {
    // The handle is given out only if it resolves now, whereas GetTrackedKnowledgeRecord asks only
    // whether it is valid. A non-null result also proves that the tracker exists, which the copy
    // below relies on.
    if (LiveTrackedEntity(character) != nullptr) {
        *out = character->eventTracker->tracked;
        return out;
    }
    return character->GetFallbackTrackedHandle(out);
}

EntityHandle* Character::GetFallbackTrackedHandle(EntityHandle* out) const {
    return GetDefaultFocusHandle(this, out);
}

WorldEntity* Character::GetFallbackTrackedEntity() const {
    return ResolveFallbackTrackedEntity(this);
}

WorldEntity* Character::GetFallbackTrackedEntityTouched() const {
    return ResolveFallbackTrackedEntityTouched(this);
}

// Goes through GetFallbackTrackedHandle instead of repeating its choice, so the entity returned is
// the one that handle names.
WorldEntity* Character::ResolveFallbackTrackedEntity(const Character* character) {
    EntityHandle handle;
    return character->GetFallbackTrackedHandle(&handle)->Resolve();
}

WorldEntity* Character::ResolveFallbackTrackedEntityTouched(const Character* character) {
    EntityHandle handle;
    return character->GetFallbackTrackedHandle(&handle)->ResolveAndTouch();
}

EntityHandle* Character::GetDefaultFocusHandle(const Character* character, EntityHandle* out) {
    const bool overridden = character->overrideFlags[0] != 0 || character->overrideFlags[1] != 0;
    // A flag alone is not enough: when the override handle is invalid, the search goes on to the
    // primary record as if no override were set.
    if (overridden && character->overrideHandle.IsValid()) {
        *out = character->overrideHandle;
        return out;
    }
    if (const KnowledgeEntryBase* primary = GetPrimaryKnowledgeRecord(character))
        return primary->GetSubjectHandle(out);
    // With no primary record, a character allowed to act gets an empty handle, meaning no focus.
    // One that is not allowed gets a handle made from the entity its worldId finds.
    if (character->IsActionAllowed()) {
        *out = EntityHandle{};
        return out;
    }
    return MakeEntityHandle(out, World::FindEntityById(character->worldId));
}

// At most one output carries a subject: a set point comes with a null record, and a record comes
// with UnsetPoint. A null record together with UnsetPoint means there is nothing to aim at, so
// callers must test both.
void Character::GetAimSubject(const Character* character, KnowledgeEntryBase** outRecord, Vec4* outPoint) {
    const CharacterControlRecord& control = character->control;
    // Either of the two low flag bits will do: with reason 31 and nothing pending, flagBits of 2
    // selects the control placement, while flagBits of 4 leaves the choice to the primary record.
    if (control.reason == 31 && (control.flagBits & 0x03) != 0 && control.pending == 0) {
        *outPoint = control.placement.position;
        *outRecord = nullptr;
        return;
    }
    *outRecord = GetPrimaryKnowledgeRecord(character);
    *outPoint = UnsetPoint;
}

// The order of the tests is the precedence. The kept name cannot be replaced, and an override
// beats the variant name, so a character with variantCode 3 and a non-zero nameOverride reports
// the override.
uint64_t* Character::GetEffectiveNameHash(const Character* character, uint64_t* out) {
    if (character->nameHash == kKeptNameHash)
        *out = character->nameHash;
    else if (character->nameOverride != 0)
        *out = character->nameOverride;
    else if (character->variantCode == 3)
        *out = kVariantThreeNameHash;
    else
        *out = character->nameHash;
    return out;
}

EntityHandle* MakeEntityHandle(EntityHandle* out, const WorldEntity* entity) {
    return EntityHandle::FromEntity(out, entity);
}

EntityHandle* MakeEntityHandleNonNull(EntityHandle* out, const WorldEntity* entity) {
    Check(entity != nullptr, "entity != nullptr", "a handle of no entity");
    return EntityHandle::FromEntity(out, entity);
}

// An unresolved handle reads as team 0, which the caller cannot tell from an entity whose team is
// 0.
uint8_t* GetHandleTeam(uint8_t* out, const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    *out = entity != nullptr ? entity->team : 0;
    return out;
}

namespace {

// The settings record filed under this name is the one every focus carries a copy of.
constexpr uint64_t kNamedSettingsName = 0x89c3b07b545891f;

// The team of the item's primary user, when the character itself holds the item.
bool HolderUserTeam(const Character* character, const HeldItem* item, uint8_t* out) {
    if (item == nullptr || item->holder.ResolveAndTouch() != character) return false;
    const WorldEntity* user = item->user.Resolve();
    if (user == nullptr) return false;
    *out = user->team;
    return true;
}

// The attack-slot task, the first in the running chain, answers for the focus; null when no
// such task runs.
const TaskAEAA* FindAttackSlotTask(const Character* character) {
    const auto* controller = static_cast<const TaskControllerBase*>(character->taskController);
    if (controller == nullptr) return nullptr;
    for (const TaskNode* node = TaskControllerBase::GetCurrentState(controller); node != nullptr;
         node = node->subTask)
        if (TaskNode::IsOfType(node, TaskAEAA::StaticType())) return static_cast<const TaskAEAA*>(node);
    return nullptr;
}

}  // namespace

uint8_t* Character::GetEffectiveTeam(const Character* character, uint8_t* out) {
    const auto* own = static_cast<const HeldItem*>(character->GetHeldItem());
    if (HolderUserTeam(character, own, out)) return out;
    // The item the player has counts as well, but only if its holder is this character.
    // HolderUserTeam leaves out unwritten when it fails, so the character's own team is filled in
    // last.
    if (const Character* player = Character::CastAny(GetPlayerCharacter())) {
        const auto* held = static_cast<const HeldItem*>(player->GetHeldItem());
        if (HolderUserTeam(character, held, out)) return out;
    }
    *out = character->team;
    return out;
}

// Use out only when this returns true. The settings are copied before any source has answered, so
// a false result can leave them filled in with no placement to go with them.
bool Character::GetFocusTransform(const Character* character, FocusTransform* out) {
    const KnowledgeEntryBase* primary = GetPrimaryKnowledgeRecord(character);
    if (primary == nullptr) return false;
    const auto* settings = static_cast<const uint8_t*>(NameRegistry::Get(kNamedSettingsName));
    // The copy takes its length from the destination, so the named record must hold at least that
    // many bytes. Without the record the settings are zeroed, and nothing the caller left there
    // survives.
    if (settings != nullptr)
        std::memcpy(out->settings, settings, sizeof(out->settings));
    else
        std::memset(out->settings, 0, sizeof(out->settings));
    if (const BehaviourModule* module = GetActiveModuleConst(character)) {
        uint64_t id = 0;
        GetActiveModuleId(character, &id);
        // Either of the two module ids ends the search, even when the gated one refuses. Any other
        // module falls through to the task chain.
        if (id == kStoredFocusModule) {
            module->GetStoredPlacement(0, &out->position, &out->rotation);
            return true;
        }
        if (id == kGatedFocusModule) {
            // Until the module raises its second request it has no focus of its own.
            if ((module->flags & BehaviourModule::kRequestB) == 0) return false;
            module->GetStoredPlacement(1, &out->position, &out->rotation);
            return true;
        }
    }
    if (const TaskAEAA* task = FindAttackSlotTask(character)) {
        // The slot is the task's point; a task that has ended has none. Its place carries no
        // turn, so the focus faces the way the identity rotation does.
        LocationRef slot;
        int32_t index = 0;
        // A running attack-slot task without a slot also ends the search here; the player record
        // is not consulted in its place.
        if (!task->GetAttackSlot(&slot, &index)) return false;
        out->position = slot.position;
        out->rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
        out->value = index;
        return true;
    }
    // A coordinated character under status flag 3 has its focus hook, which never answers.
    if (IsStatusFlag3Set(character) && GetRegistryEntry(character) != nullptr) return false;
    // The last source is the player record of the entity the primary record is about. A subject
    // without one leaves the character with no focus.
    PlayerRecord80* player = PlayerRecord80::ForEntity(primary->GetSubjectEntity());
    return player != nullptr && PlayerRecord80::Read(player, out);
}
