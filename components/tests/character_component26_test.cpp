#include <gtest/gtest.h>

#include "character/class/character.h"
#include "components/slot_components.h"

namespace {

TEST(CharacterComponent26, SetTargetStoresTheHandleClearsTheStateAndMarksTheOwner) {
    Character owner;
    auto* component = new CharacterComponent26;
    component->entity = &owner;
    component->stateWord = 7;
    WorldEntity target;

    CharacterComponent26::SetTarget(component, &target);
    EXPECT_EQ(component->target, target.GetHandle());
    EXPECT_EQ(component->stateWord, 0u);
    EXPECT_NE(owner.flags2 & CharacterComponent26::kTargetSetFlag, 0);

    CharacterComponent26::SetTarget(component, nullptr);
    EXPECT_FALSE(component->target.IsSet());
    CharacterComponent26::Destroy(component, 1);
}

}  // namespace
