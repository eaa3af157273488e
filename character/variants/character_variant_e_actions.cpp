/*
 * Runs one pending action at a time for a character and keeps the deadlines and countdowns that
 * decide when it may act next. Starts, ends and interrupts go through the component in slot 22,
 * while the running and queued bits in variantFlagsA refuse overlapping starts. An interrupt can
 * put the ended action aside, and ending the interrupt makes the queued pair pending again.
 * Delays, windows and holds share one pattern: one method stores a stamp from the character's
 * clock and another compares the present time with it. Readiness instead counts down in seconds
 * and has to be ticked.
 */
#include <algorithm>
#include <atomic>

#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/actors/held_item.h"
#include "engine/core/random.h"
#include "engine/spatial/line_tests.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

uint8_t g_globalAlertSwitch = 0;

namespace {

// One tally for the whole class; relaxed order is enough because no other data is published
// through it.
std::atomic<uint64_t> g_readinessRunOuts{0};

// The pending action's handler: the slot-22 component of the character's table.
CharacterComponent22* ActionHandler(const CharacterVariantE* character) {
    if (character->componentTable == nullptr) return nullptr;
    return static_cast<CharacterComponent22*>(ComponentTable::Get(character->componentTable, 22));
}

// A missing table or an empty slot counts as a failed start, so callers leave the running bit
// clear.
bool BeginAction(CharacterVariantE* character) {
    CharacterComponent22* handler = ActionHandler(character);
    return handler != nullptr &&
           handler->BeginAction(character->pendingActionId, character->pendingActionRecord);
}

void SetBit(uint8_t* flags, uint8_t bit, bool on) {
    *flags = static_cast<uint8_t>(on ? (*flags | bit) : (*flags & ~bit));
}

// A span of seconds drawn between the two, as the clock counts it (the fraction dropped).
GameTime DrawnSpan(float low, float high) {
    // With low 2, high 4 and a draw of 0.25 the span is 2.5 seconds; equal bounds give that value
    // whatever the draw.
    return SecondsToClockTicks(low + RandomFloat01() * (high - low));
}

}  // namespace

// Refuses without changing anything while either bit is set. If id or record is zero the stored
// pair is used, which lets a pair restored by EndPendingAction be started again.
bool CharacterVariantE::StartPendingAction(CharacterVariantE* character, uint64_t id, uint64_t record) {
    if ((character->variantFlagsA & (kActionRunning | kActionQueued)) != 0) return false;
    if (id != 0 && record != 0) {
        character->pendingActionId = id;
        character->pendingActionRecord = record;
    }
    const bool started = BeginAction(character);
    SetBit(&character->variantFlagsA, kActionRunning, started);
    // Written after a failed start too, so IsReadyForPendingAction stays false until the clock has
    // moved past this moment.
    character->pendingActionStamp = NowOfCharacter(character);
    return started;
}

bool CharacterVariantE::EndPendingAction(CharacterVariantE* character, float minSeconds, float maxSeconds) {
    if ((character->variantFlagsA & (kActionRunning | kActionQueued)) == 0) return false;
    CharacterComponent22* handler = ActionHandler(character);
    // The handler has to be told before the queued pair is copied below, because pendingActionId
    // still names the action being ended.
    const bool ended = handler != nullptr && handler->EndAction(character->pendingActionId);
    // The bit is cleared even if the handler is missing or refuses; the return value alone carries
    // its answer.
    SetBit(&character->variantFlagsA, kActionRunning, false);
    character->pendingActionStamp = NowOfCharacter(character) + DrawnSpan(minSeconds, maxSeconds);
    // The queued action is not started here. It becomes pending with both bits clear and waits for
    // the drawn span like any other.
    if ((character->variantFlagsA & kActionQueued) != 0) {
        character->pendingActionId = character->queuedActionId;
        character->pendingActionRecord = character->queuedActionRecord;
        SetBit(&character->variantFlagsA, kActionQueued, false);
    }
    return ended;
}

bool CharacterVariantE::IsReadyForPendingAction(const CharacterVariantE* character) {
    return (character->variantFlagsA & (kActionRunning | kActionQueued)) == 0 &&
           NowOfCharacter(character) > character->pendingActionStamp;
}

bool CharacterVariantE::StartInterruptAction(uint64_t record) {
    // One level of interruption is allowed: a second would overwrite the queued pair that is
    // waiting to return.
    if ((variantFlagsA & kActionQueued) != 0) return false;
    // The queued bit is clear at this point, so this call leaves the pending pair in place to be
    // copied. The zero span does not matter, since the stamp is set again below.
    if (EndPendingAction(this, 0.0f, 0.0f)) {
        queuedActionId = pendingActionId;
        queuedActionRecord = pendingActionRecord;
    }
    if (record != 0) {
        pendingActionRecord = record;
        pendingActionId = kInterruptActionId;
    }
    const bool started = BeginAction(this);
    SetBit(&variantFlagsA, kActionRunning, started);
    pendingActionStamp = NowOfCharacter(this);
    // With this bit set, the next EndPendingAction moves the queued pair back into the pending
    // fields.
    SetBit(&variantFlagsA, kActionQueued, started);
    if (!started) {
        pendingActionId = queuedActionId;
        pendingActionRecord = queuedActionRecord;
    }
    return started;
}

void CharacterVariantE::ScheduleFixedDelay() {
    fixedDelayDeadline =
        NowOfCharacter(this) + SecondsToClockTicks(GetRequiredEntry(this)->fixedDelaySeconds);
}

bool CharacterVariantE::IsFixedDelayElapsed() const {
    const VariantEEntry* entry = requiredEntry;
    // A negative delay or guard switches the delay off: it never counts as elapsed, whatever
    // deadline is stored.
    if (entry == nullptr || entry->fixedDelaySeconds < 0.0f || entry->fixedDelayGuard < 0.0f) return false;
    return NowOfCharacter(this) >= fixedDelayDeadline;
}

float CharacterVariantE::ScheduleRandomDelay() {
    const VariantEEntry* entry = GetRequiredEntry(this);
    const float seconds =
        entry->randomDelayMin + RandomFloat01() * (entry->randomDelayMax - entry->randomDelayMin);
    randomDelayDeadline = NowOfCharacter(this) + SecondsToClockTicks(seconds);
    // For a range of 2 to 6 and a draw of 0.5 the deadline lies 4 seconds ahead, and the caller
    // receives 4 times ClockSpanFactor.
    return static_cast<float>(static_cast<double>(seconds) * ClockSpanFactor);
}

bool CharacterVariantE::IsRandomDelayElapsed() const {
    const VariantEEntry* entry = requiredEntry;
    if (entry == nullptr || entry->randomDelayMin < 0.0f || entry->randomDelayMax < 0.0f) return false;
    return NowOfCharacter(this) >= randomDelayDeadline;
}

void CharacterVariantE::SetTimedWindow(CharacterVariantE* character, float seconds) {
    character->timedWindowEnd = NowOfCharacter(character) + SecondsToClockTicks(seconds);
}

void CharacterVariantE::CloseTimedWindow(CharacterVariantE* character) {
    // The forced bit has to go as well, because both window tests look at it before they look at
    // the end time.
    SetBit(&character->variantFlagsB, kWindowForcedOpen, false);
    character->timedWindowEnd = kNeverTime;
}

void CharacterVariantE::ForceTimedWindowOpen() {
    SetBit(&variantFlagsB, kWindowForcedOpen, true);
}

bool CharacterVariantE::IsWithinTimedWindow(const CharacterVariantE* character) {
    if ((character->variantFlagsB & kWindowForcedOpen) != 0) return true;
    return NowOfCharacter(character) < character->timedWindowEnd;
}

// Opposite of IsWithinTimedWindow in every case; on the exact end tick the window already counts
// as elapsed.
bool CharacterVariantE::IsTimedWindowElapsed() const {
    if ((variantFlagsB & kWindowForcedOpen) != 0) return false;
    return NowOfCharacter(this) >= timedWindowEnd;
}

void CharacterVariantE::SetFlaggedState(bool on) {
    if (on) CloseTimedWindow(this);
    const bool was = (latchFlags & kFlaggedStateBit) != 0;
    SetBit(&latchFlags, kFlaggedStateBit, on);
    // Repeated calls with the same value keep the time of the last real change.
    if (was != on) flaggedStateStamp = NowOfCharacter(this);
}

void CharacterVariantE::StartProximityHold(CharacterVariantE* character) {
    character->proximityHoldStamp = NowOfCharacter(character) + kProximityHold;
}

bool CharacterVariantE::IsProximityHoldOver(const CharacterVariantE* character) {
    return NowOfCharacter(character) >= character->proximityHoldStamp;
}

void CharacterVariantE::ResetReadiness() {
    RerollReadiness();
}

void CharacterVariantE::RerollReadiness() {
    const VariantEEntry* entry = GetRequiredEntry(this);
    readinessCountdown = entry->readinessMin + RandomFloat01() * (entry->readinessMax - entry->readinessMin);
}

void CharacterVariantE::TickReadiness() {
    float divisor = 1.0f;
    // Readiness runs slower while the tracked character holds an item tied to a live entity.
    if (const Character* tracked = Character::Cast(Character::ResolveFallbackTrackedEntity(this))) {
        const auto* item = static_cast<const HeldItem*>(tracked->GetHeldItem());
        // An item whose owner no longer resolves does not slow the countdown.
        if (item != nullptr && item->owner.ResolveAndTouch() != nullptr)
            divisor = std::max(kMinReadinessDivisor, GetRequiredEntry(this)->readinessScale);
    }
    const bool wasCounting = readinessCountdown > 0.0f;
    const float frameSeconds = clock != nullptr ? static_cast<float>(TimeToSeconds(clock->elapsed)) : 0.0f;
    // A 0.1 second frame with divisor 2 takes off 0.05. Without a clock the frame is 0 and the
    // countdown stands still.
    readinessCountdown = std::max(0.0f, readinessCountdown - frameSeconds / divisor);
    // Counted on the tick that reaches zero, not on later ticks that find it there already.
    if (wasCounting && readinessCountdown <= 0.0f) g_readinessRunOuts.fetch_add(1, std::memory_order_relaxed);
}

uint64_t CharacterVariantE::ReadinessRunOutCount() {
    return g_readinessRunOuts.load(std::memory_order_relaxed);
}

void CharacterVariantE::ResetReadinessRunOutCount() {
    g_readinessRunOuts.store(0, std::memory_order_relaxed);
}

bool CharacterVariantE::IsConditionHeld() {
    uint64_t module = 0;
    if (*Character::GetActiveModuleId(this, &module) == kWatchModuleId) return false;
    if (!Character::IsEngageConditionMet(this)) {
        conditionHoldStamp = kNeverTime;
        return false;
    }
    const GameTime now = NowOfCharacter(this);
    // kNeverTime means no hold is running. The first call that finds the condition met sets the
    // deadline, and a call that finds it broken resets it, so the hold must be unbroken across
    // calls.
    if (conditionHoldStamp == kNeverTime)
        conditionHoldStamp = now + SecondsToClockTicks(GetRequiredEntry(this)->holdSeconds);
    return now > conditionHoldStamp;
}

float CharacterVariantE::ComputeTimeFactor(const CharacterVariantE* character) {
    const KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(character);
    if (record == nullptr || !record->StateTestD()) return 1.0f;
    const VariantEEntry* entry = character->requiredEntry;
    if (entry == nullptr) return 1.0f;
    GameTime age = 0;
    record->TimeSince(&age);
    const float f =
        static_cast<float>(TimeToSeconds(age)) / std::max(kMinTimeFactorScale, entry->timeFactorScale);
    // Rises from timeFactorBlend at age 0 to 1 at the full scale. Age 3, scale 12 and blend 0.2
    // give f = 0.25 and 0.75 * 0.2 + 0.25 = 0.4; greater ages are clamped to 1.
    return std::clamp((1.0f - f) * entry->timeFactorBlend + f, 0.0f, 1.0f);
}

int32_t CharacterVariantE::CheckAlertRecency(int32_t value, const Vec4& point) {
    if ((ownedBlockA != nullptr && ownedBlockA->reduced != 0) || g_globalAlertSwitch != 0) return 0;
    const GameTime elapsed = NowOfCharacter(this) - lastAlertStamp;
    // A point the knowledge already covers skips the line test; an unknown one needs a clear line
    // from the character, or the caller's value comes back unchanged.
    const bool known = knowledge != nullptr && knowledge->QueryFromOwner(point);
    if (!known) {
        Transform world;
        Transform::GetWorld(&transform, &world);
        if (!LineTests::ClearLine(world.position, point, this)) return value;
    }
    return elapsed >= kAlertRecency ? 2 : value;
}

bool CharacterVariantE::IsNoticedWithin(GameTime duration) const {
    return NowOfCharacter(this) - noticeStamp < duration;
}
