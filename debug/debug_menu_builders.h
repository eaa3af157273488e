#pragma once

// The developer-menu builders the game build runs and the report service (service 10).

#include <cstdint>

constexpr int32_t kReportServiceId = 10;

class MenuGroup;

// Each builder records that it ran; the pages fill in as their units land. The root builder
// builds its pages with heap 98 current and attaches them to the menu's root.
void BuildRootDebugMenus();
void BuildCustomDebugPage();
void BuildDevelopmentDebugPage();
int32_t DebugPagesBuilt();  // builders run since the last reset
constexpr int32_t kDebugMenuHeapId = 98;

// The memory page belongs to the program's memory subsystem, above this folder: it files its
// builder before main, and the root builder attaches the page it returns (none while null).
using DebugPageBuilder = MenuGroup* (*)();
void SetMemoryPageBuilder(DebugPageBuilder builder);
// The measurement run's items, also from above this folder: the root builder hands them its
// node (nothing while null).
using RunMenuBuilder = void (*)(MenuGroup* parent);
void SetRunMenuBuilder(RunMenuBuilder builder);
void ResetDebugMenuBuildersForTests();

struct EngineReleasableObject;
// The debug menu page's global engine object; the game build hands it its release call.
struct DebugMenuPage {
    static void ReleaseEngineObject();
    static EngineReleasableObject* EngineObject();
};

struct ReportService {
    bool started;
    static ReportService* Construct(void* block);
    static void Start(ReportService* service);
};

// The gameplay page: a 224-byte submenu item from the current heap, or null when the
// allocation fails. Release takes back what Build made (null is ignored).
MenuGroup* BuildGameplayDebugRoot();
void ReleaseGameplayDebugRoot(MenuGroup* page);

// The gameplay debug callback installed in an engine slot: answers nothing for unknown keys.
void* GameplayDebugCallback(void* out, uint64_t key, void* object);

// The developer menu's per-frame step, run by phase 4 in development mode; nothing to do yet.
void DeveloperMenuFrameStep();
