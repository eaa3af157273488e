#pragma once

// The offline store's statistics file: the user's statistics (signed 32-bit values) and
// achievements (achieved or not) by API name, as one JSON object
//   {"statistics": {"<name>": 12, ...}, "achievements": {"<name>": true, ...}}
// under the user's data directory. A save writes a temporary file beside it
// ("<path>.tmp-<pid>-<n>"), renames it over the old one and syncs the directory, so a crash
// never leaves the file cut short.

#include <cstdint>
#include <map>
#include <string>

struct StoreStatistics {
    std::map<std::string, int32_t> statistics;
    std::map<std::string, bool> achievements;
};

namespace StatisticsFile {

// $XDG_DATA_HOME/game-layer/statistics-<application id>.json, with $HOME/.local/share when
// XDG_DATA_HOME is unset or not absolute; empty when neither gives a directory.
std::string DefaultPath(uint32_t applicationId);

enum class LoadResult {
    kRead,       // the file was read
    kMissing,    // there is no file yet: empty statistics
    kSetAside,   // the file did not parse or held a wrong-typed value: renamed, empty statistics
    kUnreadable  // the file exists but could not be read or renamed: empty statistics
};

// Fills `out` from the file (empty on every result but kRead). A bad file is renamed to
// "<path>.bad-<n>" with the first n that names no file, and one log line names both. Temporary
// files of the path left by processes that no longer run are removed first.
LoadResult Load(const std::string& path, StoreStatistics* out);

// Creates the directory when missing and replaces the file; false (with errno kept in
// `reason`, when given) when it cannot be written.
bool Save(const std::string& path, const StoreStatistics& statistics, std::string* reason = nullptr);

}  // namespace StatisticsFile
