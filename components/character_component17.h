#pragma once

// The step-aside component of table slot 17: it lets a computer-controlled character step out
// of the way. It keeps four short step clips (front, back and the two sides) and a channel to
// play them; every frame it refreshes the clips and decides whether stepping aside is allowed
// at all, and while a clip plays it holds controller slot 3 and remembers which kinds of
// threat it reacts to. The move-to task asks it to step while its character waits blocked.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/resource_ref.h"

class Character;
struct LocalPlayerRecord;

class CharacterComponent17 : public TableComponent {
public:
    static constexpr int32_t kSlot = 17;
    static constexpr int32_t kClipCount = 4;
    // The clips by index: front, back, the side the heading turns to from the facing, the other.
    static constexpr uint64_t kClipNames[kClipCount] = {0x6cb2189c0ec14e1e, 0xaedca2c8970bf240,
                                                        0xf540dfd6f25c085c, 0xc2b392a0e441bf09};
    // Bits of reactionMask.
    static constexpr uint32_t kReactsToPlayer = 0x01;
    static constexpr uint32_t kReactsToCharacter = 0x02;
    static constexpr uint32_t kReactsToMover = 0x04;
    // The controller slot 3 carries while a clip plays.
    static constexpr uint64_t kStepController = 0xa1b073aa819d8bc9;
    // How far a clip plays before the component stops settling, and before it lets go of
    // each kind of threat.
    static constexpr float SettleFraction = 0.3f;
    static constexpr float PlayerReleaseFraction = 0.5f;
    static constexpr float CharacterReleaseFraction = 0.6f;
    static constexpr float MoverReleaseFraction = 0.7f;

    CharacterComponent17();
    ~CharacterComponent17() override = default;

    // A new component from the current heap, built in place, or null when memory ran out.
    static CharacterComponent17* Create();

    void Start(WorldEntity* owner, int32_t b) override;
    // Refreshes the clips, decides whether stepping aside is allowed this frame and, when it
    // is, runs the heading choice.
    virtual void Update();
    // Steps the channel: releases the kinds of threat as the clip plays, holds controller
    // slot 3 while it plays, and lets go of it once it ended.
    virtual void TickStep();
    void FrameWork() override;

    void SetEnabled(uint8_t on) { enabled = on; }
    uint8_t IsEnabled() const { return enabled; }
    uint8_t AreClipsResolved() const { return clipsResolved; }
    // Makes the next update allowed once even where the module and mode checks refuse.
    void RequestStep() { force = 1; }
    bool IsStepPlaying() const { return channel.status == AnimRequest::kPlaying; }
    // What its character forwards to the component: the last word and pointer handed over.
    virtual void HandleForwarded(uint64_t word, void* pointer) {
        forwardedWord = word;
        forwardedPointer = pointer;
        ++forwardedCount;
    }
    bool IsSettling() const { return IsReacting() && progress < SettleFraction; }
    bool CanStep() const;
    bool MayStep(WorldEntity* owner) const;
    // Whether the player, as its snapshot shows it, is worth stepping from: any player of the
    // special kind, a moving or active one, and a still idle one only when it stands close.
    static bool IsPlayerRelevant(const WorldEntity* owner, const LocalPlayerRecord* player);
    // Looks at what is about to pass through the owner, picks the free heading that best gets
    // it out of the way and plays the matching step clip; true when a clip started.
    bool ChooseAndStartStep(WorldEntity* owner);
    static constexpr uint64_t kSpecialPlayerKind = 0x5d8b4ca459b9a978;
    static constexpr float StillSpeedSquared = 0.01f;
    static constexpr float RelevanceDistance = 0.4f;
    // The interface's operations, answered by the component's own tests: ready once every
    // clip resolved, reacting while a clip plays, allowed while enabled.
    bool IsReadyToStep(const WorldEntity* /*owner*/) const { return AreClipsResolved() != 0; }
    bool IsReacting() const { return IsStepPlaying(); }
    bool IsStepAllowed() const { return IsEnabled() != 0; }

    AnimRequestB channel;
    float progress = 0.0f;
    uint32_t reactionMask = 0;
    uint8_t enabled = 1;
    uint8_t active = 0;
    uint8_t clipsResolved = 0;
    uint8_t ownerIsVariantA = 0;
    uint8_t force = 0;
    ResourceRef clips[kClipCount];
    uint64_t forwardedWord = 0;
    void* forwardedPointer = nullptr;  // not owned
    uint32_t forwardedCount = 0;

private:
    // The mode-dependent part of MayStep, from its session-mode check on.
    bool MayStepInSession(WorldEntity* owner, const Character* character) const;
    bool MayStepInPlainSession(const Character* character) const;
};
