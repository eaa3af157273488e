#include "engine/platform/store.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<bool> g_notReady{false};
std::atomic<bool> g_hostFlag{false};
std::atomic<bool> g_limitedHost{false};

}  // namespace

StorePlatform* StorePlatform::Construct(void* block) {
    std::memset(block, 0, sizeof(StorePlatform));
    StorePlatform* store = new (block) StorePlatform{};
    store->constructed = true;
    store->hostFlag = g_hostFlag.load();
    store->limitedHost = g_limitedHost.load();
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

void StorePlatform::Shutdown(StorePlatform* store) {
    if (store == nullptr) return;
    store->started = false;
    store->ready = false;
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
}

}  // namespace StoreStandIn

int32_t StorePlatform::GetKind(const StorePlatform*) {
    return 0;
}
