#include "app/platform_start.h"

#include "engine/window.h"

int32_t SetUpSecondPlatform() {
    if (GetPlatformWindow() == 0 || PlatformWindow::IsDestroyed()) return 1;
    return 0;
}
