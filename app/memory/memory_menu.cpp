/*
 * Builds the memory page of the developer menu and answers its items. A build frees the page
 * before it, resets settings, then creates each item through Make, which records it in a fixed
 * node table so that the release can destroy them in reverse. Bool items are bound to bytes of the
 * memory settings and the engine's switches; action items carry a heap id or an action number as
 * their argument and come back through the callbacks. The node table, page pointer and counts are
 * shared without a lock, so builds and releases must not overlap.
 */
#include "app/memory/memory_menu.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "app/memory/memory_report.h"
#include "app/memory/memory_settings.h"
#include "debug/debug_menu_builders.h"
#include "engine/memory/allocator_tracker.h"
#include "engine/memory/engine_memory.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_switches.h"
#include "engine/memory/page_manager.h"
#include "engine/menu/menu.h"

namespace {

// Every node of one build, so the next build can free them.
constexpr int32_t kMaxNodes = 512;
// Make allocates and ReleaseMemoryMenu frees with this same value; the two calls must agree.
constexpr size_t kNodeAlignment = 16;

// The nodes are of different derived types, so the allocated size is kept beside the pointer: the
// free call needs it, and a MenuItem pointer alone does not tell it.
struct Node {
    MenuItem* item;
    size_t size;
};

Node g_nodes[kMaxNodes];
// Also the index of the next free slot; entries at or above it are left over from an earlier
// build.
int32_t g_nodeCount = 0;
// Set once a build is complete, and null again after a release or when the root could not be made.
MenuGroup* g_page = nullptr;
MemoryMenuCounts g_counts = {};

// The settings a build turns off; setting 9 it turns on.
constexpr int32_t kResetSettings[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 17};
constexpr int32_t kSetting9 = 9;

// The engine memory actions the page's action items run, by number.
enum EngineAction : int32_t {
    // The number travels in the item's argument to RunEngineMemoryAction, so reordering these
    // names changes which action an item runs: the first is 0 and kServiceFour is 6.
    kServiceFourFifteen,
    kServiceTwentyFourFirst,
    kServiceTwentyFourSecond,
    kServiceSix,
    kFlushFirst,
    kFlushSecond,
    kServiceFour,
};

// The row order of list B. Each id is also the row's value, and 0 is the "none" row. An id that is
// not in kNamedRows takes its text from OwnText.
constexpr int32_t kListBHeaps[] = {0, 11, 13, 16, 42, 43, 50, 52, 60, 64, 65, 66, 71, 72};
// The rows whose text is their heap's allocator's name.
constexpr int32_t kNamedRows[] = {16, 42, 43, 50, 52, 60, 65};

// A node from the current heap, zero-filled and built in place; null (and nothing kept) when
// the heap has no room or the build holds as many nodes as it can.
template <typename T, typename... Args>
T* Make(Args&&... args) {
    // Tested before allocating, so that no block is taken without a slot through which it can be
    // freed.
    if (g_nodeCount >= kMaxNodes) return nullptr;
    void* block = MemAllocAligned(sizeof(T), kNodeAlignment);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(T));
    T* item = new (block) T(std::forward<Args>(args)...);
    g_nodes[g_nodeCount++] = {item, sizeof(T)};
    return item;
}

// Make answers null when the heap or the node table is full. Such an item is left out here and the
// rest of the page is still built.
void Add(MenuGroup* group, MenuItem* item) {
    if (item != nullptr) MenuGroup::Append(group, item);
}

// The item is bound to the byte itself: setting 3 gives "setting 3" over settings[3]. The index is
// not checked and must lie in 0 to 17.
void AddSetting(MenuGroup* group, int32_t setting) {
    char name[MenuItem::kNameCapacity];
    std::snprintf(name, sizeof(name), "setting %d", setting);
    Add(group, Make<MenuBool>(name, &GetMemorySettings()->settings[setting]));
}

void AddEngineByte(MenuGroup* group, const char* name, uint8_t* value) {
    Add(group, Make<MenuBool>(name, value));
}

void AddSwitch(MenuGroup* group, int32_t index) {
    char name[MenuItem::kNameCapacity];
    std::snprintf(name, sizeof(name), "engine switch %d", index);
    AddEngineByte(group, name, &GetEngineMemorySwitches()->bytes[index]);
}

void AddSeparator(MenuGroup* group) {
    Add(group, Make<MenuSeparator>());
}

void AddAction(MenuGroup* group, const char* name, MenuResultCallback callback, int64_t argument) {
    Add(group, Make<MenuAction>(name, callback, argument));
}

// Null for an id out of range, an id with no allocator and an allocator without a tracker. The
// range test comes first because the id may come from a menu item's argument.
AllocatorTracker* TrackerOf(int32_t heapId) {
    if (heapId < 0 || heapId >= kHeapIdCount) return nullptr;
    Allocator* heap = HeapRegistry::Get(&heapId);
    return heap != nullptr ? heap->GetTracker() : nullptr;
}

// One item per heap id whose allocator has a tracker, labelled with the tracker's name.
template <typename MakeItem>
int32_t AddPerTrackedHeap(MenuGroup* group, MakeItem make) {
    int32_t tracked = 0;
    for (int32_t id = 0; id < kHeapIdCount; ++id) {
        AllocatorTracker* tracker = TrackerOf(id);
        if (tracker == nullptr) continue;
        Add(group, make(tracker->Name(), id));
        // Counts heaps with a tracker, including one whose item Add had to leave out.
        ++tracked;
    }
    return tracked;
}

// A sub-page that could not be allocated gets no link.
void AddLink(MenuGroup* root, const char* name, MenuGroup* page) {
    if (page != nullptr) Add(root, Make<MenuLink>(name, page));
}

void ResetSettings() {
    MemorySettings* settings = GetMemorySettings();
    for (int32_t setting : kResetSettings) settings->settings[setting] = 0;
    MemorySettings::SetSetting9(1);
}

// Appends the items block by block, with separators between the blocks. The two sub-pages are made
// and filled before their links are added to the root.
void BuildBlocks(MenuGroup* root) {
    EngineMemorySwitches* engine = GetEngineMemorySwitches();
    for (int32_t setting : {0, 1, 2, 3, 4, 6, 5, 15}) AddSetting(root, setting);
    AddEngineByte(root, "start-up memory menu", &GetEngineStartupFlags()->memoryMenuFlag);
    AddSetting(root, 17);
    AddSeparator(root);

    AddSetting(root, 7);
    AddSetting(root, 8);
    for (int32_t index : {0, 1, 2}) AddSwitch(root, index);
    AddSeparator(root);

    AddEngineByte(root, "object 1 switch 1", &engine->objectBytes[0][0]);
    AddEngineByte(root, "object 2 switch 1", &engine->objectBytes[1][0]);
    AddEngineByte(root, "object 1 switch 2", &engine->objectBytes[0][1]);
    AddEngineByte(root, "object 2 switch 2", &engine->objectBytes[1][1]);
    AddSwitch(root, 3);
    AddSeparator(root);

    for (int32_t setting : {12, 10, 11}) AddSetting(root, setting);
    AddSwitch(root, 4);
    AddSetting(root, kSetting9);
    AddAction(root, "page manager action", &MemoryMenu::OnPageManagerAction, 0);
    AddSeparator(root);

    MenuGroup* trackedPage = Make<MenuGroup>("tracked heap");
    // Without this page the count stays at the 0 that BuildMemoryMenu gave it.
    if (trackedPage != nullptr) {
        g_counts.trackedHeaps = AddPerTrackedHeap(trackedPage, [](const char* name, int32_t id) {
            return Make<MenuCheck>(name, &MemoryMenu::OnSelectTrackedHeap, id);
        });
    }
    AddLink(root, "tracked heap", trackedPage);

    Add(root, Make<MenuTestedAction>("tracker action B", &MemoryMenu::OnTrackerActionB));
    Add(root, Make<MenuTestedAction>("tracker action A", &MemoryMenu::OnTrackerActionA));
    AddSeparator(root);

    MenuGroup* markPage = Make<MenuGroup>("mark heap");
    if (markPage != nullptr) {
        Add(markPage, Make<MenuOptionList>("tracking detail", &engine->listA, MemoryOptionListA()));
        AddSeparator(markPage);
        // The returned count is dropped, as the "tracked heap" page above has already counted the
        // same heaps.
        AddPerTrackedHeap(markPage, [](const char* name, int32_t id) {
            return Make<MenuAction>(name, &MemoryMenu::OnMarkTrackedHeap, id);
        });
        AddSwitch(markPage, 5);
    }
    AddLink(root, "mark heap", markPage);

    AddAction(root, "service 4 action 15", &MemoryMenu::OnEngineAction, kServiceFourFifteen);
    AddAction(root, "service 24 first action", &MemoryMenu::OnEngineAction, kServiceTwentyFourFirst);
    AddAction(root, "service 24 second action", &MemoryMenu::OnEngineAction, kServiceTwentyFourSecond);
    AddAction(root, "service 6 action", &MemoryMenu::OnEngineAction, kServiceSix);
    AddAction(root, "write memory report", &MemoryMenu::OnWriteMemoryReport, 0);
    AddAction(root, "flush first", &MemoryMenu::OnEngineAction, kFlushFirst);
    AddAction(root, "flush second", &MemoryMenu::OnEngineAction, kFlushSecond);
    AddSwitch(root, 6);
    AddSwitch(root, 7);
    AddAction(root, "service 4 action", &MemoryMenu::OnEngineAction, kServiceFour);
    AddSeparator(root);

    AddSetting(root, kHeapCheckSetting);
    for (int32_t index : {8, 9, 10}) AddSwitch(root, index);
    AddSetting(root, 14);
    for (int32_t index : {11, 12, 13}) AddSwitch(root, index);
    AddSeparator(root);

    Add(root, Make<MenuOptionList>("logged heap", &engine->listB, MemoryOptionListB()));
    AddSeparator(root);
    for (int32_t index : {14, 15, 16}) AddSwitch(root, index);
}

const char* HeapNameText(int32_t heapId) {
    Allocator* heap = HeapRegistry::Get(&heapId);
    return heap != nullptr ? heap->Name() : kHeapWithoutAllocatorText;
}

bool IsNamedRow(int32_t heapId) {
    for (int32_t named : kNamedRows) {
        if (named == heapId) return true;
    }
    return false;
}

// The texts of list B's rows that are not heap names.
const char* OwnText(int32_t heapId) {
    switch (heapId) {
        case 0:
            return "none";
        case 11:
            return "block heap 11";
        case 13:
            return "block heap 13";
        case 64:
            return "block heap 64";
        case 66:
            return "block heap 66";
        case 71:
            return "table heap 71";
        case 72:
            return "table heap 72";
        default:
            // The ids of kListBHeaps that come here have cases of their own; this text covers an
            // id added to that list without one.
            return "heap";
    }
}

}  // namespace

const MenuOption* MemoryOptionListA() {
    static const MenuOption kRows[] = {
        {"off", 0}, {"counts", 1}, {"sizes", 2}, {"call sites", 3}, {nullptr, 0}};
    return kRows;
}

const MenuOption* MemoryOptionListB() {
    constexpr size_t kRowCount = sizeof(kListBHeaps) / sizeof(kListBHeaps[0]);
    // Built once, by the first caller; the static's initialisation is thread-safe.
    static const auto kRows = [] {
        struct Rows {
            // One row more than there are heaps, for the null text that ends the list: 14 ids give
            // 15 rows.
            MenuOption rows[kRowCount + 1];
        } table = {};
        for (size_t i = 0; i < kRowCount; ++i) {
            const int32_t heap = kListBHeaps[i];
            // Heap 42 is a named row and shows its allocator's name, or the no-allocator text;
            // heap 64 shows "block heap 64". The first call fixes the choice, so a heap registered
            // after it keeps the no-allocator text.
            table.rows[i] = {IsNamedRow(heap) ? HeapNameText(heap) : OwnText(heap), heap};
        }
        table.rows[kRowCount] = {nullptr, 0};
        return table;
    }();
    return kRows.rows;
}

MenuGroup* BuildMemoryMenu() {
    // Must come first: it empties the node table, which the new build fills again from slot 0.
    ReleaseMemoryMenu();
    ResetSettings();
    g_counts.items = 0;
    g_counts.trackedHeaps = 0;
    MenuGroup* root = Make<MenuGroup>("memory");
    // The old page is already gone and the settings are reset by now; the page stays null and the
    // build is not counted.
    if (root == nullptr) return nullptr;
    BuildBlocks(root);
    g_page = root;
    ++g_counts.builds;
    // Includes the root, the sub-page groups and the separators, not just the items that can be
    // activated.
    g_counts.items = g_nodeCount;
    return root;
}

MenuGroup* GetMemoryMenu() {
    return g_page;
}

void ReleaseMemoryMenu() {
    // Taken out of the parent while the page is still alive; otherwise the parent would keep a
    // pointer to freed memory.
    if (g_page != nullptr && g_page->parent != nullptr) MenuGroup::Remove(g_page->parent, g_page);
    // Last made first: a group goes after the items appended to it.
    while (g_nodeCount > 0) {
        const Node node = g_nodes[--g_nodeCount];
        // Built with placement new in a raw block, so the destructor is called by hand before the
        // block goes back with its recorded size.
        node.item->~MenuItem();
        MemFreeAligned(node.item, node.size, kNodeAlignment);
    }
    g_page = nullptr;
}

namespace MemoryMenu {

uint8_t OnSelectTrackedHeap(MenuItem* item, int32_t event) {
    if (event == kMenuEventActivate) SelectTrackedHeap(static_cast<int32_t>(item->argument));
    // Read after the selection, so that an activation is answered with the new state.
    return GetTrackedHeapId() == item->argument ? 1 : 0;
}

namespace {

// Both tracker actions share this path and pass the member function to run. The lookup is repeated
// on each event, since the tracked heap may have changed. Id 0 means that no heap is selected:
// even if heap 0 has a tracker, the answer is 1 but the action does not run.
uint8_t RunTrackerAction(int32_t event, void (AllocatorTracker::*action)()) {
    const int32_t id = GetTrackedHeapId();
    AllocatorTracker* tracker = TrackerOf(id);
    if (tracker == nullptr) return 0;
    if (event == kMenuEventActivate && id != 0) (tracker->*action)();
    return 1;
}

}  // namespace

uint8_t OnTrackerActionA(MenuItem*, int32_t event) {
    return RunTrackerAction(event, &AllocatorTracker::ActionA);
}

uint8_t OnTrackerActionB(MenuItem*, int32_t event) {
    return RunTrackerAction(event, &AllocatorTracker::ActionB);
}

uint8_t OnMarkTrackedHeap(MenuItem* item, int32_t event) {
    if (event != kMenuEventActivate) return 1;
    int32_t id = static_cast<int32_t>(item->argument);
    if (TrackerOf(id) == nullptr) return 1;
    // TrackerOf has shown that the id is in range and registered, so this second lookup needs no
    // null test. The flag itself can be null and is tested.
    if (uint8_t* mark = HeapRegistry::Get(&id)->GetMarkFlag()) *mark = 1;
    return 1;
}

uint8_t OnWriteMemoryReport(MenuItem*, int32_t event) {
    // Passes false, so the menu does not wait for the frame's job counter.
    if (event == kMenuEventActivate) WriteMemoryReport(false, GetConsoleReportWriter());
    return 1;
}

uint8_t OnEngineAction(MenuItem* item, int32_t event) {
    if (event == kMenuEventActivate) RunEngineMemoryAction(static_cast<int32_t>(item->argument));
    return 1;
}

uint8_t OnPageManagerAction(MenuItem*, int32_t event) {
    if (event == kMenuEventActivate) GetMainPageManager()->RunAction();
    return 1;
}

}  // namespace MemoryMenu

MemoryMenuCounts GetMemoryMenuCounts() {
    return g_counts;
}

void ResetMemoryMenuCounts() {
    // Clears the numbers only; the page and its nodes stay as they are.
    g_counts = {};
}

namespace {

// The root developer-menu builder attaches the page; it reaches this folder only through it.
struct MemoryPageFiling {
    // Runs during static initialisation and passes on the function's address; it builds no page
    // itself.
    MemoryPageFiling() { SetMemoryPageBuilder(&BuildMemoryMenu); }
} g_memoryPageFiling;

}  // namespace
