#pragma once

// The engine's platform interface: what the engine itself asks of the store platform. The
// game's platform layer hands it, at initialisation, a table of 22 entries (interface
// accessors and entry points, numbered from 1); the engine then calls the store through that
// table. Offline, the answers come from the stand-in (StoreStandIn, engine/platform/store.h).

#include <cstdint>
#include <string>

using PlatformTableEntry = void (*)();

constexpr int32_t kPlatformTableSize = 22;
// Slots the engine calls, numbered from 1.
constexpr int32_t kUserAccessorSlot = 2;
constexpr int32_t kUtilsAccessorSlot = 4;
constexpr int32_t kUserStatsAccessorSlot = 5;
constexpr int32_t kFurtherAccessorSlot = 7;
constexpr int32_t kInitEntrySlot = 14;
constexpr int32_t kShutdownEntrySlot = 15;
constexpr int32_t kRegisterCallbackSlot = 19;
constexpr int32_t kUnregisterCallbackSlot = 20;

class StoreUser;
class StoreUtils;
class StoreUserStats;

class EnginePlatformInterface {
public:
    void SetCommandLine(const char* text);
    const std::string& CommandLine() const { return commandLine_; }
    // Starts the store through the table's init entry; false when a slot the engine calls is
    // empty or the store refuses to start.
    bool Initialise(int32_t applicationId, const PlatformTableEntry* table);
    bool IsInitialised() const;
    uint32_t ApplicationId() const { return applicationId_; }
    uint64_t UserId() const;
    // Kept by the interface until the next call on the same thread's behalf.
    const char* DisplayName();
    const char* LanguageText();
    int32_t IdListCount(int32_t kind) const;
    // 0 outside the list.
    uint64_t IdListEntry(int32_t kind, int32_t index) const;
    bool SetKeyValue(const char* key, const char* value);
    // Set when the program runs on the store's own device.
    bool PlatformFlag() const;

    bool SetStatistic(const char* name, int32_t value);
    bool ClearAchievement(const char* name, int32_t zero);
    bool StoreStatistics();
    void ResetAllStatistics();

    // Submits a ticket text to the offline back end; its answer is set by the stand-in.
    bool SubmitTicketText(const char* text);

    StoreUser* User() const;
    StoreUtils* Utils() const;
    StoreUserStats* UserStats() const;

private:
    std::string commandLine_;
    const PlatformTableEntry* table_ = nullptr;
    uint32_t applicationId_ = 0;
    std::string displayName_;
    std::string language_;
};

EnginePlatformInterface* GetEnginePlatformInterface();
