#pragma once

// The engine's frame update object: what steps the spawned objects each frame. At a level's
// end it is reset so that nothing of the old level is stepped again; the stand-in keeps how
// often and with which flags it was reset.

#include <cstdint>

namespace FrameUpdateObject {

void Reset(int32_t flags);
int32_t ResetCount();
int32_t LastResetFlags();
void ResetForTests();

}  // namespace FrameUpdateObject
