#pragma once

// A character's claim on engaging the subject of one of its knowledge entries. The members of
// one coordinator group share the engagement key: the claim follows its entry's state, asks
// the group for the key, hands the claim to another member when its owner cannot engage, and
// gives the key back when the entry leaves its engaged state.

#include <cstdint>
#include <string>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class Character;
class KnowledgeEntryBase;

struct EngagementClaim {
    static constexpr uint64_t kKey = 0xd306a96ce5f5f48;
    // Bits of `flags`.
    static constexpr uint8_t kFirstRequest = 0x01;
    static constexpr uint8_t kGranted = 0x02;
    static constexpr uint8_t kPending = 0x04;
    static constexpr uint8_t kReleased = 0x08;
    static constexpr uint8_t kSeeking = 0x10;  // looking for a claimant
    static constexpr uint8_t kFromEngaged = 0x20;
    static constexpr uint8_t kKeptByReset = 0xc0;
    // Bit 2 of `reportFlags`: the entry is young, so its owner may claim whoever holds the key.
    static constexpr uint8_t kYoungEntry = 0x04;
    // The entry states the claim acts on.
    static constexpr int32_t kEngagedState = 2;
    static constexpr int32_t kSearchState = 3;
    static constexpr int32_t kLostState = 4;

    EntityHandle owner;
    int32_t previousState = 0;
    int32_t state = 0;
    GameTime stateStamp = kNeverTime;
    GameTime requestStamp = kNeverTime;
    GameTime moveStamp = kNeverTime;
    Vec4 lastPosition{};
    uint8_t flags = 0;
    uint8_t reportFlags = 0;

    static void Init(EngagementClaim* claim, const EntityHandle& handle);
    // As Init, the owner and the two state words kept.
    static void Reset(EngagementClaim* claim);
    // A pending request that was not released is announced as given up (bit 3); a claim still in
    // the engaged state gives back the key its owner holds; then the claim starts afresh.
    static void Finish(EngagementClaim* claim, const KnowledgeEntryBase* entry);
    // Announces the claim again and hands it over anew.
    static void Restart(EngagementClaim* claim, const KnowledgeEntryBase* entry);
    // The live owner is no variant E, the state is 2, 3 or above 4, the owner has a
    // coordinator entry, and the claim was asked for while seeking or granted without pending.
    static bool IsEngaged(const EngagementClaim* claim);
    // Whether `c` may take the claim: a member of a group with the key for it, not busy, and
    // either the key is free or `c` holds it (a young entry or a flagged knowledge set pass).
    static bool CanClaim(const EngagementClaim* claim, const Character* c);
    // Takes the key for the owner, else hands the claim to the first member of the group that
    // may take it; the group's post is asked for the engagement, and a granted claim is posted
    // for its subject. Each member is offered the claim at most once in one hand-over, however
    // the members hand it on among themselves. Answers the post's answer (0 when handed on).
    static int32_t HandOver(EngagementClaim* claim, const KnowledgeEntryBase* entry);
    // The knowledge update's step for the claim's entry.
    static void Update(EngagementClaim* claim, const KnowledgeEntryBase* entry);
};

// What the claims did in a run, for its end-of-run line.
struct EngagementClaimCounts {
    uint64_t made = 0;
    uint64_t updates = 0;
    uint64_t engagedEntered = 0;  // the claim saw its entry reach state 2 after an event
    uint64_t keysTaken = 0;
    uint64_t handedOn = 0;  // a member took the claim the owner could not
    uint64_t pending = 0;   // requests left waiting for the group's answer
    uint64_t givenUp = 0;   // pending requests given up
    uint64_t keysReleased = 0;
};

EngagementClaimCounts ReadEngagementClaimCounts();
void ResetEngagementClaimCounts();
// "N made, U updates; E entered the engaged state; K keys taken, H handed on, P left pending,
// G given up, R keys released"
std::string DescribeEngagementClaims();
