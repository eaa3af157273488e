/*
 * Checks the helpers that convert between a character and its entity and those that reach a
 * character's parts. The first test sends mutable, const, plain and null pointers through the
 * casts. The second compares accessors with the fields they stand for, then repeats the calls with
 * a null character.
 */
#include "character/character_fwd.h"

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"

namespace {

TEST(CharacterForward, CastFindsCharactersOnlyAndEntityOfGivesTheSameObjectBack) {
    Character character;
    WorldEntity plain;
    const WorldEntity* asConst = &character;

    EXPECT_EQ(CastToCharacter(EntityOf(&character)), &character);
    EXPECT_EQ(CastToCharacter(asConst), &character);
    EXPECT_EQ(EntityOf(static_cast<const Character*>(&character)), asConst);
    // An entity that is no character must give null, not a wrongly typed pointer.
    EXPECT_EQ(CastToCharacter(&plain), nullptr);
    EXPECT_EQ(CastToCharacter(static_cast<const WorldEntity*>(&plain)), nullptr);
    EXPECT_EQ(CastToCharacter(static_cast<WorldEntity*>(nullptr)), nullptr);
    EXPECT_EQ(EntityOf(static_cast<Character*>(nullptr)), nullptr);

    EXPECT_EQ(CastAnyToCharacter(EntityOf(&character)), &character);
    EXPECT_EQ(CastAnyToCharacter(asConst), &character);
    EXPECT_EQ(CastAnyToCharacter(&plain), nullptr);
    EXPECT_EQ(CastAnyToCharacter(static_cast<const WorldEntity*>(&plain)), nullptr);
    EXPECT_EQ(CastAnyToCharacter(static_cast<WorldEntity*>(nullptr)), nullptr);
}

TEST(CharacterForward, EachPartIsTheOneTheCharacterOwnsAndNullForNoCharacter) {
    Character character;
    CharacterComponentTable* table = CharacterComponentTable::Create();
    // Set by hand, so the accessor has a known pointer to return.
    character.componentTable = table;
    const Character* reader = &character;

    EXPECT_EQ(KnowledgeOf(reader), character.knowledge);
    EXPECT_EQ(TaskControllerOf(reader), character.taskController);
    // Without this check the comparison above would also pass with both sides null.
    EXPECT_NE(TaskControllerOf(reader), nullptr);
    EXPECT_EQ(ControllerSlotsOf(reader), character.controllerSlots);
    EXPECT_NE(ControllerSlotsOf(reader), nullptr);
    EXPECT_EQ(EventTrackerOf(reader), character.eventTracker);
    EXPECT_EQ(ComponentTableOf(reader), table);
    EXPECT_EQ(ControlOf(&character), &character.control);
    EXPECT_EQ(ControlOf(reader), &character.control);

    const Character* none = nullptr;
    EXPECT_EQ(KnowledgeOf(none), nullptr);
    EXPECT_EQ(TaskControllerOf(none), nullptr);
    EXPECT_EQ(ControllerSlotsOf(none), nullptr);
    EXPECT_EQ(EventTrackerOf(none), nullptr);
    EXPECT_EQ(ComponentTableOf(none), nullptr);
    // The control is a member object, so its address taken from a null character could come out as
    // a small non-null offset; the accessor has to test for null first.
    EXPECT_EQ(ControlOf(none), nullptr);
}

}  // namespace
