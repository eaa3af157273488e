/*
 * Counts steps while started; the count outlasts Stop and is zeroed by Start.
 */
#include "engine/platform/platform_services_core.h"

void PlatformServicesCore::Start() {
    steps_.store(0);
    started_.store(true);
}

void PlatformServicesCore::Step() {
    if (started_.load()) steps_.fetch_add(1);
}

void PlatformServicesCore::Stop() {
    started_.store(false);
}
