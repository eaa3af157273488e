/*
 * Gives the program file access below one root folder, through a fixed table of open stdio files.
 * SetUp stores the root, FullPath checks each relative path and joins it to that root, and Open
 * places the file in a free slot whose index is the caller's handle. Reads, writes and seeks turn
 * the handle back into the file through FileOf. One mutex guards the root and the table; FullPath
 * and FileOf do not take it, so their callers must hold it. The functions at the end search for a
 * data folder before any storage is needed.
 */
#include "engine/data/file_storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/services.h"
#include "engine/memory/memory.h"

// Closes whatever callers left open, which also flushes their buffered writes.
FileStorage::~FileStorage() {
    for (std::FILE*& file : files_) {
        if (file != nullptr) std::fclose(file);
        file = nullptr;
    }
}

FileStorage* FileStorage::Construct(void* block) {
    return new (block) FileStorage();
}

// A root that SetUp refuses still yields a registered storage, whose path calls then fail with
// kFileBadPath. A failed allocation registers null with size 0.
FileStorage* FileStorage::CreateService(const char* root) {
    void* block = HeapScope::Current()->Alloc(sizeof(FileStorage), alignof(FileStorage));
    FileStorage* storage = block != nullptr ? Construct(block) : nullptr;
    if (storage != nullptr) storage->SetUp(root);
    ServiceLocator::Register(kFileStorageServiceId, storage, storage != nullptr ? sizeof(FileStorage) : 0);
    return storage;
}

void FileStorage::DestroyService(FileStorage* storage) {
    if (storage == nullptr) return;
    // Unregistered before destruction so the locator does not keep a dead pointer, and only if
    // this storage is still the registered one.
    if (Get() == storage) ServiceLocator::Register(kFileStorageServiceId, nullptr, 0);
    storage->~FileStorage();
    // CreateService's heap is not remembered: callers destroy under the scope they created in.
    HeapScope::Current()->Free(storage, sizeof(FileStorage), alignof(FileStorage));
}

FileStorage* FileStorage::Get() {
    return ServiceLocator::GetAs<FileStorage>(kFileStorageServiceId);
}

int32_t FileStorage::SetUp(const char* root) {
    std::lock_guard lock(mutex_);
    // Cleared first, so a refused root leaves an empty one, which FullPath rejects.
    root_[0] = '\0';
    size_t length = root != nullptr ? std::strlen(root) : 0;
    // The 2 leaves room for an added slash and the terminator: "data" has length 4 and becomes
    // "data/", 6 bytes in all.
    if (length == 0 || length + 2 > sizeof(root_)) return kFileBadPath;
    std::memcpy(root_, root, length + 1);
    if (root_[length - 1] != '/') std::memcpy(root_ + length, "/", 2);
    return kFileOk;
}

int32_t FileStorage::CheckRoot(const char* root) {
    struct stat info;
    if (root == nullptr || root[0] == '\0') return kFileBadPath;
    if (stat(root, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? kFileNotFound : kFileIoError;
    if (!S_ISDIR(info.st_mode)) return kFileIoError;
    // stat succeeds on a folder that cannot be listed, so opening it is the real test of read
    // access.
    DIR* directory = opendir(root);
    if (directory == nullptr) return kFileIoError;
    closedir(directory);
    return kFileOk;
}

// Compares whole components between slashes: "a/../b" is refused, while "a..b" passes because no
// component equals "..". A lone "." also passes and names the root itself.
bool FileStorage::IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

int32_t FileStorage::FullPath(const char* path, char* out, size_t capacity) const {
    if (path == nullptr || root_[0] == '\0' || !IsSafeRelativePath(path)) return kFileBadPath;
    size_t rootLength = std::strlen(root_);
    size_t pathLength = std::strlen(path);
    // The 1 is the terminator; a path that does not fit is refused, never cut short.
    if (rootLength + pathLength + 1 > capacity) return kFileBadPath;
    std::memcpy(out, root_, rootLength);
    std::memcpy(out + rootLength, path, pathLength + 1);
    return kFileOk;
}

bool FileStorage::Exists(const char* path) const {
    std::lock_guard lock(mutex_);
    char full[kMaxPathLength * 2];
    if (!FileSucceeded(FullPath(path, full, sizeof(full)))) return false;
    struct stat info;
    return stat(full, &info) == 0 && S_ISREG(info.st_mode);
}

int32_t FileStorage::ListFiles(const char* directory, FileVisitor visit, void* context) const {
    char full[kMaxPathLength * 2];
    {
        // Held only while the path is built, so visit runs without the lock and may call the
        // storage's other methods.
        std::lock_guard lock(mutex_);
        if (int32_t code = FullPath(directory, full, sizeof(full)); !FileSucceeded(code)) return code;
    }
    DIR* listing = opendir(full);
    if (listing == nullptr) return kFileNotFound;
    while (const dirent* entry = readdir(listing)) {
        struct stat info;
        // Names are looked up relative to the open listing. Flags of 0 follow symbolic links, so a
        // link to a regular file is listed; "." and ".." drop out as folders.
        if (fstatat(dirfd(listing), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
        if (!visit(entry->d_name, context)) break;
    }
    closedir(listing);
    return kFileOk;
}

int32_t FileStorage::Open(FileHandle* out, const char* path, FileOpenMode mode) {
    std::lock_guard lock(mutex_);
    // Set before anything can fail, so after an error the handle is one FileOf rejects.
    out->index = -1;
    char full[kMaxPathLength * 2];
    int32_t code = FullPath(path, full, sizeof(full));
    if (!FileSucceeded(code)) return code;
    int32_t slot = 0;
    while (slot < kMaxOpenFiles && files_[slot] != nullptr) ++slot;
    // Checked before fopen, because opening for write would already have emptied the file.
    if (slot == kMaxOpenFiles) return kFileTooManyOpen;
    const char* modeText = mode == kFileOpenWrite ? "wb" : mode == kFileOpenAppend ? "ab" : "rb";
    struct stat info;
    if (mode == kFileOpenUpdate) {
        // "r+b" needs an existing file and keeps its contents, while "w+b" creates one, so the
        // mode depends on whether the file is there.
        const bool present = stat(full, &info) == 0;
        if (present && !S_ISREG(info.st_mode)) return kFileIoError;
        modeText = present ? "r+b" : "w+b";
    }
    if (mode == kFileOpenRead) {
        // Checked ahead of fopen, which on Linux can open a folder for reading and fail only at
        // the first read.
        if (stat(full, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? kFileNotFound : kFileIoError;
        if (!S_ISREG(info.st_mode)) return kFileIoError;  // there, but no file that can be read
    }
    std::FILE* file = std::fopen(full, modeText);
    // Only a read reports kFileNotFound; in the other modes a missing parent folder comes back as
    // kFileIoError.
    if (file == nullptr) return mode == kFileOpenRead && errno == ENOENT ? kFileNotFound : kFileIoError;
    files_[slot] = file;
    out->index = slot;
    return kFileOk;
}

std::FILE* FileStorage::FileOf(FileHandle file) const {
    if (file.index < 0 || file.index >= kMaxOpenFiles) return nullptr;
    return files_[file.index];
}

int32_t FileStorage::Size(FileHandle file, uint64_t* out) const {
    std::lock_guard lock(mutex_);
    *out = 0;
    std::FILE* handle = FileOf(file);
    if (handle == nullptr) return kFileBadHandle;
    struct stat info;
    // Asks the open file itself, so the stream's position is neither used nor moved.
    if (fstat(fileno(handle), &info) != 0) return kFileIoError;
    *out = static_cast<uint64_t>(info.st_size);
    return kFileOk;
}

int32_t FileStorage::Read(FileHandle file, uint64_t position, uint64_t length, void* buffer, size_t capacity,
                          size_t* bytesRead) {
    std::lock_guard lock(mutex_);
    if (bytesRead != nullptr) *bytesRead = 0;
    std::FILE* handle = FileOf(file);
    if (handle == nullptr) return kFileBadHandle;
    // A larger position would turn negative in the cast to a signed offset.
    if (position > static_cast<uint64_t>(INT64_MAX) ||
        fseeko(handle, static_cast<off_t>(position), SEEK_SET) != 0)
        return kFileIoError;
    // The buffer bounds the read: length 100 with capacity 64 asks for 64 bytes. Reaching the end
    // of the file is no error, so callers must look at bytesRead to notice a short read.
    size_t wanted = length < capacity ? static_cast<size_t>(length) : capacity;
    size_t got = wanted > 0 ? std::fread(buffer, 1, wanted, handle) : 0;
    if (bytesRead != nullptr) *bytesRead = got;
    return std::ferror(handle) != 0 ? kFileIoError : kFileOk;
}

int32_t FileStorage::Write(FileHandle file, const void* data, size_t length) {
    std::lock_guard lock(mutex_);
    std::FILE* handle = FileOf(file);
    if (handle == nullptr) return kFileBadHandle;
    // A failed write may still have put part of the data in the file.
    if (length > 0 && std::fwrite(data, 1, length, handle) != length) return kFileIoError;
    return kFileOk;
}

// Sets where the next Write lands, except in a file opened for append, where writes go to the end
// regardless.
int32_t FileStorage::Seek(FileHandle file, uint64_t position) {
    std::lock_guard lock(mutex_);
    std::FILE* handle = FileOf(file);
    if (handle == nullptr) return kFileBadHandle;
    if (position > static_cast<uint64_t>(INT64_MAX) ||
        fseeko(handle, static_cast<off_t>(position), SEEK_SET) != 0)
        return kFileIoError;
    return kFileOk;
}

int32_t FileStorage::CreateFolder(const char* path) {
    std::lock_guard lock(mutex_);
    char full[kMaxPathLength * 2];
    int32_t code = FullPath(path, full, sizeof(full));
    if (!FileSucceeded(code)) return code;
    // Creates each level in turn by cutting the path at successive slashes: for "a/b" it makes
    // "a", restores the slash, then makes "a/b". The search starts after the root, so the root's
    // parents are not created.
    for (char* slash = std::strchr(full + std::strlen(root_), '/');; slash = std::strchr(slash + 1, '/')) {
        if (slash != nullptr) *slash = '\0';
        struct stat info;
        // EEXIST is accepted because another process may create the folder between stat and mkdir.
        // A name already taken by something other than a folder fails.
        if (stat(full, &info) != 0 ? mkdir(full, 0755) != 0 && errno != EEXIST : !S_ISDIR(info.st_mode))
            return kFileIoError;
        if (slash == nullptr) return kFileOk;
        *slash = '/';
    }
}

bool FileStorage::FolderExists(const char* path) const {
    std::lock_guard lock(mutex_);
    char full[kMaxPathLength * 2];
    if (!FileSucceeded(FullPath(path, full, sizeof(full)))) return false;
    struct stat info;
    return stat(full, &info) == 0 && S_ISDIR(info.st_mode);
}

int32_t FileStorage::Rename(const char* from, const char* to) {
    std::lock_guard lock(mutex_);
    char fullFrom[kMaxPathLength * 2];
    char fullTo[kMaxPathLength * 2];
    int32_t code = FullPath(from, fullFrom, sizeof(fullFrom));
    if (FileSucceeded(code)) code = FullPath(to, fullTo, sizeof(fullTo));
    if (!FileSucceeded(code)) return code;
    // On POSIX an existing target file is replaced. ENOENT can also mean that the target's parent
    // folder is missing.
    if (std::rename(fullFrom, fullTo) != 0) return errno == ENOENT ? kFileNotFound : kFileIoError;
    return kFileOk;
}

int32_t FileStorage::Close(FileHandle* file) {
    std::lock_guard lock(mutex_);
    std::FILE* handle = FileOf(*file);
    if (handle == nullptr) return kFileBadHandle;
    // The slot is freed whatever fclose returns, since the stream is gone even when its last flush
    // fails.
    files_[file->index] = nullptr;
    file->index = -1;
    return std::fclose(handle) == 0 ? kFileOk : kFileIoError;
}

int32_t FileStorage::OpenCount() const {
    std::lock_guard lock(mutex_);
    int32_t count = 0;
    for (std::FILE* file : files_) count += file != nullptr ? 1 : 0;
    return count;
}

namespace {

// Looks for "<dir>/data" in `dir` and its parents; true and the path in `out` when found.
bool FindDataBelow(const char* dir, char* out, size_t capacity) {
    char current[FileStorage::kMaxPathLength];
    if (std::strlen(dir) >= sizeof(current)) return false;
    std::strcpy(current, dir);
    for (;;) {
        char candidate[FileStorage::kMaxPathLength + 8];
        // From "/opt/x" this tries "/opt/x/data", "/opt/data" and then "/data", for which current
        // has become empty.
        std::snprintf(candidate, sizeof(candidate), "%s/data", current[0] != '\0' ? current : "");
        struct stat info;
        if (stat(candidate, &info) == 0 && S_ISDIR(info.st_mode) && std::strlen(candidate) < capacity) {
            std::strcpy(out, candidate);
            return true;
        }
        char* slash = std::strrchr(current, '/');
        // An empty current means the file system's root was just tried; no slash means a relative
        // path has run out of parents.
        if (slash == nullptr || current[0] == '\0') return false;
        *slash = '\0';
    }
}

// An installed program's data, from the program's directory (where the install rules put it).
constexpr const char* kInstalledDataFromProgram = "../share/game/data";

// True and the canonical path of "<programDir>/../share/game/data" in `out` when it exists.
bool FindInstalledData(const char* programDir, char* out, size_t capacity) {
    char candidate[FileStorage::kMaxPathLength + 32];
    std::snprintf(candidate, sizeof(candidate), "%s/%s", programDir, kInstalledDataFromProgram);
    char canonical[PATH_MAX];
    struct stat info;
    // realpath fails when the path does not exist, and otherwise removes the "..": "/usr/bin"
    // leads to "/usr/share/game/data".
    if (realpath(candidate, canonical) == nullptr || stat(canonical, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (std::strlen(canonical) >= capacity) return false;
    std::strcpy(out, canonical);
    return true;
}

}  // namespace

// Tries the installed place, then the program's folder and its parents, then the working directory
// and its parents. When none has the data, out stays empty.
void FileStorage::FindDataRoot(const char* executablePath, char* out, size_t capacity) {
    out[0] = '\0';
    char resolved[kMaxPathLength] = {};
    // readlink writes no terminator; the zeroed array and the byte held back provide it.
    ssize_t length = readlink("/proc/self/exe", resolved, sizeof(resolved) - 1);
    // The given path is used only when the link cannot be read.
    if (length <= 0 && executablePath != nullptr && std::strlen(executablePath) < sizeof(resolved))
        std::strcpy(resolved, executablePath);
    char* slash = std::strrchr(resolved, '/');
    if (slash != nullptr) {
        *slash = '\0';
        // The installed place before the parents: a directory above the prefix named "data"
        // is no business of the program's.
        if (FindInstalledData(resolved, out, capacity)) return;
        if (FindDataBelow(resolved, out, capacity)) return;
    }
    char working[kMaxPathLength];
    if (getcwd(working, sizeof(working)) != nullptr) FindDataBelow(working, out, capacity);
}
