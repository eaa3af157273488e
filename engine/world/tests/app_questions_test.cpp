/*
 * Puts a fake application in service slot 0 and checks what the per-frame questions record, how
 * many were asked and how the summary line reads. The fixture resets the counters before
 * registering the fake, so each test counts from zero.
 */
#include "engine/world/app_questions.h"

#include <gtest/gtest.h>

#include "engine/core/services.h"
#include "engine/world/owner_registry.h"

namespace {

// An application whose frame answers a test sets.
class FrameApplication : public AppInterface {
public:
    bool IsModePrefixAB() override { return modeA; }
    bool IsModeHashC() override { return modeB; }
    bool IsModeOther() override { return modeC; }
    bool IsGameplayActive() override { return gameplay; }
    int32_t GetPlayerCount(int32_t kind) override { return kind == 0 ? players : 0; }
    EntityHandle* GetPlayerEntityHandle(EntityHandle* out, int32_t index, uint8_t b) override {
        *out = {nullptr, 100 + index + b};
        // The id tells which index and which b were asked for: player 2 with b = 0 gives 102.
        return out;
    }
    bool modeA = false, modeB = false, modeC = false, gameplay = true;
    int32_t players = 2;
};

class AppQuestionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppQuestions::Reset();
        ServiceLocator::Register(0, static_cast<AppInterface*>(&app_), sizeof(app_));
    }
    void TearDown() override {
        // The slot must be emptied before app_ is destroyed, or it would keep a pointer to a dead
        // object.
        ServiceLocator::Register(0, nullptr, 0);
        AppQuestions::Reset();
    }
    FrameApplication app_;
};

TEST_F(AppQuestionsTest, EachFrameAsksTheModesGameplayAndEveryPlayer) {
    // First frame: gameplay is active and no mode is set, so it is the one plain frame.
    AppQuestions::AskFrameQuestions();
    app_.gameplay = false;
    app_.modeB = true;
    app_.players = 6;
    AppQuestions::AskFrameQuestions();
    // The third frame has two modes at once and counts once under each of them.
    app_.modeA = true;
    app_.modeC = true;
    app_.modeB = false;
    app_.players = 6;
    AppQuestions::AskFrameQuestions();
    const AppFrameAnswers& answers = AppQuestions::FrameAnswers();
    EXPECT_EQ(answers.frames, 3u);
    EXPECT_EQ(answers.gameplayActiveFrames, 1u);
    EXPECT_EQ(answers.plainModeFrames, 1u);
    EXPECT_EQ(answers.modeFrames[0], 1u);
    EXPECT_EQ(answers.modeFrames[1], 1u);
    EXPECT_EQ(answers.modeFrames[2], 1u);
    // The count is kept as the application gave it, 6, although only four players are asked for
    // their entity.
    EXPECT_EQ(answers.playerCount, 6);
    // The engine's own view of each player (b = 0).
    for (int32_t i = 0; i < AppFrameAnswers::kMaxPlayers; ++i) EXPECT_EQ(answers.players[i].id, 100 + i);
    // Five questions and a player's entity per player, at most four players a frame.
    EXPECT_EQ(AppQuestions::Asked(), 5u + 2u + 5u + 4u + 5u + 4u);
}

TEST_F(AppQuestionsTest, NothingIsAskedWithoutServiceZero) {
    // Undoes the registration made by SetUp; a frame without the service is not even counted.
    ServiceLocator::Register(0, nullptr, 0);
    AppQuestions::AskFrameQuestions();
    EXPECT_EQ(AppQuestions::FrameAnswers().frames, 0u);
    EXPECT_EQ(AppQuestions::AskNamedService(0, 5, 0, 0), nullptr);
    EXPECT_EQ(AppQuestions::Asked(), 0u);
}

TEST_F(AppQuestionsTest, TheRunsLineSaysWhatWasAskedAndAnswered) {
    AppQuestions::AskFrameQuestions();
    EXPECT_EQ(AppQuestions::AskNamedService(0, 5, 0, 0), nullptr);
    EXPECT_EQ(app_.engineAnswers, 1u) << "the engine base answered the named service";
    OwnerRegistry::Add(EntityHandle{});
    // The 8 is five frame questions, two player entities and the one named service.
    EXPECT_EQ(
        AppQuestions::Describe(),
        "8 questions asked; in 1 frames gameplay active in 1, plain mode in 1, 2 players; 0 modifiers and 0 "
        "attachments made at spawn; owner registry holds 1");
    // The fixture does not reset this registry, so the empty handle added above must go here.
    OwnerRegistry::Reset();
}

}  // namespace
