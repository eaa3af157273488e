#pragma once

// File storage (service 3): files under one data root on the file system. Every result
// code below 1 is success. Paths are relative to the root; a path that could leave it
// (absolute, a ".." component, a NUL inside) is refused, so outside text never reaches
// a file outside the root.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string_view>

constexpr int32_t kFileStorageServiceId = 3;

enum FileOpenMode : int32_t {
    kFileOpenRead = 0,
    kFileOpenWrite = 1,   // created or emptied
    kFileOpenAppend = 2,  // created when missing
    kFileOpenUpdate = 3,  // read and written in place; created when missing, content kept
};

// Result codes: 0 success, above 0 the reason.
enum FileResultCode : int32_t {
    kFileOk = 0,
    kFileNotFound = 1,
    kFileBadPath = 2,
    kFileIoError = 3,  // also: present, but no file that can be read
    kFileBadHandle = 4,
    kFileTooManyOpen = 5,
};

inline bool FileSucceeded(int32_t code) {
    return code < 1;
}

struct FileHandle {
    int32_t index = -1;
};

class FileStorage {
public:
    static constexpr int32_t kMaxOpenFiles = 32;
    static constexpr size_t kMaxPathLength = 1024;

    FileStorage() = default;
    ~FileStorage();
    FileStorage(const FileStorage&) = delete;
    FileStorage& operator=(const FileStorage&) = delete;

    static FileStorage* Construct(void* block);
    // Allocates the storage from the current heap, constructs it, sets it up over `root` and
    // registers it as service 3 (null registered when the allocation fails).
    static FileStorage* CreateService(const char* root);
    // Closes every file and removes service 3 when it is `storage`; frees what CreateService made.
    static void DestroyService(FileStorage* storage);
    static FileStorage* Get();

    // Whether `root` can serve as a data root: kFileOk for a directory that can be listed,
    // kFileNotFound when nothing is there, kFileIoError when it is no directory or cannot be
    // listed, kFileBadPath when empty.
    static int32_t CheckRoot(const char* root);

    // The data root; a trailing slash is added when missing. Code 2 for an empty or too long root.
    int32_t SetUp(const char* root);
    const char* Root() const { return root_; }

    // True for a path that stays under the root: not empty, relative, no ".." component and
    // no NUL inside (text from outside may carry one).
    static bool IsSafeRelativePath(std::string_view path);

    bool Exists(const char* path) const;
    // Calls `visit` with the name of each regular file directly inside `directory`, in no set
    // order, until it returns false. Code 1 when the directory does not open. `visit` may
    // call the storage again.
    using FileVisitor = bool (*)(const char* name, void* context);
    int32_t ListFiles(const char* directory, FileVisitor visit, void* context) const;
    int32_t Open(FileHandle* out, const char* path, FileOpenMode mode);
    int32_t Size(FileHandle file, uint64_t* out) const;
    // Reads up to `length` bytes from `position`, never more than `capacity` into `buffer`;
    // *bytesRead (when not null) gets the count stored.
    int32_t Read(FileHandle file, uint64_t position, uint64_t length, void* buffer, size_t capacity,
                 size_t* bytesRead);
    int32_t Write(FileHandle file, const void* data, size_t length);
    // The next write goes to `position`.
    int32_t Seek(FileHandle file, uint64_t position);
    // Makes the folder and its parents when missing.
    int32_t CreateFolder(const char* path);
    bool FolderExists(const char* path) const;
    // Renames a file; code 1 when `from` is missing.
    int32_t Rename(const char* from, const char* to);
    int32_t Close(FileHandle* file);
    int32_t OpenCount() const;

    // The program's data directory: where an installed program keeps it (../share/game/data
    // from the program), else "data" beside the program (the build puts it there) or beside
    // one of its parents, else beside the working directory or one of its parents. Writes an
    // empty text when none is found.
    static void FindDataRoot(const char* executablePath, char* out, size_t capacity);

private:
    int32_t FullPath(const char* path, char* out, size_t capacity) const;
    std::FILE* FileOf(FileHandle file) const;

    mutable std::mutex mutex_;
    char root_[kMaxPathLength] = {};
    std::FILE* files_[kMaxOpenFiles] = {};
};
