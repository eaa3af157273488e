/*
 * Builds a menu page from a table of named switch bytes, one action item per row, all sharing the
 * handler ToggleSwitch. The table ties the two halves together: the build records each row's item,
 * and the handler finds the row again by that pointer.
 */
#include "debug/follow_camera_menu.h"

#include <cstdint>

#include "camera/follow/follow_camera.h"
#include "engine/menu/menu.h"

namespace {

struct SwitchItem {
    const char* name;
    uint8_t* value;
    // Raw storage for the action, so the items need no heap; item stays null until the page is
    // built.
    alignas(MenuAction) unsigned char block[sizeof(MenuAction)];
    MenuAction* item;
};

SwitchItem g_switches[] = {
    {"Collision offset without its spring", &FollowCameraGlobals::offsetWithoutSpring, {}, nullptr},
    {"Collision offset without probes", &FollowCameraGlobals::offsetWithoutProbes, {}, nullptr},
    {"World up only", &FollowCameraGlobals::worldUpOnly, {}, nullptr},
    {"Hold the boom goal", &FollowCameraGlobals::holdBoomGoal, {}, nullptr},
    {"Settings from this page", &FollowCameraSettingsPage::Get()->enabled, {}, nullptr},
    {"Reset the settings page", &FollowCameraSettingsPage::Get()->resetRequested, {}, nullptr},
    {"Slow input response", &FollowCameraGlobals::slowInputResponse, {}, nullptr},
    {"Log each evaluation", &FollowCameraGlobals::logEvaluation, {}, nullptr},
};

alignas(MenuGroup) unsigned char g_pageBlock[sizeof(MenuGroup)];
MenuGroup* g_page = nullptr;

void ToggleSwitch(MenuItem* item, int32_t event) {
    if (event != kMenuEventActivate) return;
    for (SwitchItem& entry : g_switches) {
        // Zero becomes 1 and any nonzero value becomes 0, so a byte holding 5 turns off first.
        if (entry.item == item) *entry.value = *entry.value != 0 ? 0 : 1;
    }
}

}  // namespace

MenuGroup* BuildFollowCameraMenu() {
    // Constructing again would overwrite items that are already linked into the menu, hence the
    // early return.
    if (g_page != nullptr) return g_page;
    MenuGroup* page = MenuGroup::Construct(g_pageBlock, "Follow camera");
    for (SwitchItem& entry : g_switches) {
        entry.item = MenuAction::Construct(entry.block, entry.name, &ToggleSwitch);
        MenuGroup::Append(page, entry.item);
    }
    g_page = page;
    return page;
}
