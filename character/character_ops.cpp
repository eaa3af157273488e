#include "character/character_ops.h"

#include "character/class/character.h"

bool IsCharacterPointBlocked(const Character* character, const Vec4& point, float radius) {
    return Character::IsPointBlocked(character, point, radius);
}

const CharacterAttachedRecord* AttachedRecordOf(const Character* character) {
    return character->attachedRecord;
}

HandleRecord* GetHandleRecord(const Character* character) {
    return character->handleRecord;
}

bool PassesActionGateA(const Character* character) {
    return character->ActionGateA();
}

Inventory* CharacterInventoryOf(const Character* character) {
    return character->inventory;
}

InventoryItem* CurrentItemOf(const Character* character) {
    return character->GetCurrentItem();
}

InventoryItem* ReadyItemOfKind4Of(const Character* character) {
    return Character::FindReadyItemOfKind4(character);
}

InventoryItem* UsableItemOf(const Character* character) {
    return Character::FindUsableItem(character);
}

KnowledgeEntryBase* SecondaryKnowledgeRecordOf(const Character* character) {
    return Character::GetSecondaryKnowledgeRecord(character);
}

float NavDistanceOf(const Character* character, const LocationRef& location) {
    return Character::NavDistanceTo(character, location);
}

float NavDistanceOf(const Character* character, const Vec4& point) {
    return Character::NavDistanceTo(character, point, 0);
}

int32_t OverridePriorityOf(const Character* character) {
    return character->GetOverridePriority();
}

NavAgentRecord* NavigationAgentOf(Character* character) {
    return Character::GetNavigationAgent(character);
}

bool IsCharacterDisabled(const Character* character) {
    return character->IsDisabled();
}

const NavAgentRecord& NavAgentOf(const Character* character) {
    return character->navAgent;
}

const NavAgentSettings* NavAgentSettingsOf(const Character* character) {
    return &character->navAgentSettings;
}

uint64_t* CurrentItemIdOf(const Character* character, uint64_t* out) {
    return Character::GetCurrentItemId(character, out);
}

EntityHandle LinkHandleOf(const Character* character) {
    return Character::GetLinkHandle(character);
}

InteractionRecord* InteractionRecordOf(Character* character) {
    return Character::GetInteractionRecord(character);
}

uint8_t WorldFlagsOf(const Character* character) {
    return character->worldFlags;
}

ParameterSet* SocketSetOf(const Character* character) {
    return character->socketSet;
}

CharacterBody* BodyOf(Character* character) {
    return &character->body;
}

const CharacterBody* BodyOf(const Character* character) {
    return &character->body;
}

LocationRef ResolveLocationOf(const Character* character, const Vec4& point) {
    return Character::ResolveLocation(character, point);
}

KnowledgeEntryBase* TrackedKnowledgeRecordOf(const Character* character) {
    return Character::GetTrackedKnowledgeRecord(character);
}

bool CanCharacterUseControllerSlot(const Character* character, int32_t slot,
                                   const ControllerRequest& request) {
    return character->CanUseControllerSlot(slot, request);
}

int32_t PendingModuleIndexOf(const Character* character) {
    return character->pendingModuleIndex;
}
