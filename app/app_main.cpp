#include "app/app_main.h"

#include "app/memory/heap_startup.h"
#include "app/memory/memory_regions.h"

#include <new>

#include "engine/engine_main.h"
#include "engine/file_storage.h"
#include "engine/jobs.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "engine/services.h"
#include "engine/store.h"
#include "engine/time.h"
#include "gameplay/gameplay_globals.h"

namespace {

char g_regionCode[4] = {};
const HeapTag kStoreTag = {5, 0};
const int32_t kStartUpHeap = 5;

void StartStorePlatform(int32_t argumentCount, char** arguments) {
    void* block = MemAllocTaggedAligned(sizeof(StorePlatform), &kStoreTag, alignof(StorePlatform));
    StorePlatform* store = block != nullptr ? StorePlatform::Construct(block) : nullptr;
    ServiceLocator::Register(kStoreServiceId, store, store != nullptr ? sizeof(StorePlatform) : 0);
    StorePlatform::Start(store, true, argumentCount, arguments);
}

}  // namespace

PhaseResult* PreParseCommandLine(PhaseResult* out, int32_t, char**) {
    *out = PhaseResult{};
    return out;
}

PhaseResult* AppMain(PhaseResult* out, int32_t argumentCount, char** arguments) {
    *out = PhaseResult{};
    EngineMain::BaseInit(argumentCount, arguments);
    EarlyGameplaySetUp();
    ApplyDefaultMemoryRegionSizes();
    StartUp(argumentCount, arguments);
    HeapScope::Push(&kStartUpHeap);  // current for the rest of start-up
    SetHeap60FlagA();
    g_regionCode[0] = '\0';
    char dataRoot[FileStorage::kMaxPathLength];
    FileStorage::FindDataRoot(argumentCount > 0 ? arguments[0] : nullptr, dataRoot, sizeof(dataRoot));
    FileStorage::CreateService(dataRoot);
    StartStorePlatform(argumentCount, arguments);
    JobSystem::Start();
    return out;
}

char* GetRegionCode() {
    return g_regionCode;
}
