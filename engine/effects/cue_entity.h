#pragma once

// The entity a cue plays as: spawned for one cue id at the character that says it, it plays
// until its player lets it go, when it asks to leave the world. Headless, playing is what it
// keeps: its cue, its speaker and whether it is on its way out.

#include <cstdint>

#include "engine/world/entity.h"

class CueEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0x458469193a782679;
    // A cue carrying this tag gives way to any other.
    static constexpr uint64_t kYieldingTag = 0x379fc73608ab971;
    static constexpr uint8_t kRemovingBit = 0x01;
    static ClassDescriptor* Descriptor();

    // The live cue entity of the handle, or null.
    static CueEntity* Resolve(const EntityHandle& handle);
    static bool IsRemoving(const CueEntity* cue) { return (cue->stateByte & kRemovingBit) != 0; }
    // Spawns the entity of the cue at the speaker, attached to it in the given mode; null when
    // the spawn fails.
    static CueEntity* SpawnFor(uint64_t cueId, WorldEntity* speaker, int32_t attachMode);
    // Ends the cue: on its way out, and out of the world at the next removal flush.
    static void End(CueEntity* cue);
    // Cue entities spawned since start-up (or the last ResetCounts).
    static uint64_t SpawnedCount();
    static void ResetCounts();
    // Keeps what its speaker last told it: the hold-position report (its id, distance and value).
    void HandleMessage(NamedMessage* message) override;
    static constexpr uint64_t kHoldReportMessage = 0x118de5aa8a51b44e;

    uint64_t cueId = 0;
    uint64_t tag = 0;
    EntityHandle speaker;
    int32_t attachMode = 0;
    uint8_t stateByte = 0;
    uint32_t reportId = 0;
    float reportDistance = 0.0f;
    int32_t reportValue = 0;
    uint32_t reports = 0;
};
