#include "engine/platform/store.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/platform/platform_base.h"
#include "engine/platform/store_api.h"

namespace {

std::atomic<bool> g_notReady{false};
std::atomic<bool> g_hostFlag{false};
std::atomic<bool> g_limitedHost{false};
constinit std::atomic<PlatformBase*> g_platformObject{nullptr};
// The layer a service started and has not shut down yet.
constinit std::atomic<PlatformBase*> g_activeLayer{nullptr};
StoreOverlayFlags g_overlayFlags;
std::once_flag g_exitHookOnce;

// A run that ends on a failed start-up step never reaches the shutdown: the threads of the
// layer and of the store are still stopped before the program's objects go away.
void ShutDownAtExit() {
    StorePlatform::ShutDownActiveLayer();
    StoreApi::Shutdown();
}

}  // namespace

StorePlatform* StorePlatform::Construct(void* block) {
    std::memset(block, 0, sizeof(StorePlatform));
    StorePlatform* store = new (block) StorePlatform{};
    store->constructed = true;
    store->hostFlag = g_hostFlag.load();
    store->limitedHost = g_limitedHost.load();
    store->platform = g_platformObject.load();
    return store;
}

void StorePlatform::SetFirstValue(StorePlatform* store, uint64_t value) {
    if (store != nullptr) store->firstValue = value;
}

void StorePlatform::SetStartRecord(StorePlatform* store, const StoreStartRecord& record) {
    if (store != nullptr) store->startRecord = record;
}

bool StorePlatform::Start(StorePlatform* store, bool languageFileMode, int32_t argumentCount,
                          char** arguments) {
    if (store == nullptr) return false;
    store->languageFileMode = languageFileMode;
    store->argumentCount = argumentCount;
    store->arguments = arguments;
    store->started = true;
    store->ready = !g_notReady.load();
    if (store->platform == nullptr || store->state.load() == kStoreStateActive) return true;
    if (!store->platform->Init()) {
        store->state.store(kStoreStateUnavailable);
        return true;
    }
    // Active before the layer starts: its threads ask for the state as they begin.
    store->state.store(kStoreStateActive);
    std::call_once(g_exitHookOnce, [] { std::atexit(&ShutDownAtExit); });
    g_activeLayer.store(store->platform);
    store->platform->Start();
    return true;
}

bool StorePlatform::IsReady(const StorePlatform* store) {
    return store != nullptr && store->started && store->ready;
}

bool StorePlatform::IsHostFlagSet(const StorePlatform* store) {
    return store != nullptr && store->hostFlag;
}

bool StorePlatform::IsLimitedHost(const StorePlatform* store) {
    return store != nullptr && store->limitedHost;
}

int32_t StorePlatform::GetState(const StorePlatform* store) {
    return store != nullptr ? store->state.load() : kStoreStateIdle;
}

PlatformBase* StorePlatform::GetPlatform(const StorePlatform* store) {
    return store != nullptr ? store->platform : nullptr;
}

void StorePlatform::Update(StorePlatform* store) {
    if (GetState(store) != kStoreStateActive || store->platform == nullptr) return;
    store->platform->UpdateAuthTicket();
}

void StorePlatform::Shutdown(StorePlatform* store) {
    if (store == nullptr) return;
    if (store->state.load() == kStoreStateActive && store->platform != nullptr) {
        PlatformBase* expected = store->platform;
        g_activeLayer.compare_exchange_strong(expected, nullptr);
        store->platform->Shutdown();
    }
    if (store->state.load() != kStoreStateIdle) store->state.store(kStoreStateStopped);
    store->started = false;
    store->ready = false;
}

void StorePlatform::ShutDownActiveLayer() {
    if (PlatformBase* layer = g_activeLayer.exchange(nullptr)) layer->Shutdown();
}

void StorePlatform::RegisterPlatformObject(PlatformBase* platform) {
    g_platformObject.store(platform);
}

PlatformBase* StorePlatform::RegisteredPlatformObject() {
    return g_platformObject.load();
}

void StorePlatform::SetPlatformObject(StorePlatform* store, PlatformBase* platform) {
    if (store != nullptr) store->platform = platform;
}

StoreOverlayFlags& GetStoreOverlayFlags() {
    return g_overlayFlags;
}

namespace StoreStandIn {

void SetNotReady(bool notReady) {
    g_notReady.store(notReady);
}
void SetHostFlag(bool set) {
    g_hostFlag.store(set);
}
void SetLimitedHost(bool limited) {
    g_limitedHost.store(limited);
}

void Reset() {
    g_notReady.store(false);
    g_hostFlag.store(false);
    g_limitedHost.store(false);
    StorePlatform::ShutDownActiveLayer();
    StoreApi::ResetForTests();
    ResetInterfaceAnswers();
    g_overlayFlags.shown.store(0);
    g_overlayFlags.inputHeld.store(0);
}

}  // namespace StoreStandIn

int32_t StorePlatform::GetKind(const StorePlatform*) {
    return 0;
}
