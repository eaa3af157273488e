/*
 * Tests how dampening volumes weaken stimuli by category and place, and how long a volume lasts.
 * The fixture registers a hand-driven frame clock, two category sets and one area with the global
 * services, builds a new list for each test, and withdraws the registrations afterwards. Tests add
 * volumes, query the attenuation at a point, and step the list by hand where its lifetime matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/data/area_registry.h"
#include "engine/world/world.h"
#include "navigation/perception/dampening_volume_list.h"
#include "options/frame_state.h"

namespace {

constexpr uint64_t kSmoke = 0x5304e;
constexpr uint64_t kArea = 0xa4ea;
// Categories 1 and 3 for the smoke set, category 31 (the top bits) for the default set.
constexpr uint64_t kSmokeMask = (1u << 1) | (1u << 3);
constexpr uint64_t kDefaultMask = 0xffffffff80000000ull;

class DampeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is built in place in raw aligned storage, so TearDown must call its destructor
        // itself, after the service entry that points to it is withdrawn.
        clock_ = FrameState::Construct(&clockBlock_);
        clock_->frameStepSeconds = 1.0f / 30.0f;
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        DampeningVolumeList::Construct(list_.get());
        NameRegistry::Register(kSmoke, &smokeMask_);
        NameRegistry::Register(DampeningVolume::kDefaultCategoryKey, &defaultMask_);
        DataService::RegisterArea(kArea, &area_);
    }
    void TearDown() override {
        NameRegistry::Unregister(kSmoke);
        NameRegistry::Unregister(DampeningVolume::kDefaultCategoryKey);
        DataService::UnregisterArea(kArea);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock_->~FrameState();
    }

    DampeningVolume Sphere(uint64_t category, const Vec4& centre, float full, float fade) {
        DampeningVolume volume;
        DampeningVolume::MakeSphere(&volume, category, centre, full, fade);
        return volume;
    }

    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    std::unique_ptr<DampeningVolumeList> list_ = std::make_unique<DampeningVolumeList>();
    // Registered by address, so both masks must live as long as their registrations.
    uint64_t smokeMask_ = kSmokeMask;
    uint64_t defaultMask_ = kDefaultMask;
    // Centre and half extents: the box spans 8 to 12 in x, which puts the test point at x = 13 one
    // unit outside.
    NamedArea area_{{10, 0, 0, 1}, {2, 2, 2, 0}};
};

TEST_F(DampeningTest, AnUnregisteredCategoryFallsBackToTheDefaultSet) {
    const DampeningVolume smoke = Sphere(kSmoke, {0, 0, 0, 1}, 1, 2);
    EXPECT_EQ(smoke.categoryKey, kSmoke);
    EXPECT_EQ(smoke.categoryMask, kSmokeMask);

    // The stored key is replaced along with the mask, so an unknown name is not kept.
    const DampeningVolume unknown = Sphere(0x1234, {0, 0, 0, 1}, 1, 2);
    EXPECT_EQ(unknown.categoryKey, DampeningVolume::kDefaultCategoryKey);
    EXPECT_EQ(unknown.categoryMask, kDefaultMask);

    NameRegistry::Unregister(DampeningVolume::kDefaultCategoryKey);
    EXPECT_EQ(Sphere(0x1234, {0, 0, 0, 1}, 1, 2).categoryMask, 0u) << "not even the default is registered";
}

TEST_F(DampeningTest, SpheresAndAreasAttenuateTheirCategories) {
    DampeningVolumeList::Add(list_.get(), Sphere(kSmoke, {0, 0, 0, 1}, 2, 4));
    DampeningVolumeList::Add(list_.get(), Sphere(0x1234, {-20, 0, 0, 1}, 3, 1));
    DampeningVolume area;
    DampeningVolume::MakeArea(&area, kSmoke, kArea, 4.0f);
    DampeningVolumeList::Add(list_.get(), area);

    struct Case {
        const char* what;
        Vec4 point;
        int32_t category;
        float attenuation;
    };
    // `fade` is an outer radius, not a width: 3 units out with radii 2 and 4 gives (4 - 3) / (4 -
    // 2) = 0.5. The area fades over its distance, 1 - 1 / 4 = 0.75. A category counts modulo 32,
    // so 33 finds bit 1 of the smoke set, whose bit 33 is not set.
    const Case cases[] = {
        {"inside the full radius", {1.5f, 0, 0, 1}, 1, 1.0f},
        {"half way through the fade", {0, 3, 0, 1}, 3, 0.5f},
        {"at the fade radius", {0, 0, 4, 1}, 1, 0.0f},
        {"a category the set leaves out", {0, 0, 0, 1}, 2, 0.0f},
        {"category 33 tests bit 1", {0, 0, 0, 1}, 33, 1.0f},
        {"inside the area", {11, 1, -1, 1}, 1, 1.0f},
        {"one unit outside the area", {13, 0, 0, 1}, 3, 0.75f},
        {"within the full radius without fade", {-17.5f, 0, 0, 1}, 31, 1.0f},
        {"at the full radius without fade, category 63", {-17, 0, 0, 1}, 63, 0.0f},
        {"outside everything", {500, 0, 0, 1}, 31, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(DampeningVolumeList::Query(list_.get(), c.point, c.category), c.attenuation);
    }

    // The same point and category gave 0 in the table's last row, so the 1 below can come from
    // this volume alone.
    DampeningVolume missing;
    DampeningVolume::MakeArea(&missing, 0x1234, 0x404, 1.0f);
    DampeningVolumeList::Add(list_.get(), missing);
    EXPECT_EQ(DampeningVolumeList::Query(list_.get(), {500, 0, 0, 1}, 31), 1.0f)
        << "an area that is not registered dampens everywhere";
}

TEST_F(DampeningTest, AnAreaWithoutAFadeDampensOnlyInsideAndANegativeFadeEverywhere) {
    struct Case {
        float fadeDistance;
        float inside;
        float outside;
    };
    const Case cases[] = {{0.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 1.0f}, {4.0f, 1.0f, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fadeDistance);
        // Empties the list; the area of the row before would otherwise still be in it.
        DampeningVolumeList::Construct(list_.get());
        DampeningVolume area;
        DampeningVolume::MakeArea(&area, kSmoke, kArea, c.fadeDistance);
        DampeningVolumeList::Add(list_.get(), area);
        EXPECT_FLOAT_EQ(DampeningVolumeList::Query(list_.get(), {11, 1, -1, 1}, 1), c.inside);
        EXPECT_FLOAT_EQ(DampeningVolumeList::Query(list_.get(), {13, 0, 0, 1}, 1), c.outside);
    }
}

TEST_F(DampeningTest, VolumesLiveUntilTheSecondFrameStepAndAPausedFrameSwapsNothing) {
    ScopedAssertThrow assertThrow;
    const Vec4 centre{0, 0, 0, 1};
    for (uint32_t i = 0; i < DampeningVolumeList::kBankCapacity + 1; ++i)
        DampeningVolumeList::Add(list_.get(), Sphere(kSmoke, centre, 1, 1));
    EXPECT_EQ(list_->pendingCount, DampeningVolumeList::kBankCapacity) << "the 33rd volume is dropped";
    // Queries see volumes still pending, so one dampens in the frame that adds it.
    EXPECT_EQ(DampeningVolumeList::Query(list_.get(), centre, 1), 1.0f);

    // A step of zero seconds is a pause: the banks stay as they are, and the volumes do not age.
    clock_->frameStepSeconds = 0.0f;
    DampeningVolumeList::FrameStep(list_.get());
    EXPECT_EQ(list_->pendingCount, DampeningVolumeList::kBankCapacity);
    EXPECT_EQ(list_->publishedCount, 0u);

    clock_->frameStepSeconds = 1.0f / 30.0f;
    DampeningVolumeList::FrameStep(list_.get());
    EXPECT_EQ(list_->publishedCount, DampeningVolumeList::kBankCapacity);
    EXPECT_EQ(list_->pendingCount, 0u);
    EXPECT_EQ(DampeningVolumeList::Query(list_.get(), centre, 1), 1.0f) << "published for one more step";

    // Nothing was added since the last step, so this one publishes an empty bank and the volumes
    // end.
    DampeningVolumeList::FrameStep(list_.get());
    EXPECT_EQ(DampeningVolumeList::Query(list_.get(), centre, 1), 0.0f);
}

}  // namespace
