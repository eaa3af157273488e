#pragma once

// The engine's reload callback, registered with the engine before main.
void ReloadHandler();
