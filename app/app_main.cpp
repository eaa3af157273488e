/*
 * Runs the first two start-up phases. PreParseCommandLine turns the early switches into the
 * startup configuration and the platform switch bytes; AppMain changes both again, so the
 * pre-parse has to come first. AppMain works in a fixed order: output switches, checks that can
 * end the run, StartUp, launch mode, file storage, language file, store platform, job system.
 * Later steps read what earlier ones left: the launch mode decides whether the language file is
 * read, and the job system asks the store platform about its host. Results stay in three globals
 * behind the accessors at the end.
 */
#include "app/app_main.h"
#include "app/platform_start.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>

#include "app/memory/heap_startup.h"
#include "app/memory/memory_regions.h"
#include "app/startup_config.h"
#include "engine/core/command_line.h"
#include "engine/core/engine_parameters.h"
#include "engine/core/fixed_string.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/data/file_storage.h"
#include "engine/data/settings.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/memory_shortage.h"
#include "engine/memory/zone_scope.h"
#include "engine/platform/os.h"
#include "engine/platform/output_sinks.h"
#include "engine/platform/store.h"
#include "engine/startup/engine_main.h"
#include "entities/platform_text.h"
#include "gameplay/gameplay_globals.h"

namespace {

AppMainState g_main = {};
// Its address goes to OutputSinks::Configure, so ResetAppMainState clears the object in place and
// the address stays the same.
OutputSwitchState g_output = {};
LanguageFileStatus g_languageFile = LanguageFileStatus::kNotRead;

const HeapTag kStoreTag = {5, 0};
const int32_t kStartUpHeap = 5;
constexpr uint64_t kRandomSeed = 36436069;
constexpr const char* kOutputName = "game-output";
constexpr const char* kOutputCategory = "game";
constexpr const char* kCategorySeparator = ", ";
// Copied by position into StoreStartRecord::texts. The declared size makes too many entries a
// compile error, while too few would leave null pointers at the end.
constexpr const char* kStoreTexts[kStoreStartTextCount] = {
    "game",    "game-layer", "default", "offline", "stats",   "achievements",
    "profile", "cloud",      "overlay", "input",   "network",
};
constexpr uint32_t kJobEngineValue = 0x10;

// The output switches compare only their first kSwitchPrefixLength characters.
bool StartsWithPrefix(const char* argument, const char* prefix) {
    // With a length of 8, -logsize2 matches -logsize as well.
    return Switch::StartsWith(argument, prefix, kSwitchPrefixLength);
}

// A numeric switch without its number cannot start anything sensible: stop before anything runs.
[[noreturn]] void EndForMissingNumber(const char* switchText) {
    // Goes straight to stderr because the pre-parse runs before ParseOutputSwitches has configured
    // the output sinks.
    std::fprintf(stderr, "start-up failed: the switch %s needs a number after it\n", switchText);
    std::fflush(stderr);
    std::exit(1);
}

// Returns only when a number follows the switch at index; otherwise the process ends, so callers
// need no failure path.
int32_t ReadNumberAfter(const CommandLine& line, int32_t index, const char* switchText) {
    int32_t value = 0;
    if (!line.NumberAfter(index, &value)) EndForMissingNumber(switchText);
    return value;
}

// Switch A is tested first and wins: A with or without B gives 0, neither gives 0, and only B
// without A gives 1. ApplyLaunchMode uses the same precedence, so change the two together.
void SetLauncherFlag(const CommandLine& line) {
    StartupConfig& config = GetStartupConfig();
    if (line.HasArgument(kLaunchSwitchA)) {
        config.launcherFlag = 0;
    } else {
        config.launcherFlag = line.HasArgument(kLaunchSwitchB) ? 1 : 0;
    }
}

void SetFixedTexts() {
    StartupConfig& config = GetStartupConfig();
    config.firstTextBuffer[0] = '\0';
    config.secondTextBuffer[0] = '\0';
    config.titleFlag = 0;
    // A title longer than the record's array is cut by snprintf and still ends with a zero byte.
    std::snprintf(config.titleText, sizeof(config.titleText), kStartupTitleFormat, kStartupTitleText);
    config.firstText = kStartupFirstText;
    config.secondText = kStartupSecondText;
    config.platformTextCallback = &PlatformTextSelector;
}

// Returns the index of the last argument the switch used.
int32_t PreParseArgument(const CommandLine& line, int32_t index) {
    const char* argument = line.At(index);
    PlatformSwitchBytes& platform = GetPlatformSwitchBytes();
    StartupConfig& config = GetStartupConfig();
    if (Switch::Is(argument, kPlatformSwitch1)) {
        platform.first = 1;
        // ApplyLaunchMode later clears this byte again, unless switch B was given without switch
        // A.
        platform.firstSecond = 1;
    } else if (Switch::Is(argument, kPlatformSwitch2)) {
        platform.second = 1;
    } else if (Switch::Is(argument, kPlatformSwitch3)) {
        platform.third = 1;
    } else if (Switch::Is(argument, kWorkerCountSwitch)) {
        config.workerCount = ReadNumberAfter(line, index, kWorkerCountSwitch);
        // Steps over the number so that it is not taken for a switch: for -workers at index 2 the
        // result is 3.
        return index + 1;
    } else if (Switch::IsIgnoringCase(argument, kSecondPoolSwitch)) {
        config.secondPoolCount = ReadNumberAfter(line, index, kSecondPoolSwitch);
        return index + 1;
    }
    return index;
}

// The output record filter's copies: source field to sink field.
struct FieldCopy {
    uint32_t source;
    int32_t sink;
};

// The last pair is special, as OutputRecordFilter writes it with SetOutputFieldFinal. Add new
// pairs before {15, 13} so that it stays last.
constexpr FieldCopy kFieldCopies[] = {{2, 6}, {3, 5}, {4, 9}, {5, 8}, {10, 10}, {13, 11}, {15, 13}};

// Tries the record's own kind first, then walks the key list, where key 0 marks the end and the
// first match wins. A null list counts as empty. A source found nowhere gives no value instead of
// 0, so the two can be told apart.
std::optional<uint64_t> SourceValue(const OutputRecord* record, uint32_t source) {
    if (record->kind == source) return record->value;
    for (const OutputKeyValue* entry = record->keys; entry != nullptr && entry->key != 0; ++entry) {
        if (entry->key == source) return entry->value;
    }
    return std::nullopt;
}

// Shifts up to 8388608 bytes of configured size from region 86 to region 165 and keeps their sum.
// With 10485760 in region 86, 2097152 stay there; with 5000000, all of it moves and 0 stays.
void MoveOutputRegionBytes() {
    size_t from = GetMemoryRegionSize(86);
    // Never more than the region holds: a size must not wrap below zero.
    size_t moved = std::min(from, kMovedOutputRegionBytes);
    SetMemoryRegionSize(86, from - moved);
    SetMemoryRegionSize(165, GetMemoryRegionSize(165) + moved);
}

// The switches are independent, so one run can add several sinks. Sinks 2, 4 and 5 get the record
// filter, 1 and 3 do not. The heap prefix adds no sink and only moves region sizes.
void AddExtraSinks(const CommandLine& line) {
    if (line.Count() <= 0) return;
    if (line.HasArgument(kLogFilesSwitch)) {
        OutputSinks::Add(OutputSinks::Extra(1), nullptr);
        OutputSinks::Add(OutputSinks::Extra(2), &OutputRecordFilter);
    }
    if (line.HasArgumentStartingWith(kLogPipePrefix, kSwitchPrefixLength))
        OutputSinks::Add(OutputSinks::Extra(3), nullptr);
    // Either switch adds sink 4, and both together still add it once.
    if (line.HasArgument(kLogNetSwitch) || line.HasArgument(kLogRemoteSwitch)) {
        OutputSinks::Add(OutputSinks::Extra(4), &OutputRecordFilter);
    }
    if (line.HasArgumentStartingWith(kLogDiskPrefix, kSwitchPrefixLength)) {
        OutputSinks::Add(OutputSinks::Extra(5), &OutputRecordFilter);
    }
    if (line.HasArgumentStartingWith(kLogHeapPrefix, kSwitchPrefixLength)) MoveOutputRegionBytes();
}

void WriteStartLines() {
    LogToChannel(1, "game layer starting");
    LogToChannel(1, "headless engine layer");
    LogToChannel(1, "C++20 build");
    LogToChannel(1, "program identifier 0x%08x", GetStartupConfig().identifier);
    LogToChannel(1, "command line read");
    LogToChannel(1, "----------------------------------------");
}

// Lists the categories of the table that have a name and whose bit in the disabled mask is clear,
// in table order. A mask of 0x10 hides category 4, since 1 << 4 is 16. With nothing left, no line
// is written.
void WriteEnabledCategories() {
    LogToChannel(1, "----------------------------------------");
    constexpr int32_t kCategories[] = {0, 4, 13, 15, 14, 11, 2};
    FixedString1024 names;
    int32_t taken = 0;
    for (int32_t category : kCategories) {
        const char* name = LogCategories::Name(category);
        if (name == nullptr || (LogCategories::DisabledMask() & (1u << category)) != 0) continue;
        // The count is tested before it is raised, so the first name gets no separator in front
        // and later ones do.
        if (taken++ > 0) names.AppendFormat("%s", kCategorySeparator);
        names.AppendFormat("%s", name);
    }
    if (taken > 0) LogToChannel(8, "enabled: %s", names.Text());
}

// Allocates region 33 as one block on a 2 MiB boundary and hands it on with its size in bytes and
// in whole mebibytes: 67108864 >> 20 is 64. A size of 0 or a failed allocation is passed over
// without an error.
void HandOverLargeBlock() {
    size_t size = GetMemoryRegionSize(33);
    if (size == 0) return;
    const HeapTag tag = {6, 0};
    constexpr size_t kTwoMegabytes = 2 * 1024 * 1024;
    void* block = MemAllocTaggedAligned(size, &tag, kTwoMegabytes);
    if (block != nullptr) EngineParameters::SetLargeBlock(block, size, size >> 20);
}

// Each lookup step can fail, and g_main is written only after the last one has succeeded, so a
// false result leaves the earlier version numbers in place.
bool ReadProductVersion() {
    wchar_t path[1024] = {};
    if (OsGetModuleFileName(path, 1024) == 0) return false;
    uint32_t size = OsGetVersionInfoSize(path);
    if (size == 0) return false;
    void* info = TempAlloc(2 * static_cast<size_t>(size));
    const OsFixedVersionInfo* root = nullptr;
    if (info == nullptr || !OsGetVersionInfo(path, size, info) || !OsQueryVersionRoot(info, &root))
        return false;
    // Each 32-bit half packs two 16-bit numbers, the high one first: 0x00020005 becomes 2 and 5.
    // The longest text, four times 65535 with dots, has 23 characters and fits versionText.
    g_main.version[0] = root->productVersionMs >> 16;
    g_main.version[1] = root->productVersionMs & 0xffff;
    g_main.version[2] = root->productVersionLs >> 16;
    g_main.version[3] = root->productVersionLs & 0xffff;
    FixedString32 text;
    text.Format("%u.%u.%u.%u", g_main.version[0], g_main.version[1], g_main.version[2], g_main.version[3]);
    std::snprintf(g_main.versionText, sizeof(g_main.versionText), "%s", text.Text());
    return true;
}

// Falls back to the default text when no version can be read. ReadProductVersion has several early
// returns; keeping the zone scope out here means one End covers them all.
void SetProductVersion() {
    ZoneRecord zone = {"version", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    if (!ReadProductVersion())
        std::snprintf(g_main.versionText, sizeof(g_main.versionText), "%s", kDefaultVersionText);
    ZoneScope::End(&scope);
    ConsolePrintf("version %s", g_main.versionText);
}

void ApplyDeveloperSwitches(const CommandLine& line) {
    EngineDeveloperRecord& developer = EngineSettings::DeveloperRecord();
    if (line.HasArgumentStartingWith(kCapturePrefix, kSwitchPrefixLength)) {
        g_main.firstDeveloperByte = 1;
        g_main.secondRunModeFlag = 1;
    }
    // The -nodevtools switch wins when both are given. Only the first three option bytes are set
    // here; the fourth belongs to the overlay switch.
    if (line.HasArgument(kDevToolsSwitch) && !line.HasArgument(kNoDevToolsSwitch)) {
        std::fill(developer.optionBytes, developer.optionBytes + 3, uint8_t{1});
    }
    if (line.HasArgument(kDevNameSwitch)) {
        // Copies the full capacity and not just the string, so nothing of the old text 0 remains
        // behind the new one.
        std::memcpy(developer.texts[0], developer.texts[2], EngineDeveloperRecord::kTextCapacity);
    }
    if (line.HasArgument(kDevOverlaySwitch)) developer.optionBytes[3] = 1;
    if (line.HasArgument(kDevSwitch)) GetStartupConfig().developerSwitch = 1;
}

// Sets languageFileMode, which AppMain tests before reading the language file and
// StartStorePlatform passes on, so it runs before both. Switch B without A turns the mode off and
// leaves firstSecond as the pre-parse set it. A start with neither switch acts like A, and also
// sets standaloneByte and prints a line.
void ApplyLaunchMode(const CommandLine& line) {
    PlatformSwitchBytes& platform = GetPlatformSwitchBytes();
    if (line.HasArgument(kLaunchSwitchA)) {
        g_main.languageFileMode = 1;
        g_main.launchByte = 1;
        platform.firstSecond = 0;
    } else if (line.HasArgument(kLaunchSwitchB)) {
        g_main.languageFileMode = 0;
    } else {
        g_main.launchByte = 1;
        platform.firstSecond = 0;
        ConsolePrintf("%s", kStandaloneLine);
        g_main.standaloneByte = 1;
        g_main.languageFileMode = 1;
    }
}

// A data root named on the command line must be there and readable: a run without it would
// go on with nothing to load and no word why.
bool DataRootReadable() {
    const char* root = EngineSettings::DataPath();
    // With no path named, the search from the program path must find one. CreateFileStorage
    // repeats the search and reports nothing, so an empty result has to end the run here.
    if (root[0] == '\0') {
        char found[FileStorage::kMaxPathLength] = {};
        FileStorage::FindDataRoot(g_main.programPath, found, sizeof(found));
        if (found[0] != '\0') return true;
        ConsolePrintf("%s", kDataRootNotFoundLine);
        return false;
    }
    const int32_t code = FileStorage::CheckRoot(root);
    if (code == kFileOk) return true;
    // Only kFileNotFound gets the line about a missing directory; other failure codes are reported
    // as unreadable.
    ConsolePrintf(code == kFileNotFound ? kDataRootMissingFormat : kDataRootUnreadableFormat, root);
    return false;
}

// Picks the root by the same rule as DataRootReadable, a named path first and the search
// otherwise, so that the directory checked is the one used. Change both together.
void CreateFileStorage() {
    char dataRoot[FileStorage::kMaxPathLength] = {};
    if (const char* dataPath = EngineSettings::DataPath(); dataPath[0] != '\0') {
        std::snprintf(dataRoot, sizeof(dataRoot), "%s", dataPath);
    } else {
        FileStorage::FindDataRoot(g_main.programPath, dataRoot, sizeof(dataRoot));
    }
    FileStorage::CreateService(dataRoot);
}

// Registers the service even when the allocation failed, then with a null pointer and size 0.
// StartStorePlatform and StartJobSystem both test for null, so start-up goes on without a store.
StorePlatform* CreateStorePlatform() {
    void* block = MemAllocTaggedAligned(sizeof(StorePlatform), &kStoreTag, alignof(StorePlatform));
    StorePlatform* store = block != nullptr ? StorePlatform::Construct(block) : nullptr;
    ServiceLocator::Register(kStoreServiceId, store, store != nullptr ? sizeof(StorePlatform) : 0);
    return store;
}

// The first value and the start record are set before Start, and the host is asked about its
// limits only after it. On a limited host the category mask is switched off.
void StartStorePlatform(StorePlatform* store, int32_t argumentCount, char** arguments) {
    if (store == nullptr) return;
    StorePlatform::SetFirstValue(store, EngineParameters::FirstStoreValue());
    StoreStartRecord record = {};
    record.applicationId = kStoreApplicationId;
    std::copy(std::begin(kStoreTexts), std::end(kStoreTexts), record.texts);
    StorePlatform::SetStartRecord(store, record);
    StorePlatform::Start(store, g_main.languageFileMode != 0, argumentCount, arguments);
    LogCategories::SetMaskEnabled(!StorePlatform::IsLimitedHost(store));
}

// Only the first bytes of the language file are read; a marker further on is never seen,
// but is worth naming when the read found none. Scanned in chunks, each keeping the last
// bytes of the one before so that a marker across two chunks is found.
LanguageFileStatus MarkerBeyondTheLimit(FileStorage* storage, FileHandle file) {
    constexpr size_t kChunk = 4096;
    const size_t markerLength = std::strlen(kRegionMarker);
    // Holds a chunk plus the carried bytes. The marker has 7 characters, so at most 6 are carried;
    // a marker longer than 17 would need a larger window.
    char window[kChunk + 16] = {};
    size_t kept = 0;
    uint64_t position = 0;
    for (;;) {
        size_t got = 0;
        if (!FileSucceeded(storage->Read(file, position, kChunk, window + kept, kChunk, &got))) {
            return LanguageFileStatus::kUnreadable;
        }
        const size_t filled = kept + got;
        // The search goes by length, so a zero byte in the file does not stop it as it would stop
        // strstr.
        const char* found = std::search(window, window + filled, kRegionMarker, kRegionMarker + markerLength);
        if (found != window + filled) {
            // The window begins at file offset position - kept. For a marker at offset 4093, the
            // second pass has position 4096, kept 6 and the match at index 3, so end is 4096 - 6 +
            // 3 + 7 = 4100, past the limit of 127.
            const uint64_t end = position - kept + static_cast<uint64_t>(found - window) + markerLength;
            return end > kLanguageFileReadLimit ? LanguageFileStatus::kMarkerPastLimit
                                                : LanguageFileStatus::kNoMarker;
        }
        if (got == 0) return LanguageFileStatus::kNoMarker;
        position += got;
        // When less than 6 bytes are filled, all are kept, so the source below never starts before
        // the window. The ranges may overlap, hence memmove.
        kept = std::min(filled, markerLength - 1);
        std::memmove(window, window + filled - kept, kept);
    }
}

}  // namespace

// Clears the name override and sets the launcher flag and fixed texts before going switch by
// switch. Failure is not reported through out: a missing number ends the process inside
// ReadNumberAfter.
PhaseResult* PreParseCommandLine(PhaseResult* out, int32_t argumentCount, char** arguments) {
    *out = PhaseResult{};
    EngineSettings::NameOverride()[0] = '\0';
    const CommandLine line(argumentCount, arguments);
    SetLauncherFlag(line);
    SetFixedTexts();
    line.ForEachSwitch([&line](int32_t index) { return PreParseArgument(line, index); });
    return out;
}

// Looks up the source of each pair and sets its sink field, passing an empty value when the source
// is absent. For a record of kind 2 with value 7, sink 6 gets 7 and the other sinks depend on the
// key list.
void OutputRecordFilter(OutputRecord* record) {
    constexpr size_t kLast = std::size(kFieldCopies) - 1;
    for (size_t i = 0; i < kLast; ++i) {
        SetOutputField(record, kFieldCopies[i].sink, SourceValue(record, kFieldCopies[i].source));
    }
    SetOutputFieldFinal(record, kFieldCopies[kLast].sink, SourceValue(record, kFieldCopies[kLast].source));
}

// Works in two passes: the log size is read before the filter is installed, and the second pass
// must end before OutputSinks::ParseCommandLine, which is handed the echo value. The pending mark
// is cleared last, once the sinks are set up.
void ParseOutputSwitches(int32_t argumentCount, char** arguments) {
    const CommandLine line(argumentCount, arguments);
    OutputSinks::Configure(kOutputName, &g_output);
    OutputSink* sink = OutputSinks::Default();
    // Stops one short of the end, since the last argument has no number after it.
    for (int32_t i = 0; i + 1 < argumentCount; ++i) {
        if (StartsWithPrefix(line.At(i), kLogSizePrefix)) line.NumberAfter(i, &g_output.logSize);
    }
    OutputSinks::InstallFilter(sink, &OutputRecordFilter);
    for (int32_t i = 0; i < argumentCount; ++i) {
        const char* argument = line.At(i);
        if (StartsWithPrefix(argument, kLogSyncPrefix)) OutputSinks::RequestSync();
        if (Switch::Is(argument, kLateLogSwitch) || Switch::Is(argument, kLateLogSwitch2))
            g_output.lateOutput = 1;
        if (Switch::Is(argument, kEchoSwitch)) {
            g_output.echo = 1;
            ConsolePrintf("%s", kEchoLine);
        }
    }
    AddExtraSinks(line);
    OutputSinks::ParseCommandLine(argumentCount, arguments, kOutputCategory, 0, true, g_output.echo != 0);
    OutputSinks::OutputPending() = 0;
}

// Half of the processors above 8 are held back: of 16, 4 are reserved and 12 workers remain; of
// 32, 12 are reserved and the 20 left are cut to 13. The automatic second pool is a quarter of the
// processors, between 1 and 4 and within the free slots, so 16 processors give 12 and 4. A limited
// host gets no automatic pool, but an explicit count still applies.
JobSystemCounts ComputeJobSystemCounts(int32_t processors, int32_t workerCount, int32_t secondPoolCount,
                                       bool limitedHost) {
    int32_t reserved =
        static_cast<int32_t>(static_cast<float>(processors - std::min(processors, 8)) * kWorkerReserveFactor);
    // Unsigned on purpose: a negative (unset) count leaves the cap at its maximum.
    int32_t cap = static_cast<int32_t>(std::min(static_cast<uint32_t>(workerCount), uint32_t{kWorkerCap}));
    JobSystemCounts counts = {};
    // The cap comes after the minimum, so a configured count of 1 gives one worker in spite of the
    // minimum of 2.
    counts.workers = std::min(std::max(processors - reserved, kMinimumWorkerCount), cap);
    int32_t slotsLeft = kJobSlotCount - counts.workers;
    if (secondPoolCount == kAutomaticSecondPool) {
        counts.secondPool =
            limitedHost ? 0
                        : std::min(std::max(processors / 4, kMinimumSecondPoolCount), std::min(slotsLeft, 4));
    } else {
        // An explicit count is held between 0 and the free slots: with 12 workers, 30 becomes 12.
        counts.secondPool = std::min(std::max(secondPoolCount, 0), slotsLeft);
    }
    return counts;
}

// Call it after the store platform has been registered and started, because the limited-host
// answer shapes the worker counts; without a store the host counts as not limited. The memory
// blocks are optional: a region of size 0 is not allocated.
bool StartJobSystem() {
    JobSystemStartRecord record = {};
    const HeapTag firstTag = {10, 0};
    record.firstBlockSize = GetMemoryRegionSize(32);
    if (record.firstBlockSize > 0)
        record.firstBlock = MemAllocTaggedAligned(record.firstBlockSize, &firstTag, 128);
    if (IsEngineModeOn(0)) {
        const HeapTag secondTag = {11, 0};
        record.secondBlockSize = GetMemoryRegionSize(162);
        if (record.secondBlockSize > 0) {
            record.secondBlock = MemAllocTaggedAligned(record.secondBlockSize, &secondTag, 128);
        }
    }
    // The processors this process may run on, not the machine's: an affinity mask narrows them.
    const int32_t processors = JobSystem::UsableProcessorCount();
    const StartupConfig& config = GetStartupConfig();
    const StorePlatform* store = ServiceLocator::GetAs<StorePlatform>(kStoreServiceId);
    bool limited = store != nullptr && StorePlatform::IsLimitedHost(store);
    // Raising the count to at least 1 keeps zero and negative processor numbers out of the
    // calculation.
    JobSystemCounts counts =
        ComputeJobSystemCounts(std::max(processors, 1), config.workerCount, config.secondPoolCount, limited);
    record.jobCapacity = 2048;
    record.counterCapacity = 1024;
    record.workerCount = counts.workers;
    record.secondPoolCount = counts.secondPool;
    record.flags[0] = 1;
    record.flags[1] = 1;
    record.engineValue = kJobEngineValue;
    record.queueDepth = 128;
    record.descriptorSize = 72;
    record.stackSize = 114688;
    record.fiberStackSize = 524288;
    return JobSystem::StartWith(record) > 0;
}

// The code is taken only from the first 127 bytes. When they hold no marker, the file is scanned
// further just to choose the status, and regionCode stays empty.
LanguageFileStatus ReadRegionCode(FileStorage* storage, char* regionCode) {
    regionCode[0] = '\0';
    if (storage == nullptr) return LanguageFileStatus::kUnreadable;
    FileHandle file;
    const int32_t opened = storage->Open(&file, kLanguageFileName, kFileOpenRead);
    if (opened == kFileNotFound) return LanguageFileStatus::kMissing;
    if (!FileSucceeded(opened)) return LanguageFileStatus::kUnreadable;
    // One byte more than is read stays zero, so strstr always finds an end.
    char text[kLanguageFileReadLimit + 1] = {};
    const bool read =
        FileSucceeded(storage->Read(file, 0, kLanguageFileReadLimit, text, kLanguageFileReadLimit, nullptr));
    const char* marker = read ? std::strstr(text, kRegionMarker) : nullptr;
    // Settled before Close, since MarkerBeyondTheLimit reads through the open file.
    const LanguageFileStatus missed = !read               ? LanguageFileStatus::kUnreadable
                                      : marker == nullptr ? MarkerBeyondTheLimit(storage, file)
                                                          : LanguageFileStatus::kFound;
    storage->Close(&file);
    if (marker == nullptr) return missed;
    char format[16];
    // Builds region=%3s. Three characters and the terminator fill the 4 bytes of regionCode, so
    // region=english gives eng. With nothing after the marker the code is empty, yet the status is
    // still kFound.
    std::snprintf(format, sizeof(format), "%s%%3s", kRegionMarker);
    if (std::sscanf(marker, format, regionCode) != 1) regionCode[0] = '\0';
    return LanguageFileStatus::kFound;
}

LanguageFileStatus GetLanguageFileStatus() {
    return g_languageFile;
}

PhaseResult* AppMain(PhaseResult* out, int32_t argumentCount, char** arguments) {
    *out = PhaseResult{};
    g_main.programPath = argumentCount > 0 ? arguments[0] : nullptr;
    g_main.argumentCount = argumentCount;
    // The pointer is kept and the array is not copied, so the arguments must live as long as this
    // record is used.
    g_main.arguments = arguments;
    EngineMain::BaseInit(argumentCount, arguments);
    EarlyGameplaySetUp();
    ApplyDefaultMemoryRegionSizes();  // before the output switches move region sizes
    ParseOutputSwitches(argumentCount, arguments);
    WriteStartLines();
    g_main.processStartTicks = GetTicks();
    SeedRandom(kRandomSeed);
    // Both checks can end the phase with code 1 before StartUp has run.
    if (!AddressSpaceAllowsHeaps() || !DataRootReadable()) {
        out->code = 1;
        return out;
    }
    StartUp(argumentCount, arguments);
    HeapScope::Push(&kStartUpHeap);  // current for the rest of start-up
    SetHeap60FlagA();
    SetUpPlatformFramework();
    WriteEnabledCategories();
    HandOverLargeBlock();
    SetProductVersion();
    const CommandLine line(argumentCount, arguments);
    ApplyDeveloperSwitches(line);
    ApplyLaunchMode(line);
    CreateFileStorage();
    StorePlatform* store = CreateStorePlatform();
    // Needs the service made by CreateFileStorage. When the mode is off, the file is not opened
    // and regionCode is left untouched.
    g_languageFile = g_main.languageFileMode != 0 ? ReadRegionCode(FileStorage::Get(), g_main.regionCode)
                                                  : LanguageFileStatus::kNotRead;
    StartStorePlatform(store, argumentCount, arguments);
    // A failure here only sets the code; the steps above are not taken back.
    if (!StartJobSystem()) out->code = 1;
    return out;
}

// Points at the 4 bytes inside g_main, so ResetAppMainState also empties the text a caller still
// holds.
char* GetRegionCode() {
    return g_main.regionCode;
}

AppMainState& GetAppMainState() {
    return g_main;
}

OutputSwitchState& GetOutputSwitchState() {
    return g_output;
}

// Leaves the startup configuration, the platform switch bytes and the registered services as
// start-up set them.
void ResetAppMainState() {
    g_main = {};
    g_output = {};
    g_languageFile = LanguageFileStatus::kNotRead;
}
