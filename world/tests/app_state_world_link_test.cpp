/*
 * Checks that a group and member name resolve to a record of the fixture's world while replacement
 * pair links are installed. SetUp saves the current links before replacing them, and TearDown
 * restores them before the base fixture is torn down, so other tests see the links they started
 * with.
 */
#include <gtest/gtest.h>

#include "entities/appstate/app_state_links.h"
#include "entities/appstate/name_resolution.h"
#include "world/tests/population_fixture.h"

namespace {

constexpr uint64_t kGroupName = 0x6101;
constexpr uint64_t kMemberName = 0x6102;

class AppStateWorldLinkTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        links_ = GetAppStateLinks();
        SetPairTableLinks({[](uint64_t key, bool, bool second) { return second && key == kGroupName; },
                           [](uint64_t a, uint64_t b) { return a == kGroupName && b == kMemberName; }});
    }
    void TearDown() override {
        RestoreAppStateLinks(links_);
        PopulationFixture::TearDown();
    }
    AppStateLinks links_{};
};

// Names resolve over the world's own pool: live records only, nearest first, under its lock.
TEST_F(AppStateWorldLinkTest, NamesResolveOverTheWorldsPool) {
    Character* far = EnterAt(5.0f);
    Character* near = EnterAt(-2.0f);
    far->nameHash = kMemberName;
    near->nameHash = kMemberName;
    Settle();
    Character* pending = EnterAt(1.0f);  // not live until the next world update
    pending->nameHash = kMemberName;

    EntityHandle out;
    EXPECT_EQ(*ResolveNameToHandle(&out, kGroupName), near->GetHandle());
    EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0) << "released after the walk";
    // Without its name the record at -2 no longer matches, so the answer moves to the one at 5;
    // the pending record at 1 would win here if it were counted.
    near->nameHash = 0;
    EXPECT_EQ(*ResolveNameToHandle(&out, kGroupName), far->GetHandle());
}

}  // namespace
