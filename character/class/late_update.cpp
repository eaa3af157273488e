/*
 * Runs the closing part of a character's frame: it settles aim, steps the tasks, handles a pending
 * tracked reaction, then checks the local target and selects behaviour modules, and last validates
 * aim and stamps what happened. LateUpdate drives the helpers in a fixed order, with module
 * selection between the two task controller steps. The landing guard, a status bit, holds back
 * that middle part until the landing has run its course. The stamps share one `now`, taken from
 * the character at the start.
 */
#include <cmath>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/area_record.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_run_counts.h"
#include "character/core/action_record.h"
#include "character/core/look_ahead_validator.h"
#include "engine/actors/held_item.h"
#include "engine/actors/position_sink.h"
#include "engine/core/tracking_scope.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "gameplay/handle_record.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/game_clock.h"
#include "tasks/controller_slots.h"
#include "tasks/task_controller.h"

namespace {

// The landing guard lifts when this state has run this far, or any other state this long.
constexpr uint64_t kLandingStateKey = 0xd782fc0df1e6ffe;
constexpr float kLandingProgress = 0.9f;
constexpr float kLandingElapsed = 0.5f;
// The engine's tracking scope the landing completion runs in.
constexpr int32_t kLandingScope = 5;
constexpr float kPositionFourthComponent = 1.0f;
// A character that moved or has speed above this (squared) has moved this frame.
constexpr float kMovedThresholdSquared = 1.0e-4f;
// Times are 32.32 fixed point with whole units in the upper half, so the shift makes this 1200
// whole units.
constexpr GameTime kEventTargetLifetime = GameTime{1200} << 32;
constexpr GameTime kLocalTargetLifetime = GameTime{600} << 32;
constexpr GameTime kCrossingRestartGap = GameTime{300} << 32;
// Items whose definition has this flag arm the subject.
constexpr uint32_t kArmingItemFlag = 0x400;
constexpr uint64_t kCrossingTag = 0x379c18aec5654894;
// The subject crosses when its speed is above kCrossingSpeed and it moves across the view
// between the action's inner and outer angle (degrees, scaled by kCrossingSpeed).
constexpr float kCrossingSpeed = 1.0f;
constexpr float kCrossingAngleFactor = 3.14159265f / 180.0f;
constexpr float kDirectionEpsilon = 1.0e-6f;
constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
constexpr uint8_t kHostileTeam = 2;
constexpr int32_t kOverrideModule = 61;

Vec4 UnitOr(const Vec4& v, const Vec4& fallback) {
    const float n = Dot3(v, v);
    // The length is compared squared, so vectors up to 0.001 long take the fallback, and the
    // negated test sends NaN there too.
    if (!(n > kDirectionEpsilon)) return fallback;
    const float inverse = 1.0f / std::sqrt(n);
    return Vec4{v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
}

void RunPendingTrackedReaction(Character* c) {
    CharacterControlRecord& control = c->control;
    // A mode other than 1 leaves the override flag standing. In mode 1 the flag is cleared below
    // even if no entity was found, so a request is handled once.
    if (control.aimOverride.overrideActive == 0 || control.reactionMode != 1) return;
    if (control.reactionFallback == 0) {
        // A handle that no longer resolves still gets its reaction, with a null target and the
        // last argument true.
        WorldEntity* target = control.reactionTarget.Resolve();
        c->ApplyTrackedReaction(target, nullptr, target == nullptr);
    } else if (c->GetFallbackTrackedEntity() != nullptr) {
        c->ApplyTrackedReaction(c->GetFallbackTrackedEntityTouched(), nullptr, false);
    }
    control.aimOverride.overrideActive = 0;
    LookAheadValidator* validator = c->lookAheadValidator;
    // The validator hears of this only when its record is available and no task state is current;
    // having no task controller counts as having no state.
    if (validator != nullptr && HandleRecord::IsAvailable(&validator->record) &&
        (c->taskController == nullptr || TaskControllerBase::GetCurrentState(c->taskController) == nullptr))
        c->OnValidatorReady(true);
}

// Clears the landing guard once the landing state has run its course; true when it did.
bool UpdateLandingGuard(Character* c) {
    if ((c->statusFlags[0] & Character::kLandingGuard) == 0) return false;
    Character::GraphState state{};
    // With no graph state to read, the guard stays up and is tried again at the next call.
    if (!c->GetCurrentGraphState(&state)) return false;
    // At a progress of exactly 0.9 the landing state keeps the guard, as that test is strict; any
    // other state lifts it at exactly 0.5 elapsed.
    const bool done =
        state.key == kLandingStateKey ? state.progress > kLandingProgress : state.elapsed >= kLandingElapsed;
    if (!done) return false;
    c->statusFlags[0] &= static_cast<uint8_t>(~Character::kLandingGuard);
    return true;
}

void ExpireLocalTarget(Character* c, GameTime now) {
    if (!c->HasFreshLocalTarget() || !c->IsActionAllowed()) return;
    // A target that resolves is judged by its last event and may lose its handle. One that does
    // not resolve falls through to the stamp test, which drops the kept bit and leaves the handle
    // alone.
    if (WorldEntity* target = c->localTargetHandle.Resolve()) {
        if (c->ReactsToEventMessages()) return;
        const Character* other = Character::Cast(target);
        const GameTime lastEvent = other != nullptr ? other->GetLastEventStamp() : kNeverTime;
        // The event's age is measured with the target's own time, not with the character's `now`.
        const GameTime targetNow = NowOf(target);
        if (targetNow - lastEvent > kEventTargetLifetime) Character::ClearLocalTargetHandle(c);
        return;
    }
    if (!c->IsGraphStateHeld() && !c->KeepsLocalTarget() &&
        now - Character::GetStamp(c, Character::kLocalTargetStampSlot) > kLocalTargetLifetime)
        c->statusFlags[2] &= static_cast<uint8_t>(~Character::kLocalTargetKept);
}

bool SelectionBlocked(Character* c) {
    if (c->AnyModuleBlocking() || c->IsActionBlocked()) return true;
    // In the override state selection goes on if module 61 or module 0 is active, or if nothing is
    // active and module 0 exists; with module 5 active it is blocked.
    if (!c->IsInOverrideState()) return false;
    const BehaviourModule* override =
        c->behaviourModules != nullptr ? BehaviourModuleTable::GetModule(c->behaviourModules, kOverrideModule)
                                       : nullptr;
    if (c->activeModule != nullptr && c->activeModule == override) return false;
    const BehaviourModule* first =
        c->behaviourModules != nullptr ? BehaviourModuleTable::GetModule(c->behaviourModules, 0) : nullptr;
    return first == nullptr || (c->activeModule != nullptr && c->activeModule != first);
}

void RunModuleSelection(Character* c) {
    // Cleared before selecting, so a reselection asked for while modules run is kept for a later
    // pass.
    c->statusFlags[8] &= static_cast<uint8_t>(~Character::kSelectionPending);
    c->moduleSelectionFrame = GetFrameCounter();
    CharacterRunCounts::NoteSelection();
    // Worked out before the requested stop, because stopping empties activeModule, which
    // SelectionBlocked compares.
    const bool blocked = SelectionBlocked(c);
    if ((c->statusFlags[1] & Character::kModuleStopRequested) != 0) {
        Character::StopActiveModule(c);
        c->statusFlags[1] &= static_cast<uint8_t>(~Character::kModuleStopRequested);
    }
    Character::SelectModule(c, !blocked);
}

bool IsCrossing(const Character* c, const Character* subject, const KnowledgeEntryBase* record) {
    const auto* action = static_cast<const ActionRecord*>(c->GetActionRecord());
    if (action == nullptr || action->curveSet == nullptr) return false;
    if (!HasTag(subject, kCrossingTag) || !record->TestReach()) return false;
    Vec4 motion;
    subject->GetMotionVector(&motion);
    if (!(std::sqrt(Dot3(motion, motion)) > kCrossingSpeed)) return false;
    const Vec4 toSubject = UnitOr(subject->transform.position - c->transform.position, kDefaultDirection);
    // The cosine of the angle between the line to the subject and its motion: 1 when it moves
    // straight away, 0 when it moves square across. With an inner angle of 30 and an outer of 60
    // degrees, d must be at least 0.5 and below about 0.866.
    const float d = Dot3(toSubject, UnitOr(motion, kDefaultDirection));
    const ActionCurveEntry& cone = action->curveSet[0];
    return d >= std::cos(kCrossingSpeed * cone.outerAngle * kCrossingAngleFactor) &&
           d < std::cos(kCrossingSpeed * cone.innerAngle * kCrossingAngleFactor);
}

bool HoldsArmingItem(const Character* subject) {
    const auto* held = static_cast<const HeldItem*>(subject->GetHeldItem());
    return held != nullptr && held->definition != nullptr && (held->definition->flags & kArmingItemFlag) != 0;
}

void UpdateSubjectStamps(Character* c, GameTime now) {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(c);
    // Without a record, or a character as its subject, the remembered bits and the stamps stay as
    // they were.
    if (record == nullptr) return;
    const Character* subject = Character::Cast(record->GetSubjectEntity());
    if (subject == nullptr) return;
    const bool ready = record->TestReach() && HoldsArmingItem(subject) && subject->IsHitPointObjectReady();
    // Refreshed in each frame the subject is ready, so it holds the latest ready time; the end
    // stamp is written just in the frame readiness is lost.
    if (ready) Character::SetStamp(c, Character::kSubjectReadyStampSlot, now);
    if ((c->subjectFlags & Character::kSubjectWasReady) != 0 && !ready)
        Character::SetStamp(c, Character::kSubjectReadyEndStampSlot, now);
    c->subjectFlags = static_cast<uint8_t>((c->subjectFlags & ~Character::kSubjectWasReady) |
                                           (ready ? Character::kSubjectWasReady : 0));

    const bool crossing = IsCrossing(c, subject, record);
    // A start is stamped only in the first crossing frame, and only if more than 300 units passed
    // since the last end. After an end at 1000, a crossing from 1200 gets no start stamp, not even
    // in its later frames, since the bit below is set all the same; one from 1301 does.
    if ((c->subjectFlags & Character::kSubjectWasCrossing) != 0) {
        if (!crossing) Character::SetStamp(c, Character::kSubjectCrossingEndStampSlot, now);
    } else if (crossing &&
               now - Character::GetStamp(c, Character::kSubjectCrossingEndStampSlot) > kCrossingRestartGap) {
        Character::SetStamp(c, Character::kSubjectCrossingStampSlot, now);
    }
    c->subjectFlags = static_cast<uint8_t>((c->subjectFlags & ~Character::kSubjectWasCrossing) |
                                           (crossing ? Character::kSubjectWasCrossing : 0));
}

// The validator validates the character's aim at the subject of its primary record.
void ValidateAimAtPrimarySubject(Character* c) {
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(c);
    const WorldEntity* subject = primary != nullptr ? primary->GetSubjectEntity() : nullptr;
    c->lookAheadValidator->record.handle = subject != nullptr ? subject->GetHandle() : EntityHandle{};
}

}  // namespace

bool Character::WantsModuleReselection() const {
    // RunModuleSelection stores the frame number, so once it has run, further passes in that frame
    // need the pending bit.
    return (statusFlags[8] & kSelectionPending) != 0 || moduleSelectionFrame != GetFrameCounter();
}

void Character::LateUpdate(Character* c, bool force) {
    if ((c->flags2 & kLateUpdateFlag) == 0) return;
    const GameTime now = NowOf(c);
    c->UpdateAimSettle();
    if (c->taskController != nullptr) TaskControllerBase::FirstFrameStep(c->taskController);
    // Permission is asked again before each step rather than kept, so a step that changes it
    // affects those that follow.
    if (c->IsActionAllowed() && c->areaRecord != nullptr) c->areaRecord->UpdateTargetSlot(c);
    if (c->IsActionAllowed() && c->controllerSlots != nullptr) ControllerSlots::Update(c->controllerSlots);
    RunPendingTrackedReaction(c);
    if (c->IsActionAllowed()) {
        Character::SetPoseWeightOne(c);
        Character::UpdatePlayRate(c);
    }
    if (c->IsActionAllowed()) {
        c->UpdateNavigationOrigin();
        (void)c->IsActionBlocked();
    }
    // Copied before landing and modules run. The movement test and lastUpdatePosition use this
    // copy, so a move made later in this call shows up in the next one.
    const Vec4 position = c->transform.position;
    PositionSink::Submit(Vec4{position.x, position.y, position.z, kPositionFourthComponent});
    if (UpdateLandingGuard(c)) {
        EngineTracking::Push(kLandingScope);
        c->CompleteLanding();
        EngineTracking::Pop();
    }
    BehaviourStateRecord* state = c->behaviourState;
    if (state != nullptr && Locomotion::GetMoveState(c) == Locomotion::kMoving && c->IsActionAllowed())
        state->movementStamp = now;

    // Read afresh, so the frame in which UpdateLandingGuard clears the bit also runs this part,
    // unless CompleteLanding raises it again.
    if ((c->statusFlags[0] & kLandingGuard) == 0) {
        if (state != nullptr) {
            state->flags &= ~BehaviourStateRecord::kMovedThisFrame;
            if (c->IsActionAllowed()) {
                if (c->TestLookAheadPoints()) {
                    state->lookAheadPassStamp = now;
                } else {
                    state->lookAheadFailStamp = now;
                }
            }
        }
        // Comes before selection, so modules are chosen with an outdated target already dropped.
        ExpireLocalTarget(c, now);
        if (force || c->WantsModuleReselection()) RunModuleSelection(c);
        if (c->taskController != nullptr) TaskControllerBase::SecondFrameStep(c->taskController);
        // The item fires while the tasks hold the trigger down.
        Character::UpdatePrimaryItem(c, now);
    }

    if (c->lookAheadValidator != nullptr && c->IsActionAllowed()) {
        ValidateAimAtPrimarySubject(c);
        c->lookAheadValidator->FrameStep();
    }
    Vec4 motion;
    c->GetMotionVector(&motion);
    // The limit is a square: 1.0e-4 stands for a distance of 0.01 since the last update, or a
    // speed of 0.01.
    if (DistanceSquared3(position, c->lastUpdatePosition) > kMovedThresholdSquared ||
        Dot3(motion, motion) > kMovedThresholdSquared)
        c->movedStamp = now;
    c->lastUpdatePosition = position;
    c->statusFlags[12] &= static_cast<uint8_t>(~kClearedEachFrame);
    UpdateSubjectStamps(c, now);

    // The mark is only raised here: a primary record in that state keeps it from being raised but
    // does not take it away.
    const KnowledgeEntryBase* primary = GetPrimaryKnowledgeRecord(c);
    if (TeamRelations::Test(kHostileTeam, c->team) && (primary == nullptr || !primary->HasStateD()))
        c->probeFlags |= kHostileTeamMark;
}
