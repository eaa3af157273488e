#pragma once

// The world's per-frame jobs that the frame phases start: the world update, the per-entity
// tick of every live entity, the simulation stage runner and the small jobs around the stages.

#include <cstdint>

class SimulationWorld;
struct SubWorldBlock;
struct SubWorldWork;

void WorldUpdateJob(uint64_t argument);
void TickAllEntitiesJob(uint64_t argument);
// Under the world lock shared, ticks every live entity of the pool (filter 3) in pool order and
// starts the entity follow-up job; nothing while service 2 is in its special view mode.
void TickEntitiesUnderWorldLock();
// The tick scheduler's pass for this frame's number, after the entities' own ticks so the
// states see this frame's entity state.
void RunStatePass();
void EntityFollowUpJob(uint64_t argument);
// The high byte of view 0's state value from the last entity tick (0 without a view).
uint8_t TickViewHighByte();

void PostStageJob(uint64_t argument);
void CharacterPassJob(uint64_t argument);
void LateWorldPassJob(uint64_t argument);
void PresetHandOffJob(uint64_t argument);
void PlayerCharacterJob(uint64_t argument);
// The view loop of the entity tick on its own: each view's player record gets its step. No
// phase starts it.
void ViewPlayersJob(uint64_t argument);
// The argument is the stage number.
void StagePrerequisiteJob(uint64_t stage);
// Does nothing: only its prerequisites matter.
void EmptyJoinJob(uint64_t argument);

// Runs for every object of a follow-up list; true in every case, so the walk never stops.
bool FollowUpObject(void* object, void* context);

// Runs stage k over the simulation's sub-worlds as jobs on the caller's thread and waits.
// Stages 3 and 5 first wait for the stage-prerequisite job of their number.
void RunStageJobs(int32_t stage);

struct StageJobArgument {
    int32_t stage;
    SubWorldBlock* block;
    SubWorldWork* subWorld;
    uint64_t stageValue;
};
// The stage job of one sub-world; the argument is the address of a StageJobArgument.
void StageWorkJob(uint64_t argument);

// Starts the character pass into CharacterPassCounter after the engine work and the post-stage
// job; a pass already started this frame is kept, not started again.
void StartCharacterPass();

// The paged heap the stage runner's blocks come from; it turns over at each frame end.
constexpr int32_t kStageHeapId = 18;
