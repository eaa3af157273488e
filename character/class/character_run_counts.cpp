// The characters' and the behaviour modules' end-of-run lines: what was spawned, by type code
// and team, how many updates and selections ran, which modules are active and how often each
// module's update ran.

#include "character/class/character_run_counts.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "character/pool_walks.h"
#include "engine/core/run_summary.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_index_table.h"
#include "engine/world/messages.h"
#include "tasks/task_controller.h"
#include "world/world_entity_manager.h"

namespace {

// Events are counted as they happen and turned into text for the end of a run. The Note functions
// add to the atomics below, Read copies those into a plain Counts, and the Describe functions
// build their lines from that copy. Figures for what is in the world now come instead from walking
// the characters at that moment, so they can differ from the running totals. A new counter needs
// its atomic, a Note function, a field in Counts and a line in both Read and Reset.
std::atomic<uint64_t> g_spawned{0};
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_fullUpdates{0};
std::atomic<uint64_t> g_selections{0};
std::atomic<uint64_t> g_enteredWorld{0};
std::atomic<uint64_t> g_enterEventsDelivered{0};
// Not a count: it remembers that the enter-event listener has been registered, and Reset leaves it
// as it is.
std::atomic<bool> g_watchingEnterEvents{false};
std::atomic<uint64_t> g_livesEnded{0};
std::atomic<uint64_t> g_removedFromWorld{0};
std::atomic<uint64_t> g_selectionEvaluations{0};
std::atomic<uint64_t> g_actionsSelected{0};
std::atomic<uint64_t> g_keyedParametersLoaded{0};
std::atomic<uint64_t> g_keyedParametersMissing{0};
std::atomic<uint64_t> g_teamRuleAsks{0};
std::atomic<uint64_t> g_teamRulePasses{0};
std::atomic<uint64_t> g_featureGateAsks{0};
std::atomic<uint64_t> g_featureGateOpens{0};
std::atomic<uint64_t> g_moduleTargetSteps{0};
std::atomic<uint64_t> g_moduleTargetGated{0};
std::atomic<uint64_t> g_lookAheadAimed{0};
std::atomic<uint64_t> g_motionEntryResets{0};
std::atomic<uint64_t> g_watchedPointMessages{0};
std::atomic<uint64_t> g_watchedPointHits{0};
std::atomic<uint64_t> g_attachmentsByKey{0};
std::atomic<uint64_t> g_attachmentsMissing{0};
std::atomic<uint64_t> g_tunedSpawns{0};
std::atomic<uint64_t> g_tunedSpawnsRefused{0};
std::atomic<uint64_t> g_itemEventsPosted{0};
// These arrays need no initialiser, since objects with static storage start zeroed before any code
// can call a Note function.
std::atomic<uint64_t> g_moduleUpdates[CharacterRunCounts::kModuleKinds];
std::atomic<uint64_t> g_modulesBuilt[CharacterRunCounts::kModuleKinds];
std::atomic<uint64_t> g_modulesDestroyed[CharacterRunCounts::kModuleKinds];
std::atomic<uint64_t> g_moduleQuestions[CharacterRunCounts::kModuleKinds];
std::atomic<uint64_t> g_moduleActivations[CharacterRunCounts::kModuleKinds];

// The Note functions index the per-module arrays through here, so a stray index cannot reach
// outside them: 0 to 62 stay as they are, while -1, 63 and 200 all give 63.
int32_t ModuleKind(int32_t index) {
    return index >= 0 && index < CharacterRunCounts::kModuleKinds - 1 ? index
                                                                      : CharacterRunCounts::kModuleKinds - 1;
}

// "(type code 9: 8; team 3: 4, team 4: 4)" over the characters that are in the world now.
std::string DescribeLiveCharacters(uint64_t* live, std::map<int32_t, uint64_t>* active,
                                   uint64_t* trailPoints) {
    // Ordered maps list codes and teams in ascending order, so the same characters give the same
    // text from run to run.
    std::map<int32_t, uint64_t> byType;
    std::map<int32_t, uint64_t> byTeam;
    // Without a manager the walk is skipped, which leaves the text empty and the caller's totals
    // untouched.
    if (WorldEntityManager* manager = GetWorldEntityManager()) {
        WalkCharacters(manager, &manager->worldLock, [&](Character* character) {
            // The caller's totals are added to, not set, so they must come in as zero and the map
            // empty.
            ++*live;
            const CharacterTypeRecord* type = character->typeRef.typeRecord;
            // A character without a type record is counted under code -1, so the counts by type
            // still add up to the live total.
            ++byType[type != nullptr ? type->typeCode : -1];
            ++byTeam[character->team];
            ++(*active)[ModuleKind(character->activeModuleIndex)];
            *trailPoints += static_cast<uint64_t>(character->navAgent.extra.trailCount);
        });
    }
    std::string text;
    for (const auto& [code, count] : byType)
        text += (text.empty() ? "" : ", ") + std::string("type code ") + std::to_string(code) + ": " +
                std::to_string(count);
    std::string teams;
    for (const auto& [team, count] : byTeam)
        teams += (teams.empty() ? "" : ", ") + std::string("team ") + std::to_string(team) + ": " +
                 std::to_string(count);
    // Each walked character goes into both maps, so teams is empty just when no character was
    // found, and the separator then stays out too.
    if (!teams.empty()) text += "; " + teams;
    return text;
}

// Expects a kind that has been through ModuleKind; slot 63 reads as "none" instead of a module
// number.
std::string ModuleName(int32_t kind) {
    return kind == CharacterRunCounts::kModuleKinds - 1 ? "none" : "module " + std::to_string(kind);
}

// "8 spawned, 8 in the world (type code 9: 8; team 3: 4, team 4: 4), 4800 updates run (4800 full:
// 4800 index steps, 16 trail points)"
std::string DescribeCharacters() {
    // The running totals are read first and the world is walked afterwards. The index steps in the
    // text come from EntityIndexTable, which Reset below does not touch.
    const CharacterRunCounts::Counts counts = CharacterRunCounts::Read();
    if (counts.spawned == 0) return "";
    uint64_t live = 0;
    std::map<int32_t, uint64_t> active;
    uint64_t trailPoints = 0;
    const std::string breakdown = DescribeLiveCharacters(&live, &active, &trailPoints);
    return std::to_string(counts.spawned) + " spawned, " + std::to_string(live) + " in the world (" +
           breakdown + "), " + std::to_string(counts.updates) + " updates run (" +
           std::to_string(counts.fullUpdates) + " full: " + std::to_string(EntityIndexTable::StepCount()) +
           " index steps, " + std::to_string(trailPoints) + " trail points)";
}

// "; built: module 0: 8, module 34: 4" for each kind with a count, or " none".
void AppendPerKind(std::string* text, const char* what,
                   const uint64_t (&counts)[CharacterRunCounts::kModuleKinds]) {
    *text += std::string("; ") + what + ":";
    // Turns true after the first entry, so commas go only between entries and " none" appears only
    // when each slot was zero.
    bool any = false;
    for (int32_t kind = 0; kind < CharacterRunCounts::kModuleKinds; ++kind) {
        if (counts[kind] == 0) continue;
        *text += std::string(any ? "," : "") + " " + ModuleName(kind) + ": " + std::to_string(counts[kind]);
        any = true;
    }
    if (!any) *text += " none";
}

// "4800 selections run; active: module 0: 8; updates: module 0: 4792; built: module 0: 8;
// asked: module 34: 4800; activated: module 0: 8"
std::string DescribeModules() {
    const CharacterRunCounts::Counts counts = CharacterRunCounts::Read();
    if (counts.spawned == 0) return "";
    // The shared walk wants all three totals, but only the map by active module goes into this
    // line.
    uint64_t live = 0;
    std::map<int32_t, uint64_t> active;
    uint64_t trailPoints = 0;
    DescribeLiveCharacters(&live, &active, &trailPoints);
    std::string text = std::to_string(counts.selections) + " selections run; active:";
    for (const auto& [kind, count] : active)
        text += " " + ModuleName(kind) + ": " + std::to_string(count) + ",";
    // Each entry above ends in a comma, so the last one is dropped here. With no characters the
    // text still ends in the colon, which is kept, and " none" follows it.
    if (text.back() == ',') text.pop_back();
    if (active.empty()) text += " none";
    text += "; updates:";
    bool any = false;
    for (int32_t kind = 0; kind < CharacterRunCounts::kModuleKinds; ++kind) {
        if (counts.moduleUpdates[kind] == 0) continue;
        text += std::string(any ? "," : "") + " " + ModuleName(kind) + ": " +
                std::to_string(counts.moduleUpdates[kind]);
        any = true;
    }
    if (!any) text += " none";
    AppendPerKind(&text, "built", counts.modulesBuilt);
    AppendPerKind(&text, "asked", counts.moduleQuestions);
    AppendPerKind(&text, "activated", counts.moduleActivations);
    return text;
}

// "at the end, module 31: 3 active, 3 with a task; none: 7 active, 4 with a task": for each
// active kind, how many of its characters still have a task in their controller.
std::string DescribeActiveModuleTasks() {
    if (CharacterRunCounts::Read().spawned == 0) return "";
    std::map<int32_t, uint64_t> active;
    std::map<int32_t, uint64_t> withTask;
    if (WorldEntityManager* manager = GetWorldEntityManager()) {
        WalkCharacters(manager, &manager->worldLock, [&](Character* character) {
            const int32_t kind = ModuleKind(character->activeModuleIndex);
            ++active[kind];
            // The controller is checked before its state is asked for. A character without one
            // still counts as active, just not as having a task.
            if (character->taskController != nullptr &&
                TaskControllerBase::GetCurrentState(character->taskController) != nullptr)
                ++withTask[kind];
        });
    }
    std::string text = "at the end,";
    // Looking up withTask[kind] creates a zero where no character had a task, so the kind prints
    // "0 with a task". Kind 63 sorts last, so "none" closes the line.
    for (const auto& [kind, count] : active)
        text += " " + ModuleName(kind) + ": " + std::to_string(count) + " active, " +
                std::to_string(withTask[kind]) + " with a task;";
    if (active.empty()) text += " no characters;";
    // Both paths above leave a semicolon at the end, so there is one to drop.
    text.pop_back();
    return text;
}

// Listener registered by WatchEnterEvents with a null context. The delivery itself is what counts,
// so neither argument is read.
void CountEnterEvent(void* /*context*/, NamedMessage* /*message*/) {
    g_enterEventsDelivered.fetch_add(1, std::memory_order_relaxed);
}

// "8 entered the world (8 enter events delivered), 0 lives ended, 0 left it; 312 selection-set
// evaluations, 0 selected"
std::string DescribePassage() {
    // Entries and deliveries are counted apart: an event delivered before WatchEnterEvents was
    // called is missing from the second figure, so the two need not agree.
    const CharacterRunCounts::Counts counts = CharacterRunCounts::Read();
    if (counts.spawned == 0) return "";
    return std::to_string(counts.enteredWorld) + " entered the world (" +
           std::to_string(counts.enterEventsDelivered) + " enter events delivered), " +
           std::to_string(counts.livesEnded) + " lives ended, " + std::to_string(counts.removedFromWorld) +
           " left it; " + std::to_string(counts.selectionEvaluations) + " selection-set evaluations, " +
           std::to_string(counts.actionsSelected) + " selected";
}

// "180 keyed parameters loaded, 0 missing; the rule on teams asked 24 times, 0 passed; the
// feature gate asked 6 times, 2 opened"
std::string DescribeRules() {
    // The asked figures include the passes and openings: 24 asked with 3 passed means 21 were
    // turned down.
    const CharacterRunCounts::Counts counts = CharacterRunCounts::Read();
    if (counts.spawned == 0) return "";
    return std::to_string(counts.keyedParametersLoaded) + " keyed parameters loaded, " +
           std::to_string(counts.keyedParametersMissing) + " missing; the rule on teams asked " +
           std::to_string(counts.teamRuleAsks) + " times, " + std::to_string(counts.teamRulePasses) +
           " passed; the feature gate asked " + std::to_string(counts.featureGateAsks) + " times, " +
           std::to_string(counts.featureGateOpens) + " opened";
}

// "7800 module target steps (0 with the action gate held), 0 look-ahead segments aimed, 0 motion
// entries reset, 12 watched-point hits (0 on a body part, reported); 0 attachments by key (0 not
// in the table), 0 tuned spawns (0 refused), 0 item events at lives' ends"
std::string DescribeRequests() {
    // The gated steps and refused spawns are part of the figure before them: 5 tuned spawns (2
    // refused) means 3 went through. Watched-point hits and messages are noted by separate calls,
    // so nothing here ties one to the other.
    const CharacterRunCounts::Counts c = CharacterRunCounts::Read();
    if (c.spawned == 0) return "";
    return std::to_string(c.moduleTargetSteps) + " module target steps (" +
           std::to_string(c.moduleTargetGated) + " with the action gate held), " +
           std::to_string(c.lookAheadAimed) + " look-ahead segments aimed, " +
           std::to_string(c.motionEntryResets) + " motion entries reset, " +
           std::to_string(c.watchedPointHits) + " watched-point hits (" +
           std::to_string(c.watchedPointMessages) + " on a body part, reported); " +
           std::to_string(c.attachmentsByKey) + " attachments by key (" +
           std::to_string(c.attachmentsMissing) + " not in the table), " + std::to_string(c.tunedSpawns) +
           " tuned spawns (" + std::to_string(c.tunedSpawnsRefused) + " refused), " +
           std::to_string(c.itemEventsPosted) + " item events at lives' ends";
}

// Each object pairs a label with the function that builds its text. Nothing else here calls those
// functions, except for the walk they share, so a new line needs its own registration.
const RunSummary::Registration kCharacterSummary{"characters", &DescribeCharacters};
const RunSummary::Registration kRequestsSummary{"character requests", &DescribeRequests};
const RunSummary::Registration kRulesSummary{"character rules", &DescribeRules};
const RunSummary::Registration kPassageSummary{"character passage", &DescribePassage};
const RunSummary::Registration kModuleSummary{"modules", &DescribeModules};
const RunSummary::Registration kModuleTaskSummary{"module tasks", &DescribeActiveModuleTasks};

}  // namespace

namespace CharacterRunCounts {

// The Describe functions return early while this count is zero, so other figures are printed only
// once a spawn has been noted.
void NoteSpawned() {
    // Relaxed order is enough for a sum: adds from several threads are not lost, but they give no
    // ordering with other data, so no other code should use a count as a signal.
    g_spawned.fetch_add(1, std::memory_order_relaxed);
}

void NoteUpdate() {
    g_updates.fetch_add(1, std::memory_order_relaxed);
}

// Adds to the full count alone; the update as a whole is counted through NoteUpdate.
void NoteFullUpdate() {
    g_fullUpdates.fetch_add(1, std::memory_order_relaxed);
}

void NoteSelection() {
    g_selections.fetch_add(1, std::memory_order_relaxed);
}

void NoteEnteredWorld() {
    g_enteredWorld.fetch_add(1, std::memory_order_relaxed);
}

void WatchEnterEvents() {
    // The exchange sets the flag and returns its old value in one step, so when several threads
    // call at once only one sees false and registers. A second registration could count the same
    // event twice.
    if (g_watchingEnterEvents.exchange(true)) return;
    RegisterNamedMessageListener(Character::kEnteredWorldEvent, &CountEnterEvent, nullptr);
}

void NoteLifeEnded() {
    g_livesEnded.fetch_add(1, std::memory_order_relaxed);
}

void NoteRemovedFromWorld() {
    g_removedFromWorld.fetch_add(1, std::memory_order_relaxed);
}

// An evaluation that selected something raises both counts, so the selected figure is a share of
// the evaluations and callers must not note it twice.
void NoteSelectionEvaluation(bool selected) {
    g_selectionEvaluations.fetch_add(1, std::memory_order_relaxed);
    if (selected) g_actionsSelected.fetch_add(1, std::memory_order_relaxed);
}

// LoadKeyedParameters calls this once for each parameter it resolves, with or without a target:
// twelve characters loading all 15 add 180.
void NoteKeyedParameterLoaded() {
    g_keyedParametersLoaded.fetch_add(1, std::memory_order_relaxed);
}

// LoadKeyedParameters stops at its first missing key, so one call adds at most one here: the
// figure tells of failed loads, not of how many keys were absent.
void NoteKeyedParameterMissing() {
    g_keyedParametersMissing.fetch_add(1, std::memory_order_relaxed);
}

void NoteTeamRule(bool passed) {
    g_teamRuleAsks.fetch_add(1, std::memory_order_relaxed);
    if (passed) g_teamRulePasses.fetch_add(1, std::memory_order_relaxed);
}

// Call once per question with its outcome, closed gates included, since the asked total is raised
// here as well.
void NoteFeatureGate(bool opened) {
    g_featureGateAsks.fetch_add(1, std::memory_order_relaxed);
    if (opened) g_featureGateOpens.fetch_add(1, std::memory_order_relaxed);
}

// The index may be passed as it stands, even when no module is active: -1 goes to slot 63 and
// shows as "none".
void NoteModuleUpdate(int32_t moduleIndex) {
    g_moduleUpdates[ModuleKind(moduleIndex)].fetch_add(1, std::memory_order_relaxed);
}

void NoteModuleBuilt(int32_t moduleIndex) {
    g_modulesBuilt[ModuleKind(moduleIndex)].fetch_add(1, std::memory_order_relaxed);
}

// Uses the same slots as NoteModuleBuilt, so the two arrays in Counts can be compared index by
// index.
void NoteModuleDestroyed(int32_t moduleIndex) {
    g_modulesDestroyed[ModuleKind(moduleIndex)].fetch_add(1, std::memory_order_relaxed);
}

void NoteModuleQuestion(int32_t moduleIndex) {
    g_moduleQuestions[ModuleKind(moduleIndex)].fetch_add(1, std::memory_order_relaxed);
}

void NoteModuleActivation(int32_t moduleIndex) {
    g_moduleActivations[ModuleKind(moduleIndex)].fetch_add(1, std::memory_order_relaxed);
}

// A step with the gate held is still a step and raises both counts.
void NoteModuleTargetStep(bool gated) {
    g_moduleTargetSteps.fetch_add(1, std::memory_order_relaxed);
    if (gated) g_moduleTargetGated.fetch_add(1, std::memory_order_relaxed);
}

void NoteLookAheadAimed() {
    g_lookAheadAimed.fetch_add(1, std::memory_order_relaxed);
}

void NoteMotionEntryReset() {
    g_motionEntryResets.fetch_add(1, std::memory_order_relaxed);
}

void NoteWatchedPointMessage() {
    g_watchedPointMessages.fetch_add(1, std::memory_order_relaxed);
}

void NoteWatchedPointHit() {
    g_watchedPointHits.fetch_add(1, std::memory_order_relaxed);
}

void NoteAttachByKey() {
    g_attachmentsByKey.fetch_add(1, std::memory_order_relaxed);
}

// Leaves the total of attachments by key alone, unlike NoteTunedSpawn, which raises its total and
// its refusals in one call.
void NoteAttachmentMissing() {
    g_attachmentsMissing.fetch_add(1, std::memory_order_relaxed);
}

// The flag tells of success but the second count is of refusals, so false is what raises it: calls
// with true, true, false give 3 spawns, 1 refused.
void NoteTunedSpawn(bool spawned) {
    g_tunedSpawns.fetch_add(1, std::memory_order_relaxed);
    if (!spawned) g_tunedSpawnsRefused.fetch_add(1, std::memory_order_relaxed);
}

void NoteItemEventPosted() {
    g_itemEventsPosted.fetch_add(1, std::memory_order_relaxed);
}

// Not a snapshot of one moment: each count is loaded by itself, so while other threads are still
// adding, related figures such as asked and passed may be slightly out of step. They agree once
// the threads that add have finished and been waited for.
Counts Read() {
    Counts counts;
    counts.spawned = g_spawned.load(std::memory_order_relaxed);
    counts.updates = g_updates.load(std::memory_order_relaxed);
    counts.fullUpdates = g_fullUpdates.load(std::memory_order_relaxed);
    counts.selections = g_selections.load(std::memory_order_relaxed);
    counts.enteredWorld = g_enteredWorld.load(std::memory_order_relaxed);
    counts.enterEventsDelivered = g_enterEventsDelivered.load(std::memory_order_relaxed);
    counts.livesEnded = g_livesEnded.load(std::memory_order_relaxed);
    counts.removedFromWorld = g_removedFromWorld.load(std::memory_order_relaxed);
    counts.selectionEvaluations = g_selectionEvaluations.load(std::memory_order_relaxed);
    counts.actionsSelected = g_actionsSelected.load(std::memory_order_relaxed);
    counts.keyedParametersLoaded = g_keyedParametersLoaded.load(std::memory_order_relaxed);
    counts.keyedParametersMissing = g_keyedParametersMissing.load(std::memory_order_relaxed);
    counts.teamRuleAsks = g_teamRuleAsks.load(std::memory_order_relaxed);
    counts.teamRulePasses = g_teamRulePasses.load(std::memory_order_relaxed);
    counts.featureGateAsks = g_featureGateAsks.load(std::memory_order_relaxed);
    counts.featureGateOpens = g_featureGateOpens.load(std::memory_order_relaxed);
    counts.moduleTargetSteps = g_moduleTargetSteps.load(std::memory_order_relaxed);
    counts.moduleTargetGated = g_moduleTargetGated.load(std::memory_order_relaxed);
    counts.lookAheadAimed = g_lookAheadAimed.load(std::memory_order_relaxed);
    counts.motionEntryResets = g_motionEntryResets.load(std::memory_order_relaxed);
    counts.watchedPointMessages = g_watchedPointMessages.load(std::memory_order_relaxed);
    counts.watchedPointHits = g_watchedPointHits.load(std::memory_order_relaxed);
    counts.attachmentsByKey = g_attachmentsByKey.load(std::memory_order_relaxed);
    counts.attachmentsMissing = g_attachmentsMissing.load(std::memory_order_relaxed);
    counts.tunedSpawns = g_tunedSpawns.load(std::memory_order_relaxed);
    counts.tunedSpawnsRefused = g_tunedSpawnsRefused.load(std::memory_order_relaxed);
    counts.itemEventsPosted = g_itemEventsPosted.load(std::memory_order_relaxed);
    // The module arrays share one size, so a single pass copies a slot from each of them.
    for (int32_t kind = 0; kind < kModuleKinds; ++kind) {
        counts.moduleUpdates[kind] = g_moduleUpdates[kind].load(std::memory_order_relaxed);
        counts.modulesBuilt[kind] = g_modulesBuilt[kind].load(std::memory_order_relaxed);
        counts.modulesDestroyed[kind] = g_modulesDestroyed[kind].load(std::memory_order_relaxed);
        counts.moduleQuestions[kind] = g_moduleQuestions[kind].load(std::memory_order_relaxed);
        counts.moduleActivations[kind] = g_moduleActivations[kind].load(std::memory_order_relaxed);
    }
    return counts;
}

// The stores happen one after another, so an add made by another thread meanwhile may survive or
// be wiped. Call it while nothing is being counted. The enter-event listener stays registered, and
// its flag stays set so that it is not registered again.
void Reset() {
    g_spawned.store(0);
    g_updates.store(0);
    g_fullUpdates.store(0);
    g_selections.store(0);
    // The list holds pointers, because atomics cannot be copied. A counter left out of it would
    // carry its value over into the next count.
    for (auto* count : {&g_enteredWorld,          &g_enterEventsDelivered,   &g_livesEnded,
                        &g_removedFromWorld,      &g_selectionEvaluations,   &g_actionsSelected,
                        &g_keyedParametersLoaded, &g_keyedParametersMissing, &g_teamRuleAsks,
                        &g_teamRulePasses,        &g_moduleTargetSteps,      &g_moduleTargetGated,
                        &g_lookAheadAimed,        &g_motionEntryResets,      &g_watchedPointMessages,
                        &g_watchedPointHits,      &g_attachmentsByKey,       &g_attachmentsMissing,
                        &g_tunedSpawns,           &g_tunedSpawnsRefused,     &g_itemEventsPosted,
                        &g_featureGateAsks,       &g_featureGateOpens})
        count->store(0);
    // In this list each array decays to a pointer to its first slot and loses its length, so the
    // inner loop takes the bound from kModuleKinds; an array of another size would not fit here.
    for (auto* counts :
         {g_moduleUpdates, g_modulesBuilt, g_modulesDestroyed, g_moduleQuestions, g_moduleActivations})
        for (int32_t kind = 0; kind < kModuleKinds; ++kind) counts[kind].store(0);
}

}  // namespace CharacterRunCounts
