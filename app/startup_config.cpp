#include "app/startup_config.h"

#include <cstring>

namespace {
StartupConfig g_config = {};
}

StartupConfig& GetStartupConfig() {
    return g_config;
}

void ResetStartupConfig() {
    std::memset(&g_config, 0, sizeof(g_config));
}
