#include "engine/platform/statistics_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/data/json_text.h"
#include "engine/platform/user_data.h"

namespace {

constexpr const char* kStatisticsMember = "statistics";
constexpr const char* kAchievementsMember = "achievements";
constexpr int32_t kLogChannel = 1;

std::atomic<uint32_t> g_temporaryCounter{0};

bool ReadWhole(const std::string& path, std::string* text) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char chunk[4096];
    size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0) text->append(chunk, read);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

// A member that is missing counts as empty; one that is there must be an object of the right
// value type throughout.
bool ReadStatistics(const rapidjson::Value& root, StoreStatistics* out) {
    auto statistics = root.FindMember(kStatisticsMember);
    if (statistics != root.MemberEnd()) {
        if (!statistics->value.IsObject()) return false;
        for (const auto& entry : statistics->value.GetObject()) {
            if (!entry.value.IsInt()) return false;
            out->statistics[entry.name.GetString()] = entry.value.GetInt();
        }
    }
    auto achievements = root.FindMember(kAchievementsMember);
    if (achievements != root.MemberEnd()) {
        if (!achievements->value.IsObject()) return false;
        for (const auto& entry : achievements->value.GetObject()) {
            if (!entry.value.IsBool()) return false;
            out->achievements[entry.name.GetString()] = entry.value.GetBool();
        }
    }
    return true;
}

// Renames without ever replacing a file that is already there.
bool SetAside(const std::string& path, std::string* asideName) {
    for (int32_t n = 1; n < 1000; ++n) {
        *asideName = path + ".bad-" + std::to_string(n);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, asideName->c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

bool MakeDirectories(const std::string& directory) {
    for (size_t slash = 1; slash <= directory.size(); ++slash) {
        if (slash < directory.size() && directory[slash] != '/') continue;
        const std::string part = directory.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string Serialise(const StoreStatistics& statistics) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key(kStatisticsMember);
    writer.StartObject();
    for (const auto& [name, value] : statistics.statistics) {
        writer.Key(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
        writer.Int(value);
    }
    writer.EndObject();
    writer.Key(kAchievementsMember);
    writer.StartObject();
    for (const auto& [name, achieved] : statistics.achievements) {
        writer.Key(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
        writer.Bool(achieved);
    }
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool WriteAll(int descriptor, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t step = write(descriptor, text.data() + written, text.size() - written);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) return false;
        written += static_cast<size_t>(step);
    }
    return true;
}

bool Fail(std::string* reason) {
    if (reason != nullptr) *reason = std::strerror(errno);
    return false;
}

constexpr const char* kTemporaryMark = ".tmp-";

// The process id in "<file>.tmp-<pid>-<n>", or 0 when the name is no temporary of that file.
pid_t TemporaryOwner(const std::string& name, const std::string& file) {
    const std::string prefix = file + kTemporaryMark;
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || pid <= 0) return 0;
    const char* counter = end + 1;
    if (*counter == '\0' || std::strspn(counter, "0123456789") != std::strlen(counter)) return 0;
    return static_cast<pid_t>(pid);
}

bool ProcessExists(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// A save cut short by the end of its process leaves its temporary file: those of processes
// that no longer run are removed, one line each. A running process's file may be mid-save.
void RemoveAbandonedTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    const std::string directory = path.substr(0, slash);
    const std::string file = path.substr(slash + 1);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        const pid_t owner = TemporaryOwner(name, file);
        if (owner == 0 || ProcessExists(owner)) continue;
        const std::string leftover = directory + "/" + name;
        if (unlinkat(dirfd(listing), name.c_str(), 0) == 0) {
            LogToChannel(kLogChannel, "statistics file: removed %s, left by process %d, which ended mid-save",
                         leftover.c_str(), static_cast<int>(owner));
        }
    }
    closedir(listing);
}

// The rename is durable only once the directory that holds the name is on disk too.
bool SyncDirectory(const std::string& directory) {
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool synced = fsync(descriptor) == 0;
    close(descriptor);
    return synced;
}

}  // namespace

namespace StatisticsFile {

std::string DefaultPath(uint32_t applicationId) {
    const std::string directory = UserDataDirectory();
    if (directory.empty()) return {};
    return directory + "/statistics-" + std::to_string(applicationId) + ".json";
}

LoadResult Load(const std::string& path, StoreStatistics* out) {
    *out = StoreStatistics{};
    RemoveAbandonedTemporaries(path);
    struct stat info;
    if (stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return LoadResult::kMissing;
    std::string text;
    if (!ReadWhole(path, &text)) {
        LogToChannel(kLogChannel, "statistics file %s cannot be read (%s); starting with none", path.c_str(),
                     std::strerror(errno));
        return LoadResult::kUnreadable;
    }
    rapidjson::Document document;
    const JsonTextResult parsed = ParseJsonText(&document, text.c_str(), text.size());
    if (parsed == JsonTextResult::kParsed && document.IsObject() && ReadStatistics(document, out))
        return LoadResult::kRead;

    *out = StoreStatistics{};
    std::string asideName;
    if (!SetAside(path, &asideName)) {
        LogToChannel(kLogChannel,
                     "statistics file %s is damaged and cannot be set aside (%s); starting with none",
                     path.c_str(), std::strerror(errno));
        return LoadResult::kUnreadable;
    }
    LogToChannel(kLogChannel, "statistics file %s is damaged; kept as %s, starting with none", path.c_str(),
                 asideName.c_str());
    return LoadResult::kSetAside;
}

bool Save(const std::string& path, const StoreStatistics& statistics, std::string* reason) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || !MakeDirectories(path.substr(0, slash))) return Fail(reason);
    const std::string temporary =
        path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(g_temporaryCounter.fetch_add(1));
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) return Fail(reason);
    const bool written = WriteAll(descriptor, Serialise(statistics)) && fsync(descriptor) == 0;
    const int savedErrno = errno;
    close(descriptor);
    if (!written) errno = savedErrno;
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) {
        SyncDirectory(path.substr(0, slash));  // the new file is whole either way
        return true;
    }
    Fail(reason);
    unlink(temporary.c_str());
    return false;
}

}  // namespace StatisticsFile
