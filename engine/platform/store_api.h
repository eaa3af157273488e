#pragma once

// The store platform's own programming interface, offline: callback objects registered by id
// and delivered on the platform's dispatch thread, the user, utility and user-statistics
// interfaces behind their accessors, and the entry points the engine is handed. Nothing here
// reaches a network; what the "store" answers is set through StoreStandIn (engine/platform/store.h).

#include <cstdint>

constexpr int32_t kAuthTicketResponseCallbackId = 163;
constexpr int32_t kOverlayActivatedCallbackId = 331;
constexpr int32_t kUserStatsReceivedCallbackId = 1101;
constexpr int32_t kUserStatsStoredCallbackId = 1102;
constexpr int32_t kAchievementStoredCallbackId = 1103;

// A callback object: registered for one id, run on the dispatch thread with the payload.
class StoreCallback {
public:
    static constexpr uint8_t kRegistered = 0x01;

    virtual ~StoreCallback() = default;
    virtual void Run(const void* payload, uint32_t size) = 0;

    uint8_t flags = 0;
    int32_t id = 0;
};

// Payload of callback 163.
struct AuthTicketResponse {
    uint32_t ticket;
    int32_t result;  // 1: the ticket is valid
};

// Payload of callback 331.
struct OverlayActivated {
    uint8_t active;
};

using StoreWarningHook = void (*)(int32_t severity, const char* text);

// The logged-on user.
class StoreUser {
public:
    bool LoggedOn() const;
    uint64_t UserId() const;
    // Copies the user's authentication ticket into `buffer` (never more than `capacity`
    // bytes), stores its length and returns its handle; 0 when no ticket could be made.
    // With a handle, callback 163 follows on the dispatch thread.
    uint32_t GetAuthSessionTicket(void* buffer, int32_t capacity, uint32_t* length, const void* identity);
};

class StoreUtils {
public:
    // The store's clock in seconds since 1970.
    uint32_t GetServerRealTime() const;
    void SetWarningMessageHook(StoreWarningHook hook);
    StoreWarningHook WarningMessageHook() const;
};

// Statistics and achievements by API name, kept in the statistics file (read at Init, written
// by StoreStats and at Shutdown).
class StoreUserStats {
public:
    bool RequestCurrentStats();
    bool GetStat(const char* name, int32_t* value) const;
    bool SetStat(const char* name, int32_t value);
    // False for a name the store has never heard of.
    bool GetAchievement(const char* name, bool* achieved) const;
    bool SetAchievement(const char* name);
    bool ClearAchievement(const char* name);
    // Writes the file; false when it could not be written (the values stay in memory).
    bool StoreStats();
    bool ResetAllStats(bool achievementsToo);
};

namespace StoreApi {

// Entry points.
// Starts the platform: reads the statistics file and starts the dispatch thread. False when
// the store is told to refuse (nothing then runs).
bool Init();
// Writes the statistics file, stops the dispatch thread (callbacks not yet delivered are
// dropped) and forgets the warning hook.
void Shutdown();
bool IsRunning();
// Gives back what the calling thread's last calls used; the offline store keeps nothing per
// thread, so it only counts the calls.
void ReleaseCurrentThreadMemory();
// Any id but 0.
bool IsUserIdValid(uint64_t userId);
// Sets the callback's id and registered bit; from then on callbacks of that id reach it.
void RegisterCallback(StoreCallback* callback, int32_t id);
// Clears the registered bit. Once it returns, the callback is not running and never runs
// again.
void UnregisterCallback(StoreCallback* callback);
int32_t PendingCallbackCount();
// Returns once every callback posted so far has been delivered.
void WaitForCallbacks();

// Accessors: the interface while the platform runs, else null. The platform has no interface
// behind the further accessor slots, which answer null.
StoreUser* User();
StoreUtils* Utils();
StoreUserStats* UserStats();
void* MissingInterface();

// Queues a callback for the dispatch thread (payload copied, at most 256 bytes); false
// while the platform does not run.
bool PostCallback(int32_t id, const void* payload, uint32_t size);

int32_t ReleaseCallCount();

// The application whose statistics file Init reads (the engine passes it before Init).
void SetApplicationId(uint32_t applicationId);

// Shuts the platform down and puts every answer back to its default.
void ResetForTests();

}  // namespace StoreApi
