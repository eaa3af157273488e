/*
 * Gives each test clean process-wide state and clears it again afterwards. SetUp registers the
 * clock before the pool's Init, which asserts without it, and TearDown empties the shared
 * registries and withdraws the clock. Tests set clock_->time, place points with AddPoint and fill
 * snapshot_, which querier_ points to from the start.
 */
#pragma once

// What the point-query tests share: an empty point table, a fresh dynamic pool on a manual
// clock, and a querying entity whose snapshot the test fills.

#include <gtest/gtest.h>

#include <memory>

#include "character/class/character_snapshot.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/points/point_query.h"
#include "engine/points/point_status_table.h"
#include "engine/points/point_table.h"
#include "engine/spatial/scene_body.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/zone.h"
#include "engine/world/world.h"
#include "navigation/area_pool.h"
#include "options/frame_state.h"
#include "targeting/pointquery/dynamic_point_pool.h"

class PointQueryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        block_ = std::make_unique<ClockBlock>();
        // The frame state is built in raw bytes, so block_ frees the storage without running the
        // destructor; TearDown has to do that.
        clock_ = FrameState::Construct(block_->bytes);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        PointTable::Reset(GetPointTable());
        PointStatusTable::Reset(GetPointStatusTable());
        DynamicPointPool::Reset(GetDynamicPointPool());
        DynamicPointPool::Init(GetDynamicPointPool());
        querier_.attachedState = &snapshot_;
    }

    void TearDown() override {
        PointTable::Reset(GetPointTable());
        DynamicPointPool::Reset(GetDynamicPointPool());
        SceneBodies::Reset();
        SpatialScene::Clear();
        Zones::Reset();
        GetAreaPool()->occupancy = 0;
        GameModeFlag = 0;
        SetPlayerCharacter(nullptr);
        // Withdrawn before the destructor runs, so that the service cannot hand out a dead clock.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock_->~FrameState();
    }

    // A live level point of `kind` at `position` (standing there too).
    static void AddPoint(uint16_t index, uint8_t kind, const Vec4& position, uint16_t flags = 0) {
        PointEntry entry{};
        // Kind and flags share one word, so the flags passed in must keep clear of the kind's
        // bits.
        entry.descriptor = static_cast<uint16_t>(kind | flags);
        entry.position = position;
        entry.standing = position;
        entry.data.position = position;
        entry.data.hasNavLocation = 1;
        PointTable::SetLevelPoint(GetPointTable(), index, entry);
    }

    void SetReference(int32_t i, const Vec4& point) {
        // The mask bit is what marks point i as present; a reference of {} therefore counts as a
        // set point at the origin.
        snapshot_.referencePointMask |= 1u << i;
        snapshot_.referencePoints[i] = point;
    }

    struct ClockBlock {
        alignas(FrameState) unsigned char bytes[sizeof(FrameState)];
    };
    std::unique_ptr<ClockBlock> block_;
    FrameState* clock_ = nullptr;
    CharacterSnapshot snapshot_;
    WorldEntity querier_;
    ScopedAssertThrow assertThrow_;
};
