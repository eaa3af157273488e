/*
 * Connects the game to the store client. Init fills a function table, hands it to the engine
 * interface and reads the flags and language; Start then launches the server-time thread and
 * copies the user's identity. That thread refreshes a time and its stamp under one mutex, and
 * GetServerTime counts on from the pair. Ticket work passes from UpdateAuthTicket to the store's
 * response callback and then to a worker thread, with ticketState carrying the outcome back.
 * Shutdown ends the time thread before it calls the store's shutdown entry, and joins the worker
 * last.
 */
#include "platform/steam/steam_platform.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/data/localization.h"
#include "engine/memory/memory.h"
#include "engine/platform/os.h"
#include "engine/platform/store.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kPlatformHeap = 7;
constexpr uint32_t kThreadStackSize = 0x8000;
constexpr const char* kServerTimeThreadName = "store server time";
constexpr const char* kTicketWorkerName = "store ticket submission";
constexpr const char* kOverrideVariable = "GAME_STORE_PLATFORM_OVERRIDE";
constexpr const char* kPresenceKey = "presence_code";
constexpr int32_t kLanguageFallback = 1;
constexpr uint64_t kGameIdMask = 0xffffff;
constexpr uint64_t kFixedRequestKeyA = 0xc17ffbd909388e04ull;
constexpr uint64_t kFixedRequestKeyB = 0x0090cfb07d5e270cull;

PlatformInterfaceTable g_table = {};
PlatformServicesCore g_core;

// The cast drops the function's signature, so whoever calls an entry must first cast it back to
// the exact type, as CallShutdownEntry does.
template <typename Function>
PlatformTableEntry Entry(Function function) {
    return reinterpret_cast<PlatformTableEntry>(function);
}

void IgnoreWarning(int32_t, const char*) {}

void FillPlatformInterfaceTable(PlatformInterfaceTable* table) {
    // Slots count from 1 and the array from 0. The placeholder goes in first and the real
    // accessors overwrite it; in the other order they would be lost.
    for (int32_t slot = 1; slot <= 12; ++slot) table->entries[slot - 1] = Entry(&StoreApi::MissingInterface);
    table->entries[kUserAccessorSlot - 1] = Entry(&StoreApi::User);
    table->entries[kUtilsAccessorSlot - 1] = Entry(&StoreApi::Utils);
    table->entries[kUserStatsAccessorSlot - 1] = Entry(&StoreApi::UserStats);
    table->entries[kInitEntrySlot - 1] = Entry(&StoreApi::Init);
    table->entries[kShutdownEntrySlot - 1] = Entry(&StoreApi::Shutdown);
    // Index 15 is slot 16 in the counting used above.
    table->entries[15] = Entry(&StoreApi::IsRunning);
    table->entries[16] = Entry(&StoreApi::IsUserIdValid);
    table->entries[17] = Entry(&StoreApi::PostCallback);
    table->entries[kRegisterCallbackSlot - 1] = Entry(&StoreApi::RegisterCallback);
    table->entries[kUnregisterCallbackSlot - 1] = Entry(&StoreApi::UnregisterCallback);
    table->entries[20] = Entry(&StoreApi::PendingCallbackCount);
    table->entries[21] = Entry(&StoreApi::WaitForCallbacks);
}

bool OverrideIsOn() {
    const char* value = std::getenv(kOverrideVariable);
    if (value == nullptr) return false;
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "%s", value);
    // Only the first character decides: "0" and "01" leave the override off, "1" and "yes" turn it
    // on.
    return buffer[0] != '0';
}

StorePlatform* StoreService() {
    return ServiceLocator::GetAs<StorePlatform>(kStoreServiceId);
}

// The layer service 31 drives, when the service is active.
SteamPlatform* ActiveLayer() {
    const StorePlatform* store = StoreService();
    if (StorePlatform::GetState(store) != kStoreStateActive) return nullptr;
    // The cast gives null when the service drives another kind of platform, so callers must test
    // the result.
    return dynamic_cast<SteamPlatform*>(StorePlatform::GetPlatform(store));
}

void CallShutdownEntry() {
    // The entry is null until Init has filled the table, so a shutdown without an Init makes no
    // call.
    if (g_table.entries[kShutdownEntrySlot - 1] == nullptr) return;
    reinterpret_cast<void (*)()>(g_table.entries[kShutdownEntrySlot - 1])();
}

}  // namespace

PlatformInterfaceTable* GetPlatformInterfaceTable() {
    return &g_table;
}

PlatformServicesCore* GetPlatformServicesCore() {
    return &g_core;
}

void SteamPlatform::TicketResponseCallback::Run(const void* payload, uint32_t size) {
    // A payload shorter than the structure is dropped, since reading it would run past its end.
    if (size >= sizeof(AuthTicketResponse))
        owner_->OnAuthTicketResponse(static_cast<const AuthTicketResponse*>(payload));
}

void SteamPlatform::OverlayCallback::Run(const void* payload, uint32_t size) {
    if (size >= sizeof(OverlayActivated))
        owner_->OnOverlayActivated(static_cast<const OverlayActivated*>(payload));
}

// For the global layer at the end of the file this runs during static initialisation, so the
// callbacks are registered before Init is called.
SteamPlatform::SteamPlatform() {
    Check(reinterpret_cast<uintptr_t>(&threadHandle) % 16 == 0, "thread handle aligned to 16");
    StoreApi::RegisterCallback(&ticketResponseCallback_, kAuthTicketResponseCallbackId);
    StoreApi::RegisterCallback(&overlayCallback_, kOverlayActivatedCallbackId);
}

SteamPlatform::~SteamPlatform() {
    // The registered flag is tested so that a callback is not unregistered twice.
    if ((overlayCallback_.flags & StoreCallback::kRegistered) != 0)
        StoreApi::UnregisterCallback(&overlayCallback_);
    if ((ticketResponseCallback_.flags & StoreCallback::kRegistered) != 0) {
        StoreApi::UnregisterCallback(&ticketResponseCallback_);
    }
    // A layer that was never shut down must not leave a thread running on a gone object.
    StopThreads();
}

bool SteamPlatform::Init() {
    FillPlatformInterfaceTable(&g_table);
    EnginePlatformInterface* engine = GetEnginePlatformInterface();
    engine->SetCommandLine(OsGetCommandLine());
    const StorePlatform* store = StoreService();
    const int32_t applicationIdOfStore =
        store != nullptr ? static_cast<int32_t>(store->startRecord.applicationId) : 0;
    initialised = engine->Initialise(applicationIdOfStore, g_table.entries) ? 1 : 0;
    // initialised stays 0 after a failure, and Start then refuses to run.
    if (initialised == 0) return false;
    // The hook discards the store's warnings until Shutdown takes it out again.
    if (StoreUtils* utils = engine->Utils()) utils->SetWarningMessageHook(&IgnoreWarning);
    const bool override = OverrideIsOn();
    platformFlag = engine->PlatformFlag() ? 1 : 0;
    // One of the three is enough to set this flag, while platformFlag keeps the engine's answer
    // alone.
    platformOrOverrideFlag = (platformFlag != 0 || override || StorePlatform::IsLimitedHost(store)) ? 1 : 0;
    HeapScope::Push(&kPlatformHeap);
    languageId = LanguageIdFromName(engine->LanguageText(), kLanguageFallback);
    HeapScope::Pop();
    StoreApi::ReleaseCurrentThreadMemory();
    return true;
}

bool SteamPlatform::Start() {
    if (startRefused != 0 || initialised == 0) return false;
    StartStep();
    // Must come before the thread is created: after an earlier Shutdown the flag is still 1, and a
    // new thread would leave its loop at the first test.
    stop.store(0);
    // A second Start keeps a thread that is still running instead of adding another.
    if (!Thread::IsRunning(&threadHandle)) {
        // A thread that already ended (its service was not active) gives its handle back first.
        Thread::Release(&threadHandle);
        const ThreadParams params = {kThreadStackSize, -1, 1, 0, kServerTimeThreadName};
        // The thread gets no argument because it looks its layer up through the store service.
        if (CreateThread(&threadHandle, params, &SteamPlatform::ServerTimeThread, nullptr))
            threadsStarted_.fetch_add(1);
    }
    EnginePlatformInterface* engine = GetEnginePlatformInterface();
    // Keeps the low 24 bits: 0x1000005 becomes 5.
    gameId = engine->ApplicationId() & kGameIdMask;
    userId = engine->UserId();
    std::snprintf(displayName, kDisplayNameCapacity, "%.128s", engine->DisplayName());
    std::snprintf(userIdText, kUserIdTextCapacity, "%" PRIu64, userId);
    g_core.Start();
    StoreApi::ReleaseCurrentThreadMemory();
    return true;
}

// Reads the time once at once, then wakes after each sleep and asks again only when the last
// answer is old enough. The stop flag is seen only between sleeps, so joining this thread can take
// a full sleep interval.
void SteamPlatform::ServerTimeThread(void*) {
    ThreadBodyBegin();
    if (SteamPlatform* self = ActiveLayer()) {
        if (self->IsAvailable()) self->ReadServerTime();
        SleepMs(kServerTimeSleepMs);
        while (self->stop.load() == 0) {
            if (self->IsAvailable() && self->RefreshDue()) self->ReadServerTime();
            SleepMs(kServerTimeSleepMs);
        }
    }
    ThreadBodyEnd();
}

bool SteamPlatform::RefreshDue() const {
    std::lock_guard lock(serverTimeMutex_);
    // The age must exceed the interval; an age exactly equal to it is not yet due.
    return FrameState::PlatformTime() - serverTimeStamp.load() > (kServerTimeRefreshUnits << 32);
}

// The store's time only grows: an equal or earlier answer changes nothing.
void SteamPlatform::ReadServerTime() {
    StoreUtils* utils = GetEnginePlatformInterface()->Utils();
    if (utils == nullptr) return;
    // The lock keeps time and stamp a matching pair for GetServerTime. RefreshDue has released it
    // by now, so two threads may both find a refresh due; the second read then goes through the
    // same test for a later time.
    std::lock_guard lock(serverTimeMutex_);
    const uint32_t now = utils->GetServerRealTime();
    // The stamp also stays old here, so a refresh that was due remains due and the next pass asks
    // again.
    if (now <= serverTime.load()) return;
    serverTime.store(now);
    serverTimeStamp.store(FrameState::PlatformTime());
}

void SteamPlatform::RefreshServerTime(bool force) {
    if (!IsAvailable()) return;
    // force skips the age test but not the availability test above.
    if (force || RefreshDue()) ReadServerTime();
}

// Whole seconds in 64 bits: seconds since 1970 do not fit a float's 24 bits exactly.
int64_t SteamPlatform::GetServerTime() const {
    if (!IsServerTimeKnown()) return GenericServerTime();
    std::lock_guard lock(serverTimeMutex_);
    const GameTime elapsed = FrameState::PlatformTime() - serverTimeStamp.load();
    // The division drops the fraction: a stored time of 1000 with 2.5 seconds elapsed gives 1002.
    return static_cast<int64_t>(serverTime.load()) + elapsed / kTimeUnitsPerSecond;
}

// Meant to be called repeatedly: a failed ticket is requested again on a later call until the
// attempts run out. Nothing is requested while the mode is 0, a ticket is pending or the work is
// finished.
void SteamPlatform::UpdateAuthTicket() {
    g_core.Step();
    if (ticketMode.load() == 0 || ticketState.load() == kTicketPending || ticketFinished.load() != 0) return;
    if (ticketAttempts.load() >= kMaxTicketAttempts) return;
    // Set before the request, because RequestAuthTicket may store kTicketFailed at once; setting
    // it afterwards would hide that failure and block the retry.
    ticketState.store(kTicketPending);
    RequestAuthTicket();
}

void SteamPlatform::RequestAuthTicket() {
    StoreUser* user = GetEnginePlatformInterface()->User();
    std::lock_guard lock(ticketMutex_);
    // Cleared first, so that a response arriving after a failed request finds length 0 and is
    // ignored.
    ticketLength_ = 0;
    const uint32_t handle =
        user != nullptr ? user->GetAuthSessionTicket(ticketBytes, kTicketCapacity, &ticketLength_, nullptr)
                        : 0;
    if (ticketLength_ != 0 && handle != 0) return;  // pending until the store answers
    // An immediate refusal is counted here; a request the store accepts is counted when its
    // response arrives.
    ticketAttempts.fetch_add(1);
    ticketState.store(kTicketFailed);
}

uint32_t SteamPlatform::TicketLength() const {
    std::lock_guard lock(ticketMutex_);
    return ticketLength_;
}

void SteamPlatform::SetAuthTicketMode(bool wanted) {
    // Both answers differ from the initial check's 0, so either one lets UpdateAuthTicket go
    // ahead.
    ticketMode.store(wanted ? 1 : 2);
}

void SteamPlatform::OnAuthTicketResponse(const AuthTicketResponse*) {
    if (TicketLength() == 0) return;
    ThreadBodyBegin();
    ticketAttempts.fetch_add(1);
    {
        // The worker's handle is kept, so that it is joined: here before the next, or at shutdown.
        std::lock_guard lock(workerMutex_);
        // Joining the previous worker keeps at most one running, but holds up this callback until
        // that one has ended.
        Thread::Release(&worker_);
        const ThreadParams params = {kThreadStackSize, 1, -1, 1, kTicketWorkerName};
        // The worker uses this object directly, so the layer has to join it before going away.
        CreateThread(&worker_, params, &SteamPlatform::AuthTicketWorker, this);
    }
    ThreadBodyEnd();
}

void SteamPlatform::AuthTicketWorker(void* argument) {
    ThreadBodyBegin();
    if (auto* self = static_cast<SteamPlatform*>(argument)) {
        // Either result ends the pending state, and a failure opens the way for another request.
        self->ticketState.store(self->SubmitAuthTicket() ? kTicketSubmitted : kTicketFailed);
    }
    ThreadBodyEnd();
}

// Two hexadecimal digits for each byte taken unsigned, in a text that holds a whole ticket.
void SteamPlatform::FormatAuthTicket() {
    char text[kTicketTextCapacity] = {};
    {
        std::lock_guard lock(ticketMutex_);
        const uint32_t length = std::min<uint32_t>(ticketLength_, kTicketCapacity);
        // Byte 0x0a at index 1 writes "0a" at offset 2. The size 3 leaves room for the terminator,
        // which the next byte's digits overwrite.
        for (uint32_t i = 0; i < length; ++i) std::snprintf(text + 2 * i, 3, "%02x", ticketBytes[i]);
    }
    // Passed on after the ticket mutex is released, since the text is already a local copy.
    SetAuthTicketText(text);
}

void SteamPlatform::OnOverlayActivated(const OverlayActivated* payload) {
    ThreadBodyBegin();
    // Any nonzero value becomes 1, so the layer and the shared overlay flags hold the same 0 or 1.
    const uint8_t active = payload->active != 0 ? 1 : 0;
    overlayActive.store(active);
    StoreOverlayFlags& flags = GetStoreOverlayFlags();
    flags.shown.store(active);
    flags.inputHeld.store(active);
    ThreadBodyEnd();
}

bool SteamPlatform::IsUserIdValid() const {
    return StoreApi::IsUserIdValid(userId);
}

bool SteamPlatform::IsLoggedOn() const {
    const StoreUser* user = GetEnginePlatformInterface()->User();
    // Without a user interface the answer is not logged on.
    return user != nullptr && user->LoggedOn();
}

bool SteamPlatform::SetPresenceId(uint64_t id) {
    if (id == 0) return false;
    char digits[17];
    // Padded to 16 digits: 0x1f gives "#000000000000001f", 17 characters that with the terminator
    // fill value exactly.
    std::snprintf(digits, sizeof(digits), "%016" PRIx64, id);
    char value[18];
    std::snprintf(value, sizeof(value), "#%s", digits);
    HeapScope::Push(&kPlatformHeap);
    const bool answer = GetEnginePlatformInterface()->SetKeyValue(kPresenceKey, value);
    HeapScope::Pop();
    StoreApi::ReleaseCurrentThreadMemory();
    return answer;
}

int32_t SteamPlatform::GetIdListCount() const {
    return GetEnginePlatformInterface()->IdListCount(kIdListKind);
}

void SteamPlatform::GetIdListTexts(char** texts, int32_t count, int32_t capacity) const {
    if (texts == nullptr || capacity <= 0) return;
    const EnginePlatformInterface* engine = GetEnginePlatformInterface();
    // The list may be shorter than the caller's array; texts beyond its end are left as they were.
    const int32_t available = std::min(count, engine->IdListCount(kIdListKind));
    for (int32_t i = 0; i < available; ++i) {
        // A null pointer skips that entry without shifting the later ones.
        if (texts[i] == nullptr) continue;
        std::snprintf(texts[i], static_cast<size_t>(capacity), "%" PRIu64,
                      engine->IdListEntry(kIdListKind, i));
    }
}

void SteamPlatform::SetAppId(const uint32_t* id) {
    // A null pointer keeps the earlier id.
    if (id != nullptr) applicationId = *id;
}

void SteamPlatform::FormatAppId(char* text, int32_t capacity) const {
    if (text == nullptr || capacity <= 0) return;
    // Text that does not fit is cut off but still terminated.
    std::snprintf(text, static_cast<size_t>(capacity), "%u", applicationId);
}

void SteamPlatform::PostFixedRequest() {
    // Starts zeroed, so fields not set below are sent as 0.
    PlatformRequest request = {};
    request.kind = 1;
    request.code = 6;
    request.keyA = kFixedRequestKeyA;
    request.keyB = kFixedRequestKeyB;
    PostRequest(request, 0);
}

// Nothing stands behind accessor slot 7 here, so there is never an answer but 0.
int32_t SteamPlatform::QueryFurtherInterface() const {
    // Covers a call made before Init has filled the table.
    if (g_table.entries[kFurtherAccessorSlot - 1] == nullptr) return 0;
    void* further = reinterpret_cast<void* (*)()>(g_table.entries[kFurtherAccessorSlot - 1])();
    return further == nullptr ? 0 : 1;
}

void SteamPlatform::StopThreads() {
    // The flag must be set before the join, or the time thread would keep looping and the join
    // would not return.
    stop.store(1);
    if (threadHandle.impl != nullptr) Thread::Release(&threadHandle);
    std::lock_guard lock(workerMutex_);
    Thread::Release(&worker_);
}

void SteamPlatform::Shutdown() {
    stop.store(1);
    // Joined while the store is still up, because the thread calls into its utilities.
    if (threadHandle.impl != nullptr) Thread::Release(&threadHandle);
    g_core.Stop();
    // The hook is removed before the shutdown entry runs, while the utilities can still be asked
    // for.
    if (StoreUtils* utils = GetEnginePlatformInterface()->Utils()) utils->SetWarningMessageHook(nullptr);
    CallShutdownEntry();
    // With the dispatch thread stopped, no new worker can start: the last one is joined.
    std::lock_guard lock(workerMutex_);
    Thread::Release(&worker_);
}

namespace {

SteamPlatform g_steamPlatform;
// Declared after the layer, so the layer is constructed before its address is registered; the
// comma expression only turns the call into an initialiser.
const bool g_registered = (StorePlatform::RegisterPlatformObject(&g_steamPlatform), true);

}  // namespace

// The layer is a static object of this unit, so initialisers in other units must not rely on it
// being constructed yet.
SteamPlatform* GetSteamPlatform() {
    (void)g_registered;
    return &g_steamPlatform;
}
