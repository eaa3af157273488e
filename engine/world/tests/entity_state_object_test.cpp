/*
 * Checks the state object through which an entity's handlers hear of state changes, and the small
 * questions answered from the engine state record. The record must exist before handlers are set:
 * without it, setting them makes no object, and steps and switches do nothing. Once it exists,
 * handlers first enter the record's current state and then get a leave and an enter for each
 * switch.
 */
#include "engine/world/entity_state_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity.h"

namespace {

// Handlers that write down what they were asked, and whom the object held.
class NotingHandlers : public EntityStateHandlers {
public:
    void OnEnterState(EntityStateObject* object, int32_t state) const override {
        Note(object, "enter " + std::to_string(state));
    }
    void OnLeaveState(EntityStateObject* object, int32_t state) const override {
        Note(object, "leave " + std::to_string(state));
    }
    void OnStateStep(EntityStateObject* object) const override { Note(object, "step"); }
    void Note(const EntityStateObject* object, const std::string& what) const {
        notes.push_back(what);
        // Resolved during the call itself, so the test can tell that the object already led to its
        // entity at every notice.
        held.push_back(object->handle.Resolve());
    }
    // Mutable because the handler methods are const.
    mutable std::vector<std::string> notes;
    mutable std::vector<WorldEntity*> held;
};

TEST(EntityStateObject, HandlersEnterTheCurrentStateThenSeeEachSwitchLeaveFirst) {
    ScopedAssertThrow assertThrow;
    WorldEntity entity;
    NotingHandlers handlers;
    Entity::SetStateHandlers(&entity, &handlers);
    Entity::StepStateObject(&entity, 0, 0, 0);
    Entity::SwitchEngineState(&entity, 2, -1.0f);
    EXPECT_TRUE(handlers.notes.empty()) << "without a record there is no state object";
    EXPECT_EQ(Entity::GetStateObject(&entity), nullptr);

    EngineStateRecord* record = Entity::CreateEngineStateRecord(&entity);
    ASSERT_NE(record, nullptr);
    // Set before the handlers are, so that the first notice names 3 and not the default state.
    record->state = 3;
    // The handlers set earlier were not remembered, so they are given again now that there is a
    // record.
    Entity::SetStateHandlers(&entity, &handlers);
    Entity::SwitchEngineState(&entity, 5, -1.0f);
    Entity::StepStateObject(&entity, 1, 2, 3);
    EXPECT_EQ(handlers.notes, (std::vector<std::string>{"enter 3", "leave 3", "enter 5"}))
        << "the base holder step steps no entity";
    for (WorldEntity* held : handlers.held) EXPECT_EQ(held, &entity);
    EntityStateObject* object = Entity::GetStateObject(&entity);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->state, 5);
    // The step did reach the object and was counted, although it gave the handlers no "step"
    // notice.
    EXPECT_EQ(object->holderSteps, 1u);
    // Entering state 3 at the start is no switch, and neither is the attempt made before the
    // record existed.
    EXPECT_EQ(record->stateSwitches, 1u);
}

TEST(EngineStateTests, HeldPendingSwitchAcceptedActionAndThePoseCheck) {
    WorldEntity entity;
    EXPECT_FALSE(Entity::IsStateSwitchPending(&entity));
    EXPECT_FALSE(Entity::AcceptsAction(&entity));
    Entity::CheckPose(&entity);  // without a record: nothing
    EngineStateRecord* record = Entity::CreateEngineStateRecord(&entity);
    // Being held is read from the entity's own engineState, not from the record's state.
    entity.engineState = WorldEntity::kEngineStateHeld;
    EXPECT_TRUE(Entity::IsHeldByEngine(&entity));
    entity.engineState = 0;
    EXPECT_FALSE(Entity::IsHeldByEngine(&entity));
    EXPECT_FALSE(Entity::IsHeldByEngine(nullptr));
    struct Case {
        int32_t asked;
        int32_t state;
        bool pending;
    };
    // A switch is pending when the asked state is not 0 and differs from the current one: asked 2
    // in state 0 is pending, asked 0 in state 2 is not.
    for (const Case& c : {Case{0, 0, false}, Case{0, 2, false}, Case{2, 0, true}, Case{2, 2, false}}) {
        record->askedState = c.asked;
        record->state = c.state;
        EXPECT_EQ(Entity::IsStateSwitchPending(&entity), c.pending) << c.asked << " " << c.state;
    }
    // The record alone does not make the entity accept actions; this option does.
    Entity::SetEntityOption(&entity, true);
    EXPECT_TRUE(Entity::AcceptsAction(&entity));
    Entity::CheckPose(&entity);
    Entity::CheckPose(&entity);
    // The check made before the record existed left no trace, so only the last two count.
    EXPECT_EQ(record->poseChecks, 2u);
}

}  // namespace
