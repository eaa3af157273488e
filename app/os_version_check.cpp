/*
 * Asks the system's version routine for the running version and chooses the text of the version
 * message. GetOsVersion loads the library, fills a record through the routine and stores the copy
 * that GetOsVersionRecordCopy hands out, so that copy is all zero until a first success.
 * ShowOsVersionMessage calls it, reads the registry separately and uses the mismatch text only
 * when both sources answered and disagree.
 */
#include "app/os_version_check.h"

#include <cstring>
#include <cwchar>

namespace {

OsVersionRecord g_versionCopy = {};

struct RegistryVersion {
    uint32_t major;
    uint32_t minor;
    uint32_t build;
};

bool ReadDword(OsRegistryKey key, const wchar_t* name, uint32_t* out) {
    uint32_t size = sizeof(uint32_t);
    return OsRegistryQueryValue(key, name, out, &size) && size == sizeof(uint32_t);
}

// The installed version as the registry names it; false unless every read worked and the
// build number converts to something other than 0.
bool ReadRegistryVersion(RegistryVersion* out) {
    OsRegistryKey key = nullptr;
    if (!OsRegistryOpenKey(kOsVersionRegistryKey, kRegistryKeyRead, &key)) return false;
    wchar_t buildText[31] = {};  // 62 bytes; the last character stays a terminator
    // Holding back one character keeps the text terminated even if the stored value has no
    // terminator of its own.
    uint32_t buildSize = sizeof(buildText) - sizeof(wchar_t);
    bool read = ReadDword(key, L"MajorVersion", &out->major) &&
                ReadDword(key, L"MinorVersion", &out->minor) &&
                OsRegistryQueryValue(key, L"BuildNumber", buildText, &buildSize);
    OsRegistryCloseKey(key);
    if (!read) return false;
    out->build = static_cast<uint32_t>(std::wcstoul(buildText, nullptr, 10));
    return out->build != 0;
}

}  // namespace

bool GetOsVersion(uint32_t* major, uint32_t* minor, uint32_t* build) {
    wchar_t path[260] = {};
    uint32_t length = OsGetSystemDirectory(path, 260);
    // Counting the separator in length matters for the limit below: a 19-character directory gives
    // 20, so up to 239 characters may follow and one stays for the terminator.
    if (length > 0 && length + 1 < 260) path[length++] = L'\\';
    std::wcsncat(path, kOsVersionLibrary, 260 - length - 1);
    OsLibraryHandle library = OsLoadLibrary(path);
    if (library == nullptr) return false;
    auto routine = reinterpret_cast<OsVersionRoutine>(OsFindRoutine(library, kOsVersionRoutineName));
    if (routine == nullptr) {
        OsFreeLibrary(library);
        return false;
    }
    OsVersionRecord record;
    std::memset(&record, 0, sizeof(record));
    record.size = sizeof(OsVersionRecord);
    routine(&record);
    g_versionCopy = record;
    *major = record.major;
    *minor = record.minor;
    *build = record.build;
    OsFreeLibrary(library);
    return true;
}

const OsVersionRecord& GetOsVersionRecordCopy() {
    return g_versionCopy;
}

void ShowOsVersionMessage() {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    bool obtained = GetOsVersion(&major, &minor, &build);
    RegistryVersion registry = {};
    bool registryAvailable = ReadRegistryVersion(&registry);
    // A failed registry read can leave zeros here and make this true, so the text choice also
    // tests both success flags.
    bool differ = registry.major != major || registry.minor != minor || registry.build != build;
    MessageRequest request;
    request.kind = kMessageError;
    request.titleKey = kOsVersionTitleKey;
    request.textKey = obtained && registryAvailable && differ ? kOsVersionMismatchTextKey : kOsVersionTextKey;
    ShowMessageBox(request);
}
