#pragma once

// Module 35: hands the first target spec of the character's event tracker to its task
// controller as a Task51FA and stays active exactly as long as that task runs.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"

class Character;
class EventTracker;
struct StateDescriptor;
struct Task51FAParams;

class BehaviourModule35 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule35";
    // Bit of the entity flags the module needs set.
    static constexpr uint8_t kEligibleFlag = 0x02;

    BehaviourModule35() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kRunTaskState;
    // A variant D with bit 1 of its entity flags set and an event tracker.
    static bool IsEligible(const Character* character);
    static bool EnterRunTaskState(BehaviourModule35* module);
    // Copies the tracker's first spec into out when it is set; false, out unchanged, otherwise.
    static bool ReadFirstTargetSpec(const EventTracker* tracker, Task51FAParams* out);
    // The state's steps: push the task, whether it still runs, cancel it.
    static void StartTask(Character* character);
    static bool PollTask(const Character* character);
    static void StopTask(Character* character);
};
