/*
 * Drives behaviour module 61 by hand against a puppet character whose answers about its own logic
 * and blocked acting are plain fields. The fixture builds the module through the registry, makes
 * the puppet its owner and adds the animation parameter the module writes. Results are read from
 * that parameter and from the override depth and refresh count the engine keeps for the entity.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module61.h"
#include "character/class/character.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/entity_state.h"

namespace {

using Module = BehaviourModule61;

class Puppet : public Character {
public:
    bool RunsOwnLogic() const override { return ownLogic; }
    bool IsActBlocked() const override { return actBlocked; }
    bool ownLogic = false;
    bool actBlocked = false;
};

class Module61Test : public ::testing::Test {
protected:
    void SetUp() override {
        puppet_.clock = &clock_;
        module_ = static_cast<Module*>(BuildBehaviourModule(61));
        ASSERT_NE(module_, nullptr);
        module_->owner = &puppet_;
        parameter_ = AnimationComponent::AddParameter(Entity::CreateAnimationComponent(&puppet_),
                                                      Module::kOverrideParameter);
        ASSERT_NE(parameter_, nullptr);
    }
    void TearDown() override {
        // Depth and refresh count are looked up through the puppet's address, so that state is
        // dropped before the puppet goes and cannot reach a later one at the same address.
        delete module_;
        Entity::ForgetState(&puppet_);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{100} << 32, 0};
    Puppet puppet_;
    Module* module_ = nullptr;
    AnimParameter* parameter_ = nullptr;
};

TEST_F(Module61Test, OnlyACharacterWithoutItsOwnLogicSelectsItAndItEndsOnceTheLogicRuns) {
    uint64_t value = 0;
    puppet_.ownLogic = true;
    EXPECT_FALSE(module_->CanActivate(&puppet_, &value));
    puppet_.ownLogic = false;
    EXPECT_TRUE(module_->CanActivate(&puppet_, &value));
    EXPECT_TRUE(module_->Update(&puppet_));
    EXPECT_TRUE(module_->PermitsAction());
    puppet_.ownLogic = true;
    EXPECT_FALSE(module_->Update(&puppet_)) << "its logic runs again";
    EXPECT_FALSE(module_->PermitsAction());
    // Held in place by the engine, it refuses whatever the logic does.
    puppet_.ownLogic = false;
    AttachedStateB held;
    held.stateFlags = 0x10;
    puppet_.attachedState = &held;
    EXPECT_FALSE(module_->CanActivate(&puppet_, &value));
    EXPECT_FALSE(module_->Update(&puppet_));
    // The held state is a local, so the puppet must let go of it before the test returns.
    puppet_.attachedState = nullptr;
    EXPECT_TRUE(Character{}.RunsOwnLogic()) << "a plain character runs its own logic";
}

TEST_F(Module61Test, TheParameterIsSetInsideTheOverrideAndABlockedCharacterKeepsItsValue) {
    module_->Activate(&puppet_, 0, 0);
    EXPECT_EQ(parameter_->value, Module::kOnValue);
    EXPECT_EQ(parameter_->blendTime, Module::kOnBlend);
    EXPECT_EQ(parameter_->mode, 1);
    EXPECT_EQ(Entity::GetEngineOverrideDepth(&puppet_), 1);
    EXPECT_EQ(puppet_.faceRequest.kind, Character::FaceRequest::kDefault);

    module_->End(&puppet_);
    EXPECT_EQ(parameter_->value, 0.0f);
    EXPECT_EQ(parameter_->mode, 1);
    EXPECT_EQ(TempAlloc(8), nullptr) << "the end's temporary scope is closed";
    EXPECT_EQ(Entity::GetEngineOverrideDepth(&puppet_), 0);
    // Each finished override adds one refresh: 1 here, and 2 after the blocked end below, although
    // that end writes no value.
    EXPECT_EQ(Entity::GetEngineRefreshCount(&puppet_), 1u);

    module_->Activate(&puppet_, 0, 0);
    // The block comes after activation, so the on-value is already written and the end alone meets
    // it. The override must still be closed, or the depth would stay at 1.
    puppet_.actBlocked = true;
    module_->End(&puppet_);
    EXPECT_EQ(parameter_->value, Module::kOnValue) << "blocked from acting: the last value stays";
    EXPECT_EQ(Entity::GetEngineOverrideDepth(&puppet_), 0) << "the override ends all the same";
    EXPECT_EQ(Entity::GetEngineRefreshCount(&puppet_), 2u);
    Entity::EndEngineOverride(&puppet_);
    EXPECT_EQ(Entity::GetEngineOverrideDepth(&puppet_), 0) << "never below 0";
}

TEST_F(Module61Test, AMissingParameterIsNoFault) {
    // SetUp adds the parameter to the fixture's puppet and not to this one, so the module finds
    // nothing to write yet must still balance its override.
    Puppet bare;
    bare.clock = &clock_;
    module_->Activate(&bare, 0, 0);
    module_->End(&bare);
    EXPECT_EQ(Entity::GetEngineOverrideDepth(&bare), 0);
    Entity::ForgetState(&bare);
}

}  // namespace
