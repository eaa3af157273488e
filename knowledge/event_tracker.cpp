/*
 * Handles a character's item preference, the timing of its next action, its event triggers and its
 * table of item profiles. The tracker's state is passed in explicitly, while items, flags and the
 * clock are read from the character at each call. Preference changes go through one helper, so the
 * stamp and the use count change together with the preference. The two free predicates decide
 * whether a character may take part in events and which entities its memory considers; neither
 * reads the tracker.
 */
#include "knowledge/event_tracker.h"

#include <cstring>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "engine/core/random.h"
#include "engine/world/app_questions.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/keyed_values.h"
#include "gameplay/requests/request_holder.h"
#include "knowledge/character_reads.h"

namespace {

void SetItemPreference(EventTracker* tracker, const Character* character, int32_t preference) {
    // Asking again for the current preference must keep the stamp and the use count, because both
    // measure from the last real change.
    if (tracker->itemPreference == preference) return;
    tracker->itemPreference = preference;
    tracker->itemPreferenceStamp = NowOf(EntityOf(character));
    tracker->itemUseCount = 0;
}

}  // namespace

void EventTracker::ScheduleNext(EventTracker* tracker, GameTime now, bool extra) {
    // The next action comes 30 to 90 s from now.
    constexpr float kLeastSpan = 30.0f;
    constexpr float kSpanRange = 60.0f;
    // A draw of 0.5 gives 30 + 0.5 * 60 = 60 seconds from now.
    tracker->nextActionStamp = now + SecondsToClockTicks(kLeastSpan + RandomFloat01() * kSpanRange);
    if (!extra) return;
    // The remainder is 0 to 2, so a draw of 5 leaves 2 and gives 3 notices.
    tracker->noticeCount = 1 + static_cast<int32_t>(RandomUInt() % 3);
    if (tracker->noticeEnabled == 0) tracker->noticeEnabled = 1;
}

void EventTracker::PreferKind4Item(EventTracker* tracker, const Character* character) {
    SetItemPreference(tracker, character, kPreferKind4);
}

void EventTracker::PreferUsableItem(EventTracker* tracker, const Character* character) {
    SetItemPreference(tracker, character, kPreferUsable);
}

void EventTracker::SyncItemPreference(EventTracker* tracker, const Character* character) {
    const InventoryItem* held = CurrentItemOf(character);
    // Without this return, empty hands would equal a missing kind 4 item, null against null, and
    // set a preference for it.
    if (held == nullptr) return;
    if (held == ReadyItemOfKind4Of(character)) {
        PreferKind4Item(tracker, character);
    } else if (held == UsableItemOf(character)) {
        PreferUsableItem(tracker, character);
    }
}

// Looks the item up afresh on each call, so a set preference can still give null when the
// character has no such item now.
InventoryItem* EventTracker::GetPreferredItem(const EventTracker* tracker, const Character* character) {
    if (tracker->itemPreference == kPreferKind4) return ReadyItemOfKind4Of(character);
    if (tracker->itemPreference == kPreferUsable) return UsableItemOf(character);
    return nullptr;
}

bool IsEntityEligible(const EventTracker* /*tracker*/, const Character* character) {
    if (!PassesActionGateA(character) || BlockingRecordOf(character) != nullptr) return false;
    // A closed reaction gate keeps the character out of every event.
    if (ReactionGateHolder* gate = ReactionGateOf(character);
        gate != nullptr && TypedPayloadA849::Cast(gate) != nullptr)
        return false;
    return Entity::AsActor(FallbackTrackedEntityOf(character)) != nullptr;
}

bool EventTracker::EvaluateTriggers(const EventTracker* tracker, const Character* character,
                                    const WorldEntity* other) {
    // Whole seconds sit above the low 32 bits, so this is 150 seconds. The comparison is strict: a
    // stamp 149 seconds old triggers, one exactly 150 seconds old does not.
    constexpr GameTime kScriptTriggerSpan = GameTime{150} << 32;
    if (tracker->triggerStamp != kNeverTime &&
        NowOf(EntityOf(character)) - tracker->triggerStamp < kScriptTriggerSpan)
        return true;
    // The null test keeps a stale or unset script handle from matching an absent other party.
    return other != nullptr && tracker->scriptEntityB.Resolve() == other;
}

namespace {

// Bit 2 of the base flags: the spawn gave the character event memory.
constexpr uint8_t kEventMemoryFlag = 0x04;
constexpr uint64_t kAlwaysProcessedTypes[] = {0xa3137b72854963e, 0x29306a49de3afe22, 0x580ad58c6dc268cf,
                                              0xf745a5b8be7df08f};
constexpr uint64_t kProcessKey = 0xc5ac6809f76060d9;

bool GameplaySwitchOn() {
    const auto* app = dynamic_cast<const AppStateBase*>(GetAppInterface());
    return app != nullptr && app->gameplaySwitch != 0;
}

// Compares type records for identity, so an entity whose record differs does not match even if its
// type is related. An unregistered hash matches nothing.
bool IsOfType(const WorldEntity* entity, uint64_t typeHash) {
    ClassDescriptor* descriptor = TypeRegistry::Find(typeHash);
    return descriptor != nullptr && entity->typeRecord == TypeRegistry::RecordOf(descriptor);
}

}  // namespace

bool ShouldProcessEntity(const Character* character, const WorldEntity* entity) {
    if (character == nullptr || entity == nullptr || !GameplaySwitchOn()) return false;
    if ((BaseFlagsOf(character) & kEventMemoryFlag) == 0) return false;
    for (const uint64_t type : kAlwaysProcessedTypes)
        if (IsOfType(entity, type)) return true;
    return EntityKeyedValues::IsTrue(entity->GetKeyedValues(), kProcessKey);
}

void* EventTracker::operator new(size_t size) {
    void* block = MemAlloc(size);
    // Plain new must throw rather than return null, or the constructor would run on a null block.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

bool EventTracker::SetItemProfile(EventTracker* tracker, uint64_t item, const uint8_t (&bytes)[32]) {
    for (int32_t i = 0; i < tracker->itemProfileCount; ++i) {
        if (tracker->itemProfiles[i].item != item) continue;
        std::memcpy(tracker->itemProfiles[i].bytes, bytes, sizeof(bytes));
        return true;
    }
    // Tested only after the search, so a full table still accepts new bytes for an item it knows
    // and refuses just a ninth item.
    if (tracker->itemProfileCount >= kItemProfileCapacity) return false;
    ItemProfile& profile = tracker->itemProfiles[tracker->itemProfileCount++];
    profile.item = item;
    std::memcpy(profile.bytes, bytes, sizeof(bytes));
    return true;
}

// An unknown item yields 32 zero bytes, which the caller cannot tell from a stored profile of
// zeros. The loop needs no early exit, since SetItemProfile keeps one entry per item.
uint8_t* EventTracker::GetItemProfile(const EventTracker* tracker, uint8_t (&out)[32], uint64_t item) {
    std::memset(out, 0, sizeof(out));
    for (int32_t i = 0; i < tracker->itemProfileCount; ++i)
        if (tracker->itemProfiles[i].item == item)
            std::memcpy(out, tracker->itemProfiles[i].bytes, sizeof(out));
    return out;
}
