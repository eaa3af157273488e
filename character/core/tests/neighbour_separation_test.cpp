#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/actors/held_item.h"
#include "engine/world/mover_registry.h"

namespace {

constexpr uint8_t kActiveCapsule = MoverEntry::kActive | MoverEntry::kCapsule;

class Neighbour : public Character {
public:
    float GetDefaultReach() const override { return 1.0f; }
    void* GetHeldItem() const override { return held; }
    void OnNeighbourContact(WorldEntity* neighbour, const Vec4& own, const Vec4& other) override {
        ++contacts;
        lastNeighbour = neighbour;
        (void)own, (void)other;
    }
    HeldItem* held = nullptr;
    int contacts = 0;
    WorldEntity* lastNeighbour = nullptr;
};

class SeparationTest : public ::testing::Test {
protected:
    void SetUp() override {
        MoverRegistry::Reset();
        MoverRegistry::Add(&self_, kActiveCapsule);
    }
    void TearDown() override { MoverRegistry::Reset(); }
    // Moving along +z to the character's own place.
    Vec4 Separate(uint8_t* ahead, uint8_t fullScale = 1) {
        Vec4 out{9.0f, 9.0f, 9.0f, 9.0f};
        EXPECT_EQ(CharacterBase::SeparateFromNeighbours(&self_, &out, Vec4{0.0f, 0.0f, -1.0f, 0.0f}, Vec4{},
                                                        nullptr, ahead, fullScale, 0),
                  &out);
        return out;
    }
    // Both reaches and the margin.
    const float reach_ = 1.0f + 1.0f + 0.05f;
    Neighbour self_;
    Neighbour other_;
};

TEST_F(SeparationTest, ANeighbourInsideReachPushesAndOneExactlyAtReachDoesNot) {
    MoverRegistry::Add(&other_, kActiveCapsule);
    other_.transform.position = Vec4{reach_, 0.0f, 0.0f, 1.0f};
    uint8_t ahead = 7;
    EXPECT_EQ(Separate(&ahead), Vec4{}) << "exactly reach apart";
    EXPECT_EQ(ahead, 0) << "the byte is written even without a contact";
    EXPECT_EQ(self_.contacts, 0);

    other_.transform.position = Vec4{1.5f, 0.0f, 0.0f, 1.0f};
    const Vec4 pushed = Separate(&ahead);
    EXPECT_FLOAT_EQ(pushed.x, 1.5f - reach_) << "out along -x by the overlap";
    EXPECT_FLOAT_EQ(pushed.z, 0.0f);
    EXPECT_EQ(ahead, 0) << "a neighbour beside the movement is not ahead";
    EXPECT_EQ(self_.contacts, 1);
    EXPECT_EQ(self_.lastNeighbour, &other_);

    EXPECT_FLOAT_EQ(Separate(&ahead, 0).x, (1.5f - reach_) * 0.35f) << "the soft scale";
    Separate(nullptr);  // no out byte is no fault
}

TEST_F(SeparationTest, ANeighbourAheadIsReportedAndPushesBack) {
    MoverRegistry::Add(&other_, kActiveCapsule);
    other_.transform.position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    uint8_t ahead = 0;
    const Vec4 pushed = Separate(&ahead);
    EXPECT_FLOAT_EQ(pushed.z, 1.0f - reach_);
    EXPECT_EQ(ahead, 1);
}

TEST_F(SeparationTest, SkippedEntriesNeverPush) {
    other_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    uint8_t ahead = 0;
    EXPECT_EQ(Separate(&ahead), Vec4{}) << "the character's own entry alone";
    const struct {
        const char* name;
        uint8_t flags;
    } cases[] = {
        {"inactive", MoverEntry::kCapsule},
        {"excluded", kActiveCapsule | MoverEntry::kExcluded},
        {"a character without its capsule bit", MoverEntry::kActive},
    };
    for (const auto& test : cases) {
        MoverRegistry::Add(&other_, test.flags);
        EXPECT_EQ(Separate(&ahead), Vec4{}) << test.name;
    }
    MoverRegistry::Add(&other_, kActiveCapsule);
    EXPECT_NE(Separate(&ahead), Vec4{}) << "the same neighbour once its entry counts";
}

TEST_F(SeparationTest, HeldItemsDecideWhoKeepsClear) {
    MoverRegistry::Add(&other_, kActiveCapsule);
    other_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    self_.held = &item;
    uint8_t ahead = 7;

    // A usable item lets the character through, and leaves the byte alone.
    item.user = self_.GetHandle();
    item.hasUseState = 1;
    EXPECT_EQ(Separate(&ahead), Vec4{});
    EXPECT_EQ(ahead, 7);
    item.useState.recordFlags = 0x10;
    EXPECT_NE(Separate(&ahead), Vec4{}) << "a use that keeps clear";
    EXPECT_EQ(ahead, 0);
    item.useState.recordFlags = 0;
    definition.flagWord = uint64_t{1} << 55;
    EXPECT_NE(Separate(&ahead), Vec4{}) << "a free-use item";
    definition.flagWord = 0;

    item.hasUseState = 0;
    other_.held = &item;
    EXPECT_EQ(Separate(&ahead), Vec4{}) << "both hold the same item";
    other_.held = nullptr;
    item.holder = other_.GetHandle();
    EXPECT_EQ(Separate(&ahead), Vec4{}) << "the neighbour holds the character's item";
    item.holder = EntityHandle{};
    HeldItemDefinition ignored{};
    ignored.flagWord = uint64_t{1} << 10;
    HeldItem otherItem{};
    otherItem.definition = &ignored;
    other_.held = &otherItem;
    EXPECT_EQ(Separate(&ahead), Vec4{}) << "the neighbour's item is ignored by neighbours";
}

}  // namespace
