#pragma once

// The developer-menu builders the game build runs and the report service (service 10).

#include <cstdint>

constexpr int32_t kReportServiceId = 10;

// Each builder records that it ran; the pages fill in as their units land.
void BuildRootDebugMenus();
void BuildCustomDebugPage();
void BuildDevelopmentDebugPage();
int32_t DebugPagesBuilt();  // builders run since the last reset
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

class MenuGroup;
// The gameplay page: a 224-byte submenu item from the current heap, or null when the
// allocation fails. Release takes back what Build made (null is ignored).
MenuGroup* BuildGameplayDebugRoot();
void ReleaseGameplayDebugRoot(MenuGroup* page);

// The gameplay debug callback installed in an engine slot: answers nothing for unknown keys.
void* GameplayDebugCallback(void* out, uint64_t key, void* object);

// The developer menu's per-frame step, run by phase 4 in development mode; nothing to do yet.
void DeveloperMenuFrameStep();
