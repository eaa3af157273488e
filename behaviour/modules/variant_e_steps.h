#pragma once

// What the behaviour modules of the variant-E character share: the owner as that variant
// (null for a character of another class, whose module then does nothing), its clock, its
// slot-22 action component, the entity it keeps an eye on and the three tests of its tracked
// knowledge record.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class BehaviourModule;
class Character;
class CharacterComponent22;
class CharacterVariantE;
class KnowledgeEntryBase;
class WorldEntity;

namespace VariantESteps {

CharacterVariantE* Owner(const BehaviourModule* module);
GameTime Now(const BehaviourModule* module);
CharacterComponent22* GetActionComponent(const Character* character);
// The tracked entity as an actor, else the distinguished character; null without either.
WorldEntity* GetWatchedEntity(const Character* character);
Vec4 WorldPosition(const WorldEntity* entity);
// The record's subject is in sight now, was a short while ago, or ever was.
bool IsRecordActive(const KnowledgeEntryBase* record);
bool PassesSecondTest(const KnowledgeEntryBase* record);
bool PassesThirdTest(const KnowledgeEntryBase* record);
// From the character to where the record last placed its subject.
float RecordDistanceSquared(const KnowledgeEntryBase* record, const Character* character);
Vec4 RecordPosition(const KnowledgeEntryBase* record);
// The vector over its length, or zero when it is shorter than the epsilon.
Vec4 NormaliseOrZero(const Vec4& v);

}  // namespace VariantESteps
