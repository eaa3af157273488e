/*
 * Checks PassesActionRules by setting the tracked entity, the type code, the team and the debug
 * variable one row at a time. The fixture makes one character the player, tracked by the tested
 * character, and keeps the latter outside the fixed team. Player record 0, the debug variable and
 * the player pointer are global, so TearDown puts them back.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_debug_variables.h"
#include "character/class/character_type_ref.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "options/player_record80.h"
#include "options/team_index.h"

namespace {

class TrackingCharacter : public Character {
public:
    WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
    WorldEntity* fallback = nullptr;
};

class ActionRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPlayerCharacter(&player_);
        PlayerRecord80::Reset(PlayerRecord80::ByIndex(0), 0);
        uint8_t team4 = 0;
        // One more than the fixed team's number, so the team alone does not let the character pass
        // until the test's last step sets the equal number.
        c_.team = static_cast<uint8_t>(*GetFixedTeam4(&team4) + 1);
    }
    void TearDown() override {
        PlayerRecord80::Reset(PlayerRecord80::ByIndex(0), 0);
        GetCharacterDebugVariables()->teamRuleDefault = 0;
        SetPlayerCharacter(nullptr);
        // The type record is a local of the test body and already gone here, while the character
        // still has to be destroyed.
        c_.typeRef.typeRecord = nullptr;
    }

    ScopedAssertThrow assertThrow_;
    Character player_;
    TrackingCharacter c_;
};

// The rules in order: a counted player record of the tracked entity passes before anything
// else; a type-16 character fails; a character outside the fixed team takes the developer
// variables' answer.
TEST_F(ActionRulesTest, TheRulesApplyInTheirOrder) {
    CharacterTypeRecord type16{};
    type16.typeCode = 16;
    const struct {
        const char* name;
        bool tracksCountedPlayer;
        bool type16;
        uint8_t teamDefault;
        bool passes;
    } cases[] = {
        {"outside the team, rule off", false, false, 0, false},
        {"outside the team, rule on", false, false, 1, true},
        {"type 16", false, true, 1, false},
        {"a counted player tracked", true, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The player is tracked in every row; only a nonzero stateA makes its record count.
        c_.fallback = &player_;
        PlayerRecord80::ByIndex(0)->stateA = c.tracksCountedPlayer ? 1 : 0;
        c_.typeRef.typeRecord = c.type16 ? &type16 : nullptr;
        GetCharacterDebugVariables()->teamRuleDefault = c.teamDefault;
        EXPECT_EQ(Character::PassesActionRules(&c_), c.passes);
    }
    uint8_t team4 = 0;
    c_.team = *GetFixedTeam4(&team4);
    c_.typeRef.typeRecord = nullptr;
    PlayerRecord80::ByIndex(0)->stateA = 0;
    GetCharacterDebugVariables()->teamRuleDefault = 0;
    EXPECT_TRUE(Character::PassesActionRules(&c_)) << "the fixed team passes";
}

}  // namespace
