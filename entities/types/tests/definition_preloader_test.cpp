/*
 * Follows a preloader from a request for a definition, through loading its resources, to the
 * active state and back to idle. A definition is first expanded into a flat list of resource
 * references, and requesting, readiness and release all work over that list. The runner changes
 * state only when it is stepped, so the tests step it by hand and steer the outcome through the
 * resource states and a hook that says what the player keeps.
 */
#include "entities/types/definition_preloader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/data/definition_table.h"
#include "engine/data/dependency_index.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kDefinition = 0xdef1;
constexpr uint64_t kChildA = 0xc1;

uint64_t RefOf(const char* name) {
    return NamedResourceRef::FromName(2, name).resourceId;
}

// Stands in for the receiver of the apply message and keeps the ids in order. A message without a
// request object is noted as 0, so it would show up in a comparison and not vanish.
struct Applied {
    std::vector<uint64_t> ids;
    static void Listen(void* context, NamedMessage* message) {
        const auto* request =
            static_cast<const DefinitionApplyRequest*>(EventArg::GetObject(message->Arg(0)));
        static_cast<Applied*>(context)->ids.push_back(request != nullptr ? request->definition : 0);
    }
};

// What the hook reports as the player's kept entity. An empty handle means that the player does
// not have the definition, which sends an active preloader back to idle.
EntityHandle g_kept;
EntityHandle FindKept(const WorldEntity*, uint64_t) {
    return g_kept;
}

class PreloaderTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResourceManager::Reset();
        ResetPreloaderCounts();
        DefinitionTable::Reset();
        DependencyIndex::Reset();
        record_.key = kDefinition;
        record_.resourceName = "res.main";
        record_.alternativeName = "res.alt";
        record_.dependencies = dependencies_;
        record_.dependencyCount = 1;
        // The table keeps a pointer to this record, so a test can change record_ later and the
        // next lookup sees the change.
        DefinitionTable::File(&record_);
        RegisterNamedMessageListener(DefinitionPreloader::kApplyMessage, &Applied::Listen, &applied_);
        RegisterPreloaderHooks(PreloaderHooks{&FindKept, nullptr});
        g_kept = EntityHandle{};
        preloader_ = std::make_unique<DefinitionPreloader>();
    }
    void TearDown() override {
        // The preloader goes first, while the resource manager and tables it works with are still
        // filled and the listener is still registered.
        preloader_.reset();
        UnregisterNamedMessageListener(DefinitionPreloader::kApplyMessage, &Applied::Listen, &applied_);
        DefinitionTable::Reset();
        DependencyIndex::Reset();
        ResourceManager::Reset();
        SetPlayerCharacter(nullptr);
        ResetWorldState();
    }
    // One frame of the runner. The first sync carries out a change asked for beforehand, such as
    // by Request; the second carries out one asked for by the tick, so State() is up to date
    // afterwards.
    void Step() {
        StateRunner::Sync(&preloader_->runner);
        StateRunner::TickCurrent(&preloader_->runner);
        StateRunner::Sync(&preloader_->runner);
    }
    uint64_t State() const { return preloader_->runner.GetCurrentNameHash(); }

    const char* dependencies_[1] = {"res.dep"};
    DefinitionRecord record_{};
    Applied applied_;
    std::unique_ptr<DefinitionPreloader> preloader_;
};

TEST_F(PreloaderTest, TheListHoldsTheNamesTheDependenciesThenTheIdTextsAndChildren) {
    const DependencyEntry entries[] = {{0xd1, 1}, {0xd2, 0}};
    DependencyIndex::File(HashName64("res.main"), entries, 2);
    ResourceRefList list{};
    BuildResourceList(kDefinition, &list);
    // Six references: main, alt, main again, the two filed dependencies 0xd1 and 0xd2, then the
    // record's own "res.dep".
    ASSERT_EQ(list.count, 6);
    EXPECT_EQ(list.refs[0].resourceId, RefOf("res.main"));
    EXPECT_EQ(list.refs[1].resourceId, RefOf("res.alt"));
    EXPECT_EQ(list.refs[2].resourceId, RefOf("res.main")) << "the name a second time";
    EXPECT_EQ(list.refs[3].resourceId, 0xd1u);
    EXPECT_EQ(list.refs[5].resourceId, RefOf("res.dep"));

    // A pair whose first id is 0 adds no id text; its children are listed.
    const DefinitionIdPair pair{0, 0x77};
    const uint64_t children[] = {kChildA};
    const DefinitionChildList childList{1, children};
    record_.idPair = &pair;
    DefinitionTable::FileChildren(kDefinition, &childList);
    // The count is set to 0 by hand before each build, so each total stands for that build alone.
    list.count = 0;
    BuildResourceList(kDefinition, &list);
    ASSERT_EQ(list.count, 7);
    EXPECT_EQ(list.refs[6].resourceId, RefOf("0xc1"));
    // A pair of two ids adds both texts.
    const DefinitionIdPair both{0x71, 0x72};
    record_.idPair = &both;
    list.count = 0;
    BuildResourceList(kDefinition, &list);
    // The six basic references, two id texts and the one child make nine.
    ASSERT_EQ(list.count, 9);
    EXPECT_EQ(list.refs[6].resourceId, RefOf("0x71"));
    EXPECT_EQ(list.refs[7].resourceId, RefOf("0x72"));
    // Without the pair, no child is listed.
    record_.idPair = nullptr;
    list.count = 0;
    BuildResourceList(kDefinition, &list);
    EXPECT_EQ(list.count, 6);

    list.count = 0;
    BuildResourceList(0xbad, &list);
    EXPECT_EQ(list.count, 0) << "no record, no references";
    EXPECT_TRUE(ResourcesReady(0xbad));
}

TEST_F(PreloaderTest, ReadinessStopsAtTheFirstReferenceThatIsNotReady) {
    EXPECT_FALSE(ResourcesReady(kDefinition)) << "nothing requested yet";
    RequestResources(kDefinition);
    EXPECT_TRUE(ResourcesReady(kDefinition));
    // The list names the main resource twice, so it is requested twice. The release walks the same
    // list and brings the count back to 0, which works only if both see the same record.
    EXPECT_EQ(ResourceManager::RequestCount(RefOf("res.main")), 2);
    ResourceManager::SetState(RefOf("res.alt"), 1);
    EXPECT_FALSE(ResourcesReady(kDefinition));
    ReleaseResources(kDefinition);
    EXPECT_EQ(ResourceManager::RequestCount(RefOf("res.main")), 0);
}

TEST_F(PreloaderTest, ARequestLoadsAppliesAndEndsWhenThePlayerLacksTheDefinition) {
    EXPECT_NE(State(), 0u) << "a new preloader stands in its idle state";
    // Holds one resource in a state that is not ready, so the preloader has to wait in its loading
    // state.
    ResourceManager::SetState(RefOf("res.dep"), 1);
    DefinitionPreloader::Request(preloader_.get(), kDefinition);
    Step();
    EXPECT_EQ(State(), DefinitionPreloader::kLoadingState);
    Step();
    EXPECT_EQ(State(), DefinitionPreloader::kLoadingState) << "one reference is still loading";
    EXPECT_TRUE(applied_.ids.empty());
    auto pending = std::make_unique<ResourceRefList>();
    pending->count = 0;
    ASSERT_TRUE(DefinitionPreloader::CollectStateResources(preloader_.get(), pending.get()));
    EXPECT_EQ(pending->count, 4) << "loading handles the pending definition: main, alt, main, dep";

    // With -1 the resource counts as ready again. The player and the kept handle are set before
    // the step, so that the active state finds the definition in place.
    ResourceManager::SetState(RefOf("res.dep"), -1);
    WorldEntity player;
    SetPlayerCharacter(&player);
    g_kept = player.GetHandle();
    Step();
    EXPECT_EQ(State(), DefinitionPreloader::kActiveState);
    EXPECT_EQ(preloader_->currentId, kDefinition);
    // The id has moved from pending to current, which is why the resource list is taken from the
    // other field from here on.
    EXPECT_EQ(preloader_->pendingId, 0u);
    EXPECT_EQ(applied_.ids, (std::vector<uint64_t>{kDefinition}));
    auto current = std::make_unique<ResourceRefList>();
    current->count = 0;
    ASSERT_TRUE(DefinitionPreloader::CollectStateResources(preloader_.get(), current.get()));
    EXPECT_EQ(current->count, 4) << "active handles the current definition";
    EXPECT_EQ(current->refs[3].resourceId, RefOf("res.dep"));

    // The player keeps it: the state stays; requesting it again re-sends the apply only.
    Step();
    EXPECT_EQ(State(), DefinitionPreloader::kActiveState);
    DefinitionPreloader::Request(preloader_.get(), kDefinition);
    Step();
    EXPECT_EQ(applied_.ids.size(), 2u);
    // Loaded stays at 1 while two messages were sent: a definition that is already current is not
    // loaded again.
    EXPECT_EQ(GetPreloaderCounts().loaded, 1);

    // The player no longer has it: idle, and the resources go back.
    g_kept = EntityHandle{};
    Step();
    EXPECT_NE(State(), DefinitionPreloader::kActiveState);
    EXPECT_EQ(preloader_->currentId, 0u);
    // The count of 0 covers both requests for the main resource, so leaving the active state
    // releases the full list.
    EXPECT_EQ(ResourceManager::RequestCount(RefOf("res.main")), 0);
}

TEST_F(PreloaderTest, TheSetTicksBothAndTellsWhetherOneLoads) {
    PreloaderSet set{};
    PreloaderSet::Create(&set);
    ASSERT_EQ(set.count, 2u);
    ResourceManager::SetState(RefOf("res.main"), 1);
    DefinitionPreloader::Request(set.items[1], kDefinition);
    PreloaderSet::Tick(&set);
    EXPECT_TRUE(PreloaderSet::AnyLoading(&set));
    // The second preloader is taken out of loading, so the next check can be met only by the first
    // one.
    DefinitionPreloader::SwitchToIdle(set.items[1]);
    DefinitionPreloader::Request(set.items[0], kDefinition);
    PreloaderSet::Tick(&set);
    EXPECT_TRUE(PreloaderSet::AnyLoading(&set)) << "the first preloader counts too";
    ResourceManager::SetState(RefOf("res.main"), -1);
    PreloaderSet::Tick(&set);
    PreloaderSet::Tick(&set);
    EXPECT_FALSE(PreloaderSet::AnyLoading(&set));
    // One apply, from the first preloader: the load given up by the second must not send anything
    // later.
    EXPECT_EQ(GetPreloaderCounts().applied, 1);
    PreloaderSet::Destroy(&set);
}

TEST(ResourceRefList, StopsAtFifteenHundredAndSaysSo) {
    auto list = std::make_unique<ResourceRefList>();
    list->count = 0;
    list->overflowed = false;
    // Appends one reference more than fits. The last is dropped and the flag is set, while the
    // count stays at 1500.
    for (int32_t i = 0; i < 1501; ++i) ResourceRefList::Append(list.get(), NamedResourceRef::FromKey(2, i));
    EXPECT_EQ(list->count, 1500);
    EXPECT_TRUE(list->overflowed);
}

}  // namespace
