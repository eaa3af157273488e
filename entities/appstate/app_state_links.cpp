#include "entities/appstate/app_state_links.h"

#include <mutex>

namespace {

// Equal keys and this key relate even with no pair table to ask.
constexpr uint64_t kPairWildcardKey = 0xe6f7b419052023cd;

std::mutex g_mutex;
AppStateLinks g_links = {};

AppStateLinks Links() {
    const std::lock_guard hold(g_mutex);
    return g_links;
}

}  // namespace

bool SetPairTableLinks(const PairTableLinks& links) {
    const std::lock_guard hold(g_mutex);
    g_links.pairTable = links;
    return true;
}

bool SetWorldPoolWalker(WorldPoolWalker walker) {
    const std::lock_guard hold(g_mutex);
    g_links.walker = walker;
    return true;
}

bool SetFamilyALinks(const FamilyALinks& links) {
    const std::lock_guard hold(g_mutex);
    g_links.familyA = links;
    return true;
}

bool SetGlobalStateByteSource(GlobalStateByteSource source) {
    const std::lock_guard hold(g_mutex);
    g_links.globalStateByte = source;
    return true;
}

bool SetRegisteredObjectFinder(RegisteredObjectFinder finder) {
    const std::lock_guard hold(g_mutex);
    g_links.registeredObjects = finder;
    return true;
}

bool SetModeObjectTest(ModeObjectTest test) {
    const std::lock_guard hold(g_mutex);
    g_links.modeObject = test;
    return true;
}

namespace PairTable {

bool HasKey(uint64_t key, bool first, bool second) {
    const PairTableLinks links = Links().pairTable;
    return links.hasKey != nullptr && links.hasKey(key, first, second);
}

bool AreKeysRelated(uint64_t a, uint64_t b) {
    const PairTableLinks links = Links().pairTable;
    if (links.areRelated != nullptr) return links.areRelated(a, b);
    return a == b || a == kPairWildcardKey || b == kPairWildcardKey;
}

}  // namespace PairTable

bool WalkWorldPool(WorldEntityVisitor visit, void* context, std::source_location loc) {
    const WorldPoolWalker walker = Links().walker;
    if (walker == nullptr) return false;
    walker(visit, context, loc);
    return true;
}

void* GetFamilyARecord(int32_t index) {
    const FamilyALinks links = Links().familyA;
    return links.record != nullptr ? links.record(index) : nullptr;
}

int32_t GetFamilyAKindFlag(const WorldEntity* entity) {
    const FamilyALinks links = Links().familyA;
    return links.kindFlag != nullptr ? links.kindFlag(entity) : -1;
}

uint8_t ReadGlobalStateByte() {
    const GlobalStateByteSource source = Links().globalStateByte;
    return source != nullptr ? source() : 0;
}

bool FindRegisteredObject(uint64_t key, uint64_t* value, void** data) {
    const RegisteredObjectFinder finder = Links().registeredObjects;
    return finder != nullptr && finder(key, value, data);
}

bool IsModeObjectPresent() {
    const ModeObjectTest test = Links().modeObject;
    return test != nullptr && test();
}

AppStateLinks GetAppStateLinks() {
    return Links();
}

void RestoreAppStateLinks(const AppStateLinks& links) {
    const std::lock_guard hold(g_mutex);
    g_links = links;
}
