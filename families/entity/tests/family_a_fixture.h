/*
 * Puts the global state that family-A entities read into a known condition around each test. SetUp
 * builds a clock in raw storage and publishes it through the service locator; TearDown destroys
 * the registered entities while that clock is still reachable and only then withdraws it. The
 * registry outlives a test, so its switches are put back by hand. A subclass runs the base SetUp
 * first and the base TearDown last.
 */
#pragma once

// What the family-A tests share: the clock service on a manual frame, a clean registry, and
// entities the engine owns (so destroying them frees them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/render/view.h"
#include "engine/world/world.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_registry.h"
#include "options/frame_state.h"

class FamilyAFixture : public ::testing::Test {
protected:
    void SetUp() override {
        block_ = std::make_unique<FrameStateBlock>();
        clock_ = FrameState::Construct(block_->bytes);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        clock_->timeStep = kFrameStep;
        registry_ = GetFamilyARegistry();
        *GetViewRecord(0) = ViewRecord{};
    }

    void TearDown() override {
        FamilyARegistry::DestroyAll(registry_);
        ResetSwitches();
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        // Built in place in block_, so the destructor is called by hand; block_ frees only the
        // bytes.
        clock_->~FrameState();
        ResetWorldState();
    }

    // A family-A entity the engine owns, registered when asked.
    template <typename T = FamilyAEntity>
    T* Make(bool registered = true) {
        T* entity = new T;
        entity->engineOwned = 1;
        // With registered false, DestroyAll does not find the entity and the test must destroy it
        // itself.
        if (registered) FamilyARegistry::Register(&entity->registrySlot, entity, 0, 0.0f);
        return entity;
    }

    void ResetSwitches() {
        registry_->freezeView = 0;
        registry_->suspendProxySet = 0;
        registry_->hideAll = 0;
        registry_->keepCulled = 0;
        registry_->updateAllToggle = 0;
        registry_->updateAllSwitch = 0;
        registry_->cadenceByDistance = 0;
        registry_->alwaysTrackRegion = 0;
        registry_->stepLengthSwitch = 0;
        registry_->commandTrace = 0;
        registry_->roundRobinSlot = -1;
        std::fill(std::begin(registry_->viewPlanes), std::end(registry_->viewPlanes), Vec4{});
    }

    // GameTime counts 2^32 units to the second: 2^27 / 2^32 = 1/32.
    static constexpr GameTime kFrameStep = GameTime{1} << 27;  // 1/32 s

    struct FrameStateBlock {
        alignas(FrameState) unsigned char bytes[sizeof(FrameState)];
    };
    std::unique_ptr<FrameStateBlock> block_;
    FrameState* clock_ = nullptr;
    FamilyARegistry* registry_ = nullptr;
    ScopedAssertThrow assertThrow_;
};
