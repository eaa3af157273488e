#pragma once

#include "character/character_fwd.h"

// The class's own operations that several folders call, as free functions, so that a caller
// that only calls them does not include the whole class. Each forwards to the operation it
// names; code with the class in front may call either.

struct CharacterAttachedRecord;

// Whether the character's body would be blocked at the point (Character::IsPointBlocked).
bool IsCharacterPointBlocked(const Character* character, const Vec4& point, float radius);
// The record attached to what the character holds, or null.
const CharacterAttachedRecord* AttachedRecordOf(const Character* character);

class Inventory;
class InventoryItem;
struct HandleRecord;

// The trigger object the character holds (its handle record), or null.
HandleRecord* GetHandleRecord(const Character* character);
// Whether the character's first action gate lets an action through.
bool PassesActionGateA(const Character* character);
// The character's inventory, or null while it has none.
Inventory* CharacterInventoryOf(const Character* character);
// The item the character has in hand (Character::GetCurrentItem), or null.
InventoryItem* CurrentItemOf(const Character* character);
// The character's ready item of kind 4, and its usable item (Character::FindReadyItemOfKind4,
// FindUsableItem); null for none.
InventoryItem* ReadyItemOfKind4Of(const Character* character);
InventoryItem* UsableItemOf(const Character* character);

struct LocationRef;

// The knowledge object's secondary record; null without a knowledge object.
KnowledgeEntryBase* SecondaryKnowledgeRecordOf(const Character* character);
// The navigation distance from the character to the location or the point (negative when there
// is no path; Character::NavDistanceTo).
float NavDistanceOf(const Character* character, const LocationRef& location);
float NavDistanceOf(const Character* character, const Vec4& point);

struct NavAgentRecord;

// The character's override priority (kNoOverridePriority for none).
int32_t OverridePriorityOf(const Character* character);
// The character's registered navigation agent, or null (Character::GetNavigationAgent).
NavAgentRecord* NavigationAgentOf(Character* character);
// Whether the character is disabled.
bool IsCharacterDisabled(const Character* character);
struct NavAgentSettings;

// The character's navigation agent record and agent settings.
const NavAgentRecord& NavAgentOf(const Character* character);
const NavAgentSettings* NavAgentSettingsOf(const Character* character);
// out := the id of the item the character has in hand (Character::GetCurrentItemId); returns out.
uint64_t* CurrentItemIdOf(const Character* character, uint64_t* out);

struct EntityHandle;

// The entity the character is linked to, as its link holds it.
EntityHandle LinkHandleOf(const Character* character);

struct ParameterSet;

// The character's interaction record (Character::GetInteractionRecord).
InteractionRecord* InteractionRecordOf(Character* character);
// The character's world flag byte.
uint8_t WorldFlagsOf(const Character* character);
// The named points of the character's body, or null (not owned).
ParameterSet* SocketSetOf(const Character* character);

struct CharacterBody;

// The character's body record (the entity it is linked to and its speeds).
CharacterBody* BodyOf(Character* character);
const CharacterBody* BodyOf(const Character* character);
// The location of `point` as the character's navigation resolves it.
LocationRef ResolveLocationOf(const Character* character, const Vec4& point);

struct ControllerRequest;

// The knowledge record the character tracks; null without one.
KnowledgeEntryBase* TrackedKnowledgeRecordOf(const Character* character);
// Whether the character lets the request use the controller slot (Character::CanUseControllerSlot).
bool CanCharacterUseControllerSlot(const Character* character, int32_t slot,
                                   const ControllerRequest& request);
// The index of the behaviour module the character is about to enter (-1 for none).
int32_t PendingModuleIndexOf(const Character* character);
