/*
 * Runs the game's start-up as a fixed chain of numbered stages in GameMain and undoes it in
 * ReleaseGameBuild. The stages share g_state, the service locator's ids and g_made, the list of
 * allocated objects with the heap, size and destructor needed to give them back. Data files read
 * in stage 2 supply settings at once and the world's content in stage 33. Later stages lean on
 * earlier ones: stage 19 checks for stage 12's definition list, and the background job of stage 18
 * needs stage 16's service 11 and is waited for at the end. A quit request seen between stages
 * leaves early through Stop.
 */
#include "app/game_main.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <source_location>

#include "animation/animation_jobs.h"
#include "app/app_create.h"
#include "app/frame/frame_job.h"
#include "app/measure/measurement_run.h"
#include "app/memory/memory_menu.h"
#include "app/platform/collision_group_filter.h"
#include "app/render/query_batch.h"
#include "app/spawn_hooks.h"
#include "app/start_by_name.h"
#include "app/world_from_data.h"
#include "camera/camera_slot.h"
#include "character/core/character_slot_registry.h"
#include "debug/debug_menu_builders.h"
#include "debug/entry_pages.h"
#include "engine/camera/camera_system.h"
#include "engine/core/assert.h"
#include "engine/core/background_preparation.h"
#include "engine/core/game_slots.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/quit.h"
#include "engine/core/random.h"
#include "engine/core/record_table_service.h"
#include "engine/core/scoped_service.h"
#include "engine/core/services.h"
#include "engine/core/set_up_marker_service.h"
#include "engine/core/start_up_switches.h"
#include "engine/core/startable_service.h"
#include "engine/core/time.h"
#include "engine/core/tracking_scope.h"
#include "engine/data/configuration.h"
#include "engine/data/data_loader.h"
#include "engine/data/data_service.h"
#include "engine/data/engine_bus.h"
#include "engine/data/file_storage.h"
#include "engine/data/keyed_entries.h"
#include "engine/data/location_manager.h"
#include "engine/data/settings.h"
#include "engine/data/start_entries.h"
#include "engine/data/start_groups.h"
#include "engine/data/start_requests.h"
#include "engine/effects/wound_effects.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_shortage.h"
#include "engine/memory/zone_scope.h"
#include "engine/menu/menu.h"
#include "engine/platform/identity.h"
#include "engine/platform/session.h"
#include "engine/platform/stats_service.h"
#include "engine/platform/store.h"
#include "engine/points/point_test_registry.h"
#include "engine/render/effect_layers.h"
#include "engine/render/effect_service.h"
#include "engine/script/rpc_endpoint.h"
#include "engine/script/script_native.h"
#include "engine/script/startup_script.h"
#include "engine/spatial/physics_service.h"
#include "engine/spatial/stage_notify_service.h"
#include "engine/spatial/stage_world_service.h"
#include "engine/startup/build_objects.h"
#include "engine/startup/engine_main.h"
#include "engine/startup/startup_registries.h"
#include "engine/tick/tick_scheduler.h"
#include "engine/world/spawn_hooks.h"
#include "engine/world/template_service.h"
#include "engine/world/type_filter.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "entities/appstate/name_resolution.h"
#include "entities/entity_type_tables.h"
#include "entities/types/collection_table.h"
#include "entities/types/definition_preloader.h"
#include "entities/types/door/door_registry.h"
#include "entities/types/startup_records.h"
#include "events/effect_layer_driver.h"
#include "events/event_service.h"
#include "families/entity/family_a_registry.h"
#include "gameplay/definition_list.h"
#include "gameplay/gameplay_globals.h"
#include "gameplay/target_point_providers.h"
#include "gameplay/weighted_picks.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/area_records.h"
#include "options/definition_readers.h"
#include "options/frame_state.h"
#include "options/option_pages.h"
#include "options/parameter_table.h"
#include "options/player_record80.h"
#include "options/player_slots.h"
#include "options/sphere_volumes.h"
#include "options/team_index.h"
#include "platform/lighting/device_output_set.h"
#include "platform/platform_services.h"
#include "targeting/candidate_queries.h"
#include "targeting/pointquery/dynamic_point_pool.h"
#include "world/tracker/player_threat_record.h"
#include "world/world_controller.h"
#include "world/world_entity_manager.h"
#include "world/world_update.h"

namespace {

// HeapScope::Push and the loader's parameters take the address of a heap id, not its value. Static
// storage keeps that address valid however long it is held.
const int32_t kBuildHeap = 5;
const int32_t kDataHeap = 18;
const int32_t kLoaderHeap = 22;
const int32_t kMenuHeap = 40;
const int32_t kDevelopmentMenuHeap = 17;
const int32_t kTaggedObjectHeap = 65;
constexpr uint32_t kTaggedObjectKind = 65;
constexpr uint32_t kEventStageObjectKind = 10;
constexpr size_t kStartupBufferBytes = 1048576;
constexpr uint64_t kStartupReadLength = 8388608;
constexpr uint8_t kSingleRequestFlags = 0x2;
constexpr uint8_t kCommandLineFlags = 0x1;
constexpr uint8_t kShellRequestFlags = 0x6;
constexpr uint8_t kShellRequestKind = 1;
constexpr int32_t kPreparationRequestSize = 32;

// Stage 4's bus entries: two fixed names, then one the engine names through a pointer.
constexpr const char* kBusNames[2] = {"world", "interface"};
const char* g_thirdBusName = "voice";
// Paired with the names by position: "world" is 5, "interface" is 7 and the third name is 6.
// Reordering one list without the other gives the ids to the wrong names.
constexpr int32_t kBusIds[3] = {5, 7, 6};
constexpr float kBusLevel = 1.0f;

// The descriptors the sixteen-slot table's objects are made from, one per add kind.
struct SlotDescriptor {
    const char* name;
};
// The add calls receive the address of an element, so these need static storage. Stage 11 uses
// element 0 or 1 and stage 36 uses element 2 or 3, depending on the single-entry setting.
constexpr SlotDescriptor kSlotDescriptors[4] = {{"first"}, {"second"}, {"third"}, {"fourth"}};
BuildSlotTableOwner g_slotOwner;
int32_t g_slotValueObject = 0;  // the value object every add of the build hands over
// QueueShellRequests copies each pointer into its request, so a callback set after that call does
// not reach the requests already queued.
StartRequestCallback g_shellCallbacks[3] = {};

GameBuildInputs g_defaultInputs;
// pending[0] and pending[1] are plain flags, while pending[2] goes with keyedValue. Stage 30
// applies what is set here and clears the flags.
PendingDisplayChanges g_pendingDisplay = {};
GameBuildState g_state;
GameBuildStageObserver g_observer = nullptr;
int32_t g_defaultStartValue = 0;

EntityTypeTables g_typeTables = {};
std::vector<uint64_t> g_smallClasses;
// A plain pointer into a block that g_made owns, so it must not be freed on its own.
ComponentClassRecord* g_componentRecords = nullptr;
CameraSlot* g_cameraSlots[2] = {};

// Developer-menu items the build appended: taken out of their group before they are freed.
struct MenuItemBlock {
    // Raw room for one MenuLink built in place. Destroying a MenuItemBlock therefore does not run
    // the link's destructor, which is why ReleaseMenuLinks calls it by hand.
    alignas(16) unsigned char bytes[kMenuLinkItemBytes];
};
// Does not own the memory: g_made frees the blocks, so the links here must be destroyed before
// that loop runs.
std::vector<MenuLink*> g_menuLinks;
MenuGroup* g_gameplayRoot = nullptr;

// Every object the build allocated, so ReleaseGameBuild can give it back.
struct MadeObject {
    int32_t serviceId;  // -1: not a service
    int32_t heapId;
    void* object;
    size_t size;
    size_t alignment;
    // The type is lost once the object sits in a void pointer. This is the DestroyAs instance for
    // its real type, so the release loop can still run the right destructor.
    void (*destroy)(void* object);
};
// In order of construction; ReleaseGameBuild walks it backwards so that an object goes before the
// ones it may have been built on.
std::vector<MadeObject> g_made;
// Start-up data of earlier builds in this process (a program run repeated by tests): kept,
// since the heap it came from may have been rebuilt since.
std::vector<StartupData*> g_earlierData;

// Gives each type's destructor the same plain signature, so that its address fits
// MadeObject::destroy. It frees no memory; the release loop does that next.
template <typename T>
void DestroyAs(void* object) {
    static_cast<T*>(object)->~T();
}

// At least 16: a type with alignment 8 gets 16, and one with alignment 128 keeps 128. Allocation
// and release both take the value from here, so they always agree.
template <typename T>
constexpr size_t kAlignmentOf = alignof(T) < 16 ? 16 : alignof(T);

// A zero-filled block of the heap `heapId` (-1: the current heap) through the tagged allocation.
template <typename T>
void* AllocateZeroed(int32_t* heapId) {
    // A negative id is replaced in the caller's variable too, because the block must later be
    // freed to the heap it really came from. With no current heap the build heap, 5, is used.
    if (*heapId < 0) {
        const int32_t current = HeapScope::CurrentId();
        *heapId = current < 0 ? kBuildHeap : current;
    }
    HeapTag tag = {*heapId, 0};
    void* block = MemAllocTaggedAligned(sizeof(T), &tag, kAlignmentOf<T>);
    if (block != nullptr) std::memset(block, 0, sizeof(T));
    return block;
}

// Size and alignment are derived from T again here, so the object must have been allocated as
// exactly a T by AllocateZeroed. An object filed here must not be freed anywhere else.
template <typename T>
T* Remember(T* object, int32_t serviceId, int32_t heapId) {
    g_made.push_back(MadeObject{serviceId, heapId, object, sizeof(T), kAlignmentOf<T>, &DestroyAs<T>});
    return object;
}

// Allocates, zero-fills and constructs in place with `construct` (the default constructor
// when none is given); null when the allocation fails.
template <typename T>
T* MakeObject(int32_t serviceId, int32_t heapId = -1, T* (*construct)(void*) = nullptr) {
    // Passed by address so that heapId holds the real heap afterwards; Remember would otherwise
    // file -1 and the block could not be returned to its heap.
    void* block = AllocateZeroed<T>(&heapId);
    if (block == nullptr) return nullptr;
    // A custom `construct` has to return the start of the block it was given, since the returned
    // address is the one freed later with sizeof(T).
    T* object = construct != nullptr ? construct(block) : new (block) T();
    return Remember(object, serviceId, heapId);
}

// A service registered null when its allocation failed.
template <typename T>
T* MakeService(int32_t id, T* (*construct)(void*) = nullptr) {
    T* object = MakeObject<T>(id, -1, construct);
    // The id is registered even on failure, with null and size 0, so it never keeps an object from
    // an earlier registration.
    ServiceLocator::Register(id, object, object != nullptr ? sizeof(T) : 0);
    return object;
}

// The scope is open during allocation and construction, so both are tracked under it. Pop comes
// before the null test, which keeps Push and Pop paired when the allocation fails.
template <typename T>
T* MakeScopedService(int32_t id, int32_t scope) {
    EngineTracking::Push(scope);
    T* object = MakeService<T>(id);
    EngineTracking::Pop();
    if (object != nullptr) object->constructedInScope = scope;
    return object;
}

bool PackagedData() {
    return GetAppCreateChoices().packagedData != 0;
}

// Looked up afresh at each call. Once an AppState exists its own `build` member is used, and
// values written to g_defaultInputs before that are not carried over here, so a reference should
// not be kept across that moment.
GameBuildInputs& Inputs() {
    AppState* state = AppState::Get();
    return state != nullptr ? state->build : g_defaultInputs;
}

// True (and the out record filled) when the build must stop here.
bool QuitCheck(PhaseResult* out) {
    // `out` is left untouched when there is no quit request, so callers may read it only after a
    // true answer.
    if (!IsQuitRequested()) return false;
    *out = PhaseResult{};
    return true;
}

// lastStage is written before the observer runs, so an observer that looks at g_state sees the
// stage it is being told about.
void StageDone(int32_t stage) {
    g_state.lastStage = stage;
    if (g_observer != nullptr) g_observer(stage);
}

// The start-up data text in a zeroed buffer of the open zone, or null with a line saying why:
// a file larger than the buffer would be cut and then read as broken JSON.
char* ReadStartupData(FileStorage* storage, FileHandle file, const char* path) {
    // Only a size that is known and above 1048576 bytes refuses the file. When the size cannot be
    // asked for, the read is still tried and its own result decides.
    uint64_t size = 0;
    if (FileSucceeded(storage->Size(file, &size)) && size > kStartupBufferBytes) {
        LogToChannel(1,
                     "start-up data %s not loaded: it is too large, %llu bytes where the limit is %zu bytes",
                     path, static_cast<unsigned long long>(size), kStartupBufferBytes);
        return nullptr;
    }
    // Taken from the zone LoadDataFile opened, so this must run between that zone's Begin and End,
    // and the caller never frees the buffer.
    char* buffer = static_cast<char*>(TempAlloc(kStartupBufferBytes));
    if (buffer == nullptr) {
        LogToChannel(1, "start-up data %s not loaded: no memory for its buffer of %zu bytes", path,
                     kStartupBufferBytes);
        return nullptr;
    }
    // The zeros after a shorter text end it, since the loader is given the capacity of the buffer
    // and not the length of the text.
    std::memset(buffer, 0, kStartupBufferBytes);
    if (!FileSucceeded(storage->Read(file, 0, kStartupReadLength, buffer, kStartupBufferBytes, nullptr))) {
        LogToChannel(1, "start-up data %s not loaded: it cannot be read", path);
        return nullptr;
    }
    return buffer;
}

// Declared early because LoadMoreDataFiles reports through it before its definition further down.
void ReportStartupValue(const char* name, const char* expected);

// One data file of the data directory, NAME.json; null, with a line saying why, when it is
// missing, cannot be read or is refused.
StartupData* LoadDataFile(const std::string& name) {
    StartupData* data = nullptr;
    // Every path below runs on to the Pop at the end. A return added in between would leave heap
    // 18 current for the rest of the build.
    HeapScope::Push(&kDataHeap);
    char path[FileStorage::kMaxPathLength];
    FileStorage* storage = FileStorage::Get();
    FileHandle file;
    const bool named = storage != nullptr && FormatStartupDataPath(name, path, sizeof(path));
    // Open is tried only when storage exists and the path could be formed. Otherwise the not-found
    // code stands in, and the later success test skips the whole load without touching `file`.
    const int32_t code = named ? storage->Open(&file, path, kFileOpenRead) : kFileNotFound;
    if (named && !FileSucceeded(code)) {
        LogToChannel(
            1, "start-up data %s%s not loaded: %s; the game starts without it", storage->Root(), path,
            code == kFileNotFound ? "there is no such file" : "it is there but is no file that can be read");
    }
    if (FileSucceeded(code)) {
        ZoneScope zone;
        ZoneRecord record = {"start-up data", 0, 0};
        ZoneScope::Begin(&zone, 0, &record);
        char* buffer = ReadStartupData(storage, file, path);
        // The text is already in memory, so the file can be closed before parsing. This also
        // closes it when the read failed.
        storage->Close(&file);
        auto* loader = ServiceLocator::GetAs<StartupDataService>(kStartupDataServiceId);
        if (buffer != nullptr && loader != nullptr) {
            StartupDataLoadParams params = {&kLoaderHeap, path, buffer,           kStartupBufferBytes,
                                            8192,         256,  {1, 1, 71, 0, 1}, false};
            data = StartupDataService::Load(loader, params);
        }
        // Comes after Load because the text being parsed lives in this zone; ending it earlier
        // would pull the buffer away from under the loader.
        ZoneScope::End(&zone);
    }
    HeapScope::Pop();
    return data;
}

// The further files the start-up data names in `dataFiles` (names of the data directory
// without ".json"), whose records are read after its own.
void LoadMoreDataFiles(const PropertyTree& root) {
    const PropertyValue* list = root.Find(HashName64("dataFiles"));
    if (list == nullptr) return;
    // The tree pointer is tested as well as the kind, since the loop below goes through it.
    if (list->kind != PropertyKind::kList || list->tree == nullptr) {
        ReportStartupValue("dataFiles", "a list of names");
        return;
    }
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* name = list->tree->At(i);
        if (name->kind != PropertyKind::kText) {
            LogToChannel(1, "start-up data: item %zu of \"dataFiles\" is not a name; it is ignored", i);
            continue;
        }
        // Continues instead of leaving the loop, so every name beyond the limit gets its own line
        // in the log.
        if (g_state.moreDataCount == GameBuildState::kMoreDataFiles) {
            LogToChannel(1, "start-up data: \"dataFiles\" names more than %d files; \"%s\" is not read",
                         GameBuildState::kMoreDataFiles, name->text.c_str());
            continue;
        }
        // The count grows only on success, which keeps moreData without gaps: if the second of
        // three files fails to load, the first is entry 0 and the third is entry 1.
        if (StartupData* more = LoadDataFile(name->text)) g_state.moreData[g_state.moreDataCount++] = more;
    }
}

void LoadStartupData() {
    // Finds something only when the previous build was not released, because ReleaseGameBuild
    // resets g_state. The pointers are parked before the fields are overwritten.
    if (g_state.startupData != nullptr) g_earlierData.push_back(g_state.startupData);
    for (int32_t i = 0; i < g_state.moreDataCount; ++i) g_earlierData.push_back(g_state.moreData[i]);
    g_state.moreDataCount = 0;
    g_state.startupData = LoadDataFile(Inputs().startupDataName);
    // Only the main file's "dataFiles" list is followed. A list of the same name inside one of the
    // further files is not looked at.
    if (g_state.startupData != nullptr) LoadMoreDataFiles(g_state.startupData->root);
}

// The start-up data's settings: its start entry, unless the command line named one, and the
// world's far limits. A value of the wrong type or out of range is named and left unused.
constexpr float kMaxStartupFarLimitDistance = 1000.0f;
// The warning texts in ApplyWorldLimits spell out this limit and the one above, so they have to be
// changed together.
constexpr int64_t kMaxStartupFarLimitCount = 12;

void ReportStartupValue(const char* name, const char* expected) {
    LogToChannel(1, "start-up data: \"%s\" is not %s; it is ignored", name, expected);
}

// Handles the two limits independently. A key that is absent or refused leaves its global as it
// was, and nothing here sets it back to a default.
void ApplyWorldLimits(const PropertyTree& world) {
    if (const PropertyValue* distance = world.Find(HashName64("farLimitDistance"))) {
        const bool number = distance->kind == PropertyKind::kFloat || distance->kind == PropertyKind::kInt;
        // Integers are accepted too: a 40 in the data becomes 40.0. For other kinds this picks
        // floatValue, which is why `number` must be tested before the result is believed.
        const double value = distance->kind == PropertyKind::kInt ? static_cast<double>(distance->intValue)
                                                                  : distance->floatValue;
        // Both ends are allowed: 0 and 1000 pass, while -1 and 1000.5 are reported. A NaN fails
        // both comparisons and is reported as well.
        if (number && value >= 0.0 && value <= kMaxStartupFarLimitDistance) {
            FarLimitDistance = static_cast<float>(value);
        } else {
            ReportStartupValue("world.farLimitDistance", "a number from 0 to 1000");
        }
    }
    if (const PropertyValue* count = world.Find(HashName64("farLimitCount"))) {
        // Stricter than the distance: a value stored as a float is refused even if it is whole.
        // The range is checked on the 64-bit value, before the cast could cut it.
        if (count->kind == PropertyKind::kInt && count->intValue >= 0 &&
            count->intValue <= kMaxStartupFarLimitCount) {
            FarLimitCount = static_cast<uint32_t>(count->intValue);
        } else {
            ReportStartupValue("world.farLimitCount", "a whole number from 0 to 12");
        }
    }
}

// The session mode: the command line's, else the start-up data's, else 0. Set on every build,
// so a run never keeps the mode of the run before it.
void ApplySessionMode(const StartupData* data) {
    int32_t mode = 0;
    const PropertyValue* value = data != nullptr ? data->root.Find(HashName64("sessionMode")) : nullptr;
    if (value != nullptr) {
        if (value->kind == PropertyKind::kInt && value->intValue >= 0 &&
            value->intValue <= EngineSettings::kLargestSessionMode) {
            mode = static_cast<int32_t>(value->intValue);
        } else {
            ReportStartupValue("sessionMode", "a whole number from 0 to 6");
        }
    }
    const int32_t commandLine = EngineSettings::Current().sessionMode;
    SetSessionMode(commandLine >= 0 ? commandLine : mode);
}

void ApplyStartupData() {
    const StartupData* data = g_state.startupData;
    // Must stay ahead of the null test below, so that the mode is also set when no data file was
    // loaded.
    ApplySessionMode(data);
    if (data == nullptr) return;
    if (const PropertyValue* entry = data->root.Find(HashName64("startEntry"))) {
        if (entry->kind != PropertyKind::kText) {
            ReportStartupValue("startEntry", "a text");
        } else if (std::string& startEntry = Inputs().startEntry; startEntry.empty()) {
            // Written into the build inputs, where StartConfiguredEntry reads it in stage 35. The
            // empty test in the condition is what lets the command line win.
            startEntry = entry->text;
        }
    }
    // The places a measurement run visits: an optional part.
    GetLocationManager()->Load(data->root.GetTree(HashName64("locations")));
    if (const PropertyValue* world = data->root.Find(HashName64("world"))) {
        if (world->kind != PropertyKind::kTree || world->tree == nullptr) {
            ReportStartupValue("world", "an object");
        } else {
            ApplyWorldLimits(*world->tree);
        }
    }
}

// Stage 4: the type filter and the engine object of tag 65.
void SetUpTypeFilter() {
    PlayerSlots::RegisterCallbacks();
    EngineTypeFilter::SetCallback(&FilterTypeCallback);
    const char* names[3] = {kBusNames[0], kBusNames[1], g_thirdBusName};
    // The ids have to be set first, because the two level calls below address the bus by id and
    // not by name.
    for (int32_t i = 0; i < 3; ++i) EngineBus::SetEntryId(names[i], kBusIds[i]);
    EngineBus::SetFloat(kBusIds[0], kBusLevel);
    EngineBus::SetPair(kBusIds[0], 0.0f, kBusLevel);
    // The lambda captures nothing, so it converts to the plain function pointer MakeObject
    // expects; the kind is a constant and needs no capture.
    g_state.taggedObject = MakeObject<EngineBuildObject>(-1, kTaggedObjectHeap, [](void* block) {
        return EngineBuildObject::Construct(block, kTaggedObjectKind);
    });
}

// Stage 5: false when the build must stop (no identity for a packaged run).
bool ReadIdentity() {
    // Without packaged data a failed open is tolerated and the build goes on. With it, the quit
    // request and the false result together make GameMain stop in this stage.
    if (EngineIdentity::Open(0, false) < 0 && PackagedData()) {
        RequestQuit();
        return false;
    }
    if (AppState* state = AppState::Get()) AppState::CopyStartText(state, EngineIdentity::Text());
    return true;
}

// Only when asked for on the command line: a plain run opens no socket.
void OpenDeveloperEndpoint() {
    const int32_t port = EngineSettings::Current().rpcPort;
    // Port 0 is passed on as a real value; only a negative number means that no endpoint was asked
    // for. The cast keeps the low 16 bits.
    if (port >= 0) RpcEndpoint::Open(static_cast<uint16_t>(port));
}

void SetUpOutputsAndTeams() {
    MakeService<SetUpMarkerService>(20);
    if (auto* service = ServiceLocator::GetAs<SetUpMarkerService>(20)) SetUpMarkerService::SetUp(service);
    auto* store = ServiceLocator::GetAs<StorePlatform>(kStoreServiceId);
    // Without a store service the outputs are created as well. Only a store whose host flag is set
    // skips them.
    if (store == nullptr || !StorePlatform::IsHostFlagSet(store)) CreateDeviceOutputs(GetDeviceOutputSet());
    EngineOutputOptions* output = GetEngineOutputOptions();
    const GameBuildInputs& inputs = Inputs();
    if (PackagedData() && !inputs.firstModeQuery && !inputs.secondModeQuery) output->first = 1;
    PassEngineOutputValue(output, inputs.outputValue);
    output->first = inputs.outputOptionByte;
    uint8_t team = 0;
    PlayerSlots::GetLocalTeam(&team);
}

void ResetPlayers() {
    AppState* state = AppState::Get();
    const int32_t players = state != nullptr ? state->GetPlayerCount(0) : 0;
    // Bounded by both the reported player count and the size of the record table, so a larger
    // count cannot run past the table. Without an AppState nothing is reset.
    for (int32_t index = 0; index < players && index < PlayerRecord80::kPlayerCount; ++index)
        PlayerRecord80::Reset(PlayerRecord80::ByIndex(index), index);
}

void SetUpSubsystems() {
    EngineScopedService* service15 = MakeScopedService<EngineScopedService>(15, 98);
    if (service15 != nullptr) EngineScopedService::SetUp(service15);
    FamilyARegistry::SetUp(GetFamilyARegistry());
    DynamicPointPool::Init(GetDynamicPointPool());
    EntityTypeTables::Init(&g_typeTables);
    CandidateQueries::SetUp(GetCandidateQueries());
    WoundEffects::Setup(WoundEffects::Registry());
    AreaAssignment::SetUp();
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    InitPlayerThreatRecords();
    DoorRegistry::Init(GetDoorRegistry());
    PreloaderSet::Create(GetPreloaderSet());
    TickScheduler::SetClock(&GetFrameTime);  // states stamp their entry with the game clock
    WorldControllerEntity::ReleaseEngineObject();
    DebugMenuPage::ReleaseEngineObject();
}

// Each service's set-up runs only if its allocation worked. A failed one stays registered as null,
// which is why later users test the pointer they get from the locator.
void SetUpNamedServices() {
    SpawnHooks::HandOver();
    SetDefinitionReader(&FillRecordFromDefinition);
    if (auto* service19 = MakeService<StageWorldService>(19))
        StageWorldService::Init(service19,
                                NameToEntityRecord{&ResolveNameToEntity, &ResolveNameToHandle, 10000, 592});
    if (auto* service23 = MakeScopedService<TemplateService>(23, 169))
        TemplateService::Init(service23, TemplateServiceSetUpRecord{10192, 16777216});
    MakeService<EngineStartableService>(22);
}

// The assertions report the position of GameMain's call.
// The definitions are loaded by now: the game's key list exists from here on (empty until a
// list is added to it).
DefinitionKeyList g_definitionKeys{nullptr, 0};

void BuildDefinitionList(std::source_location loc = std::source_location::current()) {
    g_state.definitionList = MakeObject<DefinitionList>(-1, kMenuHeap, &DefinitionList::Construct);
    if (g_state.definitionList == nullptr)
        FailForWantOfMemory(kMenuHeap, sizeof(DefinitionList), "the definition list", loc);
    // From here GetDefinitionKeyList is no longer null, which lets BuildCollectionTable fill its
    // table in stage 33. ReleaseGameBuild sets it back to null.
    SetDefinitionKeyList(&g_definitionKeys);
}

// The collection rows come from the registered lists and the record catalogue, which the
// world's records have filled by now.
void BuildCollectionTable() {
    CollectionTable* table = CreateCollectionTable();
    // Without a key list the table object still exists but is left unbuilt.
    if (table != nullptr && GetDefinitionKeyList() != nullptr) CollectionTable::Build(table);
}

// Every native was filed by the static initialisers; a hash filed twice stops the build here.
void CheckNativeRegistry() {
    const size_t natives = CheckScriptNatives();
    LogToChannel(1, "script natives: %zu filed, every hash once", natives);
}

// The point tests were filed by the static initialisers too; a hash filed twice would score a
// query with whichever came first, so it stops the build here.
void CheckPointTestRegistry() {
    const int32_t duplicates = CountDuplicatePointTests();
    if (duplicates != 0) AssertFail("CountDuplicatePointTests() == 0", "a point test hash is filed twice");
    LogToChannel(1, "point tests: %d filed, every hash once", PointTestCount());
}

void BuildParameterTables() {
    ParameterTable::Init(&ParameterTableA, kParameterTableAKey, &ParameterTableAInstance);
    ParameterTable::Init(&ParameterTableB, kParameterTableBKey, &ParameterTableBInstance);
    SmallClassRegistry::Build(&g_smallClasses);
}

EffectServiceSetUpRecord MakeEffectServiceRecord() {
    EffectServiceSetUpRecord record = {};
    record.handlers[0] = &StimulusRing::PostAtPosition;
    record.handlers[1] = &FamilyB::RequestHandlerA;
    record.handlers[2] = &FamilyB::RequestHandlerB;
    // With noPreset the service gets no preset object, but the record's levels are still filled
    // from the camera presets below.
    record.object = Inputs().noPreset ? nullptr : GetCameraPresets();
    const uint32_t values[5] = {24, 23, 4, 32, 48};
    // Copies 5 times 4, so 20 bytes; record.values must keep room for five 32-bit numbers in this
    // order.
    std::memcpy(record.values, values, sizeof(values));
    ClearPresetLevels(GetCameraPresets(), record.levels);
    return record;
}

void SetUpEffectServiceAndService13(std::source_location loc = std::source_location::current()) {
    // Reduced mode registers both services, so lookups of ids 11 and 13 find objects, but neither
    // is initialised and no frame callbacks are registered. StartBackgroundPrepare and
    // StartCoreServices test the same input and leave service 11 alone.
    if (Inputs().reducedMode) {
        MakeService<EffectService>(11);
        MakeService<Service13>(kService13Id, &Service13::Construct);
        return;
    }
    EffectServiceSetUpRecord record = MakeEffectServiceRecord();
    EffectService* service11 = MakeService<EffectService>(11);
    if (service11 != nullptr) {
        EffectService::Init(service11, record);
        EffectService::Init(service11, record);
    }
    // Checked before service 13 is made, since the same flag is handed to its Init.
    Check(IsService13FlagSet(), "IsService13FlagSet()", "the engine's service-13 flag must be set", loc);
    if (Service13* service13 = MakeService<Service13>(kService13Id, &Service13::Construct)) {
        PhaseResult result;
        Service13::Init(service13, &result, 128, IsService13FlagSet());
    }
    // Comes after the attempt at service 13 and does not depend on its success; only service 11
    // itself has to exist.
    if (service11 != nullptr) EffectService::MarkStarted(service11);
    RegisterEffectFrameCallbacks(&EffectLayerDriver::Update, &EffectLayerDriver::Companion);
}

// Runs as a job, whose one argument is a 64-bit number, so the result record travels as its
// address.
void BackgroundPrepare(uint64_t recordAddress) {
    auto* record = reinterpret_cast<PhaseResult*>(recordAddress);
    EnginePreparation::FirstStep(record);
    // Only a positive code from the first step holds the second one back: 0 and -1 go on, 1 stops.
    // The second step also has to be asked for in the inputs.
    if (record->code <= 0 && Inputs().secondPreparation) EnginePreparation::SecondStep(record);
}

// Static because the job writes to it after StartBackgroundPrepare has returned; a local would be
// gone by then.
PhaseResult g_prepareRecord;

// Returns the counter the caller must later wait on and release, or null when no job was started.
// The request for memory or work comes last among the tests, so none is made when service 11 is
// not ready.
JobCounter* StartBackgroundPrepare() {
    if (Inputs().reducedMode) return nullptr;
    auto* service11 = ServiceLocator::GetAs<EffectService>(11);
    if (service11 == nullptr || !EffectService::IsReady(service11)) return nullptr;
    if (!EnginePreparation::Request(kPreparationRequestSize)) return nullptr;
    JobDescriptor job = {};
    PrepareJob(&job, &BackgroundPrepare, reinterpret_cast<uint64_t>(&g_prepareRecord));
    JobCounter* counter = nullptr;
    KickJob(&job, 1, &counter, 3, ~uint64_t{0});
    g_state.backgroundJobStarted = true;
    return counter;
}

// The engine's table of 24 records: heap 5, alignment 128, all fields zero.
struct alignas(kEngineBuildRecordAlignment) BuildRecordTable {
    // Wrapped in a struct so that MakeObject can allocate the whole array as one type, with the
    // struct's alignment carried through kAlignmentOf.
    EngineBuildRecord records[kEngineBuildRecordCount];
};

void SetUpCameraAndComponents(std::source_location loc = std::source_location::current()) {
    BuildRecordTable* table = MakeObject<BuildRecordTable>(-1, kBuildHeap);
    g_state.recordTable = table != nullptr ? table->records : nullptr;
    if (auto* service25 = MakeScopedService<EngineScopedService>(25, 218))
        EngineScopedService::SetUp(service25);
    for (int32_t i = 0; i < 2; ++i) {
        // g_made owns both slots. The pointers here and in g_state only refer to them and are null
        // where the allocation failed.
        g_cameraSlots[i] = MakeObject<CameraSlot>(-1, kBuildHeap, &CameraSlot::Construct);
        g_state.camerasSlots[i] = g_cameraSlots[i];
    }
    struct FiveRecords {
        ComponentClassRecord records[5];
    };
    // One allocation for all five records, so g_made holds a single entry and g_componentRecords
    // points at the first of them.
    FiveRecords* records = MakeObject<FiveRecords>(-1, kMenuHeap);
    g_componentRecords = records != nullptr ? records->records : nullptr;
    // Stage 12 makes the list, so moving this function ahead of that stage fails here.
    Check(g_state.definitionList != nullptr, "definitionList != nullptr", "the definition list must exist",
          loc);
    ComponentClasses::SetUp(g_componentRecords);
}

void RegisterMiddleServices() {
    MakeService<StatsService>(9);
    MakeService<ReportService>(kReportServiceId, &ReportService::Construct);
    MakeService<EngineStartableService>(2);
    // Only registered here; StartWorldServices starts it in stage 26.
    MakeService<EngineStartableService>(8);
}

void BuildMenus() {
    HeapScope::Push(&kMenuHeap);
    ResetClockTimers();
    BuildRootDebugMenus();
    // Needs the root menu, so it follows BuildRootDebugMenus. The locations themselves were loaded
    // with the start-up data in stage 2.
    GetLocationManager()->AttachMenu(DebugMenu::Root());
    BuildCustomDebugPage();
    OptionPageRecord* page = GetOptionPageRecord();
    // The length comes from the destination, so the engine's values must be at least as large as
    // page->values.
    std::memcpy(page->values, GetEngineOptionPageValues(), sizeof(page->values));
    page->filled = true;
    if (IsEngineModeOn(0)) {
        // Nested inside the menu heap's scope: the development page comes from heap 17, and the
        // Pop after it makes heap 40 current again for what follows.
        HeapScope::Push(&kDevelopmentMenuHeap);
        BuildDevelopmentDebugPage();
        HeapScope::Pop();
    }
    HeapScope::Pop();
}

// Runs after BuildMenus, which fills the option page record attached here.
void AttachOptionsAndStimulusQuery() {
    OptionPages::Attach(GetOptionPageRecord());
    GetEngineGameSlots()->stimulusQuery = &StimulusRing::Query;
}

// The slots are filled in the order player, 11, 12, 10. The order is not numeric, so readers must
// go by position.
void StoreTeamIndexes() {
    GetPlayerTeam(&g_state.teamIndexes[0], 0);
    GetTeamConst11(&g_state.teamIndexes[1]);
    GetTeamConst12(&g_state.teamIndexes[2]);
    GetTeamConst10(&g_state.teamIndexes[3]);
}

void StartCoreServices() {
    QueueShellRequests();
    if (auto* report = ServiceLocator::GetAs<ReportService>(kReportServiceId)) ReportService::Start(report);
    // Queued after QueueShellRequests has already run its DataService::Update, so this request
    // waits in the queue for a later update.
    QueueRequestWithCallback(kStartRequestName, nullptr);
    EngineGameSlots* slots = GetEngineGameSlots();
    slots->gameplayDebug = &GameplayDebugCallback;
    slots->typeMatch = &AreNamesCompatible;
    AchievementTracker::Init(GetAchievementTracker());
    if (FrameState* clock = GetFrameState()) FrameState::Start(clock);
    // In reduced mode service 11 exists but was never initialised, so finding it in the locator is
    // not enough to set its slots.
    if (auto* service11 = ServiceLocator::GetAs<EffectService>(11);
        service11 != nullptr && !Inputs().reducedMode)
        EffectService::SetSlots(service11, &ServiceElevenSlotA, &ServiceElevenSlotB);
    AchievementTracker::Init(GetAchievementTracker());
}

void RegisterLateServices() {
    // The callbacks and the collision filter depend on service 17: when it could not be allocated,
    // none of them is installed.
    if (auto* service17 = MakeService<PhysicsService>(17)) {
        PhysicsService::SetUp(service17);
        PhysicsService::SetCallbacks(service17, &AnimationJobDispatch, &AnimationJobQuery);
        InstallGameCollisionFilter();
    }
    if (auto* service26 = MakeService<RecordTableService>(26)) ++service26->setUpCalls;
    if (auto* service21 = MakeScopedService<EngineScopedService>(21, 153))
        EngineScopedService::SetUp(service21);
    if (auto* service18 = MakeService<StageNotifyService>(18)) StageNotifyService::SetUp(service18, 10239);
    RegisterStartupRecords();
    RegisterVolumeCallbacks();
}

void StartWorldServices() {
    WorldEntityClasses::ResolveTypes();
    if (auto* service9 = ServiceLocator::GetAs<StatsService>(9)) service9->started = true;
    if (auto* service8 = ServiceLocator::GetAs<EngineStartableService>(8))
        EngineStartableService::Start(service8);
    WeightedPicks::Build();
}

void SpawnAtStart() {
    const GameBuildInputs& inputs = Inputs();
    // 1 only when the first mode is asked for and the option query is not; both together give 0.
    g_state.menuMode = inputs.firstModeQuery && !inputs.optionQuery ? 1 : 0;
    AppState* state = AppState::Get();
    if (state != nullptr && !inputs.startNames.empty()) AppState::ApplyStartNames(state, 0);
    if (inputs.warmUp) ++g_state.warmUpSteps;
    if (!inputs.spawnAtStart) return;
    // Construct fills the storage and Init completes it, so both must come before SpawnEntity. The
    // parameters live on the stack and end with this function.
    SpawnParams params;
    SpawnParams::Construct(&params, kSpawnAtStartType, 0, nullptr, nullptr);
    SpawnParams::Init(&params, 0);
    SpawnEntity(&params, nullptr);
}

// Queues one name as a request of kind 2. The flag is added to those Make has already set, not put
// in their place.
void QueueSingle(const char* name) {
    QueuedStartRequest request = StartRequestQueue::Make(2, name);
    request.flags |= kSingleRequestFlags;
    StartRequestQueue::Push(GetStartRequestQueue(), request);
}

uint64_t HashOf(const char* text) {
    return HashName64(text, std::strlen(text));
}

// A start name that names a group queues the members the engine does not know yet.
void QueueStartName(const std::string& name) {
    const uint64_t key = HashOf(name.c_str());
    // When group expansion is forbidden, the group's own name is queued as if it were an ordinary
    // name.
    if (!EngineGroups::IsGroup(key) || Inputs().forbidGroupExpansion) return QueueSingle(name.c_str());
    GroupMemberNames members;
    EngineGroups::ListMembers(key, !PackagedData(), &members);
    for (int32_t i = 0; i < members.count; ++i) {
        // Each member is hashed the same way as the start name. A group of three with one already
        // known therefore queues two requests.
        if (!DataService::Knows(HashOf(members.entries[i]))) QueueSingle(members.entries[i]);
    }
}

void QueueAlwaysLoadRequests() {
    // A packaged run always queues these; any other run does so only when the inputs ask for it.
    if (!PackagedData() && !Inputs().alwaysLoad) return;
    GroupMemberNames list;
    EngineGroups::ListMembers(kAlwaysLoadListKey, true, &list);
    // Unlike the members of a start group, these names are queued without asking whether the
    // engine already knows them.
    for (int32_t i = 0; i < list.count; ++i) QueueSingle(list.entries[i]);
    for (const char* name : kAlwaysLoadNames) QueueSingle(name);
    auto* service23 = ServiceLocator::GetAs<TemplateService>(23);
    // The last set of names depends on the template service and its answer; without either, the
    // first two sets stay queued.
    if (service23 == nullptr || !service23->answer) return;
    for (const char* name : kService23LoadNames) QueueSingle(name);
}

void QueueCommandLineRequests() {
    if (Inputs().commandLineRequests.empty()) return;
    // Names beyond kMaxCommandLineRequests are left out: the first ones given are kept, in their
    // order.
    size_t count = std::min(Inputs().commandLineRequests.size(), kMaxCommandLineRequests);
    std::vector<QueuedStartRequest> batch;
    batch.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        QueuedStartRequest request = StartRequestQueue::Make(1, Inputs().commandLineRequests[i].c_str());
        request.flags |= kCommandLineFlags;
        batch.push_back(request);
    }
    StartRequestQueue::PushBatch(GetStartRequestQueue(), batch.data(), batch.size());
}

void ApplyPendingDisplayChanges() {
    for (int32_t kind = 0; kind < 2; ++kind) {
        if (g_pendingDisplay.pending[kind] == 0) continue;
        // Cleared before the change is applied, so a new change of this kind asked for while
        // applying stays pending instead of being wiped out.
        g_pendingDisplay.pending[kind] = 0;
        ApplyEngineDisplayChange(kind);
    }
    if (g_pendingDisplay.pending[2] == 0) return;
    g_pendingDisplay.pending[2] = 0;
    ApplyEngineKeyedDisplayChange(kKeyedDisplayChangeKey, g_pendingDisplay.keyedValue);
}

void QueueStartRequests() {
    for (const std::string& name : Inputs().startNames) {
        // The reserved name queues nothing, yet it still makes startNames non-empty, which
        // SpawnAtStart and StartConfiguredEntry both look at.
        if (name != kReservedStartName) QueueStartName(name);
    }
    for (const std::string& name : Inputs().secondNames) QueueSingle(name.c_str());
    QueueAlwaysLoadRequests();
    // This update runs before the command line's requests are queued, so the start names go ahead
    // of them; the update at the end then covers the command line's batch.
    DataService::Update(0);
    ApplyPendingDisplayChanges();
    QueueCommandLineRequests();
    DataService::Update(0);
}

// Stage 10: the query batch; service 14 comes with the event service.
void SetUpQueriesAndEvents() {
    QueryBatch::Init(GetQueryBatch());
    EventService::SetUp();
    // Service id -1 keeps the object out of the locator. Heap id -1 means the current heap, which
    // is the build heap GameMain pushed.
    g_state.eventStageObject = MakeObject<EngineBuildObject>(
        -1, -1, [](void* block) { return EngineBuildObject::Construct(block, kEventStageObjectKind); });
}

// Stages 11 and 36 fill the table of the same engine object.
void InitSlotTable() {
    SlotTable16::Init(&g_slotOwner.table, &g_slotOwner.registry, kBuildHeap);
    void* value = &g_slotValueObject;
    // AddLateSlotEntries asks the same setting again in stage 36. It must not change in between,
    // or the table would mix entries of both layouts.
    if (IsSingleEntrySettingOn())
        return SlotTable16::Add2(&g_slotOwner.table, &kSlotDescriptors[1], 0xff, 1, value);
    SlotTable16::Add(&g_slotOwner.table, &kSlotDescriptors[0], 0xff, 1, value, 1);
    SlotTable16::Add(&g_slotOwner.table, &kSlotDescriptors[0], 0, 1, value, 0);
}

void AddLateSlotEntries() {
    SlotTable16* table = &g_slotOwner.table;
    void* value = &g_slotValueObject;
    if (IsSingleEntrySettingOn()) {
        SlotTable16::Add4(table, &kSlotDescriptors[3], 1, 1, value, 0);
        SlotTable16::Add4(table, &kSlotDescriptors[3], 0, 1, value, 1);
        return;
    }
    SlotTable16::Add3(table, &kSlotDescriptors[2], 5, 1, value, 0, 1);
    SlotTable16::Add3(table, &kSlotDescriptors[2], 2, 1, value, 0, 0);
    SlotTable16::Add3(table, &kSlotDescriptors[2], 5, 0, value, 1, 1);
    SlotTable16::Add3(table, &kSlotDescriptors[2], 2, 0, value, 1, 0);
}

// Stage 13: a key that finds no entry binds nothing.
void BindValues() {
    for (int32_t i = 0; i < 3; ++i) {
        const ValueBindingKeys& keys = kValueBindingKeys[i];
        // The pair and the single key of one row bind to the same variable. Its address is handed
        // over, which works because g_state is static and is reset in place.
        EngineKeyedEntries::BindPair(keys.pair[0], keys.pair[1], &g_state.boundValues[i]);
        EngineKeyedEntries::Bind(keys.single, &g_state.boundValues[i]);
    }
}

// A zero-filled 200-byte link item to `page`, appended to `group` with `heapId` current.
void AppendMenuLink(MenuGroup* group, const char* name, MenuGroup* page, int32_t heapId) {
    // The heap is named outright and so recorded in g_made. When there is no memory, the menu
    // simply lacks this link.
    MenuItemBlock* block = MakeObject<MenuItemBlock>(-1, heapId);
    if (block == nullptr) return;
    MenuLink* link = MenuLink::Construct(block->bytes, name, page);
    g_menuLinks.push_back(link);
    MenuGroup::Append(group, link);
}

// Stage 28: the gameplay page under the root in the development mode, the engine's page always.
void AppendDeveloperMenuLinks() {
    if (IsEngineModeOn(0)) {
        HeapScope::Push(&kDevelopmentMenuHeap);
        // Kept in g_gameplayRoot because ReleaseMenuLinks has to give the page tree back itself;
        // only the link to it is in g_made.
        g_gameplayRoot = BuildGameplayDebugRoot();
        if (g_gameplayRoot != nullptr)
            AppendMenuLink(DebugMenu::Root(), "gameplay", g_gameplayRoot, kDevelopmentMenuHeap);
        HeapScope::Pop();
    }
    HeapScope::Push(&kMenuHeap);
    AppendMenuLink(DebugMenu::Root(), "engine", DebugMenu::EnginePage(), kMenuHeap);
    HeapScope::Pop();
}

void ReleaseMenuLinks() {
    for (MenuLink* link : g_menuLinks) {
        // Each link leaves its group before it is destroyed, so no menu group is left pointing at
        // memory that the g_made loop frees later.
        if (link->parent != nullptr) MenuGroup::Remove(link->parent, link);
        link->~MenuLink();
    }
    g_menuLinks.clear();
    // The gameplay page was built with this heap current, so it is released with the same heap
    // current.
    HeapScope::Push(&kDevelopmentMenuHeap);
    ReleaseGameplayDebugRoot(g_gameplayRoot);
    HeapScope::Pop();
    g_gameplayRoot = nullptr;
}

void MakeWorld() {
    g_state.gameBuilt[0] = 1;
    g_state.gameBuilt[1] = 1;
    // Made with MakeObject and id 16 instead of MakeService, so that Init runs before the locator
    // hands the manager out. The id in g_made still lets ReleaseGameBuild unregister it and call
    // its Release.
    WorldEntityManager* manager = MakeObject<WorldEntityManager>(16, -1, &WorldEntityManager::Construct);
    if (manager != nullptr) WorldEntityManager::Init(manager);
    ServiceLocator::Register(16, manager, manager != nullptr ? sizeof(WorldEntityManager) : 0);
}

void SetUpAfterWorld() {
    AreaRecords::Reset(GetAreaRecords());
    g_state.engineSetting = kBuildEngineSetting;
    TargetPointProviders::SetUp();
    // Needs the manager that MakeWorld registered in stage 32, and takes the records of the main
    // file and of every further file that loaded.
    BuildWorldFromStartupData(g_state.startupData, g_state.moreData, g_state.moreDataCount);
    BuildCollectionTable();
    // The script's natives act on the world, so its calls are read once the world stands.
    if (g_state.startupData != nullptr) StartupScript::Load(g_state.startupData->root);
    // The script, the camera requests and the configuration are read from the main file only; the
    // further data files add nothing to them.
    if (g_state.startupData != nullptr) CameraSystem::LoadRequests(g_state.startupData->root);
    if (g_state.startupData != nullptr) Configuration::Load(g_state.startupData->root);
}

// Stage 34: as many random draws as the low byte of the run's tick count (the simulated one in
// a fixed-step run, so that such a run draws the same numbers each time).
void AdvanceRandomGenerator() {
    // Keeps the low 8 bits, so 0 to 255 draws: a tick count of 0x1234 leaves 0x34, which is 52
    // draws.
    g_state.randomSteps = static_cast<uint32_t>(RunTickCount() & 0xff);
    for (uint32_t i = 0; i < g_state.randomSteps; ++i) RandomUInt();
}

// A start record's entry, started after a table reset with its value (or plainly for 0).
void StartRecordEntry(uint64_t entryKey, uint64_t value) {
    // Looked up before the table is reset. The reset also happens when nothing is found, so an
    // unknown key ends with a reset table and no entry started.
    EngineEntry* entry = EngineEntries::Find(entryKey, false);
    EngineEntries::ResetTable();
    if (entry == nullptr) return;
    EngineEntries::Start(entry, value);
    EngineEntries::NotifyStarted(entry);
}

void StartConfiguredEntry() {
    const GameBuildInputs& inputs = Inputs();
    // Command-line requests or a spawn at start take the place of a configured entry, even if one
    // is named.
    if (!inputs.commandLineRequests.empty() || inputs.spawnAtStart) return;
    if (inputs.startEntry.empty()) {
        // The default entry is for a run that names nothing at all. DefaultStartReady goes along
        // as a callback and answers true once SetDefaultStartValue has been given a non-zero
        // value.
        if (inputs.startNames.empty() && EngineEntries::HasDefaultProvider())
            EngineEntries::StartDefault(kDefaultStartKey, 10, true, true, &DefaultStartReady);
        return;
    }
    EngineStartRecords* records = EngineEntries::StartRecords();
    if (inputs.startEntry == kFirstSpecialStart) return StartRecordEntry(records->entryA, records->valueA);
    if (inputs.startEntry == kSecondSpecialStart) return StartRecordEntry(records->entryB, records->valueB);
    // StartByName gets its own zero-terminated copy, so it works on this buffer and not on the
    // string kept in the inputs.
    std::vector<char> text(inputs.startEntry.begin(), inputs.startEntry.end());
    text.push_back('\0');
    if (!StartByName(text.data(), true))
        LogToChannel(1, "start entry \"%s\" names no entry; nothing is started", inputs.startEntry.c_str());
}

// Pops the build heap that GameMain pushed first, so it may only be used for GameMain's early
// returns. It fills `out` itself because a failed ReadIdentity gets here without QuitCheck having
// run.
PhaseResult* Stop(PhaseResult* out) {
    *out = PhaseResult{};
    HeapScope::Pop();
    return out;
}

}  // namespace

GameBuildInputs& GetGameBuildInputs() {
    return Inputs();
}

GameBuildState& GetGameBuildState() {
    return g_state;
}

PendingDisplayChanges& GetPendingDisplayChanges() {
    return g_pendingDisplay;
}

// False when the name with ".json" and its closing zero does not fit: "level" needs 11 bytes. A
// name containing a slash or refused by the storage's path check also fails. `out` may already be
// written by then, so it counts only after true.
bool FormatStartupDataPath(const std::string& name, char* out, size_t capacity) {
    int written = std::snprintf(out, capacity, "%s.json", name.c_str());
    if (written < 0 || static_cast<size_t>(written) >= capacity) return false;
    return name.find('/') == std::string::npos && FileStorage::IsSafeRelativePath(std::string_view(name));
}

// StageDone follows the work of its stage, so lastStage names the last one completed. An early
// stop releases nothing: what was built stays in g_made until ReleaseGameBuild runs.
PhaseResult* GameMain(PhaseResult* out) {
    HeapScope::Push(&kBuildHeap);
    if (AppState* state = AppState::Get()) AppState::BeginBuild(state);
    CheckNativeRegistry();
    CheckPointTestRegistry();
    StageDone(1);
    LoadStartupData();
    ApplyStartupData();
    StageDone(2);
    g_state.servicesStarting = 1;
    if (QuitCheck(out)) return Stop(out);
    StageDone(3);
    SetUpTypeFilter();
    StageDone(4);
    if (!ReadIdentity() || QuitCheck(out)) return Stop(out);
    StageDone(5);
    SetUpOutputsAndTeams();
    OpenDeveloperEndpoint();
    StageDone(6);
    ResetPlayers();
    StageDone(7);
    SetUpSubsystems();
    StageDone(8);
    SetUpNamedServices();
    if (QuitCheck(out)) return Stop(out);
    StageDone(9);
    SetUpQueriesAndEvents();
    if (QuitCheck(out)) return Stop(out);
    StageDone(10);
    InitSlotTable();
    EngineMain::SetOptionObject(ServiceLocator::Get(0));
    StageDone(11);
    BuildDefinitionList();
    StageDone(12);
    BindValues();
    StageDone(13);
    BuildParameterTables();
    if (QuitCheck(out)) return Stop(out);
    StageDone(14);
    if (Inputs().forcedOption) GetEngineGameSlots()->optionValue = 1;
    if (const AppState* state = AppState::Get(); state != nullptr && state->startupBytes[0] != 0)
        ++g_state.extraStartUpSteps;
    PhaseResult stateResult;
    EventService::InitState(GetEventServiceState(), &stateResult);
    StageDone(15);
    SetUpEffectServiceAndService13();
    StageDone(16);
    EventService::LoadNameList();
    StageDone(17);
    // From here the preparation runs beside the stages below, so every way out of this function
    // must wait on the counter first.
    JobCounter* background = StartBackgroundPrepare();
    StageDone(18);
    SetUpCameraAndComponents();
    StageDone(19);
    RegisterMiddleServices();
    StageDone(20);
    BuildMenus();
    StageDone(21);
    AttachOptionsAndStimulusQuery();
    StageDone(22);
    StoreTeamIndexes();
    StageDone(23);
    StartCoreServices();
    StageDone(24);
    RegisterLateServices();
    StageDone(25);
    StartWorldServices();
    if (QuitCheck(out)) {
        // This is the one quit check after the job was kicked. Without the wait, the job could
        // still be running while the caller tears the build down.
        WaitAndReleaseCounter(&background);
        return Stop(out);
    }
    StageDone(26);
    SpawnAtStart();
    StageDone(27);
    AppendDeveloperMenuLinks();
    StageDone(28);
    CharacterSlotRegistry::Init(GetCharacterSlotRegistry());
    g_state.built = 1;
    if (AppState* state = AppState::Get()) state->built = 1;
    while (AchievementTracker::IsProfileBusy(GetAchievementTracker()) != 0) SleepMs(30);
    StageDone(29);
    QueueStartRequests();
    StageDone(30);
    if (auto* service8 = ServiceLocator::GetAs<EngineStartableService>(8))
        EngineStartableService::Start(service8);
    StageDone(31);
    MakeWorld();
    StageDone(32);
    SetUpAfterWorld();
    StageDone(33);
    AdvanceRandomGenerator();
    StageDone(34);
    StartConfiguredEntry();
    StageDone(35);
    AddLateSlotEntries();
    StageDone(36);
    OptionPages::Finish(GetOptionPageRecord());
    StageDone(37);
    // The ordinary end of the background job; stage 38 is reported only after it has finished.
    WaitAndReleaseCounter(&background);
    StageDone(38);
    *out = PhaseResult{};
    HeapScope::Pop();
    return out;
}

namespace GameMainJobs {
// Job form of GameMain. The argument is the address of a PhaseResult, which must stay alive until
// the job is done.
void Run(uint64_t resultAddress) {
    GameMain(reinterpret_cast<PhaseResult*>(resultAddress));
}
}  // namespace GameMainJobs

// Only 3 and 4 are put to the engine's provider, and without a provider they are refused. Any
// other value, such as 2 or 5, is accepted at once.
bool FilterTypeCallback(uint32_t value) {
    if (value != 3 && value != 4) return true;
    TypeFilterCallback provider = EngineTypeFilter::Provider();
    return provider != nullptr && provider(value);
}

// Writes null when there is no frame state, so `out` is always set.
void ServiceElevenSlotA(void** out) {
    FrameState* frame = GetFrameState();
    *out = frame != nullptr ? frame->slotPointerA : nullptr;
}

void ServiceElevenSlotB(void** out) {
    FrameState* frame = GetFrameState();
    *out = frame != nullptr ? frame->slotPointerB : nullptr;
}

bool DefaultStartReady() {
    return g_defaultStartValue != 0;
}

void SetDefaultStartValue(int32_t value) {
    g_defaultStartValue = value;
}

void SetGameBuildStageObserver(GameBuildStageObserver observer) {
    // There is one observer at a time: a new one replaces the last, and null turns the reports
    // off.
    g_observer = observer;
}

BuildSlotTableOwner* GetBuildSlotTableOwner() {
    return &g_slotOwner;
}

void QueueRequestWithCallback(const char* name, StartRequestCallback callback) {
    QueuedStartRequest request = StartRequestQueue::Make(kShellRequestKind, name);
    // Clears bit 0 and sets bits 1 and 2, leaving the rest as Make set them: 0x01 becomes 0x06 and
    // 0x09 becomes 0x0e.
    request.flags = static_cast<uint8_t>((request.flags & ~0x1) | kShellRequestFlags);
    request.callback = callback;
    StartRequestQueue::Push(GetStartRequestQueue(), request);
}

void SetShellRequestCallbacks(StartRequestCallback first, StartRequestCallback second,
                              StartRequestCallback third) {
    g_shellCallbacks[0] = first;
    g_shellCallbacks[1] = second;
    g_shellCallbacks[2] = third;
}

void QueueShellRequests() {
    for (const char* name : kShellRequestNames) QueueRequestWithCallback(name, nullptr);
    QueueRequestWithCallback(kShellCallbackRequestNames[0], g_shellCallbacks[0]);
    if (Inputs().secondShellRequest)
        QueueRequestWithCallback(kShellCallbackRequestNames[1], g_shellCallbacks[1]);
    QueueRequestWithCallback(kShellCallbackRequestNames[2], g_shellCallbacks[2]);
    // One update after all of them, so the whole shell set is queued before the data service takes
    // its turn.
    DataService::Update(0);
}

void ReleaseGameBuild() {
    // The characters go while the world they entered still exists.
    ReleaseWorldFromStartupData();
    // The world's entities are gone: say whether every door left the registry with them.
    DoorRegistry::ReportShutdown(GetDoorRegistry());
    // What the run spawned beside the start-up data (the world controller, links between
    // characters) lives in the heaps too, and goes before them.
    Entity::DestroyRemaining();
    // The calls from here to the g_made loop give back what refers to the build's objects or
    // services while those still exist; the loop must stay behind them.
    ReleaseCollectionTable();
    PreloaderSet::Destroy(GetPreloaderSet());
    ResetStartupRegistries();
    SetDefinitionKeyList(nullptr);
    DeviceOutputSet::Destroy(GetDeviceOutputSet());
    // The pool reads service 1's clock, which goes with the build's services.
    DynamicPointPool::Reset(GetDynamicPointPool());
    ReleaseMenuLinks();
    ReleaseEntryPages();
    ReleaseMemoryMenu();
    ReleaseRunMenu();
    GetLocationManager()->Clear();
    SlotTable16::Release(&g_slotOwner.table);
    g_slotOwner.registry.objects.clear();
    QueryBatch::Release(GetQueryBatch());
    CameraSystem::ReleaseCameras();
    // Backwards through the build, so the world manager of stage 32 goes before the services made
    // in earlier stages.
    for (auto it = g_made.rbegin(); it != g_made.rend(); ++it) {
        MadeObject& made = *it;
        // The id is cleared only if it still leads to this object, so a replacement registered
        // later keeps its place. Clearing before the destructor means no lookup can find a
        // destroyed object.
        if (made.serviceId >= 0 && ServiceLocator::Get(made.serviceId) == made.object)
            ServiceLocator::Register(made.serviceId, nullptr, 0);
        // The manager needs its own Release while it is still whole, so this comes before the
        // destructor call.
        if (made.serviceId == 16) WorldEntityManager::Release(static_cast<WorldEntityManager*>(made.object));
        made.destroy(made.object);
        // Heap, size and alignment are the ones recorded at allocation; all three must match for
        // the block to go back correctly.
        HeapTag tag = {made.heapId, 0};
        MemFreeTagged(made.object, made.size, &tag, made.alignment);
    }
    g_made.clear();
    Configuration::Forget();
    // The start-up data goes after the world and the objects that were built from it.
    StartupDataService::Release(g_state.startupData);
    for (int32_t i = 0; i < g_state.moreDataCount; ++i) StartupDataService::Release(g_state.moreData[i]);
    FamilyARegistry::Release(GetFamilyARegistry());
    // Last, because the lines above still read the data pointers and their count from it. After
    // this the next LoadStartupData finds nothing to park.
    g_state = GameBuildState{};
}
