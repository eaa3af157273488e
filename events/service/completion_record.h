#pragma once

// The outcome of one start request: the completion it is told to, the participant's owner,
// the result code and the request slot. Finish tells the engine of a refused request's slot
// and signals the completion.

#include <cstdint>

#include "engine/events/event_completion.h"
#include "engine/events/request_slot.h"
#include "engine/world/entity.h"

struct StartRequest;

// The result codes of a start request; 0 and 1 are success.
enum StartResultCode : int32_t {
    kStartSpawned = 0,
    kStartPending = 1,
    kStartOutranked = 2,
    kStartNotSetUp = 4,
    kStartSuspended = 5,
    kStartNoDefinitionKey = 6,
    kStartNoDefinition = 7,
    kStartUnavailable = 8,
    kStartNoResponseKey = 9,
    kStartQuiet = 10,
    kStartResting = 11,
    kStartNoDetail = 12,
    kStartNoEntry = 13,
    kStartChanceFailed = 14,
    kStartTypeTooHigh = 15,
    kStartIncompleteReference = 16,
    kStartNothingChanged = 17,
    kStartNoOwner = 19,
    kStartAlreadyPerforming = 20,
    kStartExclusivePlaying = 21,
    kStartTeamSuppressed = 22,
    kStartRestricted = 23,
    kStartIdleHeld = 24,
    kStartIdleRefused = 25,
    kStartSessionBusy = 27,
    kStartPlayerRefuses = 28,
    kStartNameFiltered = 29,
    kStartNoResource = 30,
    kStartNoAuthority = 31,
    kStartNoTarget = 32,
    kStartStopped = 34,
};

struct CompletionRecord {
    EventCompletion* completion = nullptr;
    uint64_t eventKey = 0;
    uint8_t handled = 1;
    EntityHandle target;
    const StartRequest* request = nullptr;
    int32_t value = 0;
    EngineRequestSlot* slot = nullptr;
    uint8_t taken = 0;

    // Told the outcome once: a refused request's armed slot reports back and goes idle, then
    // the completion hears the key and the outcome.
    static void Finish(CompletionRecord* record);
    // Records the code and clears the ok flag, then finishes: the refusal path of every step.
    static bool Refuse(CompletionRecord* record, int32_t code);
};

// How many requests ended with each code since the counts were reset (codes 0 to 34).
constexpr int32_t kStartResultCodeCount = 35;
uint64_t StartResultCount(int32_t code);
void ResetStartResultCounts();
