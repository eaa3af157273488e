/*
 * Keeps one settings object, built on first use and shared by reference.
 */
#include "entities/types/door/door_settings.h"

DoorSettings& GetDoorSettings() {
    static DoorSettings settings;
    return settings;
}

void ResetDoorSettings() {
    GetDoorSettings() = DoorSettings{};
}
