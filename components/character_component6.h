#pragma once

// The component in slot 6 of every character's table: idle variations. While the owner's
// graph stays in its idle state longer than a tuned delay, it starts a random variation
// through the idle-variation parameter; it can also play one idle action.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_action_player.h"
#include "engine/core/game_time.h"

class Character;

class CharacterComponent6 : public TableComponent {
public:
    static constexpr uint64_t kIdleState = 0x28874edbe610815;
    static constexpr uint64_t kVariationParameter = 0x4b7953355b75313a;
    static constexpr uint64_t kIdleAction = 0x17afd7ebb54c3a5b;
    static constexpr int32_t kVariations = 3;  // the variations a pick chooses among
    static constexpr float kParamFullValue = 1.0f;
    static constexpr int64_t kIdleDelayScale = int64_t{1} << 32;  // seconds to clock units

    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent6* Create(Character* character);
    static bool IsPlaying(const CharacterComponent6* component) {
        return AnimActionPlayer::IsPlaying(&component->player);
    }
    // Plays the clip as the owner's idle action; false without an owner.
    static bool PlayIdleAction(CharacterComponent6* component, uint64_t clip);
    static void Abort(CharacterComponent6* component) { AnimActionPlayer::Abort(&component->player); }
    static void UpdateVariation(CharacterComponent6* component);
    void FrameWork() override;

    AnimActionPlayer player;
    GameTime idleStamp = kNeverTime;  // unset until the graph is first seen out of idle
    uint64_t variantState = 0;        // the variation the parameter's source plays
    int32_t pickedVariant = 0;
};

namespace IdleVariationTuning {
extern float gIdleVariationDelay;  // seconds of uninterrupted idle
extern float gIdleVariationBlendIn;
extern float gIdleVariationBlendOut;
extern uint8_t gIdleVariationBlendInFlag;
extern uint8_t gIdleVariationBlendOutFlag;
}  // namespace IdleVariationTuning
