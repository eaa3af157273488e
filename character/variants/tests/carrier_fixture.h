/*
 * Scoped set-up for tests that spawn carriers and then drive them by hand. The registering helpers
 * work by lifetime: a constructor puts records, a class descriptor or a service into global state,
 * and the destructor takes it out or puts the old value back, so a test keeps them alive around
 * the work that reads them. The spawn fixture clears the shared carrier state before a test,
 * builds carriers on request and owns them until tear-down. It does not file the carrier records
 * itself; a test that wants them holds a CarrierData.
 */
#pragma once

// A spawned carrier with the records start-up data files for it, and the clock service's frame
// counter, for the carrier tests.

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "character/class/character_snapshot.h"
#include "character/class/cue_binding.h"
#include "character/class/tests/spawn_fixture.h"
#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/motion/motion_mode.h"
#include "engine/players/player_entities.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "options/boarding_point.h"
#include "options/frame_state.h"
#include "world/tests/population_fixture.h"

namespace {

// Counts captured lines, not occurrences: a line that holds the text twice adds 1.
inline int32_t CountLines(const ScopedLogCapture& capture, const char* text) {
    int32_t count = 0;
    for (const LogLine& line : capture.Lines()) count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The carrier's records as start-up data files them.
struct CarrierData {
    // The member initializers below have run before this body, so the tables are filled when their
    // addresses are registered. Those addresses point into this object, so it must stay alive and
    // in place while carriers use the records. A copy's tables would still point at the original's
    // arrays, and its destructor would unregister the same keys.
    CarrierData() {
        NameRegistry::Register(CharacterVariantB::kHitProfileKey, &hitProfile);
        NameRegistry::Register(CharacterVariantB::kSpeedTable, &speeds);
        NameRegistry::Register(CharacterVariantB::kDefaultSettings, &settings);
        NameRegistry::Register(CharacterVariantB::kGaitTableA, &tableA);
        NameRegistry::Register(CharacterVariantB::kGaitTableB, &tableB);
    }
    ~CarrierData() {
        for (uint64_t key : {CharacterVariantB::kHitProfileKey, CharacterVariantB::kSpeedTable,
                             CharacterVariantB::kDefaultSettings, CharacterVariantB::kGaitTableA,
                             CharacterVariantB::kGaitTableB})
            NameRegistry::Unregister(key);
    }
    static CharacterVariantB::GaitEntry Entry(uint64_t clip, bool repeatable = true) {
        CharacterVariantB::GaitEntry entry{};
        entry.clip = clip;
        entry.allowedOnRise = 1;
        entry.repeatable = repeatable ? 1 : 0;
        return entry;
    }
    uint8_t hitProfile = 1;
    CharacterVariantB::SpeedTable speeds{3.0f, 1.5f};
    CharacterVariantB::Settings settings{{0.5f, 0.5f, 4.0f, 8.0f, 0, 0, 0, 0}, nullptr, {}, nullptr, {}};
    CharacterVariantB::GaitEntry entriesA[3] = {Entry(CharacterVariantB::kDefaultGait), Entry(0xa1, false),
                                                Entry(0xa2)};
    CharacterVariantB::GaitEntry entriesB[2] = {Entry(CharacterVariantB::kDefaultGait), Entry(0xb1)};
    // The count has to match the array it goes with: 3 for entriesA, whose middle entry 0xa1 is
    // the one that may not repeat, and 2 for entriesB.
    CharacterVariantB::GaitTable tableA{3, entriesA};
    CharacterVariantB::GaitTable tableB{2, entriesB};
};

// The listed clip `index` on the carrier's second graph at the phase (its value too), as the
// point it engages plays it.
inline AnimGraph::ClipNode* PlayListedClip(WorldEntity* carrier, float phase, int32_t index = 0) {
    AnimationComponent* animation = Entity::GetAnimationComponent(carrier);
    if (animation == nullptr) animation = Entity::CreateAnimationComponent(carrier);
    animation->graphBPresent = 1;
    // The caller keeps the index within kListedClips; it is not checked here.
    AnimGraph::ClipNode* node =
        AnimGraph::StartClipNode(&animation->graphB, CharacterComponent16::kListedClips[index]);
    node->phase = phase;
    node->value = phase;
    return node;
}

// Entities of the snapshot class stand for the engine's type-X objects while a test runs.
class TypeXScope {
public:
    // saved_ is filled in the initializer list, before the body overwrites the global, so the
    // destructor can put the earlier class back.
    TypeXScope() : saved_(ControlledObjectClass) {
        TypeRegistry::Build();
        ControlledObjectClass = CharacterBaseSnapshot::Descriptor();
    }
    ~TypeXScope() { ControlledObjectClass = saved_; }
    static const TypeRecord* Record() { return TypeRegistry::RecordOf(CharacterBaseSnapshot::Descriptor()); }

private:
    const ClassDescriptor* saved_;
};

// The clock service's frame counter, for the tests that count frames.
class FrameScope {
public:
    FrameScope() {
        // Built in place inside block_, so the registered state lives exactly as long as this
        // scope.
        frame_ = FrameState::Construct(block_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
    }
    ~FrameScope() {
        // The service entry is emptied first, so the locator does not hold a state whose
        // destructor has run.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        frame_->~FrameState();
    }
    void Set(uint64_t frame) { frame_->frameCounter = frame; }
    void SetTime(GameTime time) { frame_->time = time; }

private:
    alignas(16) unsigned char block_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
};

class CarrierSpawnTest : public PopulationFixture {
public:
    void SetUp() override {
        PopulationFixture::SetUp();
        // These counts, the handle and the registries are static and outlast a test; without the
        // resets a carrier from an earlier test would show up in this one's numbers.
        CharacterVariantB::ResetCounts();
        CharacterVariantB::carrierCount = 0;
        CharacterVariantB::globalCarrierHandle.Clear();
        CarrierIndexService::Reset();
        CarrierRegistry::Reset();
        CarrierPointList::Reset();
        params_ = SpawnParams{};
        SpawnDataFixture::Describe(&params_, CharacterVariantB::kTypeHash, 0);
    }
    void TearDown() override {
        // Destroys the carriers before the base fixture tears down, not later with the other
        // members.
        owned_.clear();
        PopulationFixture::TearDown();
    }

    // The animation component and the engine state record are in place before SpawnInit runs. The
    // returned pointer stays valid as owned_ grows, because the vector moves the unique_ptrs and
    // not the carriers.
    CharacterVariantB* SpawnOne(SpawnResult* result) {
        auto owned = std::make_unique<CharacterVariantB>();
        CharacterVariantB* carrier = owned.get();
        owned_.push_back(std::move(owned));
        carrier->transform = params_.transform;
        Entity::CreateAnimationComponent(carrier);
        Entity::CreateEngineStateRecord(carrier);
        carrier->SpawnInit(result, &params_.parameters);
        return carrier;
    }
    CharacterVariantB* SpawnOk() {
        SpawnResult result;
        CharacterVariantB* carrier = SpawnOne(&result);
        // An EXPECT, so a failed spawn marks the test as failed but still returns the carrier.
        EXPECT_EQ(result.code, 0);
        return carrier;
    }

    SpawnDataFixture data_;
    SpawnParams params_;
    std::vector<std::unique_ptr<CharacterVariantB>> owned_;
};

}  // namespace
