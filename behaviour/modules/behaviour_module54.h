#pragma once

// Module 54: keeps one area-watch task running on its character's task controller while it is
// active, handing it over again whenever none runs or the last one finished, until another
// module asks to take over. It has no states of its own.

#include <cstdint>

#include "behaviour/behaviour_module.h"

class BehaviourModule54 : public BehaviourModule {
public:
    // The module's name text; its hash is the module's id unless the module sets its own.
    static constexpr const char* kName = "persistent watch task";
    static constexpr int32_t kControllerSlot = 6;

    BehaviourModule54() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    // False once a switch was requested; otherwise re-hands the task when none runs or it
    // finished, and goes on.
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;

    // Pushes a fresh watch task (mode 2) onto the character's controller.
    static void HandOverTask(Character* character);

    uint8_t stopRequested = 0;
};
