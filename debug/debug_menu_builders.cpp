/*
 * Builds the developer menu's pages under the menu root and counts the builder runs. Two function
 * pointers let other code supply a page and further items; they have to be set before
 * BuildRootDebugMenus runs, which skips a null one. A page is appended only while it has no
 * parent, so running a builder again does not attach the same page twice.
 */
#include "debug/debug_menu_builders.h"

#include <atomic>
#include <cstring>
#include <new>

#include "debug/entry_pages.h"
#include "debug/follow_camera_menu.h"
#include "debug/prop_options_menu.h"
#include "debug/world_limits_menu.h"
#include "engine/memory/memory.h"
#include "engine/menu/menu.h"
#include "engine/startup/build_objects.h"

namespace {

std::atomic<int32_t> g_pagesBuilt{0};
EngineReleasableObject g_pageObject = {};
DebugPageBuilder g_memoryPageBuilder = nullptr;
RunMenuBuilder g_runMenuBuilder = nullptr;

}  // namespace

void SetMemoryPageBuilder(DebugPageBuilder builder) {
    g_memoryPageBuilder = builder;
}

void SetRunMenuBuilder(RunMenuBuilder builder) {
    g_runMenuBuilder = builder;
}

void BuildRootDebugMenus() {
    // Heap 98 stays current until the Pop below, the entry pages included. Nothing returns in
    // between, which keeps the push and pop paired.
    HeapScope::Push(&kDebugMenuHeapId);
    MenuGroup* memory = g_memoryPageBuilder != nullptr ? g_memoryPageBuilder() : nullptr;
    if (memory != nullptr && memory->parent == nullptr) MenuGroup::Append(DebugMenu::Root(), memory);
    if (g_runMenuBuilder != nullptr) g_runMenuBuilder(DebugMenu::Root());
    // With its root pages built the menu is in use: the pages that build only then follow.
    DebugMenu::SetActive(true);
    BuildEntryPages(DebugMenu::Root());
    HeapScope::Pop();
    ++g_pagesBuilt;
}

void BuildCustomDebugPage() {
    ++g_pagesBuilt;
}

void BuildDevelopmentDebugPage() {
    MenuGroup* limits = BuildWorldLimitsMenu();
    if (limits->parent == nullptr) MenuGroup::Append(DebugMenu::Root(), limits);
    MenuGroup* camera = BuildFollowCameraMenu();
    if (camera->parent == nullptr) MenuGroup::Append(DebugMenu::Root(), camera);
    MenuGroup* props = BuildPropOptionsMenu();
    if (props->parent == nullptr) MenuGroup::Append(DebugMenu::Root(), props);
    ++g_pagesBuilt;
}

int32_t DebugPagesBuilt() {
    return g_pagesBuilt.load();
}

// The registered builder functions survive this reset; only the count and the page object are
// cleared.
void ResetDebugMenuBuildersForTests() {
    g_pagesBuilt = 0;
    g_pageObject = {};
}

void DebugMenuPage::ReleaseEngineObject() {
    ReleaseEngineObjectCall(&g_pageObject);
}

EngineReleasableObject* DebugMenuPage::EngineObject() {
    return &g_pageObject;
}

ReportService* ReportService::Construct(void* block) {
    return new (block) ReportService();
}

void ReportService::Start(ReportService* service) {
    service->started = true;
}

// Hands back the caller's out pointer for any key without writing through it.
void* GameplayDebugCallback(void* out, uint64_t, void*) {
    return out;
}

namespace {
constexpr size_t kGameplayRootBytes = 224;
static_assert(sizeof(MenuGroup) <= kGameplayRootBytes);
}  // namespace

MenuGroup* BuildGameplayDebugRoot() {
    void* block = MemAllocAligned(kGameplayRootBytes, alignof(MenuGroup));
    if (block == nullptr) return nullptr;
    // Zeroes the whole block, including bytes past the end of MenuGroup that its constructor does
    // not reach.
    std::memset(block, 0, kGameplayRootBytes);
    return MenuGroup::Construct(block, "gameplay");
}

// The page was constructed in a raw block, so its destructor is called by hand before the block
// goes back with the size and alignment it was allocated with.
void ReleaseGameplayDebugRoot(MenuGroup* page) {
    if (page == nullptr) return;
    page->~MenuGroup();
    MemFreeAligned(page, kGameplayRootBytes, alignof(MenuGroup));
}

void DeveloperMenuFrameStep() {}
