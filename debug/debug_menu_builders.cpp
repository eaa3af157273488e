#include "debug/debug_menu_builders.h"

#include <atomic>
#include <new>

namespace {
std::atomic<int32_t> g_pagesBuilt{0};
}

void BuildRootDebugMenus() { ++g_pagesBuilt; }

void BuildCustomDebugPage() { ++g_pagesBuilt; }

void BuildDevelopmentDebugPage() { ++g_pagesBuilt; }

int32_t DebugPagesBuilt() { return g_pagesBuilt.load(); }

void ResetDebugMenuBuildersForTests() { g_pagesBuilt = 0; }

ReportService* ReportService::Construct(void* block) { return new (block) ReportService(); }

void ReportService::Start(ReportService* service) { service->started = true; }

void* GameplayDebugCallback(void* out, uint64_t, void*) { return out; }
