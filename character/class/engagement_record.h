#pragma once

// What a character keeps of its recent engagement for other characters' decisions to read:
// when it last engaged, mounted, responded, aimed, was noticed, settled and met an incident;
// how ready its aim is; who attacked it; its tags and its quick tests. When it last acted with
// its item is the character's own last-action stamp. A stamp never set is long ago.

#include <algorithm>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/tag_set.h"

class Character;

struct EngagementRecord {
    static constexpr uint64_t kAttackerRole = 0x685cb05372a4a120;
    static constexpr uint64_t kFighterRole = 0xbeba0bd0cbfa9676;
    static constexpr uint64_t kWatchRole = 0x3452d12a5fdb629e;

    // The combat selector's questions (the character's coordinator holds the roles): the
    // tracked record is there and not lost, the attacker role has room for the character, it
    // is ready and holds the fighter role.
    static bool CanTakeAttackRole(const EngagementRecord* record, const Character* character);
    // The tracked record is there, not lost, and its subject resolves.
    static bool HasLiveTarget(const EngagementRecord* record, const Character* character);
    // Hands a live tracked subject to the knowledge's subject notification (not for variant-E
    // characters); always false.
    static bool NotifySubject(const EngagementRecord* record, Character* character);
    // The tracked entity has an attached state and the coordinator lists the character as a
    // watcher.
    static bool SkipsGroupWatch(const EngagementRecord* record, const Character* character);

    static constexpr int32_t kAttackerCapacity = 8;

    GameTime engagementStamp = kNeverTime;
    GameTime mountStamp = kNeverTime;
    GameTime responseStamp = kNeverTime;
    GameTime aimStamp = kNeverTime;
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
    uint8_t weaponActive = 0;
    uint8_t withinAim = 0;
    uint8_t blockedStateB = 0;

    static bool HasAttacker(const EngagementRecord& record, const EntityHandle& handle) {
        return std::find(record.attackers, record.attackers + record.attackerCount, handle) !=
               record.attackers + record.attackerCount;
    }
};
