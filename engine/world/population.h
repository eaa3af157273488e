#pragma once

// Engine calls around entering, retiring and presenting characters: the replacement switch
// and its global flag, the spawn and exclusion tests, team tests by key, the slot refresh,
// lowering an entity, the binding-component switches of the animation service, and the
// interaction-request queue's hand-back. Each keeps the state a caller could observe.

#include <cstdint>

#include "engine/world/entity.h"

namespace Population {

// Whether the engine lets the world replace a retired character (on unless a test clears it).
bool ReplacementsAllowed();
void SetReplacementsAllowed(bool allowed);
// The engine's global replacement flag, raised by a retirement that asks for it.
void RaiseReplacementFlag();
bool IsReplacementFlagRaised();

// The spawn test on a replacement description's source: whether the new entity starts visible.
bool SpawnTest(const WorldEntity* source);
void SetSpawnTestAnswer(bool visible);

// The exclusion test: whether the engine keeps the entity out of targeting.
bool IsExcluded(const WorldEntity* entity);
void SetExcluded(const WorldEntity* entity, bool excluded);

// The engine's test of a team under a key.
bool TeamPasses(uint8_t team, uint64_t key);
void SetTeamPasses(uint8_t team, uint64_t key, bool passes);

// The engine's slot refresh after a character's slot changed.
void RefreshSlots();
int32_t SlotRefreshCount();

// Lowers the entity in the engine's entity system by `level`.
void LowerEntity(WorldEntity* entity, int32_t level);
int32_t LoweredLevel(const WorldEntity* entity);  // 0 when never lowered

// The binding component of the entity in the animation service, switched on or off.
void SwitchBindingComponent(const WorldEntity* entity, bool on);
int32_t BindingSwitchCount();

// The interaction-request queue: a request handed back for the next round, and the round's end.
void ResubmitInteractionRequest(const void* request);
int32_t ResubmittedCount();
void EndInteractionRound();
int32_t InteractionRoundsEnded();

// The engine's numbered values of an entity (0 unless set).
int32_t EntityValue(const WorldEntity* entity, int32_t index);
void SetEntityValue(const WorldEntity* entity, int32_t index, int32_t value);

// The engine's removal test (passes unless blocked) and its list of visible entities.
bool PassesRemovalTest(const WorldEntity* entity);
void SetRemovalBlocked(const WorldEntity* entity, bool blocked);
bool IsInVisibleList(const WorldEntity* entity);
void SetInVisibleList(const WorldEntity* entity, bool visible);

// Forgets everything above.
void Reset();

}  // namespace Population
