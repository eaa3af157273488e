/*
 * Keeps a set of function pointers that other code registers, and forwards questions to them. A
 * setter stores a link in an atomic; the matching query loads it once, calls it if it is set, and
 * otherwise gives a fixed fallback. Because the loaded copy is both tested and called, a link
 * replaced in between cannot turn the call into one through null.
 */
#include "entities/appstate/app_state_links.h"

#include <atomic>

namespace {

// Equal keys and this key relate even with no pair table to ask.
constexpr uint64_t kPairWildcardKey = 0xe6f7b419052023cd;

// Each link is read on every name relation test of a pool walk, so none takes a lock.
std::atomic<bool (*)(uint64_t, bool, bool)> g_hasKey{nullptr};
std::atomic<bool (*)(uint64_t, uint64_t)> g_areRelated{nullptr};
std::atomic<void* (*)(int32_t)> g_familyRecord{nullptr};
std::atomic<int32_t (*)(const WorldEntity*)> g_familyKindFlag{nullptr};
std::atomic<GlobalStateByteSource> g_globalStateByte{nullptr};
std::atomic<RegisteredObjectFinder> g_registeredObjects{nullptr};
std::atomic<ModeObjectTest> g_modeObject{nullptr};

// Acquire pairs with the release in Write: a thread that sees a new link also sees what was
// written before it was registered.
template <typename T>
T Read(const std::atomic<T>& link) {
    return link.load(std::memory_order_acquire);
}

template <typename T>
bool Write(std::atomic<T>* link, T value) {
    link->store(value, std::memory_order_release);
    return true;
}

}  // namespace

// The two links are stored one after the other, not as a unit, so a concurrent reader can meet one
// new and one old link.
bool SetPairTableLinks(const PairTableLinks& links) {
    Write(&g_hasKey, links.hasKey);
    return Write(&g_areRelated, links.areRelated);
}

bool SetFamilyALinks(const FamilyALinks& links) {
    Write(&g_familyRecord, links.record);
    return Write(&g_familyKindFlag, links.kindFlag);
}

bool SetGlobalStateByteSource(GlobalStateByteSource source) {
    return Write(&g_globalStateByte, source);
}

bool SetRegisteredObjectFinder(RegisteredObjectFinder finder) {
    return Write(&g_registeredObjects, finder);
}

bool SetModeObjectTest(ModeObjectTest test) {
    return Write(&g_modeObject, test);
}

namespace PairTable {

bool HasKey(uint64_t key, bool first, bool second) {
    const auto hasKey = Read(g_hasKey);
    return hasKey != nullptr && hasKey(key, first, second);
}

// A registered link decides alone. Without one, keys 5 and 5 relate, 5 and 6 do not, and the
// wildcard relates to both.
bool AreKeysRelated(uint64_t a, uint64_t b) {
    if (const auto areRelated = Read(g_areRelated)) return areRelated(a, b);
    return a == b || a == kPairWildcardKey || b == kPairWildcardKey;
}

}  // namespace PairTable

void* GetFamilyARecord(int32_t index) {
    const auto record = Read(g_familyRecord);
    return record != nullptr ? record(index) : nullptr;
}

// The fallback is -1 rather than 0 because AppState::GetEntityKindFlag takes 0 or more as a final
// answer.
int32_t GetFamilyAKindFlag(const WorldEntity* entity) {
    const auto kindFlag = Read(g_familyKindFlag);
    return kindFlag != nullptr ? kindFlag(entity) : -1;
}

uint8_t ReadGlobalStateByte() {
    const GlobalStateByteSource source = Read(g_globalStateByte);
    return source != nullptr ? source() : 0;
}

bool FindRegisteredObject(uint64_t key, uint64_t* value, void** data) {
    const RegisteredObjectFinder finder = Read(g_registeredObjects);
    return finder != nullptr && finder(key, value, data);
}

bool IsModeObjectPresent() {
    const ModeObjectTest test = Read(g_modeObject);
    return test != nullptr && test();
}

// The initialisers follow the member order of AppStateLinks; reordering that struct means
// reordering this list.
AppStateLinks GetAppStateLinks() {
    return {{Read(g_hasKey), Read(g_areRelated)},
            GetWorldPoolWalker(),
            {Read(g_familyRecord), Read(g_familyKindFlag)},
            Read(g_globalStateByte),
            Read(g_registeredObjects),
            Read(g_modeObject)};
}

// Null links are restored too, which brings the fallbacks back.
void RestoreAppStateLinks(const AppStateLinks& links) {
    SetPairTableLinks(links.pairTable);
    SetWorldPoolWalker(links.walker);
    SetFamilyALinks(links.familyA);
    SetGlobalStateByteSource(links.globalStateByte);
    SetRegisteredObjectFinder(links.registeredObjects);
    SetModeObjectTest(links.modeObject);
}
