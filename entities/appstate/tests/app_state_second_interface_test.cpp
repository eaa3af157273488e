/*
 * Checks the second interface that an application state object carries: how it is reached, what
 * its methods answer by default, and which fields it reads and writes. The tests call through the
 * interface pointer and compare the result with the owning object, so both views must share one
 * set of fields. Two counters, one per interface, record questions passed on to the engine. They
 * stay at zero for the methods the object answers itself and rise when a keyed question is
 * forwarded.
 */
#include "entities/appstate/app_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/app_second_interface.h"

namespace {

class SecondInterfaceTest : public testing::Test {
protected:
    // Declared before the interface pointer on purpose: members are initialised in declaration
    // order, and the pointer is taken from this object. The pointer owns nothing and is valid only
    // as long as the object lives.
    std::unique_ptr<AppState> app_ = std::make_unique<AppState>();
    AppSecondInterface* second_ = app_->GetSecondInterface();
};

TEST_F(SecondInterfaceTest, ThePartIsReachedOnlyWhileItsBitIsSet) {
    ASSERT_NE(second_, nullptr) << "the application state carries the part";
    // The cast from the second base back to the full object adjusts the address at compile time,
    // so equality shows that the interface is a base inside this very object and not a separate
    // helper.
    EXPECT_EQ(static_cast<AppState*>(second_), app_.get()) << "its table steps back to the same object";
    // Clears this one bit and leaves the others. The getter tests the bit on each call, so the
    // result turns null although the object is unchanged. Each test builds a new object, so
    // nothing has to be restored.
    app_->interfaceFlags &= static_cast<uint8_t>(~AppStateBase::kSecondInterfacePresent);
    EXPECT_EQ(app_->GetSecondInterface(), nullptr);
}

TEST_F(SecondInterfaceTest, EveryFamilyIsAnsweredByTheApplicationItself) {
    ASSERT_NE(second_, nullptr);
    // The tables hold pointers to members grouped by signature and expected answer. Calls made
    // through them still dispatch virtually where the method is virtual, so the object's own
    // overrides are the ones tested.
    constexpr bool (AppSecondInterface::*kFalse[])() = {
        &AppSecondInterface::FlagQuery01,  &AppSecondInterface::SecondFlag01,
        &AppSecondInterface::SecondFlag02, &AppSecondInterface::SecondFlag03,
        &AppSecondInterface::SecondFlag04, &AppSecondInterface::SecondFlag05,
        &AppSecondInterface::SecondFlag06, &AppSecondInterface::SecondFlag07,
        &AppSecondInterface::SecondFlag08, &AppSecondInterface::SecondFlag09,
        &AppSecondInterface::SecondFlag10, &AppSecondInterface::SecondFlag11,
        &AppSecondInterface::SecondFlag12, &AppSecondInterface::SecondFlag13,
        &AppSecondInterface::SecondFlag14, &AppSecondInterface::SecondFlag15,
        &AppSecondInterface::SecondFlag16};
    constexpr bool (AppSecondInterface::*kTrue[])() = {
        &AppSecondInterface::SecondSwitch01, &AppSecondInterface::SecondSwitch02,
        &AppSecondInterface::SecondSwitch03, &AppSecondInterface::SecondSwitch04,
        &AppSecondInterface::SecondSwitch05, &AppSecondInterface::SecondSwitch06,
        &AppSecondInterface::SecondSwitch07, &AppSecondInterface::SecondSwitch08};
    constexpr uint64_t (AppSecondInterface::*kZero[])() = {
        &AppSecondInterface::SecondWord01, &AppSecondInterface::SecondWord02,
        &AppSecondInterface::SecondWord03, &AppSecondInterface::SecondWord04,
        &AppSecondInterface::SecondWord05, &AppSecondInterface::SecondWord06};
    constexpr void (AppSecondInterface::*kNothing[])() = {
        &AppSecondInterface::SecondNotice01, &AppSecondInterface::SecondNotice02,
        &AppSecondInterface::SecondNotice03, &AppSecondInterface::SecondNotice04,
        &AppSecondInterface::SecondNotice05, &AppSecondInterface::SecondNotice06,
        &AppSecondInterface::SecondNotice07, &AppSecondInterface::SecondNotice08};
    constexpr AppOutPair* (AppSecondInterface::*kPairs[])(AppOutPair*) = {&AppSecondInterface::SecondPair01,
                                                                          &AppSecondInterface::SecondPair02,
                                                                          &AppSecondInterface::SecondPair03};
    // Pins the table sizes, so dropping an entry by accident stops the build instead of quietly
    // testing less. A method added to a family needs its entry and its number changed together.
    static_assert(std::size(kFalse) == 17 && std::size(kTrue) == 8 && std::size(kZero) == 6 &&
                  std::size(kNothing) == 8 && std::size(kPairs) == 3);

    for (auto query : kFalse) EXPECT_FALSE((second_->*query)());
    for (auto query : kTrue) EXPECT_TRUE((second_->*query)());
    for (auto query : kZero) EXPECT_EQ((second_->*query)(), 0u);
    // These return nothing; the check on them is the engine counter further down, which must still
    // be zero after the calls.
    for (auto notice : kNothing) (second_->*notice)();
    for (auto query : kPairs) {
        // Starts with non-zero values, so the zeros below prove that the call wrote both members
        // and did not merely return its argument.
        AppOutPair pair{7, 9};
        EXPECT_EQ((second_->*query)(&pair), &pair);
        EXPECT_EQ(pair.word, 0);
        EXPECT_EQ(pair.value, 0u);
    }
    EXPECT_FLOAT_EQ(second_->SecondFloat01(), 0.0f);
    EXPECT_FLOAT_EQ(second_->SecondFloat02(), 0.0f);
    EXPECT_FLOAT_EQ(second_->SecondTuning01(), AppState::kSecondTuningA);
    EXPECT_FLOAT_EQ(second_->SecondTuning02(), AppState::kSecondTuningB);
    uint8_t byte = 5;
    EXPECT_EQ(second_->SecondByte01(&byte), &byte);
    EXPECT_EQ(byte, 0);
    // Set back to 5 because the previous call cleared it; otherwise the next check would pass even
    // if nothing were written.
    byte = 5;
    EXPECT_FALSE(second_->SecondByte02(&byte));
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(second_->secondEngineAnswers.load(), 0u) << "no family falls back to the engine";
    EXPECT_FALSE(static_cast<AppInterface*>(app_.get())->FlagQuery01())
        << "the same answer through the first table";
    EXPECT_EQ(app_->engineAnswers.load(), 0u);
}

TEST_F(SecondInterfaceTest, TheForwardsReachTheKeyedQuestionAndTheEngineRoutine) {
    ASSERT_NE(second_, nullptr);
    EXPECT_FALSE(second_->SecondForward01(0x51));
    EXPECT_EQ(second_->secondEngineAnswers.load(), 1u) << "the keyed question is the engine's";
    // The count belongs to the process and not to this object, so the test compares it with its
    // earlier value instead of assuming it starts at zero.
    const uint32_t before = GetSecondInterfacePair().count;
    second_->SecondForward02(3, 4);
    const SecondInterfacePair pair = GetSecondInterfacePair();
    EXPECT_EQ(pair.count, before + 1);
    EXPECT_EQ(pair.a, 3u);
    EXPECT_EQ(pair.b, 4u);
}

TEST_F(SecondInterfaceTest, TheFieldQuestionsReadTheBasesFields) {
    ASSERT_NE(second_, nullptr);
    app_->scaleValue = 2.5f;
    // 0x02 is bit 1 alone and 0x08 further down is bit 3 alone, the bits the two flag questions
    // read. The second one answers inverted: true when its bit is clear.
    app_->flagsA = 0x02;
    app_->flagByteB = 0x7e;
    app_->flagsC = 0x08;
    app_->valueWordB = -4;
    second_->SetValueWordA(11);
    EXPECT_EQ(app_->valueWordA, 11);
    EXPECT_EQ(second_->GetValueWordA(), 11);
    EXPECT_EQ(second_->GetValueWordB(), -4);
    EXPECT_FLOAT_EQ(second_->GetScaleValue(), 2.5f);
    EXPECT_TRUE(second_->GetFlagA1());
    EXPECT_EQ(second_->GetFlagByteB(), 0x7e);
    EXPECT_FALSE(second_->IsFlagC3Clear());
    app_->flagsA = 0xfd;  // every bit but bit 1
    app_->flagsC = 0xf7;  // every bit but bit 3
    EXPECT_FALSE(second_->GetFlagA1());
    EXPECT_TRUE(second_->IsFlagC3Clear());
}

}  // namespace
