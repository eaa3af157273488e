#pragma once

// The store platform (service 31), offline: it starts without a network or an account,
// keeps what it was handed so callers can read it back, answers the readiness and host
// questions the start-up asks, and drives the game's store platform layer (registered before
// main) through its initialisation, start, per-frame update and shutdown. Tests tell it,
// before it is constructed, to report "not ready" or a host flag, and set what the store
// answers through StoreStandIn.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PlatformBase;

constexpr int32_t kStoreServiceId = 31;
constexpr int32_t kStoreStartTextCount = 11;

// The service's states: only an active service has a running platform layer.
constexpr int32_t kStoreStateIdle = 0;
constexpr int32_t kStoreStateActive = 1;
constexpr int32_t kStoreStateUnavailable = 2;  // the layer's initialisation failed: it stays inert
constexpr int32_t kStoreStateStopped = 3;

struct StoreStartRecord {
    uint32_t applicationId;
    const char* texts[kStoreStartTextCount];
};

struct StorePlatform {
    bool constructed;
    bool started;
    bool ready;
    bool hostFlag;
    bool limitedHost;
    bool languageFileMode;
    uint64_t firstValue;
    StoreStartRecord startRecord;
    int32_t argumentCount;
    char** arguments;
    std::atomic<int32_t> state;
    PlatformBase* platform;

    // Builds the platform in `block` (at least sizeof(StorePlatform) bytes) and returns it,
    // holding the registered platform layer.
    static StorePlatform* Construct(void* block);
    static void SetFirstValue(StorePlatform* store, uint64_t value);
    static void SetStartRecord(StorePlatform* store, const StoreStartRecord& record);
    // Offline start: always succeeds, and the platform is ready unless told otherwise. Then
    // the layer is initialised and, when that succeeds, the service is active and the layer
    // started; a failed initialisation leaves the service unavailable.
    static bool Start(StorePlatform* store, bool languageFileMode, int32_t argumentCount, char** arguments);
    static bool IsReady(const StorePlatform* store);
    // Set when the program runs on a host that does its own system checks.
    static bool IsHostFlagSet(const StorePlatform* store);
    static bool IsLimitedHost(const StorePlatform* store);
    static int32_t GetState(const StorePlatform* store);
    static PlatformBase* GetPlatform(const StorePlatform* store);
    // Once per frame: the layer's update step while the service is active.
    static void Update(StorePlatform* store);
    // Shuts the layer down (when active) and stops the service.
    static void Shutdown(StorePlatform* store);
    // The kind of store the program runs under (0, 1 or 2); the offline stand-in is kind 0.
    static int32_t GetKind(const StorePlatform* store);

    // Shuts down the layer a service started and did not shut down (a run that ended early).
    static void ShutDownActiveLayer();

    // The game's layer registers its one object from a static initialiser; Construct takes it.
    static void RegisterPlatformObject(PlatformBase* platform);
    static PlatformBase* RegisteredPlatformObject();
    // Tests drive a layer of their own.
    static void SetPlatformObject(StorePlatform* store, PlatformBase* platform);
};

// The two flags the store's overlay sets while it is shown; the game's session-state refresh
// reads them each frame.
struct StoreOverlayFlags {
    std::atomic<uint8_t> shown{0};
    std::atomic<uint8_t> inputHeld{0};
};
StoreOverlayFlags& GetStoreOverlayFlags();

// What the offline store answers, and what it was handed. Reset puts back: ready, no host
// flag, not limited, the store starts, user 1000001 named "Player", language
// "english", the system clock, 240-byte tickets with a handle, submissions accepted, no id
// lists, no key values, overlay flags clear; a running store platform is shut down.
namespace StoreStandIn {
void SetNotReady(bool notReady);
void SetHostFlag(bool set);
void SetLimitedHost(bool limited);
void SetInitFails(bool fails);
void SetUser(uint64_t userId, const char* displayName);
void SetLanguage(const char* language);
// 0: the system clock.
void SetServerTime(uint32_t secondsSince1970);
// The tickets the store hands out next: `length` bytes (0: none) and whether with a handle.
void SetAuthTicket(uint32_t length, bool handle);
void SetTicketSubmissionAnswer(bool accepted);
void SetPlatformFlag(bool set);
void SetIdList(int32_t kind, const std::vector<uint64_t>& ids);
// Raises callback 331 on the dispatch thread; false while the store does not run.
bool PostOverlayActivated(bool active);

std::string DisplayName();
std::string Language();
std::vector<std::string> SubmittedTickets();
std::string KeyValue(const char* key);

void ResetInterfaceAnswers();
void Reset();
}  // namespace StoreStandIn
