#include "engine/platform/store_api.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>

#include "engine/core/log.h"
#include "engine/jobs/threads.h"
#include "engine/platform/statistics_file.h"
#include "engine/platform/store.h"

namespace {

constexpr int32_t kLogChannel = 1;
constexpr int32_t kCallbackCapacity = 64;
constexpr uint32_t kPayloadCapacity = 256;
constexpr uint64_t kDefaultUserId = 1000001;
constexpr uint32_t kDefaultTicketLength = 240;

// Registration happens from static initialisers, so the registry is built on first use.
struct CallbackRegistry {
    // Recursive: a handler may register or unregister callbacks while it runs.
    std::recursive_mutex mutex;
    std::array<StoreCallback*, kCallbackCapacity> entries{};
};

CallbackRegistry& Registry() {
    static CallbackRegistry registry;
    return registry;
}

struct PendingCallback {
    int32_t id;
    uint32_t size;
    std::array<uint8_t, kPayloadCapacity> payload;
};

struct Dispatcher {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PendingCallback> queue;
    bool stopping = false;
    int32_t delivering = 0;
    ThreadHandle thread = {};

    // The program's end must not find the thread running.
    ~Dispatcher() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        Thread::Close(&thread);
    }
};

Dispatcher& GetDispatcher() {
    static Dispatcher dispatcher;
    return dispatcher;
}

// What the offline store answers; tests and the run set it through StoreStandIn.
struct StandInAnswers {
    std::mutex mutex;
    bool initFails = false;
    uint64_t userId = kDefaultUserId;
    std::string displayName = "Player";
    std::string language = "english";
    uint32_t serverTime = 0;  // 0: the system clock
    uint32_t ticketLength = kDefaultTicketLength;
    bool ticketHandle = true;
};

StandInAnswers& Answers() {
    static StandInAnswers answers;
    return answers;
}

struct StatisticsState {
    std::mutex mutex;
    StoreStatistics values;
    std::string path;
    bool inMemoryOnly = false;
    bool readBack = false;
    bool requested = false;
};

StatisticsState& Statistics() {
    static StatisticsState state;
    return state;
}

std::atomic<bool> g_running{false};
std::atomic<uint32_t> g_applicationId{0};
std::atomic<uint32_t> g_nextTicket{0};
std::atomic<int32_t> g_ticketsIssued{0};
std::atomic<int32_t> g_delivered{0};
std::atomic<int32_t> g_releaseCalls{0};
std::atomic<int32_t> g_serverTimeReads{0};
std::atomic<StoreWarningHook> g_warningHook{nullptr};

StoreUser g_user;
StoreUtils g_utils;
StoreUserStats g_userStats;

void Deliver(const PendingCallback& pending) {
    CallbackRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    for (StoreCallback* callback : registry.entries) {
        if (callback != nullptr && callback->id == pending.id)
            callback->Run(pending.payload.data(), pending.size);
    }
}

void DispatchLoop(void*) {
    Dispatcher& dispatcher = GetDispatcher();
    std::unique_lock lock(dispatcher.mutex);
    while (true) {
        dispatcher.changed.wait(lock, [&] { return dispatcher.stopping || !dispatcher.queue.empty(); });
        if (dispatcher.stopping) return;
        PendingCallback pending = dispatcher.queue.front();
        dispatcher.queue.pop_front();
        ++dispatcher.delivering;
        lock.unlock();
        Deliver(pending);
        g_delivered.fetch_add(1);
        lock.lock();
        --dispatcher.delivering;
        dispatcher.changed.notify_all();
    }
}

void StopDispatcher() {
    Dispatcher& dispatcher = GetDispatcher();
    {
        std::lock_guard lock(dispatcher.mutex);
        dispatcher.stopping = true;
        dispatcher.queue.clear();
    }
    dispatcher.changed.notify_all();
    Thread::Close(&dispatcher.thread);
    std::lock_guard lock(dispatcher.mutex);
    dispatcher.stopping = false;
}

// A statistics file that cannot be written is reported once; the run keeps its values in memory.
bool WriteStatistics(StatisticsState& state) {
    if (state.inMemoryOnly) return false;
    std::string reason;
    if (StatisticsFile::Save(state.path, state.values, &reason)) return true;
    LogToChannel(kLogChannel, "statistics file %s cannot be written (%s); keeping statistics in memory",
                 state.path.c_str(), reason.c_str());
    state.inMemoryOnly = true;
    return false;
}

void ReadStatistics() {
    StatisticsState& state = Statistics();
    std::lock_guard lock(state.mutex);
    state.path = StatisticsFile::DefaultPath(g_applicationId.load());
    state.inMemoryOnly = state.path.empty();
    state.requested = false;
    if (state.inMemoryOnly) {
        LogToChannel(kLogChannel, "no user data directory; keeping statistics in memory");
        state.values = StoreStatistics{};
        return;
    }
    state.readBack = StatisticsFile::Load(state.path, &state.values) == StatisticsFile::LoadResult::kRead;
}

// Ticket bytes: a fixed pattern of the user id and the ticket number, covering every byte value.
void FillTicket(uint8_t* out, uint32_t length, uint64_t userId, uint32_t ticket) {
    for (uint32_t i = 0; i < length; ++i) {
        out[i] = static_cast<uint8_t>((userId >> ((i % 8) * 8)) ^ (ticket * 31u) ^ (i * 7u));
    }
}

}  // namespace

bool StoreUser::LoggedOn() const {
    return g_running.load();
}

uint64_t StoreUser::UserId() const {
    StandInAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    return answers.userId;
}

uint32_t StoreUser::GetAuthSessionTicket(void* buffer, int32_t capacity, uint32_t* length, const void*) {
    if (length != nullptr) *length = 0;
    if (buffer == nullptr || capacity <= 0 || length == nullptr || !g_running.load()) return 0;
    StandInAnswers& answers = Answers();
    std::unique_lock lock(answers.mutex);
    const uint32_t size = std::min(answers.ticketLength, static_cast<uint32_t>(capacity));
    const bool handle = answers.ticketHandle;
    const uint64_t userId = answers.userId;
    lock.unlock();
    const uint32_t ticket = handle ? g_nextTicket.fetch_add(1) + 1 : 0;
    FillTicket(static_cast<uint8_t*>(buffer), size, userId, ticket);
    *length = size;
    if (ticket == 0) return 0;
    g_ticketsIssued.fetch_add(1);
    const AuthTicketResponse response = {ticket, 1};
    StoreApi::PostCallback(kAuthTicketResponseCallbackId, &response, sizeof(response));
    return ticket;
}

uint32_t StoreUtils::GetServerRealTime() const {
    g_serverTimeReads.fetch_add(1);
    StandInAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    if (answers.serverTime != 0) return answers.serverTime;
    return static_cast<uint32_t>(std::time(nullptr));
}

void StoreUtils::SetWarningMessageHook(StoreWarningHook hook) {
    g_warningHook.store(hook);
}

StoreWarningHook StoreUtils::WarningMessageHook() const {
    return g_warningHook.load();
}

bool StoreUserStats::RequestCurrentStats() {
    if (!g_running.load()) return false;
    StatisticsState& state = Statistics();
    std::lock_guard lock(state.mutex);
    state.requested = true;
    return true;
}

bool StoreUserStats::GetStat(const char* name, int32_t* value) const {
    if (name == nullptr || value == nullptr) return false;
    StatisticsState& state = Statistics();
    std::lock_guard lock(state.mutex);
    auto found = state.values.statistics.find(name);
    if (found == state.values.statistics.end()) return false;
    *value = found->second;
    return true;
}

bool StoreUserStats::SetStat(const char* name, int32_t value) {
    if (name == nullptr || name[0] == '\0' || !g_running.load()) return false;
    StatisticsState& state = Statistics();
    std::lock_guard lock(state.mutex);
    state.values.statistics[name] = value;
    return true;
}

bool StoreUserStats::GetAchievement(const char* name, bool* achieved) const {
    if (name == nullptr || achieved == nullptr) return false;
    StatisticsState& state = Statistics();
    std::lock_guard lock(state.mutex);
    auto found = state.values.achievements.find(name);
    if (found == state.values.achievements.end()) return false;
    *achieved = found->second;
    return true;
}

bool StoreUserStats::SetAchievement(const char* name) {
    if (name == nullptr || name[0] == '\0' || !g_running.load()) return false;
    StatisticsState& state = Statistics();
    std::lock_guard lock(state.mutex);
    state.values.achievements[name] = true;
    return true;
}

bool StoreUserStats::ClearAchievement(const char* name) {
    if (name == nullptr || name[0] == '\0' || !g_running.load()) return false;
    StatisticsState& state = Statistics();
    std::lock_guard lock(state.mutex);
    state.values.achievements[name] = false;
    return true;
}

bool StoreUserStats::StoreStats() {
    if (!g_running.load()) return false;
    StatisticsState& state = Statistics();
    std::lock_guard lock(state.mutex);
    return WriteStatistics(state);
}

bool StoreUserStats::ResetAllStats(bool achievementsToo) {
    if (!g_running.load()) return false;
    StatisticsState& state = Statistics();
    std::lock_guard lock(state.mutex);
    for (auto& entry : state.values.statistics) entry.second = 0;
    if (achievementsToo) {
        for (auto& entry : state.values.achievements) entry.second = false;
    }
    return true;
}

namespace StoreApi {

bool Init() {
    if (g_running.load()) return true;
    {
        StandInAnswers& answers = Answers();
        std::lock_guard lock(answers.mutex);
        if (answers.initFails) return false;
    }
    ReadStatistics();
    Dispatcher& dispatcher = GetDispatcher();
    {
        std::lock_guard lock(dispatcher.mutex);
        dispatcher.stopping = false;
    }
    g_delivered.store(0);
    g_serverTimeReads.store(0);
    g_ticketsIssued.store(0);
    const ThreadParams params = {0, 0, -1, 0, "store callbacks"};
    int32_t error = 0;
    if (!CreateThread(&dispatcher.thread, params, &DispatchLoop, nullptr, &error)) {
        LogToChannel(kLogChannel, "store platform: cannot start: no thread to deliver its callbacks (%s)",
                     std::strerror(error));
        return false;
    }
    g_running.store(true);
    return true;
}

void Shutdown() {
    if (!g_running.exchange(false)) return;
    StopDispatcher();
    g_warningHook.store(nullptr);
    StatisticsState& state = Statistics();
    std::lock_guard lock(state.mutex);
    const bool written = WriteStatistics(state);
    LogToChannel(kLogChannel,
                 "store platform: %zu statistics and %zu achievements %s %s (%s at start); %d callbacks "
                 "delivered, %d tickets issued, server time read %d times",
                 state.values.statistics.size(), state.values.achievements.size(),
                 written ? "written to" : "kept in memory, not written to", state.path.c_str(),
                 state.readBack ? "read back" : "none read", g_delivered.load(), g_ticketsIssued.load(),
                 g_serverTimeReads.load());
}

bool IsRunning() {
    return g_running.load();
}

void ReleaseCurrentThreadMemory() {
    g_releaseCalls.fetch_add(1);
}

int32_t ReleaseCallCount() {
    return g_releaseCalls.load();
}

bool IsUserIdValid(uint64_t userId) {
    return userId != 0;
}

void RegisterCallback(StoreCallback* callback, int32_t id) {
    if (callback == nullptr) return;
    CallbackRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    callback->id = id;
    for (StoreCallback*& entry : registry.entries) {
        if (entry == callback) return;
    }
    for (StoreCallback*& entry : registry.entries) {
        if (entry != nullptr) continue;
        entry = callback;
        callback->flags |= StoreCallback::kRegistered;
        return;
    }
}

void UnregisterCallback(StoreCallback* callback) {
    if (callback == nullptr) return;
    CallbackRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    for (StoreCallback*& entry : registry.entries) {
        if (entry == callback) entry = nullptr;
    }
    callback->flags &= static_cast<uint8_t>(~StoreCallback::kRegistered);
}

int32_t PendingCallbackCount() {
    Dispatcher& dispatcher = GetDispatcher();
    std::lock_guard lock(dispatcher.mutex);
    return static_cast<int32_t>(dispatcher.queue.size()) + dispatcher.delivering;
}

void WaitForCallbacks() {
    Dispatcher& dispatcher = GetDispatcher();
    std::unique_lock lock(dispatcher.mutex);
    dispatcher.changed.wait(
        lock, [&] { return !g_running.load() || (dispatcher.queue.empty() && dispatcher.delivering == 0); });
}

StoreUser* User() {
    return g_running.load() ? &g_user : nullptr;
}

StoreUtils* Utils() {
    return g_running.load() ? &g_utils : nullptr;
}

StoreUserStats* UserStats() {
    return g_running.load() ? &g_userStats : nullptr;
}

void* MissingInterface() {
    return nullptr;
}

bool PostCallback(int32_t id, const void* payload, uint32_t size) {
    if (!g_running.load() || size > kPayloadCapacity || (payload == nullptr && size != 0)) return false;
    PendingCallback pending = {id, size, {}};
    if (size != 0) std::memcpy(pending.payload.data(), payload, size);
    Dispatcher& dispatcher = GetDispatcher();
    {
        std::lock_guard lock(dispatcher.mutex);
        dispatcher.queue.push_back(pending);
    }
    dispatcher.changed.notify_all();
    return true;
}

void SetApplicationId(uint32_t applicationId) {
    g_applicationId.store(applicationId);
}

void ResetForTests() {
    Shutdown();
    StandInAnswers& answers = Answers();
    {
        std::lock_guard lock(answers.mutex);
        answers.initFails = false;
        answers.userId = kDefaultUserId;
        answers.displayName = "Player";
        answers.language = "english";
        answers.serverTime = 0;
        answers.ticketLength = kDefaultTicketLength;
        answers.ticketHandle = true;
    }
    g_releaseCalls.store(0);
    g_applicationId.store(0);
}

}  // namespace StoreApi

namespace StoreStandIn {

void SetInitFails(bool fails) {
    StandInAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    answers.initFails = fails;
}

void SetUser(uint64_t userId, const char* displayName) {
    StandInAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    answers.userId = userId;
    answers.displayName = displayName != nullptr ? displayName : "";
}

void SetLanguage(const char* language) {
    StandInAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    answers.language = language != nullptr ? language : "";
}

void SetServerTime(uint32_t secondsSince1970) {
    StandInAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    answers.serverTime = secondsSince1970;
}

void SetAuthTicket(uint32_t length, bool handle) {
    StandInAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    answers.ticketLength = length;
    answers.ticketHandle = handle;
}

bool PostOverlayActivated(bool active) {
    const OverlayActivated payload = {static_cast<uint8_t>(active ? 1 : 0)};
    return StoreApi::PostCallback(kOverlayActivatedCallbackId, &payload, sizeof(payload));
}

std::string DisplayName() {
    StandInAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    return answers.displayName;
}

std::string Language() {
    StandInAnswers& answers = Answers();
    std::lock_guard lock(answers.mutex);
    return answers.language;
}

}  // namespace StoreStandIn
