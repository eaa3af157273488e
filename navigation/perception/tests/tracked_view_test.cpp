// A seen-type stimulus from an actor is perceived at once, whatever its range, when it lies in
// the view the owner keeps for the entity it tracks by default.

#include <gtest/gtest.h>

#include "knowledge/stimulus_ring.h"
#include "navigation/perception/perception.h"
#include "navigation/sight/tests/sight_fixture.h"

namespace {

// An observer that tracks the entity it is given by default.
class Tracking : public Character {
public:
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    WorldEntity* tracked = nullptr;
};

class TrackedViewTest : public SightFixture {
protected:
    void SetUp() override {
        SightFixture::SetUp();
        descriptor_.type = Perception::kSightTypeA;
        descriptor_.baseRange = 5.0f;
        descriptor_.verticalLimit = 100.0f;
        descriptor_.fixedRangeClass = -1;
        descriptor_.classCap = -1;
        StimulusTypes::Register(&descriptor_);
        observer_ = Add<Tracking>(kObserverTeam, 0, 0);
        PerceptionState::Init(&observer_->perception, observer_->GetHandle());
        source_ = Add(kHostileTeam, 0, 20);
    }
    void TearDown() override {
        StimulusTypes::Reset();
        SightFixture::TearDown();
    }

    bool Perceives() {
        StimulusRecord stimulus{};
        stimulus.type = Perception::kSightTypeA;
        stimulus.source = stimulus.instigator = source_->GetHandle();
        stimulus.intensity = 1.0f;
        stimulus.point = {0.0f, 1.5f, 20.0f, 1.0f};  // four times the base range away
        stimulus.descriptor = StimulusTypes::Find(stimulus.type);
        return Perception::CanPerceive(&observer_->perception, &stimulus, 0, nullptr, nullptr);
    }

    StimulusDescriptor descriptor_{};
    Tracking* observer_ = nullptr;
    Character* source_ = nullptr;
};

TEST_F(TrackedViewTest, OnlyTheTrackedViewReachesBeyondTheRange) {
    EXPECT_FALSE(Perceives()) << "nothing tracked: out of range";
    observer_->tracked = source_;
    profile_.primaryView.rangeOnly = 1;  // the view holds every point
    EXPECT_TRUE(Perceives());
    observer_->statusFlags[0] |= 0x02;
    EXPECT_FALSE(Perceives()) << "the status bit keeps the owner from looking";
}

TEST_F(TrackedViewTest, TheTrackedViewIsChosenByTheTrackedEntitysState) {
    observer_->tracked = source_;
    SightProfile wide = profile_;
    wide.primaryView.rangeOnly = 1;
    for (auto& cell : grid_.profiles[0]) cell = nullptr;
    grid_.profiles[3][0] = &wide;
    EXPECT_FALSE(Perceives()) << "a calm target's row holds no view";
    source_->sight.stateLevel = 3;
    EXPECT_TRUE(Perceives());
}

}  // namespace
