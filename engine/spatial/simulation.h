#pragma once

// The engine's staged world simulation as the frame drives it: the simulation runs stages 0
// to 8 over two sub-worlds, and the simulation world keeps the stage entity lists, the
// per-stage blocks and the follow-up object lists. Headless, a stage's work is counted per
// sub-world so a caller can see what ran where.

#include <atomic>
#include <cstdint>

#include "engine/sync/sync.h"

constexpr int32_t kSimulationStageCount = 9;
// The stage whose beginning runs the body collection's broad phase: the first stage after the
// world update has placed every body for the frame.
constexpr int32_t kBroadPhaseStage = 5;

// One sub-world's share of a stage.
struct SubWorldWork {
    static SubWorldWork* Construct(void* memory, int32_t index);
    bool HasWork() const { return itemCount > 0; }

    int32_t index;
    uint8_t detached;
    int32_t stage;
    void* const* items;
    uint32_t itemCount;
    uint64_t stageValue;
};

// Two sub-world records side by side, as the stage runner allocates them.
struct alignas(16) SubWorldBlock {
    // Splits the stage's items between the two sub-worlds: the first half, then the rest.
    static void Prepare(SubWorldBlock* block, int32_t stage, void* const* items, uint32_t count);

    SubWorldWork worlds[2];
};

constexpr int32_t kSimulationSetWords = 36;  // 288-byte object sets
// Called with each member (bit index) of a set.
using SetMemberCallback = void (*)(uint32_t member, void* context);

class Simulation {
public:
    // Calls back for every set bit of the 36-word set, in bit order.
    static void WalkSetMembers(const uint64_t* set, SetMemberCallback callback, void* context);

    // Beginning the broad-phase stage steps the body collection.
    void BeginStage(int32_t stage);
    // The stage's end value: the number of items its sub-worlds worked on, as seconds of work.
    float EndStage(int32_t stage);
    void SetStage(int32_t stage) { currentStage = stage; }
    void EndOfStageStep() { endOfStageSteps++; }
    void StagePrerequisite(int32_t stage);
    void StagePrerequisiteDone(int32_t stage);
    void StageDone(int32_t stage, int32_t zero);

    int32_t currentStage = -1;
    uint8_t inStageWindow = 0;
    int32_t stagesBegun = 0;
    int32_t endOfStageSteps = 0;
    std::atomic<int32_t> prerequisitesRun[kSimulationStageCount] = {};
    int32_t prerequisitesDone[kSimulationStageCount] = {};
    std::atomic<uint32_t> itemsDone[kSimulationStageCount] = {};
    std::atomic<int32_t> subWorldsDone[kSimulationStageCount] = {};
    uint64_t objectSets[3][kSimulationSetWords] = {};
};

struct StageNode {
    StageNode* next;
    void* item;
};

// An object of the follow-up lists; its kind says which of the three engine casts it passes
// (0: none of them).
struct FollowUpItem {
    uint8_t kind;
    uint32_t updates;
};

class SimulationWorld {
public:
    static constexpr int32_t kFollowUpListCount = 3;
    static constexpr int32_t kFollowUpCapacity = 32;

    // The number of entities in every stage list (an upper bound the runner sizes by).
    uint32_t StageEntityCount() const { return stageEntityCount; }
    // Hands the stage its items; the value returned goes to every stage job of the stage.
    uint64_t StageCall(int32_t stage, void* const* items, uint32_t count);
    void EndOfStage(int32_t stage) { stagesEnded[stage]++; }

    void* stageBlocks[kSimulationStageCount] = {};
    int32_t stageCursor = -1;
    GlobalLock lock;
    StageNode* stageLists[kSimulationStageCount] = {};
    uint32_t stageEntityCount = 0;
    uint32_t stageCallCounts[kSimulationStageCount] = {};
    int32_t stagesEnded[kSimulationStageCount] = {};
    FollowUpItem* followUps[kFollowUpListCount][kFollowUpCapacity] = {};
    int32_t followUpCounts[kFollowUpListCount] = {};
};

constexpr int32_t kSimulationServiceId = 17;
constexpr int32_t kStageWorldServiceId = 19;

// The simulation held by service 17 and the stage world held by service 19; null while the
// service is not registered.
Simulation* GetSimulation();
SimulationWorld* GetSimulationWorld();
// Both back to their start values (the stage lists and follow-up lists emptied) inside the
// registered services; a service not registered gets an engine-owned test object.
void ResetSimulationForTests();

// Visits the objects of one follow-up list in order until visit returns false.
void ForEachInWorldList(SimulationWorld* world, int32_t list, bool (*visit)(void* object, void* context),
                        void* context, int32_t zero);

// The engine's three follow-up casts: the object when its kind matches, else null.
FollowUpItem* FollowUpCastA(void* object);
FollowUpItem* FollowUpCastB(void* object);
FollowUpItem* FollowUpCastC(void* object);
void FollowUpUpdate(FollowUpItem* item);
