#pragma once

// The component in slot 12 of every character's table: it plays one of four fixed actions or
// any named action on its owner, reports each start to the owner with an action record, and
// can signal the running action to end.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_action_player.h"

class Character;

class CharacterComponent12 : public TableComponent {
public:
    static constexpr uint64_t kFixedActions[4] = {0xc1ffdea658f9ae08, 0x73fc9931244e7908, 0x13d0f71a98868b57,
                                                  0xc9c3c8c467b1b013};
    static constexpr uint64_t kEndSignal = 0xce53ba194491d950;

    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent12* Create(Character* character);
    static CharacterComponent12* Of(const Character* character);
    // Whether one of its actions plays now: the character is busy with it.
    static bool IsPlaying(const CharacterComponent12* component) {
        return AnimActionPlayer::IsPlaying(&component->player);
    }
    // Resets the graph's layers, plays the action and posts its record; false without owner.
    static bool PlayAction(CharacterComponent12* component, uint64_t action);
    // The four fixed actions, by index 0..3.
    static bool PlayFixedAction(CharacterComponent12* component, int32_t index);
    static bool SignalEnd(CharacterComponent12* component);
    // The command task's four commands play the four fixed actions; a command is in progress
    // while its action plays, and cancelling stops it.
    static bool CommandA(CharacterComponent12* component) { return PlayFixedAction(component, 0); }
    static bool CommandD(CharacterComponent12* component) { return PlayFixedAction(component, 1); }
    static bool CommandE(CharacterComponent12* component) { return PlayFixedAction(component, 2); }
    static bool CommandG(CharacterComponent12* component) { return PlayFixedAction(component, 3); }
    static bool GetCommandProgress(const CharacterComponent12* component) { return IsPlaying(component); }
    static void CancelCommand(CharacterComponent12* component) { Abort(component); }
    static void Abort(CharacterComponent12* component) { AnimActionPlayer::Abort(&component->player); }
    void FrameWork() override;
    // Its two readiness tests: the character may take up a side call, by each of its measures.
    static bool IsReadyA(const CharacterComponent12* component) { return component->readyA != 0; }
    static bool IsReadyB(const CharacterComponent12* component) { return component->readyB != 0; }

    AnimActionPlayer player;
    uint8_t readyA = 0;
    uint8_t readyB = 0;
};
