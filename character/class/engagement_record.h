#pragma once

// What a character keeps of its recent engagement for other characters' decisions to read:
// when it last engaged, mounted, responded, aimed, acted with its item, was noticed, settled
// and met an incident; how ready its aim is; who attacked it; its tags and its quick tests.
// A stamp never set is long ago.

#include <algorithm>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/tag_set.h"

struct EngagementRecord {
    static constexpr int32_t kAttackerCapacity = 8;

    GameTime engagementStamp = kNeverTime;
    GameTime mountStamp = kNeverTime;
    GameTime responseStamp = kNeverTime;
    GameTime aimStamp = kNeverTime;
    GameTime itemActionStamp = kNeverTime;
    GameTime noticeStamp = kNeverTime;
    GameTime secondNoticeStamp = kNeverTime;
    GameTime settleStamp = kNeverTime;
    GameTime incidentStamp = kNeverTime;
    GameTime eventStamp = kNeverTime;
    float aimReadiness = 0.0f;
    EntityHandle targetHandle;  // whom the character aims at
    EntityHandle attackers[kAttackerCapacity];
    int32_t attackerCount = 0;
    TagSet tags;
    uint8_t alertState = 0;
    uint8_t itemReady = 0;
    uint8_t weaponActive = 0;
    uint8_t withinAim = 0;
    uint8_t stanceB = 0;
    uint8_t watching = 0;  // the character watches what is near it
    uint8_t blockedStateA = 0;
    uint8_t blockedStateB = 0;
    uint8_t flagByte = 0;  // bit 1: its tracker's entity is worth remembering

    static bool HasAttacker(const EngagementRecord& record, const EntityHandle& handle) {
        return std::find(record.attackers, record.attackers + record.attackerCount, handle) !=
               record.attackers + record.attackerCount;
    }
};
