#pragma once

// What a level load waits for and reports to, as the engine offers it: the record of the level
// to load, the session's readiness, the preparation, streaming and download services, the
// level-record checks, the target registry, the prompts, the loading object and the engine's
// loading flags. Headless, each answers what was last set (tests set them) and keeps what it
// was told.

#include <cstdint>

// The record of a level a load is for.
struct LoadTarget {
    uint64_t id;
    uint64_t resourceId;  // the level data's resource streamed first; 0 for none
    int32_t kind;
    int32_t value;
    const char* name;  // the text compared with the local user's name; may be null
    uint8_t busy;      // another load holds it
    uint8_t done;
    uint8_t recordMissing;
    uint8_t recordFailed;
    uint8_t pendingItem;  // it still has an item to fetch
    uint8_t entryFlagged;
    int32_t recordKind;
    // What the load told it.
    int32_t abortCount;
    int32_t recordNotices;
};

struct LoadServiceState {
    static constexpr int32_t kMaxPreparationEntries = 10;

    // The session service.
    uint8_t sessionReady;
    uint8_t sessionQueryA;
    uint8_t sessionQueryB;
    // The preparation service: pending entries by name, and the two counts it reports.
    int32_t preparationPending;
    const char* preparationNames[kMaxPreparationEntries];
    uint32_t preparationTotal;
    uint32_t preparationDone;
    uint64_t sampledCount;  // the count the preparation stage samples each update
    // Streaming: whether its query succeeds, its answer otherwise, and what it was asked to load.
    uint8_t streamReady;
    int32_t streamAnswer;
    uint64_t lastStreamedResource;
    int32_t streamRequests;
    // Downloads.
    int32_t downloadPending;
    float downloadProgress;
    // Level records: entries still pending, and whether the completion data reports ready.
    int32_t recordsPending;
    uint8_t completionReady;
    // The target registry: whether it still works on a target, and its progress in percent.
    uint8_t targetInProgress;
    int32_t targetPercent;
    uint64_t registeredTarget;
    int32_t targetQueries;
    // The count of a target's items: whether the engine counts at all, the items still
    // pending, whether it reports the work done, and the flag the load sets when it waits.
    uint8_t countingActive;
    uint32_t countPending;
    uint8_t countWorkDone;
    uint8_t countWaited;
    uint8_t loadingObjectDone;  // the loading object reports its work done
    // Prompts: the one open (0 none), how many were opened, and whether the user dismissed it.
    int32_t openPrompt;
    int32_t promptsOpened;
    uint8_t promptDismissed;
    // The loading object: a stop it reports, and whether the game has taken over.
    uint8_t loadingStopped;
    uint8_t handedOver;
    int32_t loadingCalls;
    int32_t lastLoadingCall[2];
    // Engine flags the loading states read.
    uint8_t engineBusy;        // work the finished rule waits for
    uint8_t quickEnd;          // a load may end with the fade alone
    uint8_t loadingDone;       // set when the overlay ends
    uint8_t overlayWanted;     // the engine asks for the overlay while loading
    uint8_t recordSaysNoWait;  // the engine's record says a load need not wait
    // The local user's name, compared with the target's text.
    const char* localUserName;
    // Announcements made of the target (how many, and the last value).
    int32_t announcements;
    int32_t lastAnnouncedValue;
    int32_t resets;  // engine resets an aborted load asked for
    // Loading events posted (the application state's, service 6's and the global one's).
    int32_t loadingEvents;
    int32_t levelEvents;
};

namespace LoadServices {

LoadServiceState* Get();
// The answers of an idle engine: the session, streaming and completion ready, nothing pending,
// the overlay wanted.
void Reset();

// The calls the loading states make.
void LoadingCall(int32_t first, int32_t second);
bool SessionReady();
bool StreamReady(int32_t* answer);
void StreamResource(uint64_t resourceId);
void RegisterTarget(uint64_t id);
// True while the registry still works on the target it was told of; its progress in percent
// goes to *percent (100 for a target it does not work on).
bool QueryTarget(uint64_t id, int32_t* percent);
void OpenPrompt(int32_t prompt);
void ClosePrompt(int32_t prompt);
void Announce(int32_t value, uint64_t key, bool namesDiffer);
void ResetLoad();

}  // namespace LoadServices
