/*
 * Checks the small operations a Character carries out with the engine: resetting limbs, placing an
 * object, passing a flagged request, relocating a record's pointer and giving fixed answers. The
 * tests that need a character build a plain one on the stack, attach only what the case requires,
 * and then read back counters and last-value fields. No state passes from one test to the next,
 * but inside a test the calls build on each other because those counters accumulate.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "animation/limb_ik.h"
#include "character/class/character.h"
#include "character/class/character_records.h"
#include "character/class/character_type_ref.h"
#include "engine/core/assert.h"
#include "engine/core/game_time.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_state.h"

namespace {

TEST(LimbState, TheEngineResetComesFirstAndTheChainsRestOnlyWithASolver) {
    ScopedAssertThrow assertThrow;
    // Only the middle field is non-zero, so the chains' stamps below can match it only if they
    // were taken from there.
    EntityClock clock{0, Units(40), 0};
    Character c;
    c.clock = &clock;
    c.ResetLimbState();
    EXPECT_EQ(c.limbStateResets, 1u) << "no solver: the engine's reset alone";

    // The chains start away from the values expected after the reset, so each check passes only if
    // the reset wrote that field.
    LimbIKSolver solver;
    solver.fourLimbs = 1;
    for (auto& chain : solver.chains) chain = LimbIKSolver::Chain{7, 0, 3};
    c.limbIk = &solver;
    c.ResetLimbState();
    EXPECT_EQ(c.limbStateResets, 2u);
    for (const auto& chain : solver.chains) {
        EXPECT_EQ(chain.word, 0u);
        EXPECT_EQ(chain.stamp, Units(40));
        EXPECT_EQ(chain.state, 0);
    }
    // The solver was declared after the character and is destroyed first, so the character must
    // let go of it here.
    c.limbIk = nullptr;
}

TEST(PlacedObject, TheObjectTakesModeTwoAndTheCharactersTransform) {
    ScopedAssertThrow assertThrow;
    Character c;
    c.transform.position = {3.0f, 1.0f, -2.0f, 1.0f};
    // A quarter turn about y: sin 45° and cos 45° are both about 0.7071. An identity rotation,
    // with y = 0 and w = 1, would fail both checks.
    c.transform.rotation = {0.0f, 0.70710678f, 0.0f, 0.70710678f};
    WorldEntity object;
    // The record has to exist before the object is placed, because the mode is read back from it.
    EngineStateRecord* record = Entity::CreateEngineStateRecord(&object);
    ASSERT_NE(record, nullptr);
    c.PlaceObjectAtTransform(&object);
    EXPECT_EQ(record->mode, 2);
    EXPECT_EQ(object.transform.position, c.transform.position);
    EXPECT_FLOAT_EQ(object.transform.rotation.y, c.transform.rotation.y);
    EXPECT_FLOAT_EQ(object.transform.rotation.w, c.transform.rotation.w);
    c.PlaceObjectAtTransform(nullptr);  // nothing to place
    Entity::ForgetState(&object);
}

// Refuses exactly one flags value, by equality and not by bit test. The default matches no row of
// the table below, so everything passes until a test sets refused.
class RefusingCharacter : public Character {
public:
    bool CanPassRequest(uint32_t flags, const void*) const override { return flags != refused; }
    uint32_t refused = 0xffffffffu;
};

TEST(FlaggedRequest, ARequestThatMayPassReachesTheEngineWithBitOneForTypeCodeSix) {
    ScopedAssertThrow assertThrow;
    CharacterTypeRecord type{};
    RefusingCharacter c;
    c.typeRef.typeRecord = &type;
    const int request = 0;
    // Only type code 6 gains bit 0x02: 0x10 becomes 0x12, while 0x02 already has the bit and stays
    // as it is. Codes 5 and 7 on either side pass their flags unchanged.
    const struct {
        int32_t typeCode;
        uint32_t flags;
        uint32_t passed;
    } cases[] = {{5, 0x10, 0x10}, {6, 0x10, 0x12}, {6, 0x02, 0x02}, {7, 0x01, 0x01}};
    uint32_t expectedCount = 0;
    for (const auto& row : cases) {
        type.typeCode = row.typeCode;
        c.PassFlaggedRequest(row.flags, &request);
        EXPECT_EQ(c.passedRequests, ++expectedCount);
        EXPECT_EQ(c.lastPassedFlags, row.passed) << "type code " << row.typeCode;
        EXPECT_EQ(c.lastPassedRequest, &request);
    }
    c.refused = 0x20;
    c.PassFlaggedRequest(0x20, nullptr);
    EXPECT_EQ(c.passedRequests, expectedCount) << "refused: the engine hears nothing";
    EXPECT_EQ(c.lastPassedRequest, &request);
    // The last row left 0x01 in lastPassedFlags, so reading 0x10 proves that this call got through
    // without the extra bit.
    c.typeRef.typeRecord = nullptr;
    c.PassFlaggedRequest(0x10, &request);
    EXPECT_EQ(c.lastPassedFlags, 0x10u) << "no type record: no type code";

    Character plain;
    plain.PassFlaggedRequest(0x04, &request);
    EXPECT_EQ(plain.passedRequests, 1u) << "a plain character lets every request pass";
}

// A copy driver moves a small block holding a record and the word it points to.
TEST(SecondWord, TheWordMovesOnlyInsideTheOldRangeAndTheOldValueIsReturned) {
    alignas(16) uint8_t oldBlock[64] = {};
    alignas(16) uint8_t newBlock[64] = {};
    const ptrdiff_t delta = newBlock - oldBlock;
    static uint8_t outside[4];
    // The range is half open, from oldBlock up to but not including oldBlock + 64. Offset 40
    // shifts by delta to newBlock + 40, while offset 64, a pointer to other storage and null are
    // kept.
    const struct {
        void* word;
        void* after;
    } cases[] = {
        {oldBlock, newBlock},  // the old begin moves
        {oldBlock + 40, newBlock + 40},
        {oldBlock + sizeof(oldBlock), oldBlock + sizeof(oldBlock)},  // the old end does not
        {outside, outside},
        {nullptr, nullptr},
    };
    for (const auto& row : cases) {
        SecondWordRecord record{9, row.word};
        EXPECT_EQ(SecondWordRecord::RelocateSecondWord(&record, delta, oldBlock, oldBlock + sizeof(oldBlock)),
                  row.word);
        EXPECT_EQ(record.second, row.after);
        EXPECT_EQ(record.first, 9u) << "the first word is not a pointer";
    }
}

// The operations whose answer is fixed, asked through the character's table.
TEST(ConstantAnswers, EachOperationAnswersItsConstant) {
    ScopedAssertThrow assertThrow;
    Character plain;
    const Character* c = &plain;
    // Non-zero components show that the call really writes. The first check reads through the
    // returned pointer, the second reads out itself.
    Vec4 out{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(*c->RegistrationZeroVector(&out), (Vec4{}));
    EXPECT_EQ(out, (Vec4{}));
    const bool trueAnswers[] = {c->PredicateAnswersTrueA(), c->PredicateAnswersTrueB(),
                                c->PredicateAnswersTrueC(), c->PredicateAnswersTrueD(),
                                c->PredicateAnswersTrueE(), c->PredicateAnswersTrueF()};
    for (bool answer : trueAnswers) EXPECT_TRUE(answer);
    const bool falseAnswers[] = {
        c->RegistrationAnswersFalseA(), c->RegistrationAnswersFalseB(), c->PredicateAnswersFalseA(),
        c->PredicateAnswersFalseB(),    c->PredicateAnswersFalseC(),    c->PredicateAnswersFalseD(),
        c->PredicateAnswersFalseE(),    c->RuleAnswersFalseA(),         c->RuleAnswersFalseB(),
        c->RuleAnswersFalseC(),         c->RuleAnswersFalseD()};
    for (bool answer : falseAnswers) EXPECT_FALSE(answer);
    EXPECT_EQ(Character::PredicateCallbackZero(c), 0);
}

}  // namespace
