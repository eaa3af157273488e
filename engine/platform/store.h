#pragma once

// The store platform (service 31), offline: it starts without a network or an account,
// keeps what it was handed so callers can read it back, and answers the readiness and
// host questions the start-up asks. Tests tell it, before it is constructed, to report
// "not ready" or a host flag.

#include <cstddef>
#include <cstdint>

constexpr int32_t kStoreServiceId = 31;
constexpr int32_t kStoreStartTextCount = 11;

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

    // Builds the platform in `block` (at least sizeof(StorePlatform) bytes) and returns it.
    static StorePlatform* Construct(void* block);
    static void SetFirstValue(StorePlatform* store, uint64_t value);
    static void SetStartRecord(StorePlatform* store, const StoreStartRecord& record);
    // Offline start: always succeeds, and the platform is ready unless told otherwise.
    static bool Start(StorePlatform* store, bool languageFileMode, int32_t argumentCount, char** arguments);
    static bool IsReady(const StorePlatform* store);
    // Set when the program runs on a host that does its own system checks.
    static bool IsHostFlagSet(const StorePlatform* store);
    static bool IsLimitedHost(const StorePlatform* store);
    static void Shutdown(StorePlatform* store);
    // The kind of store the program runs under (0, 1 or 2); the offline stand-in is kind 0.
    static int32_t GetKind(const StorePlatform* store);
};

// What the next constructed platform reports. Reset puts back: ready, no host flag,
// not limited.
namespace StoreStandIn {
void SetNotReady(bool notReady);
void SetHostFlag(bool set);
void SetLimitedHost(bool limited);
void Reset();
}  // namespace StoreStandIn
