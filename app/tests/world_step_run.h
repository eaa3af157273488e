#pragma once

// A whole program run in a test with a step of the test's own at the start of every world
// update, after the step the world's developer hooks held before; the hooks are put back and
// the run's leftovers cleared at the end.

#include <gtest/gtest.h>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "world/world_developer_hooks.h"

class WorldStepRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        saved_ = GetWorldDeveloperHooks();
    }
    void TearDown() override {
        SetWorldDeveloperHooks(saved_);
        EndProgramRunForTests();
        step_ = nullptr;
    }

    static void StepEachWorldUpdate(void (*step)()) {
        step_ = step;
        SetWorldDeveloperHooks({&RunSteps, saved_.markMoved});
    }

    ScopedAssertThrow assertThrow_;

private:
    static void RunSteps() {
        if (saved_.inspectorStep != nullptr) saved_.inspectorStep();
        step_();
    }

    static inline WorldDeveloperHooks saved_{};
    static inline void (*step_)() = nullptr;
};
