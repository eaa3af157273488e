#pragma once

// The component in slot 22 of the characters of variant E's registration: the actions of one
// entity type, with a variant 0..2 drawn at construction, and a second player for a layered
// variant action.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_action_player.h"

class Character;

class CharacterComponent22 : public TableComponent {
public:
    static constexpr uint64_t kOwnerType = 0x9ac5fba6ad7337b9;
    static constexpr uint64_t kVariantActions[3] = {0x52d4707d5395d822, 0xd2354b6afbc89080,
                                                    0x3504bdecc3b463bf};
    static constexpr uint64_t kVariantPlayAction = 0xb87d4906557e4e8b;
    static constexpr uint8_t kMainRunning = 0x01;
    static constexpr uint8_t kLayerRunning = 0x02;

    // A new component for the character from the current heap, its variant drawn, or null
    // when memory ran out.
    static CharacterComponent22* Create(Character* character);
    static void Reroll(CharacterComponent22* component);
    static uint64_t GetVariantAction(const CharacterComponent22* component) {
        return kVariantActions[component->variant & 3];
    }
    // Plays the action for an owner of the component's type only; posts its record.
    static bool PlayAction(CharacterComponent22* component, uint64_t clip, uint64_t action, int32_t kind);
    static bool PlayVariant(CharacterComponent22* component);
    static bool PlayLayerVariant(CharacterComponent22* component);
    // Plays the random-start action from a random point of it, the owner out of any motion
    // mode first.
    static bool PlayRandomStart(CharacterComponent22* component);
    // The clip of the variant action as the owner's graph asset maps it; 0 for a key the table
    // does not know, or without an owner or animation component.
    static uint64_t GetMappedVariantClip(const CharacterComponent22* component);
    static constexpr uint64_t kRandomStartAction = 0x12f8fcf81616fc5b;
    static void StopAll(CharacterComponent22* component);
    static bool IsPlaying(const CharacterComponent22* component) {
        return AnimActionPlayer::IsPlaying(&component->mainPlayer);
    }
    static bool LayerRunning(const CharacterComponent22* component) {
        return (component->runFlags & kLayerRunning) != 0;
    }
    static void Update(CharacterComponent22* component);
    void FrameWork() override;
    // What the component keeps its owner from doing now: 0 without owner; 0x400000 when the
    // active module answers the block query; else by the held item for owners of type kind 4
    // (0x100000: a kind-20 item or one not ready for use) and kinds 7 and 8 (0x200000: a
    // kind-20 item); else 0x400000000 while the main action runs.
    static uint64_t BlockMask(const CharacterComponent22* component);
    static constexpr uint64_t kBlockQueryMessage = 0x6b1c58e2f04d93a7;

    // What the module ends and alerts ask of it.
    virtual void Reset() { ++resets; }
    void Notify() { ++notifications; }
    bool IsBusy() const { return IsPlaying(this); }
    int32_t GetState() const { return runFlags; }
    void StartAlert() { alertActive = 1; }
    void StopAlert() { alertActive = 0; }
    void StartReaction(uint64_t key) { lastReaction = key; }
    // Starting an action uses up the aim handed for it.
    void StartAction(uint64_t key) {
        lastAction = key;
        aimHanded = 0;
    }
    // The close action's aim: the direction it is handed, and whether an aimed action still
    // waits to be played.
    void Aim(const Vec4& direction) {
        aimDirection = direction;
        aimHanded = 1;
    }
    bool IsActionPending() const { return aimHanded != 0 && !IsBusy(); }
    // The action handler of its variant-E owner: an action with a non-zero id starts (the
    // aim handed for it used up) and runs until EndAction with that id ends it.
    bool BeginAction(uint64_t id, uint64_t record);
    bool EndAction(uint64_t id);
    // The launch binding: while it is on, an entry item made for the owner is told the binding
    // value (a play record) when the component holds one.
    bool AnswersLaunchBinding() const { return launchBinding != 0; }
    // False without a binding value.
    bool GetBindingValue(const void** out) const {
        if (bindingValue == nullptr) return false;
        *out = bindingValue;
        return true;
    }
    uint8_t launchBinding = 0;
    const void* bindingValue = nullptr;
    uint64_t runningAction = 0;
    uint64_t runningRecord = 0;
    uint32_t actionsBegun = 0;

    AnimActionPlayer mainPlayer;
    AnimActionPlayer layerPlayer;
    uint8_t runFlags = 0;
    uint8_t variant = 0;
    uint32_t resets = 0;
    uint32_t notifications = 0;
    uint8_t alertActive = 0;
    uint64_t lastReaction = 0;
    uint64_t lastAction = 0;
    Vec4 aimDirection{};
    uint8_t aimHanded = 0;
};
