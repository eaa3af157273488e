/*
 * Answers the program's operating-system calls from one in-memory state, g_state, which the
 * setters change and the calls read under g_mutex. A version query runs in order: a library is
 * loaded, OsFindRoutine hands out StandInVersionRoutine, and that routine fills the caller's
 * record from the state. Registry reads go through a key that is opened first and closed last. The
 * mutex is not recursive, so a helper called under it must not lock again. Thread brackets live
 * outside g_state, in a per-thread depth and an atomic count. The executable's path, processor
 * count and memory size are read from the host.
 */
#include "engine/platform/os.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace {

constexpr const wchar_t* kSystemDirectory = L"C:\\System";

// What an OsLibraryHandle points to: allocated by OsLoadLibrary and deleted by OsFreeLibrary. It
// keeps the file name so that OsFindRoutine can tell which library it was given.
struct LoadedLibrary {
    std::wstring fileName;
};

// The member initialisers are the defaults that OsResetStandIn restores by assigning a fresh
// OsState, so a new field needs its default here and nothing more.
struct OsState {
    uint32_t executionState = 0;
    uint32_t major = 10;
    uint32_t minor = 0;
    uint32_t build = 19045;
    bool versionRoutineMissing = false;
    std::set<std::wstring> missingLibraries;
    int loadedLibraries = 0;
    std::wstring lastLibraryPath;
    std::map<std::wstring, std::vector<uint8_t>> registry;  // "path\name" -> value bytes
    bool versionResourcePresent = false;
    OsFixedVersionInfo versionResource = {};
    bool priorityBoostDisabled = false;
    std::map<uint64_t, std::string> texts;
    int messageCount = 0;
    MessageRequest lastMessage;
    std::string commandLine;
};

std::mutex g_mutex;
OsState g_state;

// Cuts after the last separator of either kind: "C:\System\oscore.dll" gives "oscore.dll", a bare
// name comes back whole, and a path ending in a separator gives an empty text.
std::wstring FileNameOf(const wchar_t* path) {
    std::wstring text(path);
    size_t cut = text.find_last_of(L"\\/");
    return cut == std::wstring::npos ? text : text.substr(cut + 1);
}

// Called through the pointer from OsFindRoutine. It takes g_mutex itself, so the caller must not
// hold it. A record whose size was not set to 284 beforehand is refused with -1 and left
// unchanged.
int32_t StandInVersionRoutine(OsVersionRecord* record) {
    if (record->size != sizeof(OsVersionRecord)) return -1;
    std::lock_guard lock(g_mutex);
    record->major = g_state.major;
    record->minor = g_state.minor;
    record->build = g_state.build;
    return 0;
}

std::wstring RegistryName(const std::wstring& path, const std::wstring& name) {
    return path + L"\\" + name;
}

// Reads g_state without locking, so the caller must already hold g_mutex, as ShowMessageBox does.
// Key 0x1f without a text gives "0x000000000000001f": 18 characters, well inside the buffer.
std::string TextOf(uint64_t key) {
    auto found = g_state.texts.find(key);
    if (found != g_state.texts.end()) return found->second;
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "0x%016llx", static_cast<unsigned long long>(key));
    return buffer;
}

}  // namespace

uint32_t OsSetExecutionState(uint32_t flags) {
    std::lock_guard lock(g_mutex);
    uint32_t previous = g_state.executionState;
    g_state.executionState = flags;
    return previous;
}

uint32_t OsGetRequestedExecutionState() {
    std::lock_guard lock(g_mutex);
    return g_state.executionState;
}

void OsSetVersionForTests(uint32_t major, uint32_t minor, uint32_t build) {
    std::lock_guard lock(g_mutex);
    g_state.major = major;
    g_state.minor = minor;
    g_state.build = build;
}

void OsSetVersionRoutineMissing(bool missing) {
    std::lock_guard lock(g_mutex);
    g_state.versionRoutineMissing = missing;
}

uint32_t OsGetSystemDirectory(wchar_t* buffer, uint32_t capacity) {
    size_t length = std::wcslen(kSystemDirectory);
    // The directory has 9 characters and needs a terminator, so a capacity of 9 fails and 10 is
    // the least that works; the returned length is 9, without the terminator.
    if (buffer == nullptr || capacity <= length) return 0;
    std::wmemcpy(buffer, kSystemDirectory, length + 1);
    return static_cast<uint32_t>(length);
}

OsLibraryHandle OsLoadLibrary(const wchar_t* path) {
    if (path == nullptr) return nullptr;
    std::wstring fileName = FileNameOf(path);
    std::lock_guard lock(g_mutex);
    // Recorded before the checks below, so OsLastLibraryPathLoaded also shows an attempt that
    // failed.
    g_state.lastLibraryPath = path;
    if (fileName.empty() || g_state.missingLibraries.count(fileName) != 0) return nullptr;
    g_state.loadedLibraries++;
    return new LoadedLibrary{fileName};
}

// The handle must come from OsLoadLibrary and be freed once, since it is deleted here and the
// count of loaded libraries drops with it.
bool OsFreeLibrary(OsLibraryHandle library) {
    if (library == nullptr) return false;
    delete static_cast<LoadedLibrary*>(library);
    std::lock_guard lock(g_mutex);
    g_state.loadedLibraries--;
    return true;
}

void* OsFindRoutine(OsLibraryHandle library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    const LoadedLibrary* loaded = static_cast<const LoadedLibrary*>(library);
    std::lock_guard lock(g_mutex);
    bool isVersionRoutine =
        loaded->fileName == kOsVersionLibrary && std::strcmp(name, kOsVersionRoutineName) == 0;
    // Both the library's file name and the routine name must match exactly, case included; any
    // other pair is answered as not found.
    if (!isVersionRoutine || g_state.versionRoutineMissing) return nullptr;
    return reinterpret_cast<void*>(&StandInVersionRoutine);
}

void OsSetLibraryMissing(const std::wstring& fileName, bool missing) {
    std::lock_guard lock(g_mutex);
    if (missing) {
        g_state.missingLibraries.insert(fileName);
    } else {
        g_state.missingLibraries.erase(fileName);
    }
}

int OsLoadedLibraryCount() {
    std::lock_guard lock(g_mutex);
    return g_state.loadedLibraries;
}

std::wstring OsLastLibraryPathLoaded() {
    std::lock_guard lock(g_mutex);
    return g_state.lastLibraryPath;
}

// A key has no entry of its own: it exists while some value's full name starts with its path and a
// backslash. With "A\B\v" stored, both "A" and "A\B" open. The added backslash keeps "Soft" from
// matching "Software\v". The handle is a heap copy of the path, which OsRegistryCloseKey deletes.
bool OsRegistryOpenKey(const wchar_t* path, uint32_t, OsRegistryKey* out) {
    if (path == nullptr || out == nullptr) return false;
    std::wstring prefix = std::wstring(path) + L"\\";
    std::lock_guard lock(g_mutex);
    // The map is sorted, so the first name not below the prefix is the only one that has to be
    // checked.
    auto found = g_state.registry.lower_bound(prefix);
    if (found == g_state.registry.end() || found->first.compare(0, prefix.size(), prefix) != 0) return false;
    *out = new std::wstring(path);
    return true;
}

bool OsRegistryQueryValue(OsRegistryKey key, const wchar_t* name, void* data, uint32_t* size) {
    if (key == nullptr || name == nullptr || size == nullptr) return false;
    std::lock_guard lock(g_mutex);
    auto found = g_state.registry.find(RegistryName(*static_cast<std::wstring*>(key), name));
    // *size is the buffer's capacity on entry and is tested even when data is null; on failure it
    // keeps its value.
    if (found == g_state.registry.end() || found->second.size() > *size) return false;
    if (data != nullptr) std::memcpy(data, found->second.data(), found->second.size());
    *size = static_cast<uint32_t>(found->second.size());
    return true;
}

void OsRegistryCloseKey(OsRegistryKey key) {
    delete static_cast<std::wstring*>(key);
}

void OsRegistrySetDwordForTests(const std::wstring& path, const std::wstring& name, uint32_t value) {
    std::vector<uint8_t> bytes(sizeof(value));
    std::memcpy(bytes.data(), &value, sizeof(value));
    std::lock_guard lock(g_mutex);
    g_state.registry[RegistryName(path, name)] = bytes;
}

void OsRegistrySetStringForTests(const std::wstring& path, const std::wstring& name,
                                 const std::wstring& value) {
    // Stored with its terminator, as the system hands text values out.
    size_t bytes = (value.size() + 1) * sizeof(wchar_t);
    // The terminator counts towards the size a query needs: "abc" takes 16 bytes where wchar_t has
    // four.
    std::vector<uint8_t> data(bytes);
    std::memcpy(data.data(), value.c_str(), bytes);
    std::lock_guard lock(g_mutex);
    g_state.registry[RegistryName(path, name)] = data;
}

uint32_t OsGetModuleFileName(wchar_t* buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity == 0) return 0;
    char path[1024] = {};
    // readlink writes no terminator; the zeroed array and the byte held back provide it.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return 0;
    // Leaves room for the terminator: a 20-character path with capacity 8 is cut to 7 characters,
    // and 7 is returned.
    uint32_t count =
        static_cast<uint32_t>(length) < capacity - 1 ? static_cast<uint32_t>(length) : capacity - 1;
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = static_cast<wchar_t>(static_cast<unsigned char>(path[i]));
    buffer[count] = L'\0';
    return count;
}

void* OsGetModuleHandle(const wchar_t* name) {
    static char module = 0;  // its address stands for the executable's image
    return name == nullptr ? &module : nullptr;
}

// The pointer leads into g_state's own string, so it holds only until the next OsSetCommandLine or
// OsResetStandIn.
const char* OsGetCommandLine() {
    std::lock_guard lock(g_mutex);
    return g_state.commandLine.c_str();
}

// Builds the whole line before taking the lock, then replaces the old one. The arguments game, my
// map and say "hi" become: game "my map" "say \"hi\"". Null arguments are skipped.
void OsSetCommandLine(int32_t argumentCount, char** arguments) {
    std::string line;
    for (int32_t i = 0; i < argumentCount; ++i) {
        if (arguments[i] == nullptr) continue;
        if (!line.empty()) line += ' ';
        std::string argument = arguments[i];
        if (argument.find_first_of(" \"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        for (char c : argument) {
            if (c == '"') line += '\\';
            line += c;
        }
        line += '"';
    }
    std::lock_guard lock(g_mutex);
    g_state.commandLine = std::move(line);
}

bool OsGetSystemDescription(int32_t kind, char* out, size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    // Cleared first, so an unknown kind leaves an empty text along with the false answer.
    out[0] = '\0';
    std::lock_guard lock(g_mutex);
    switch (kind) {
        case 0:
            std::snprintf(out, capacity, "Windows %u.%u build %u (stand-in)", g_state.major, g_state.minor,
                          g_state.build);
            return true;
        case 1:
            std::snprintf(out, capacity, "%u logical processors", std::thread::hardware_concurrency());
            return true;
        case 2:
            // Pages times page size, widened before multiplying, then divided by 2^20: 4194304
            // pages of 4096 bytes print as 16384 MB.
            std::snprintf(
                out, capacity, "%lld MB physical memory",
                static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / (1 << 20));
            return true;
        default:
            return false;
    }
}

namespace {
thread_local int32_t t_threadBodyDepth = 0;
std::atomic<int32_t> g_activeThreadBodies{0};
}  // namespace

// Only the outermost bracket of a thread changes the shared count: after two begins and one end
// the depth is 1 and the thread still counts once.
void ThreadBodyBegin() {
    if (t_threadBodyDepth++ == 0) g_activeThreadBodies.fetch_add(1);
}

void ThreadBodyEnd() {
    // Keeps an unmatched end from driving the depth below zero and taking another thread out of
    // the count.
    if (t_threadBodyDepth == 0) return;
    if (--t_threadBodyDepth == 0) g_activeThreadBodies.fetch_sub(1);
}

int32_t ThreadBodyDepth() {
    return t_threadBodyDepth;
}

int32_t ActiveThreadBodyCount() {
    return g_activeThreadBodies.load();
}

uint32_t OsGetVersionInfoSize(const wchar_t* path) {
    if (path == nullptr) return 0;
    std::lock_guard lock(g_mutex);
    return g_state.versionResourcePresent ? static_cast<uint32_t>(sizeof(OsFixedVersionInfo)) : 0;
}

bool OsGetVersionInfo(const wchar_t* path, uint32_t size, void* buffer) {
    if (path == nullptr || buffer == nullptr || size < sizeof(OsFixedVersionInfo)) return false;
    std::lock_guard lock(g_mutex);
    if (!g_state.versionResourcePresent) return false;
    std::memcpy(buffer, &g_state.versionResource, sizeof(OsFixedVersionInfo));
    return true;
}

// Copies nothing: the result points into the caller's block and lives as long as that block.
bool OsQueryVersionRoot(const void* info, const OsFixedVersionInfo** out) {
    if (info == nullptr || out == nullptr) return false;
    *out = static_cast<const OsFixedVersionInfo*>(info);
    return true;
}

void OsSetVersionResourceForTests(bool present, uint32_t productVersionMs, uint32_t productVersionLs) {
    std::lock_guard lock(g_mutex);
    g_state.versionResourcePresent = present;
    g_state.versionResource = {productVersionMs, productVersionLs};
}

bool OsSetProcessPriorityBoost(bool disable) {
    std::lock_guard lock(g_mutex);
    g_state.priorityBoostDisabled = disable;
    return true;
}

bool OsIsProcessPriorityBoostDisabled() {
    std::lock_guard lock(g_mutex);
    return g_state.priorityBoostDisabled;
}

// A null text is stored as an empty one, so the key then prints as nothing instead of as its
// number.
void OsSetLocalisedText(uint64_t key, const char* text) {
    std::lock_guard lock(g_mutex);
    g_state.texts[key] = text != nullptr ? text : "";
}

// The request is recorded and both texts are copied under the lock; printing follows once it is
// released, so console output never runs with g_mutex held.
void ShowMessageBox(const MessageRequest& request) {
    std::string title;
    std::string text;
    {
        std::lock_guard lock(g_mutex);
        g_state.messageCount++;
        g_state.lastMessage = request;
        title = TextOf(request.titleKey);
        text = TextOf(request.textKey);
    }
    // Every kind other than kMessageWarning prints as an error, the default 0 included.
    const char* kind = request.kind == kMessageWarning ? "warning" : "error";
    ConsolePrintf("[%s] %s: %s\n", kind, title.c_str(), text.c_str());
}

int MessageBoxCount() {
    std::lock_guard lock(g_mutex);
    return g_state.messageCount;
}

MessageRequest LastMessageBox() {
    std::lock_guard lock(g_mutex);
    return g_state.lastMessage;
}

void OsResetStandIn() {
    std::lock_guard lock(g_mutex);
    // The texts must be moved out before the assignment below, which would otherwise erase them.
    // The recorded command line is not kept, and the thread brackets are untouched.
    std::map<uint64_t, std::string> texts = std::move(g_state.texts);
    g_state = OsState{};
    g_state.texts = std::move(texts);  // texts are the program's, registered once
}
