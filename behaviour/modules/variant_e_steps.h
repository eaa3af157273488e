#pragma once

// What the behaviour modules of the variant-E character share: the owner as that variant
// (null for a character of another class, whose module then does nothing), its clock, its
// slot-22 action component, the entity it keeps an eye on and the three tests of its tracked
// knowledge record.

#include <cstdint>

#include "behaviour/modules/module_steps.h"
#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class BehaviourModule;
class Character;
class CharacterComponent22;
class CharacterVariantE;
class KnowledgeEntryBase;
class WorldEntity;
struct EntityHandle;
struct InteractionRecord;
struct VariantTourOptions;

namespace VariantESteps {

CharacterVariantE* Owner(const BehaviourModule* module);
using ModuleSteps::Now;
CharacterComponent22* GetActionComponent(const Character* character);
// The tracked entity as an actor, else the distinguished character; null without either.
WorldEntity* GetWatchedEntity(const Character* character);
Vec4 WorldPosition(const WorldEntity* entity);
// Where the character's navigation last placed it, else where it stands: the centre its
// navigation queries fall back to.
Vec4 NavigationFallback(const Character* character);
// The record's subject is in sight now, was a short while ago, or ever was.
bool IsRecordActive(const KnowledgeEntryBase* record);
bool PassesSecondTest(const KnowledgeEntryBase* record);
bool PassesThirdTest(const KnowledgeEntryBase* record);
// From the character to where the record last placed its subject.
float RecordDistanceSquared(const KnowledgeEntryBase* record, const Character* character);
Vec4 RecordPosition(const KnowledgeEntryBase* record);
// The vector over its length, or zero when it is shorter than the epsilon.
Vec4 NormaliseOrZero(const Vec4& v);
// The offset from the character to the point, in the character's own frame (its world
// rotation undone): how a move's facing vector is given.
Vec4 LocalOffsetTo(const Character* character, const Vec4& point);
// The character holds an item, and not one of the kind given.
bool HoldsItemOtherThan(const Character* character, int32_t kind);
// Hands the character a move to the point (its owner as the move's object; facing `faceToward`
// when given) and claims the point.
void MoveToPoint(Character* character, const InteractionRecord& point, uint64_t paramsType,
                 const Vec4* faceToward);
// Hands the character a point tour (a Task934B) around the centre with the options given, or
// with its entry's alternative ones while it is vetoed and has them; `moveMode` is the tour's
// last value.
void PushTour(CharacterVariantE* character, const VariantTourOptions& options, const Vec4& centre,
              int32_t moveMode);
// The subject a variant-E character engages: a live character.
bool IsEngageSubject(const EntityHandle& subject);
// The angle (radians) between the active view's forward axis and the line from the view to
// the character, both flat; 0 without an active view.
float MeasureViewAngle(const Character* character);

}  // namespace VariantESteps
