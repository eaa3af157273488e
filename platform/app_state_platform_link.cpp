// Whether the platform's mode object exists, as service 0 asks it; registered before main.

#include "entities/appstate/app_state_links.h"
#include "platform/loading/progress_screen.h"

namespace {

[[maybe_unused]] const bool g_registered = SetModeObjectTest(&IsModeObjectAlive);

}  // namespace
