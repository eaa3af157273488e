#pragma once

// Stand-ins for the operating-system calls the program makes. Nothing here touches the
// host system: each call keeps the state a caller could observe, and tests set what the
// "system" answers.

#include <cstdint>
#include <string>

// Thread execution state: keep the system and the display awake.
constexpr uint32_t kExecutionContinuous = 0x80000000u;
constexpr uint32_t kExecutionSystemRequired = 0x00000001u;
constexpr uint32_t kExecutionDisplayRequired = 0x00000002u;

// Records the request and returns the previous flags.
uint32_t OsSetExecutionState(uint32_t flags);
uint32_t OsGetRequestedExecutionState();

// The operating-system version record: 284 bytes, the size first, then major, minor
// and build number.
struct OsVersionRecord {
    uint32_t size;
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint8_t rest[268];
};
static_assert(sizeof(OsVersionRecord) == 284);

// Fills the record whose size field is set; returns 0 on success.
using OsVersionRoutine = int32_t (*)(OsVersionRecord* record);

// The system library that holds the version routine, and the routine's name.
inline constexpr const wchar_t* kOsVersionLibrary = L"oscore.dll";
inline constexpr const char* kOsVersionRoutineName = "QueryOsVersion";

// What the stand-in reports as the running system (default: Windows 10 build 19045).
void OsSetVersionForTests(uint32_t major, uint32_t minor, uint32_t build);
// When missing, the version library loads but has no version routine.
void OsSetVersionRoutineMissing(bool missing);

// Libraries. Loading succeeds unless the library's file name was marked missing; the
// file name is the text after the last slash or backslash of the path.
using OsLibraryHandle = void*;
uint32_t OsGetSystemDirectory(wchar_t* buffer, uint32_t capacity);  // length written, 0 on failure
OsLibraryHandle OsLoadLibrary(const wchar_t* path);
bool OsFreeLibrary(OsLibraryHandle library);
void* OsFindRoutine(OsLibraryHandle library, const char* name);
void OsSetLibraryMissing(const std::wstring& fileName, bool missing);
int OsLoadedLibraryCount();              // libraries loaded and not yet freed
std::wstring OsLastLibraryPathLoaded();  // the path of the last load attempt

// Registry values under the local-machine key, read through an opened key.
constexpr uint32_t kRegistryKeyRead = 0x20019u;
using OsRegistryKey = void*;
bool OsRegistryOpenKey(const wchar_t* path, uint32_t access, OsRegistryKey* out);
// Copies the value into `data` when it fits in *size bytes and stores its size; false
// when the value is missing or larger than the buffer.
bool OsRegistryQueryValue(OsRegistryKey key, const wchar_t* name, void* data, uint32_t* size);
void OsRegistryCloseKey(OsRegistryKey key);
void OsRegistrySetDwordForTests(const std::wstring& path, const std::wstring& name, uint32_t value);
void OsRegistrySetStringForTests(const std::wstring& path, const std::wstring& name,
                                 const std::wstring& value);

// The executable's version resource: a product version of two 32-bit words.
struct OsFixedVersionInfo {
    uint32_t productVersionMs;
    uint32_t productVersionLs;
};
uint32_t OsGetModuleFileName(wchar_t* buffer, uint32_t capacity);  // length written
uint32_t OsGetVersionInfoSize(const wchar_t* path);                // 0 when there is none
bool OsGetVersionInfo(const wchar_t* path, uint32_t size, void* buffer);
bool OsQueryVersionRoot(const void* info, const OsFixedVersionInfo** out);
void OsSetVersionResourceForTests(bool present, uint32_t productVersionMs, uint32_t productVersionLs);

// The executable's module handle (a null name), never null; any other name has none.
void* OsGetModuleHandle(const wchar_t* name);
// The process command line as one text: the arguments joined by single spaces, each
// containing a space or a quote put in quotes (inner quotes escaped by a backslash).
// BaseInit records it; empty before.
const char* OsGetCommandLine();
void OsSetCommandLine(int32_t argumentCount, char** arguments);

// The three system descriptions the platform framework is given: 0 the operating system,
// 1 the processor, 2 the memory. Writes at most capacity - 1 characters and a terminator;
// false (and an empty text) for any other kind.
bool OsGetSystemDescription(int32_t kind, char* out, size_t capacity);

// The engine's bracket around a thread body: begin enters the calling thread into the
// engine's thread bookkeeping, end takes it out. Brackets nest per thread; an end without a
// begin is ignored.
void ThreadBodyBegin();
void ThreadBodyEnd();
int32_t ThreadBodyDepth();        // of the calling thread
int32_t ActiveThreadBodyCount();  // threads inside a bracket

// The last call the program makes on its own process at stop: the priority-boost switch.
bool OsSetProcessPriorityBoost(bool disable);
bool OsIsProcessPriorityBoostDisabled();

// A message box request: kind 6 for an error, 5 for a warning; the keys name localised
// texts.
struct MessageRequest {
    int32_t one = 1;
    int32_t kind = 0;
    uint64_t titleKey = 0;
    uint64_t textKey = 0;
    uint64_t zero = 0;
    uint8_t zeros[48] = {};
    int32_t zeroTail = 0;
};

constexpr int32_t kMessageError = 6;
constexpr int32_t kMessageWarning = 5;

// The texts behind message keys; a key without a text prints as its number.
void OsSetLocalisedText(uint64_t key, const char* text);

// Prints the message as one console line and records the request.
void ShowMessageBox(const MessageRequest& request);
int MessageBoxCount();
MessageRequest LastMessageBox();

// Back to the defaults: nothing requested, Windows 10 build 19045, every library present,
// an empty registry, no version resource, no messages shown.
void OsResetStandIn();
