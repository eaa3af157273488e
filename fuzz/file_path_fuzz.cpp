// File-storage paths from outside: whatever the text, nothing outside the data root is
// opened, listed or found.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/data/file_storage.h"
#include "fuzz/fuzz_input.h"

namespace {

struct Setting {
    std::string root;
    FileStorage storage;

    Setting() : root(FuzzInput::ScratchDirectory() + "/root") {
        // A file beside the root, one inside it and a directory inside it.
        std::filesystem::create_directories(root + "/inner");
        FuzzInput::WriteFile(FuzzInput::ScratchDirectory() + "/outside.txt", "x", 1);
        FuzzInput::WriteFile(root + "/inside.txt", "y", 1);
        if (storage.SetUp(root.c_str()) != kFileOk) std::abort();
    }
};

bool NoFile(const char*, void*) {
    return true;
}

// Where the path leads once "." and ".." are resolved, and whether that is inside the root.
bool StaysInside(const std::string& root, const std::string& path) {
    const std::filesystem::path whole = (std::filesystem::path(root) / path).lexically_normal();
    const std::string text = whole.string();
    return text.compare(0, root.size(), root) == 0 &&
           (text.size() == root.size() || text[root.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setting setting;
    if (size > FileStorage::kMaxPathLength) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool safe = FileStorage::IsSafeRelativePath(text);
    const std::string path = text.substr(0, text.find('\0'));
    if (safe && (path.size() != text.size() || !StaysInside(setting.root, path))) std::abort();

    FileHandle file;
    const int32_t opened = setting.storage.Open(&file, path.c_str(), kFileOpenRead);
    if (FileSucceeded(opened)) {
        if (!StaysInside(setting.root, path)) std::abort();
        setting.storage.Close(&file);
    }
    if (setting.storage.Exists(path.c_str()) && !StaysInside(setting.root, path)) std::abort();
    if (FileSucceeded(setting.storage.ListFiles(path.c_str(), &NoFile, nullptr)) &&
        !StaysInside(setting.root, path))
        std::abort();
    return 0;
}
