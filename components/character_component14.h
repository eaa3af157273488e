#pragma once

// The ambient layer component of table slot 14: every frame it chooses the clip its owner's
// ambient layer (the layer node 0xafc72554d0f6393d) should play from the owner's state and
// keeps the node playing it; it fades the layer in while the owner is itself and out while an
// engine-side performance takes over. A clip can be forced from outside for a while.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/resource_ref.h"
#include "engine/core/game_time.h"

class Character;

class CharacterComponent14 : public TableComponent {
public:
    static constexpr int32_t kSlot = 14;
    static constexpr uint64_t kLayerNode = 0xafc72554d0f6393d;
    // The clips the owner's state calls for, first rule first.
    static constexpr uint64_t kDefaultClip = 0x34b56e9283017b99;
    static constexpr uint64_t kBlockedClip = 0x6927776e4939b5b7;
    static constexpr uint64_t kIdleClip = 0xe4ba2002d64ff7f5;
    static constexpr uint64_t kActionClip = 0x411e201ebb4c140;
    // A mode clip is the mode record's name hashed on from this seed.
    static constexpr uint64_t kModeClipSeed = 0x91c696f49b8532dc;
    // The mode code stands for the mode index this long after the mode was stamped.
    static constexpr GameTime kModeCodeSpan = GameTime{900} << 32;
    // The state keys of a clip node's clip, of an override and of the plain ambient state.
    static constexpr uint64_t kClipNodeStateKey = 0x6ba822b43176fafb;
    static constexpr uint64_t kOverrideState = 0xd05c3dcb4bf11c93;
    static constexpr uint64_t kAmbientState = 0x574f2f062341787b;
    // Blend of every request after the first, and of the layer's fades around a performance.
    static constexpr float kAmbientBlend = 0.25f;
    static constexpr float kPerformanceFade = 0.5f;

    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent14* Create(Character* character);

    void FrameWork() override;
    // The per-frame step: the layer kept playing the chosen clip, faded around a performance.
    void Update();
    // The clip the layer should play now.
    uint64_t* ChooseClip(uint64_t* out) const;
    // Forces the clip for the seconds (at least until the update after next).
    void ForceClip(uint64_t clip, float seconds);
    // Drops a forced clip at once.
    void ClearForcedClip() {
        forcedClip = 0;
        forcedArmed = 0;
    }

    uint8_t started = 0;
    ResourceRef clipRef;
    uint64_t forcedClip = 0;
    uint8_t forcedArmed = 0;
    GameTime forcedUntil = NeverStamp;
};

namespace AmbientLayerRunCounts {
// "N updates, M clip requests (K at blend 0), L layer nodes playing the default clip".
std::string Describe();
uint64_t Updates();
uint64_t Requests();
uint64_t FirstRequests();
void Reset();
}  // namespace AmbientLayerRunCounts
