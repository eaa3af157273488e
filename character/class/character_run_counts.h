#pragma once

// What the characters did over a run, for its end-of-run lines: spawns, per-frame updates,
// module selections and the active modules' updates by module index. Updates run on the
// frame's jobs, so the counts are atomic and only ever added to.

#include <cstdint>

namespace CharacterRunCounts {

constexpr int32_t kModuleKinds = 64;  // module indices 0 to 62, and 63 for none

struct Counts {
    uint64_t spawned = 0;
    uint64_t updates = 0;
    uint64_t fullUpdates = 0;  // updates past the minimal level, which run every step
    uint64_t selections = 0;
    // Characters that entered the world (each posting its enter event), whose lives ended,
    // and that left it again with their services released; selection-set evaluations that
    // ran and those that selected an action.
    uint64_t enteredWorld = 0;
    uint64_t enterEventsDelivered = 0;
    uint64_t livesEnded = 0;
    uint64_t removedFromWorld = 0;
    uint64_t selectionEvaluations = 0;
    uint64_t actionsSelected = 0;
    // Keyed parameters loaded at spawn and those found missing; the rule on teams asked and
    // passed.
    uint64_t keyedParametersLoaded = 0;
    uint64_t keyedParametersMissing = 0;
    uint64_t teamRuleAsks = 0;
    uint64_t teamRulePasses = 0;
    // The stricter feature gate asked and opened.
    uint64_t featureGateAsks = 0;
    uint64_t featureGateOpens = 0;
    // The physics step's module target steps (and those with the action gate held), the
    // look-ahead segments aimed, motion entries reset and watched-point messages sent; the
    // attachments by key (and those whose driver key was not in the table), tuned spawns (and
    // those refused) and the item events posted at lives' ends.
    uint64_t moduleTargetSteps = 0;
    uint64_t moduleTargetGated = 0;
    uint64_t lookAheadAimed = 0;
    uint64_t motionEntryResets = 0;
    uint64_t watchedPointMessages = 0;
    uint64_t watchedPointHits = 0;
    uint64_t attachmentsByKey = 0;
    uint64_t attachmentsMissing = 0;
    uint64_t tunedSpawns = 0;
    uint64_t tunedSpawnsRefused = 0;
    uint64_t itemEventsPosted = 0;
    uint64_t moduleUpdates[kModuleKinds] = {};
    // By module index: modules built by the characters' tables and destroyed, the selections'
    // can-activate questions and the activations.
    uint64_t modulesBuilt[kModuleKinds] = {};
    uint64_t modulesDestroyed[kModuleKinds] = {};
    uint64_t moduleQuestions[kModuleKinds] = {};
    uint64_t moduleActivations[kModuleKinds] = {};
};

void NoteSpawned();
void NoteUpdate();
void NoteFullUpdate();
void NoteSelection();
void NoteEnteredWorld();
// From the first call on, the enter events delivered to the event listeners are counted too.
void WatchEnterEvents();
void NoteLifeEnded();
void NoteRemovedFromWorld();
void NoteSelectionEvaluation(bool selected);
void NoteKeyedParameterLoaded();
void NoteKeyedParameterMissing();
void NoteTeamRule(bool passed);
void NoteFeatureGate(bool opened);
void NoteModuleTargetStep(bool gated);
void NoteLookAheadAimed();
void NoteMotionEntryReset();
void NoteWatchedPointMessage();
void NoteWatchedPointHit();
void NoteAttachByKey();
void NoteAttachmentMissing();
void NoteTunedSpawn(bool spawned);
void NoteItemEventPosted();
// An active module's own update ran; an index outside 0 to 62 counts as none.
void NoteModuleUpdate(int32_t moduleIndex);
void NoteModuleBuilt(int32_t moduleIndex);
void NoteModuleDestroyed(int32_t moduleIndex);
void NoteModuleQuestion(int32_t moduleIndex);
void NoteModuleActivation(int32_t moduleIndex);

Counts Read();
// Forgets every count (tests that start clean).
void Reset();

}  // namespace CharacterRunCounts
