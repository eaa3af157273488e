#pragma once

// The store platform layer: one static object, built before main, that binds the game to the
// store platform. It registers the ticket-response and overlay callbacks at construction,
// hands the engine the table of the store's accessors and entry points at initialisation,
// keeps an estimate of the store's server time on a thread of its own, asks for an
// authentication ticket (at most three attempts) and submits it on a worker thread, and
// mirrors the overlay's state into the engine's overlay flags. Service 31 drives it.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/jobs/threads.h"
#include "engine/platform/platform_base.h"
#include "engine/platform/platform_interface.h"
#include "engine/platform/platform_services_core.h"
#include "engine/platform/store_api.h"

// The table handed to the engine: slots 1 to 12 the interface accessors (2 the user, 4 the
// utilities, 5 the user statistics), slot 13 unused, slots 14 to 22 the entry points (15 the
// shutdown, 19 and 20 callback registration).
struct PlatformInterfaceTable {
    PlatformTableEntry entries[kPlatformTableSize];
};

PlatformInterfaceTable* GetPlatformInterfaceTable();
PlatformServicesCore* GetPlatformServicesCore();

class SteamPlatform : public PlatformBase {
public:
    static constexpr int32_t kMaxTicketAttempts = 3;
    // More than this many whole clock units between reads of the store's time.
    static constexpr int64_t kServerTimeRefreshUnits = 270000;
    static constexpr uint32_t kServerTimeSleepMs = 2;
    static constexpr int32_t kIdListKind = 4;

    SteamPlatform();
    ~SteamPlatform() override;

    bool Init() override;
    bool Start() override;
    void Shutdown() override;
    void UpdateAuthTicket() override;
    virtual void RequestAuthTicket();
    // Mode 1 when wanted, 2 when not; 0 (never set) asks for no ticket at all.
    void SetAuthTicketMode(bool wanted);
    void FormatAuthTicket() override;
    // Seconds since 1970: the last store time read plus the time since; the local clock
    // while no store time is known.
    int64_t GetServerTime() const;
    void RefreshServerTime(bool force);
    bool IsUserIdValid() const;
    bool IsLoggedOn() const;
    // False for id 0, without asking the engine.
    bool SetPresenceId(uint64_t id);
    int32_t GetIdListCount() const;
    // Writes id i as decimal text into texts[i] (when not null, within capacity bytes) for i
    // below both the count and the list's length.
    void GetIdListTexts(char** texts, int32_t count, int32_t capacity) const;
    void SetAppId(const uint32_t* applicationId);
    void FormatAppId(char* text, int32_t capacity) const;
    int32_t GetAuthTicketMode() const { return ticketMode.load(); }
    bool GetPlatformFlag() const { return platformFlag != 0; }
    bool GetPlatformOrOverrideFlag() const { return platformOrOverrideFlag != 0; }
    bool IsServerTimeKnown() const override { return serverTime.load() != 0; }
    void PostFixedRequest();
    int32_t QueryFurtherInterface() const;

    // Callback 163: counts an attempt and starts the submission worker when a ticket is held.
    void OnAuthTicketResponse(const AuthTicketResponse* payload);
    // Callback 331.
    void OnOverlayActivated(const OverlayActivated* payload);

    // The server-time thread works on service 31's layer; it ends at once when the service is
    // not active.
    static void ServerTimeThread(void* argument);
    static void AuthTicketWorker(void* argument);

    uint32_t TicketLength() const;
    bool IsServerTimeThreadRunning() const { return Thread::IsRunning(&threadHandle); }
    // Counts every server-time thread this layer started.
    int32_t ServerTimeThreadsStarted() const { return threadsStarted_.load(); }

    std::atomic<uint32_t> serverTime{0};
    std::atomic<int64_t> serverTimeStamp{0};
    std::atomic<uint8_t> stop{0};
    ThreadHandle threadHandle = {};

private:
    class TicketResponseCallback : public StoreCallback {
    public:
        explicit TicketResponseCallback(SteamPlatform* owner) : owner_(owner) {}
        void Run(const void* payload, uint32_t size) override;

    private:
        SteamPlatform* owner_;
    };

    class OverlayCallback : public StoreCallback {
    public:
        explicit OverlayCallback(SteamPlatform* owner) : owner_(owner) {}
        void Run(const void* payload, uint32_t size) override;

    private:
        SteamPlatform* owner_;
    };

    void ReadServerTime();
    bool RefreshDue() const;
    void StopThreads();

    TicketResponseCallback ticketResponseCallback_{this};
    OverlayCallback overlayCallback_{this};

public:
    uint32_t applicationId = 0;
    uint64_t gameId = 0;
    uint64_t userId = 0;
    uint8_t platformFlag = 0;
    uint8_t platformOrOverrideFlag = 0;

private:
    // Guards the ticket's length and bytes: the store's answer on the dispatch thread may come
    // before the request has returned.
    mutable std::mutex ticketMutex_;
    uint32_t ticketLength_ = 0;
    // The server time and its stamp change together.
    mutable std::mutex serverTimeMutex_;
    std::mutex workerMutex_;
    ThreadHandle worker_ = {};
    std::atomic<int32_t> threadsStarted_{0};
};

SteamPlatform* GetSteamPlatform();
