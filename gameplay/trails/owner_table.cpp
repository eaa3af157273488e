/*
 * Runs a fixed table of point trails through the frame. Update reads the pause switch, then either
 * updates each active trail that has a live owner or, on the first paused frame, clears the
 * trails. StartTrail reuses records whose owner no longer resolves, and the lookups scan the
 * active records from the front. Each record is guarded by its own lock, while the team stamps are
 * atomics that stand apart from the trails.
 */
#include "gameplay/trails/owner_table.h"

#include <algorithm>
#include <bit>

#include "character/character_fwd.h"
#include "engine/data/keyed_setting_table.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "knowledge/actor_coordinator.h"
#include "navigation/timed_status.h"
#include "world/attached_state.h"

namespace {

// The owner is read under the trail's lock: starting and clearing write it.
bool OwnerResolves(PointTrail* trail) {
    // The lock must be released before the caller goes on to Update, Clear or Init, because those
    // take it exclusively.
    trail->lock.LockShared();
    const bool live = trail->owner.Resolve() != nullptr;
    trail->lock.UnlockShared();
    return live;
}

// The pause switch read from the keyed setting table; a missing table or key is off.
bool IsPaused() {
    KeyedSettingTable* settings = KeyedSettingTable::Find(kTrailSettingTable);
    if (settings == nullptr) return false;
    settings->lock.LockShared();
    const KeyedSetting* entry = KeyedSettingTable::LowerBound(settings, kTrailPauseKey);
    TypedValue value;
    // A lower bound search can stop at the next larger key, so the key is compared before the
    // value is used. The value is copied because the entry may change once the lock is released.
    if (entry != nullptr && entry->key == kTrailPauseKey) {
        value = entry->value;
    } else {
        value.tag = ValueTag::Bool;
    }
    settings->lock.UnlockShared();
    return value.payload[0] != 0;
}

void ResetTeamStamps(OwnerTable* table) {
    for (std::atomic<GameTime>& stamp : table->teamStamps) stamp.store(kNeverTime, std::memory_order_relaxed);
}

// A trail a follower may use: its owner's controller state is there and the teams relate.
bool IsFollowable(PointTrail* trail, const Character* follower) {
    trail->lock.LockShared();
    const WorldEntity* owner = trail->owner.Resolve();
    const bool followable = owner != nullptr && GetAttachedStateB(owner) != nullptr &&
                            TeamRelations::Test(owner->team, EntityOf(follower)->team);
    trail->lock.UnlockShared();
    return followable;
}

void StampMembers(const ActorCoordinator* coordinator, GameTime until, uint64_t excludedId) {
    for (MemberSet::Iterator member = MemberSet::Begin(&coordinator->members);
         member != MemberSet::End(&coordinator->members); ++member) {
        Character* character = CastToCharacter(member->Resolve());
        // The excluded id and members that are not characters are passed over; an inactive status
        // is not stamped either.
        if (character == nullptr || EntityOf(character)->scriptId == excludedId) continue;
        TimedStatus* status = TimedStatusOf(character);
        if (status != nullptr && TimedStatus::IsActive(status)) TimedStatus::Stamp(status, until, false);
    }
}

}  // namespace

OwnerTable::OwnerTable() {
    ResetTeamStamps(this);
}

int32_t OwnerTable::ActiveCount() {
    const AppState* state = AppState::Get();
    if (state == nullptr) return 0;
    // The clamp keeps every loop over the active records inside the array, whatever the service
    // reports.
    return std::clamp(state->GetCount(1), 0, kRecordCount);
}

void OwnerTable::Update(OwnerTable* table) {
    // The old value is read before it is overwritten so that the change from running to paused can
    // be seen. The first paused frame finds 1 and clears; later paused frames find 0 and return.
    const uint8_t wasRunning = table->running.load(std::memory_order_relaxed);
    const uint8_t running = IsPaused() ? 0 : 1;
    table->running.store(running, std::memory_order_relaxed);
    if (running != 0) {
        for (int32_t i = 0; i < ActiveCount(); ++i) {
            if (OwnerResolves(&table->records[i])) table->records[i].Update();
        }
        return;
    }
    if (wasRunning == 0) return;
    // All 64 records are visited, not just the active ones, since a record beyond a lowered count
    // may still hold a live owner and old points.
    for (PointTrail& trail : table->records) {
        if (OwnerResolves(&trail)) PointTrail::Clear(&trail);
    }
    ResetTeamStamps(table);
}

PointTrail* OwnerTable::FindByEntityId(OwnerTable* table, uint64_t scriptId) {
    const int32_t active = ActiveCount();
    for (int32_t i = 0; i < active; ++i) {
        PointTrail* trail = &table->records[i];
        trail->lock.LockShared();
        const WorldEntity* owner = trail->owner.Resolve();
        const bool match = owner != nullptr && owner->scriptId == scriptId;
        // The match is certain only while the lock is held. After the return the record may be
        // started again for another owner, though the pointer still leads to a record of the
        // table.
        trail->lock.UnlockShared();
        if (match) return trail;
    }
    return nullptr;
}

void OwnerTable::StartTrail(OwnerTable* table, const EntityHandle& owner, GameTime interval) {
    // Held across both the search and Init, so two threads starting trails cannot choose the same
    // free record.
    table->startMutex.Lock();
    const int32_t active = ActiveCount();
    for (int32_t i = 0; i < active; ++i) {
        if (OwnerResolves(&table->records[i])) continue;
        PointTrail::Init(&table->records[i], owner, interval);
        break;
    }
    table->startMutex.Unlock();
}

void OwnerTable::ResetAll(OwnerTable* table) {
    for (PointTrail& trail : table->records) {
        // Clear keeps the owner, so these trails stay in use and begin sampling afresh at the next
        // running Update.
        if (OwnerResolves(&trail)) PointTrail::Clear(&trail);
    }
    ResetTeamStamps(table);
    table->running.store(0, std::memory_order_relaxed);
}

void OwnerTable::DebugDrawAll(OwnerTable* table) {
    if (TrailDebugDraw == 0) return;
    const int32_t active = ActiveCount();
    for (int32_t i = 0; i < active; ++i) {
        if (OwnerResolves(&table->records[i])) PointTrail::DebugDraw(&table->records[i]);
    }
}

int32_t OwnerTable::CollectFollowPoints(OwnerTable* table, Character* follower, TrailPointEntry* out,
                                        int32_t max, const GameTime* threshold) {
    if (follower == nullptr) return 0;
    int32_t written = 0;
    const int32_t active = ActiveCount();
    for (int32_t i = 0; i < active && written < max; ++i) {
        PointTrail* trail = &table->records[i];
        if (!IsFollowable(trail, follower)) continue;
        // Resets the slots that are still free, so those the trail does not fill hold defaults. If
        // no trail is followable, out is not touched at all.
        for (int32_t e = written; e < max; ++e) TrailPointEntry::Init(&out[e]);
        const GameTime thresholdCopy = threshold != nullptr ? *threshold : kNeverTime;
        // Each trail appends after the one before: with max 8 and 3 entries written, the next
        // trail gets out + 3 and room for 5.
        written += PointTrail::CollectFollowPoints(trail, follower, out + written, max - written,
                                                   threshold != nullptr ? &thresholdCopy : nullptr);
    }
    return written;
}

void OwnerTable::BroadcastTeamStamp(OwnerTable* table, uint32_t team, const GameTime* time,
                                    uint64_t excludedId) {
    if (team >= static_cast<uint32_t>(kTeamCount)) return;
    std::atomic<GameTime>& stamp = table->teamStamps[team];
    GameTime seen = stamp.load(std::memory_order_relaxed);
    do {
        // A failed exchange reloads seen, so this test runs again against the newer value and the
        // stamp can only rise. With 150 stored, a broadcast of 120 returns here and stamps no
        // members.
        if (seen >= *time) return;
    } while (!stamp.compare_exchange_weak(seen, *time, std::memory_order_relaxed));

    const CoordinatorRegistry* registry = GetCoordinatorRegistry();
    // Clearing the lowest set bit each round visits only occupied slots: bits 1010 give slot 1,
    // then slot 3.
    for (uint64_t bits = registry->occupancy; bits != 0; bits &= bits - 1) {
        const ActorCoordinator* coordinator = registry->slots[std::countr_zero(bits)];
        if (coordinator != nullptr && coordinator->team == team)
            StampMembers(coordinator, *time + kTeamStampHold, excludedId);
    }
}

GameTime OwnerTable::GetTeamStamp(const OwnerTable* table, uint32_t team) {
    if (team >= static_cast<uint32_t>(kTeamCount)) return kNeverTime;
    return table->teamStamps[team].load(std::memory_order_relaxed);
}

OwnerTable* GetOwnerTable() {
    static OwnerTable table;
    return &table;
}
