// The run's line of the developer views: what the statistics overlay, the typed-object walk,
// the developer pick and the memory page did.

#include <cstdio>
#include <string>

#include "app/frame/developer_pick.h"
#include "app/frame/phase_5_jobs.h"
#include "app/frame/statistics_display.h"
#include "app/memory/memory_menu.h"
#include "engine/core/run_summary.h"
#include "engine/menu/menu.h"

namespace {

int32_t CountLines(const std::string& text) {
    int32_t lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

std::string DescribeDeveloperViews() {
    const StatisticsDisplayCounts statistics = GetStatisticsDisplayCounts();
    const TypedObjectWalkCounts typed = GetTypedObjectWalkCounts();
    const DeveloperPickCounts pick = GetDeveloperPickCounts();
    const MemoryMenuCounts memory = GetMemoryMenuCounts();
    const MenuItem* page = DebugMenu::FindByPath(DebugMenu::Root(), "memory");
    const int32_t printed = page != nullptr && page->kind == MenuItemKind::kGroup
                                ? CountLines(DebugMenu::PrintTree(static_cast<const MenuGroup*>(page)))
                                : 0;
    char text[320];
    std::snprintf(text, sizeof(text),
                  "%lld statistics runs (%lld overlays drawn), %lld typed-object walks over %lld objects, "
                  "%lld pick runs (%lld rays, %lld spawns), memory page %s the menu tree (%d builds, %d "
                  "items, %d tracked heaps, %d lines printed)",
                  static_cast<long long>(statistics.runs), static_cast<long long>(statistics.drawn),
                  static_cast<long long>(typed.walks), static_cast<long long>(typed.objects),
                  static_cast<long long>(pick.runs), static_cast<long long>(pick.rays),
                  static_cast<long long>(pick.spawns), page != nullptr ? "in" : "not in", memory.builds,
                  memory.items, memory.trackedHeaps, printed);
    return text;
}

const RunSummary::Registration kDeveloperViewsSummary{"developer views", &DescribeDeveloperViews};

}  // namespace
