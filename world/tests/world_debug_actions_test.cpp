/*
 * Runs the manager's debug action walks over characters entered in a known order, with a log
 * shared by those characters recording who acted and when. The walks are called on the manager
 * directly and also through menu actions, which reach it as a registered service. Settling the
 * entered records is what lets a walk see them. The last test stands apart and measures the time
 * since the hook stamp.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/menu/menu.h"
#include "engine/world/developer_selection.h"
#include "world/tests/world_fixture.h"
#include "world/world_debug_actions.h"

namespace {

class DebugCharacter : public Character {
public:
    bool IsOutOfAction() const override { return down; }
    // The tag is logged before the hook runs, so an entity whose hook destroys others is on record
    // first. The log pointer is used unchecked and must be set before a walk.
    void OnDebugAction() override {
        log->push_back(tag);
        if (onAction) onAction(this);
    }

    std::vector<int32_t>* log = nullptr;
    int32_t tag = 0;
    bool down = false;
    EntityController ownController;
    std::function<void(DebugCharacter*)> onAction;
};

class WorldDebugActionsTest : public WorldFixture {
protected:
    void TearDown() override {
        // The selection is kept outside the fixture, so it is emptied here, or a later test would
        // start with script ids such as 0x202 still selected.
        DebugContext::ClearSelection(GetDebugContext());
        WorldFixture::TearDown();
    }

    DebugCharacter* Add(int32_t tag, bool down = false) {
        auto* c = EnterAt<DebugCharacter>(static_cast<float>(tag));
        c->log = &log_;
        c->tag = tag;
        c->down = down;
        // Tag 2 gives script id 0x202; the selection is made by these ids.
        c->scriptId = 0x200 + tag;
        c->controller = &c->ownController;
        Settle();
        return c;
    }

    // Takes the entity out of the world as its destruction would: its record through the
    // manager (the world lock exclusive), then the object itself.
    void Destroy(WorldEntity* entity) {
        WorldEntityManager::RemoveEntity(manager_, entity);
        // An entity the fixture does not own is not found here and loses only its record.
        auto it = std::find_if(characters_.begin(), characters_.end(),
                               [&](const auto& owned) { return owned.get() == entity; });
        if (it != characters_.end()) characters_.erase(it);
    }

    std::vector<int32_t> log_;
};

TEST_F(WorldDebugActionsTest, EveryEntityActsInPoolOrderButTheOutOfActionIsNotArmed) {
    DebugCharacter* a = Add(1);
    DebugCharacter* down = Add(2, true);
    DebugCharacter* c = Add(3);
    WorldEntityManager::RunDebugActionOnAll(manager_);
    EXPECT_EQ(log_, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(a->ownController.armed, 1);
    EXPECT_EQ(down->ownController.armed, 0);
    EXPECT_EQ(c->ownController.armed, 1);
}

// The action of one entity destroys the next one: the walk's lock is already released (the
// removal takes it exclusive) and the destroyed entity is skipped.
TEST_F(WorldDebugActionsTest, AnEntityDestroyedByAnEarlierActionIsSkipped) {
    std::vector<DebugCharacter*> all = {Add(1), Add(2), Add(3), Add(4)};
    for (DebugCharacter* self : all) {
        self->onAction = [&](DebugCharacter* acting) {
            EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0);
            auto at = std::find(all.begin(), all.end(), acting);
            // Entity 1 destroys 2 and entity 3 destroys 4, which leaves the log at 1, 3 and two
            // records in use. The nulled entry marks a destroyed neighbour.
            if (at + 1 < all.end() && *(at + 1) != nullptr) {
                Destroy(*(at + 1));
                *(at + 1) = nullptr;
            }
        };
    }
    WorldEntityManager::RunDebugActionOnAll(manager_);
    EXPECT_EQ(log_, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(manager_->entityPool.inUse, 2u);
}

TEST_F(WorldDebugActionsTest, OnlySelectedEntitiesActWhenAskedForTheSelection) {
    Add(1);
    DebugCharacter* b = Add(2);
    Add(3, true);
    WorldEntityManager::RunDebugActionOnSelected(manager_);
    // An empty selection means no entity acts, not that the walk falls back to the whole pool.
    EXPECT_TRUE(log_.empty());

    DebugContext::AddToSelection(GetDebugContext(), b->scriptId);
    DebugContext::AddToSelection(GetDebugContext(), 0x203);  // selected but out of action
    WorldEntityManager::RunDebugActionOnSelected(manager_);
    EXPECT_EQ(log_, (std::vector<int32_t>{2}));
}

TEST_F(WorldDebugActionsTest, MenuActionsRunOnlyOnActivation) {
    ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
    Add(1);
    MenuAction all(WorldDebugActions::kOnAllName, &WorldDebugActions::OnAll);
    all.OnEvent(kMenuEventActivate - 1);
    EXPECT_TRUE(log_.empty());
    all.OnEvent(kMenuEventActivate);
    EXPECT_EQ(log_, (std::vector<int32_t>{1}));

    DebugContext::AddToSelection(GetDebugContext(), 0x201);
    MenuAction selected(WorldDebugActions::kOnSelectedName, &WorldDebugActions::OnSelected);
    selected.OnEvent(kMenuEventActivate - 1);
    EXPECT_EQ(log_, (std::vector<int32_t>{1}));
    selected.OnEvent(kMenuEventActivate);
    EXPECT_EQ(log_, (std::vector<int32_t>{1, 1}));
    // The manager is freed in the teardown, so the service must stop pointing at it first.
    ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
}

TEST_F(WorldDebugActionsTest, TheHookIntervalIsMeasuredFromTheStamp) {
    clock_->time = SecondsToTime(4.0);
    WorldEntityManager::StampHookTime(manager_);
    clock_->time = SecondsToTime(5.5);
    EXPECT_FLOAT_EQ(WorldEntityManager::SecondsSinceHook(manager_), 1.5f);
}

}  // namespace
