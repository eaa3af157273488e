#pragma once

// Module 8: a variant-E character runs one point tour (a Task934B) around where its primary
// record places its target, with the option block of its required entry, once the record is
// at least 300 s newer than its last action; while its veto holds, it starts a tour afresh
// whenever the last one ended.

#include <cstdint>

#include "behaviour/behaviour_module.h"

class BehaviourModule8 : public BehaviourModule {
public:
    static constexpr const char* kName = "point tour";
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr int64_t kRefreshSeconds = 300;
    static constexpr uint64_t kEventValue = 0x220bcce27242e1e9;
    static constexpr uint64_t kEndEvent = 0x58d0c58502f2e02a;
    static constexpr uint64_t kExcludedEvent = 0xaf97ff63c732e16e;
    static constexpr uint64_t kTourOverEvent = 0x3609abca1566a4cc;
    static const StateDescriptor kTaskState;

    BehaviourModule8() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    // Tells of the end when the owner still has a primary record.
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    void EnterTaskState();
    void RequestStop() { moduleFlags |= kStopRequested; }
    void TaskEnter();
    bool TaskTick();

    uint8_t moduleFlags = 0;
};
