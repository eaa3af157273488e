#include <gtest/gtest.h>

#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"

namespace {

// A stand-in in a group, linked to the entity by script id, answers for it; another head,
// an unlinked stand-in or a stand-in in no group does not.
TEST(CharacterGroupLinks, AGroupedStandInLinkedToTheEntityAnswersForIt) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    Character subject;
    subject.scriptId = 9;
    CharacterVariantA standIn;
    standIn.scriptId = 3;
    standIn.linkedId = 9;
    EXPECT_FALSE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle()))
        << "in no group";
    ASSERT_TRUE(CharacterGroupRegistry::AddCharacter(registry, 0, 1, &standIn));
    EXPECT_TRUE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle()));
    EXPECT_TRUE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle(), &standIn));
    CharacterVariantA other;
    EXPECT_FALSE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle(), &other));
    standIn.linkedId = 10;
    EXPECT_FALSE(CharacterGroupRegistry::IsVariantALinkedAlive(registry, subject.GetHandle()));
    EXPECT_EQ(registry->lock.SharedDepthOfThisThread(), 0);
    CharacterGroupRegistry::Clear(registry);
}

}  // namespace
