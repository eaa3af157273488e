#pragma once

// Two things a character does each frame: it sends itself exposure messages for the volume it
// stands in, its own exposure state and the nearest sphere volumes it faces; and it keeps an
// effect on each configured bone while the bone is inside a volume, releasing it once the bone
// has stayed outside for 450 seconds.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "entities/effect_slot_list.h"

namespace BoneEffectSlots {

// The kind that sends itself no volume messages.
constexpr uint64_t kNoVolumeKind = 0x9ac5fba6ad7337b9;
constexpr uint64_t kExposureCategory = 0x2a3164cb4a1c95d9;
constexpr uint64_t kEffectType = 0xc0d9313c7f55b23e;
constexpr uint64_t kRefreshKey = 0xa24a84108ce736f6;
constexpr uint64_t kActingRefreshKey = 0x14c53effd1ef99e5;
constexpr GameTime kLingerTime = 0x1c200000000;  // 450 s outside

// *out := the character's slot list: made for the effect-carrying types (see EffectSlotList).
void Create(EffectSlotList** out, const TypeRecord* type);
// The list lives outside the character's block, so this moves it only when it lies inside.
void Relocate(EffectSlotList** field, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
// The exposure messages, then the bone effect step.
void Update(EffectSlotList* list, WorldEntity* character);
// The character goes: the effects its slots still run are released, then the list is freed.
void Release(EffectSlotList* list);

}  // namespace BoneEffectSlots

// True when a volume message, or a state or sphere message, went to the character this frame.
bool PostExposureMessages(void* ignored, WorldEntity* character);

// What the exposure messages and bone effects of every character did since the last reset;
// the run's summary says it.
struct ExposureCounts {
    uint64_t volumeMessages;
    uint64_t stateMessages;
    uint64_t sphereMessages;
    uint64_t effectsStarted;
    uint64_t effectsRefreshed;
    uint64_t effectsReleased;
};
ExposureCounts GetExposureCounts();
void ResetExposureCounts();
