/*
 * Works out the data directory from the environment on each call, trying XDG_DATA_HOME before HOME
 * and taking only absolute paths; it creates no directory.
 */
#include "engine/platform/user_data.h"

#include <cstdlib>

namespace {

constexpr const char* kDirectoryName = "game-layer";

}  // namespace

std::string UserDataDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/" + kDirectoryName;
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/" + kDirectoryName;
    return {};
}
