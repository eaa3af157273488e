#pragma once

// The watch a knowledge entry keeps on its owner: a copy of the owner's handle, a count and
// three stamps, armed while a report about the entry is due.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class KnowledgeEntryBase;

struct OwnerWatchRecord {
    static constexpr uint8_t kArmed = 1u << 0;
    static constexpr uint8_t kReported = 1u << 1;

    EntityHandle owner;
    Vec4 vector;
    GameTime stamps[3];
    uint8_t count;
    uint8_t flags;

    // Watches `owner`: counters cleared, stamps invalid, not armed.
    static void Set(OwnerWatchRecord* record, const EntityHandle& owner);
    // After the entry's update; the watch's reporting is not armed by anything yet.
    static void Update(OwnerWatchRecord* record, const KnowledgeEntryBase* entry);
};

// Releases the watch for its entry: stamps invalid, vector default, count 0, armed off. An armed,
// unreported watch of an entry with a subject touches the watched owner first.
void ReleaseOwnerWatch(OwnerWatchRecord* record, const KnowledgeEntryBase* entry);
