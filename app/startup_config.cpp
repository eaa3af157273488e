/*
 * Holds the one process-wide record; program start and reset share a builder, so both give the
 * same defaults.
 */
#include "app/startup_config.h"

#include <cstring>

namespace {

StartupConfig MakeInitialConfig() {
    StartupConfig config = {};
    config.workerCount = kStoredDefaultWorkerCount;
    config.secondPoolCount = kAutomaticSecondPool;
    return config;
}

StartupConfig g_config = MakeInitialConfig();

}  // namespace

StartupConfig& GetStartupConfig() {
    return g_config;
}

void ResetStartupConfig() {
    g_config = MakeInitialConfig();
}
