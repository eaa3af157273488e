/*
 * Builds the two developer entry pages under a menu root, keeps them between builds and frees them
 * on release. The page pointers double as the state: null means not made yet, and release sets
 * them back to null so that a later build starts afresh. The counters are atomics that the summary
 * text reads, and they are reset separately from the pages.
 */
#include "debug/entry_pages.h"

#include <atomic>
#include <string>

#include "engine/core/run_summary.h"
#include "engine/menu/menu.h"
#include "entities/types/definition_entry_menu.h"
#include "entities/types/player_entry_menu.h"

namespace {

// Made at the first build and kept for the run; the program's shut-down takes it back.
PlayerEntryPage* g_playerEntries = nullptr;
MenuGroup* g_definitionEntries = nullptr;
std::atomic<int32_t> g_playerPageBuilds{0};
std::atomic<int32_t> g_playerPageItems{0};
std::atomic<int32_t> g_definitionEntryCount{0};

// A link counts as one item plus everything on its page, so a link to a page of three plain items
// adds 4. The recursion needs pages that do not link back in a circle. The kind is tested before
// the cast to MenuLink.
int32_t CountItems(const MenuGroup* group) {
    int32_t count = 0;
    for (const MenuItem* item = group->first; item != nullptr; item = item->next) {
        ++count;
        if (item->kind == MenuItemKind::kLink) count += CountItems(static_cast<const MenuLink*>(item)->page);
    }
    return count;
}

std::string DescribeEntryPages() {
    const EntryPageCounts c = GetEntryPageCounts();
    return "player entries page built " + std::to_string(c.playerPageBuilds) + " times (" +
           std::to_string(c.playerPageItems) + " items); definition entries page " +
           std::to_string(c.definitionEntries) + " entries";
}

const RunSummary::Registration kEntryPagesSummary{"developer entry pages", &DescribeEntryPages};

}  // namespace

void BuildEntryPages(MenuGroup* root) {
    if (!DebugMenu::IsActive()) return;
    if (g_playerEntries == nullptr) g_playerEntries = DebugMenu::MakeItem<PlayerEntryPage>();
    if (g_playerEntries == nullptr) return;
    // Runs on every call, while the page object itself is made just once. Two calls therefore
    // count two builds of one attached page.
    PlayerEntryMenu::Build(g_playerEntries, nullptr);
    g_playerPageBuilds.fetch_add(1);
    g_playerPageItems.store(CountItems(g_playerEntries));
    if (g_playerEntries->parent == nullptr && root != nullptr) MenuGroup::Append(root, g_playerEntries);
    if (g_definitionEntries == nullptr) g_definitionEntries = BuildEntryMenu(root);
    if (g_definitionEntries != nullptr) g_definitionEntryCount.store(MenuGroup::Count(g_definitionEntries));
}

void ReleaseEntryPages() {
    if (g_playerEntries != nullptr) {
        // The page leaves its parent's list before it is freed, or the list would keep a dangling
        // item. The parent must still exist here.
        if (g_playerEntries->parent != nullptr) MenuGroup::Remove(g_playerEntries->parent, g_playerEntries);
        DebugMenu::FreeItem(g_playerEntries);
        g_playerEntries = nullptr;
    }
    ReleaseEntryMenu(g_definitionEntries);
    g_definitionEntries = nullptr;
}

EntryPageCounts GetEntryPageCounts() {
    // Three separate loads, so a build running on another thread may show in some of the counts
    // and not in others.
    return {g_playerPageBuilds.load(), g_playerPageItems.load(), g_definitionEntryCount.load()};
}

void ResetEntryPageCounts() {
    g_playerPageBuilds.store(0);
    g_playerPageItems.store(0);
    g_definitionEntryCount.store(0);
}
