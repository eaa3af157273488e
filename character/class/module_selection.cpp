/*
 * Chooses, starts, updates and ends the one behaviour module a character has active. SelectModule
 * is the way in: it stops the active module when selection is not allowed, and otherwise searches
 * the type's list in order and updates what runs. A running module is not replaced directly; it is
 * asked to switch and ends once its own update returns false. Eligibility comes from the type's
 * list, the enable mask in the behaviour state and the request flags on the module. Two status
 * bits hold updates back while the module waits for an equip mode or an item.
 */
#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_registry.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_run_counts.h"
#include "character/class/module_debug_display.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/core/log.h"
#include "engine/navigation/point_list.h"
#include "engine/platform/session.h"
#include "engine/render/debug_draw.h"
#include "engine/world/messages.h"

uint8_t BehaviourModuleDisplaySwitch = 0;

namespace {

constexpr const char* kEquipModeWaitText = "module waits for an equip mode";
constexpr const char* kItemWaitText = "module waits for an item";

// Module 61 never starts enabled.
constexpr uint64_t kResetKeepMask = 0xdfffffffffffffff;
constexpr uint8_t kActivationRequests = BehaviourModule::kRequestA | BehaviourModule::kRequestB;
constexpr int32_t kOwnerStateCategoryFour = 4;
// The look-ahead entries whose armed bit an ending module clears.
constexpr int32_t kLookAheadEntries[] = {9, 10};
constexpr int32_t kFixedSetModules[] = {8, 13, 24};
// What OnSwitchRequest is told when selection chose nothing.
constexpr const char* kNoModuleText = "none";

uint64_t ModuleBit(uint32_t index) {
    // The remainder keeps the shift below 64, as a larger one is undefined. Index 64 would share
    // bit 0, and -1 turned unsigned gives bit 63, so the range has to be checked elsewhere.
    return uint64_t{1} << (index % 64);
}

const TypeModuleList* ModuleListOf(const Character* character) {
    const CharacterTypeRecord* type = character->typeRef.typeRecord;
    return type != nullptr ? type->modules : nullptr;
}

BehaviourModule* ModuleAt(const Character* character, uint32_t index) {
    // A negative index turned unsigned becomes huge, so this one test refuses both ends.
    if (index >= static_cast<uint32_t>(BehaviourModuleTable::kSlotCount)) return nullptr;
    return BehaviourModuleTable::GetModule(character->behaviourModules, index);
}

const char* NameOf(const BehaviourModule* module) {
    return module != nullptr && module->name != nullptr ? module->name : "";
}

uint64_t EnableMask(const Character* character) {
    // Without a behaviour state the mask reads 0, so no module counts as enabled.
    return character->behaviourState != nullptr ? character->behaviourState->enableMask : 0;
}

// Opt-in entries run only on an activation request, the others only without one.
bool AgreesWithActivationRequests(const TypeModuleEntry& entry, const BehaviourModule* module) {
    const bool optIn = entry.optIn == 1;
    const bool requested = (module->flags & kActivationRequests) != 0;
    // A type may list a slot twice, once opt-in and once not; the module's request bits then
    // decide which of the two entries applies.
    return optIn == requested;
}

void WarnUnlisted(const Character* character, const char* verb, int32_t index) {
    LogWarning("character %s: cannot %s behaviour module %s (%d): its type does not list it",
               character->GetNameText(), verb, GetBehaviourModuleName(index), index);
}

void SetEnabled(Character* character, int32_t index, bool on) {
    // An index the type does not list leaves the mask untouched, so bits set through here belong
    // to listed modules.
    if (!Character::TypeListsModule(character, index)) {
        WarnUnlisted(character, on ? "enable" : "disable", index);
        return;
    }
    BehaviourStateRecord* state = character->behaviourState;
    if (state == nullptr) return;
    const uint64_t bit = ModuleBit(static_cast<uint32_t>(index));
    state->enableMask = on ? state->enableMask | bit : state->enableMask & ~bit;
}

void EndIfFinished(Character* character) {
    // The pointer is tested again after the update, because the module's own code may already have
    // ended it through StopActiveModule.
    if (!Character::UpdateActiveModule(character) && character->activeModule != nullptr)
        Character::EndActiveModule(character);
}

void ActivateModule(Character* character, BehaviourModule* module, uint64_t value) {
    // Set before Activate runs, so character calls made from there already find this module
    // active.
    character->activeModule = module;
    character->activeModuleIndex = module->slot;
    // Waits left by an earlier module are dropped before Activate, so those the new module asks
    // for in Activate survive.
    character->statusFlags[1] &=
        static_cast<uint8_t>(~(Character::kWaitingForEquipMode | Character::kWaitingForItem));
    character->moduleHoldFlag = 0;
    CharacterRunCounts::NoteModuleActivation(module->slot);
    module->Activate(character, value, 0);
    // Cleared after Activate, so the request is used up and a module that ends must be asked for
    // again.
    module->flags &= static_cast<uint8_t>(~BehaviourModule::kSelectionRequested);
    StateRunner::Sync(&module->runner);
    // The first update follows at once, so a module can start and end within one selection.
    EndIfFinished(character);
}

// Selection may not run modules now: the default module's control request is kept for it
// when it holds one, and whatever runs is stopped without being asked.
void StopForDisallowed(Character* character) {
    uint64_t activeId = 0;
    // The id has to be read before the stop below, after which it would be 0. In the other case
    // the saved reason is zeroed, so that of an earlier copy does not linger.
    Character::GetActiveModuleId(character, &activeId);
    if (activeId == Character::kDefaultModuleId &&
        (character->controlFlags & Character::kDefaultModuleHoldsControl) != 0)
        CharacterControlRecord::CopyFrom(&character->controlSaved, &character->control);
    else
        character->controlSaved.reason = 0;
    Character::StopActiveModule(character);
}

// True when a module was activated: it has already had its update for this frame.
bool ChooseModule(Character* character) {
    // Returning false does not stop a running module: SelectModule still updates it, and the
    // pending index keeps its earlier value.
    if (EnableMask(character) == 0 || character->IsActionBlocked()) return false;
    uint64_t value = 0;
    // The search meets the running module at its own place in the list, so the result differs from
    // it only when an earlier entry is eligible or the running one no longer is.
    BehaviourModule* chosen = Character::FindSelectableModule(character, &value);
    character->pendingModuleIndex = chosen != nullptr ? chosen->slot : Character::kNoModule;
    BehaviourModule* active = character->activeModule;
    if (active != nullptr) {
        // The active module gives way in its own time: it ends when its update says so, and
        // the choice starts at a later selection if it is still eligible then.
        if (chosen != active)
            active->OnSwitchRequest(character, chosen != nullptr ? NameOf(chosen) : kNoModuleText,
                                    NameOf(active));
        return false;
    }
    if (chosen == nullptr) return false;
    ActivateModule(character, chosen, value);
    return true;
}

void ReportIfChanged(const Character* character, int32_t oldIndex) {
    if (!character->IsActionAllowed() || NetworkSessionFlag == 0) return;
    // Only the index before and after the whole selection is compared. A module that starts and
    // finishes in one pass goes from -1 back to -1 and is not reported.
    if (character->activeModuleIndex == oldIndex) return;
    Session::ReportModuleIndex(character, character->activeModuleIndex);
}

// The equip-mode half of a module's wait; true while it is still missing.
bool WaitForEquipMode(Character* character) {
    if ((character->statusFlags[1] & Character::kWaitingForEquipMode) == 0) {
        // With no wait open, the request follows the current mode, so it holds no old value.
        character->equipModeRequest = character->equipMode;
        return false;
    }
    if (character->equipMode == character->equipModeRequest) {
        character->statusFlags[1] &= static_cast<uint8_t>(~Character::kWaitingForEquipMode);
        return false;
    }
    int32_t heading = 0;
    // Asked for again only when the character is heading for another mode, so a change under way
    // is not requested anew at each update.
    if (*GetModeWord(character, &heading) != character->equipModeRequest)
        Character::RequestEquipMode(character, character->equipModeRequest, -1);
    return true;
}

bool WaitForItem(Character* character) {
    const int32_t current = Character::GetCurrentItemNumber(character);
    if ((character->statusFlags[1] & Character::kWaitingForItem) == 0) {
        character->itemRequest = current;
        return false;
    }
    if (current == character->itemRequest) {
        character->statusFlags[1] &= static_cast<uint8_t>(~Character::kWaitingForItem);
        return false;
    }
    // Unlike the equip mode, the item is requested again at each update until it is current, and
    // the text is renewed with it.
    Character::RequestItem(character, character->itemRequest, 0, nullptr);
    DebugDraw::ShowDebugText(character, kItemWaitText, kModuleDebugTextLifetime);
    return true;
}

// True while the active module still waits for its equip mode or item: it is not updated
// then. In the call in which the last one arrives the module hears of it first.
bool WaitForRequests(Character* character) {
    constexpr uint8_t kWaiting = Character::kWaitingForEquipMode | Character::kWaitingForItem;
    if ((character->statusFlags[1] & kWaiting) == 0) return false;
    // Both halves are called before either result is tested, so a missing equip mode does not keep
    // the item request from being repeated.
    const bool modeMissing = WaitForEquipMode(character);
    const bool itemMissing = WaitForItem(character);
    if (modeMissing || itemMissing) {
        const CharacterComponentTable* table = character->GetComponentTable();
        EquipmentComponent* equipment = table != nullptr ? table->GetEquipmentComponent() : nullptr;
        if (Character::IsItemActionActive(character) && equipment != nullptr) equipment->OnModuleWaiting();
        return true;
    }
    BehaviourModule* module = character->activeModule;
    module->OnRequestsReached(character);
    character->statusFlags[1] &= static_cast<uint8_t>(~Character::kWaitingForEquipMode);
    // False lets the caller go on to Update in the same call, so no frame is lost once the
    // requests are met.
    return false;
}

}  // namespace

const char* Character::GetActiveModuleName(const Character* character) {
    return NameOf(character->activeModule);
}

uint64_t* Character::GetActiveModuleId(const Character* character, uint64_t* out) {
    *out = character->activeModule != nullptr ? character->activeModule->nameId : 0;
    return out;
}

bool Character::IsActiveModuleInFixedSet(const Character* character) {
    const auto index = static_cast<uint32_t>(character->activeModuleIndex);
    for (int32_t fixed : kFixedSetModules)
        if (index == static_cast<uint32_t>(fixed)) return true;
    return false;
}

bool Character::IsModuleEnabled(const Character* character, int32_t index) {
    return (EnableMask(character) & ModuleBit(static_cast<uint32_t>(index))) != 0;
}

bool Character::HasNoEnabledModules(const Character* character) {
    return EnableMask(character) == 0;
}

bool Character::TypeListsModule(const Character* character, int32_t index) {
    return GetModuleListing(character, index) != 0;
}

int32_t Character::GetModuleListing(const Character* character, int32_t index) {
    const TypeModuleList* list = ModuleListOf(character);
    if (list == nullptr) return 0;
    int32_t listing = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        const TypeModuleEntry& entry = list->entries[i];
        if (entry.slot != index) continue;
        // The result is 0 for unlisted, 1 for a plain entry and 3 for an opt-in one, and opt-in
        // wins. A plain entry followed by an opt-in one for the same slot gives 1, then 3.
        listing = entry.optIn == 1 ? 3 : (listing == 0 ? 1 : listing);
        if (listing == 3) return 3;
    }
    return listing;
}

bool Character::IsStateCategoryFour(const Character* character) {
    const auto* component = static_cast<const CharacterComponent2*>(GetComponentOfOwner(character, 2));
    return component != nullptr && component->ClassifyOwnerState() == kOwnerStateCategoryFour;
}

void Character::EnableModule(Character* character, int32_t index) {
    SetEnabled(character, index, true);
}

void Character::DisableModule(Character* character, int32_t index) {
    SetEnabled(character, index, false);
}

void Character::ResetModuleMask(Character* character) {
    // Done before the list is read, so the mask is built from the type the reference holds
    // afterwards.
    CharacterTypeRef::Rebind(&character->typeRef);
    BehaviourStateRecord* state = character->behaviourState;
    if (state == nullptr) return;
    state->enableMask = 0;
    const TypeModuleList* list = ModuleListOf(character);
    if (list == nullptr) return;
    for (uint32_t i = 0; i < list->count; ++i) EnableModule(character, list->entries[i].slot);
    // Must follow the loop, which sets the bit for every listed slot. A later EnableModule can
    // still switch that module on.
    if (TypeListsModule(character, kNeverStartsEnabled)) state->enableMask &= kResetKeepMask;
}

void Character::DisableAllModules(Character* character) {
    // The module is ended first, while its enable bit is still set.
    StopActiveModule(character);
    if (character->behaviourState != nullptr) character->behaviourState->enableMask = 0;
}

bool Character::RequestModule(Character* character, int32_t index) {
    BehaviourModule* module = ModuleAt(character, static_cast<uint32_t>(index));
    if (module == nullptr || !IsModuleEnabled(character, index)) return false;
    // Only marks the module. It starts in a later selection, and the mark stays while another
    // module is active, because only activation clears it here.
    module->flags |= BehaviourModule::kSelectionRequested;
    return true;
}

BehaviourModule* Character::FindSelectableModule(Character* character, uint64_t* outValue) {
    *outValue = 0;
    const TypeModuleList* list = ModuleListOf(character);
    if (list == nullptr) return nullptr;
    // List order is priority: the first eligible entry wins. The value is zeroed for each entry,
    // so what a refused module wrote does not reach the next one.
    for (uint32_t i = 0; i < list->count; ++i) {
        const TypeModuleEntry& entry = list->entries[i];
        *outValue = 0;
        if (entry.slot < 0) continue;
        const uint32_t slot = static_cast<uint32_t>(entry.slot);
        BehaviourModule* module = ModuleAt(character, slot);
        if (module == nullptr || (EnableMask(character) & ModuleBit(slot)) == 0) continue;
        if (!AgreesWithActivationRequests(entry, module)) continue;
        // The active module and a requested one are taken without asking CanActivate, so their
        // value is 0. They must still be enabled and agree with the activation requests.
        if (module == character->activeModule || (module->flags & BehaviourModule::kSelectionRequested) != 0)
            return module;
        CharacterRunCounts::NoteModuleQuestion(module->slot);
        if (module->CanActivate(character, outValue)) return module;
    }
    *outValue = 0;
    return nullptr;
}

void Character::SelectModule(Character* character, bool allowed) {
    if (character->behaviourModules == nullptr) return;
    character->moduleFrameFlags &= static_cast<uint8_t>(~kModuleFrameMark);
    const int32_t oldIndex = character->activeModuleIndex;
    if (!allowed) {
        StopForDisallowed(character);
    } else {
        const bool activatedNow = ChooseModule(character);
        // A module activated just now had its first update in ActivateModule, so it is skipped
        // here to avoid two updates in one selection.
        if (character->activeModule != nullptr && !activatedNow) EndIfFinished(character);
    }
    ReportIfChanged(character, oldIndex);
}

bool Character::UpdateActiveModule(Character* character) {
    // Needs an active module. A waiting one reports true, which tells EndIfFinished to leave it
    // running without an update.
    if (WaitForRequests(character)) return true;
    BehaviourModule* module = character->activeModule;
    // Set only around Update, so code called from there can tell that it runs inside a module's
    // update.
    character->statusFlags[0] |= kModuleUpdating;
    CharacterRunCounts::NoteModuleUpdate(character->activeModuleIndex);
    const bool goOn = module->Update(character);
    character->statusFlags[0] &= static_cast<uint8_t>(~kModuleUpdating);
    return goOn;
}

void Character::EndActiveModule(Character* character) {
    BehaviourModule* module = character->activeModule;
    BehaviourModule::StopRunner(module);
    // The module is still the active one here, so its End can use the character's active module
    // calls; the pointer and index are cleared afterwards.
    module->End(character);
    // Request A goes back to the module's default and request B is dropped, so an opt-in module
    // without that default needs a new request to run again.
    BehaviourModule::SetActivationRequestA(module, (module->flags & BehaviourModule::kRequestADefault) != 0);
    BehaviourModule::SetActivationRequestB(module, false);
    character->lastEndedModuleIndex = module->slot;
    character->activeModuleIndex = kNoModule;
    character->activeModule = nullptr;
    if (character->behaviourState != nullptr)
        character->behaviourState->flags &= ~BehaviourStateRecord::kModuleRan;
    for (int32_t entry : kLookAheadEntries) {
        // An entry with no point is skipped, so a shorter point list does no harm.
        if (ProbePoint* point = PointList::GetPoint(character->lookAheadPoints, entry))
            point->flags &= static_cast<uint8_t>(~ProbePoint::kArmed);
    }
}

void Character::StopActiveModule(Character* character) {
    // Reset even when nothing is active, so a choice still pending is forgotten too.
    character->pendingModuleIndex = kNoModule;
    if (character->activeModule != nullptr) EndActiveModule(character);
}

void Character::AskActiveModuleToSwitch(Character* character, const char* reason) {
    BehaviourModule* active = character->activeModule;
    if (active == nullptr) return;
    active->OnSwitchRequest(character, NameOf(active), reason);
    if (BehaviourModuleDisplaySwitch == 0) return;
    Vec4 above = character->transform.position;
    // A character at height 1.5 gets its text at 3.5.
    above.y += kModuleDebugTextHeight;
    DebugDraw::Text(above, reason != nullptr ? reason : "", kDebugColourWhite);
}

void Character::RequestEquipModeForModule(Character* character, int32_t mode) {
    // The bit is set even if the mode is already right. The next update then finds the wait met
    // and still calls OnRequestsReached, so the module hears back either way.
    character->statusFlags[1] |= kWaitingForEquipMode;
    character->equipModeRequest = mode;
    DebugDraw::ShowDebugText(character, kEquipModeWaitText, kModuleDebugTextLifetime);
    int32_t heading = 0;
    if (*GetModeWord(character, &heading) != mode) RequestEquipMode(character, mode, -1);
}

void Character::RequestItemForModule(Character* character, int32_t item) {
    character->statusFlags[1] |= kWaitingForItem;
    character->itemRequest = item;
    DebugDraw::ShowDebugText(character, kItemWaitText, kModuleDebugTextLifetime);
    // The bit set above stays until an update sees this item as current, even when no request is
    // needed.
    if (GetCurrentItemNumber(character) != item) RequestItem(character, item, 0, nullptr);
}

bool Character::SendToActiveModule(Character* character, uint64_t messageId) {
    BehaviourModule* active = character->activeModule;
    if (active == nullptr) return false;
    NamedMessage message;
    message.id = messageId;
    message.sender = character->GetHandle();
    active->OnMessage(character, &message);
    // True needs an answer whose first payload element is not zero; a module that leaves the
    // result empty counts as a no.
    return message.result.tag != ValueTag::None && message.result.payload[0] != 0;
}

void Character::RequestEquipMode(Character* character, int32_t mode, int32_t /*item*/) {
    // Records only the mode the character is heading for. The current mode is not changed here, so
    // a wait on it stays open until that happens.
    character->headingEquipMode = mode;
}

void Character::RequestItem(Character* character, int32_t item, int32_t /*flags*/, const void* /*options*/) {
    // The item is only noted, while waits compare GetCurrentItemNumber, so noting it does not end
    // a wait by itself.
    character->requestedItem = item;
}

int32_t Character::GetCurrentItemNumber(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    const EquipmentComponent* equipment = table != nullptr ? table->GetEquipmentComponent() : nullptr;
    // Without an equipment component the number is 0, so a wait for item 0 is met at once and one
    // for another item stays open.
    return equipment != nullptr ? equipment->GetState() : 0;
}

bool Character::IsItemActionActive(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    const ItemActionComponent* action = table != nullptr ? table->GetItemActionComponent() : nullptr;
    return action != nullptr && action->IsActive();
}
