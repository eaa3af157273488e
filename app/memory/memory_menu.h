#pragma once

// The memory page of the developer menu: switches for the memory diagnostics (bound to
// MemorySettings and to the engine's switches), the choice of a heap to track, and the memory
// report and the engine's memory actions.

#include <cstdint>

class MenuGroup;
class MenuItem;
struct MenuOption;

// Builds the page anew (the page of an earlier build leaves its parent and is freed) and
// returns its root group; null when the root cannot be allocated. Building resets settings 0
// to 8, 10, 12, 15 and 17 and turns setting 9 on; 11, 13, 14 and 16 keep their values.
MenuGroup* BuildMemoryMenu();
// The page of the last build, or null.
MenuGroup* GetMemoryMenu();
// Frees the page of the last build (after taking it out of its parent).
void ReleaseMemoryMenu();

// The two option lists, built on first use and kept; rows end with a null text.
const MenuOption* MemoryOptionListA();
const MenuOption* MemoryOptionListB();
// The text of a list-B row whose heap has no allocator.
inline constexpr const char* kHeapWithoutAllocatorText = "(no allocator)";

// The page's callbacks: each acts on activation only.
namespace MemoryMenu {
// Selects the item's heap; answers whether it is the tracked one (the check mark).
uint8_t OnSelectTrackedHeap(MenuItem* item, int32_t event);
// Answer whether the tracked heap is registered and has a tracker; activation runs the
// tracker's action when it does and a heap is selected.
uint8_t OnTrackerActionA(MenuItem* item, int32_t event);
uint8_t OnTrackerActionB(MenuItem* item, int32_t event);
// Sets the mark byte of the item's heap, when it is registered and has a tracker.
uint8_t OnMarkTrackedHeap(MenuItem* item, int32_t event);
uint8_t OnWriteMemoryReport(MenuItem* item, int32_t event);
// Runs the engine memory action the item names.
uint8_t OnEngineAction(MenuItem* item, int32_t event);
uint8_t OnPageManagerAction(MenuItem* item, int32_t event);
}  // namespace MemoryMenu

// What the builds made, for the run's summary.
struct MemoryMenuCounts {
    int32_t builds;
    int32_t items;  // nodes of the last build
    int32_t trackedHeaps;
};
MemoryMenuCounts GetMemoryMenuCounts();
// Back to no builds, for a test that starts a whole run of its own.
void ResetMemoryMenuCounts();
