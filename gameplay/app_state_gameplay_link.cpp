// The gameplay units' global state byte, as service 0 answers it; registered before main.

#include "entities/appstate/app_state_links.h"
#include "gameplay/gameplay_globals.h"

namespace {

[[maybe_unused]] const bool g_registered = SetGlobalStateByteSource(&GetGlobalStateByte);

}  // namespace
