/*
 * Builds and walks the debug menu: a tree of items held in intrusive singly linked lists, where a
 * link item leads on into a separate page. AllocItem supplies blocks whose header remembers the
 * heap, Append joins items to a group, and FreeItem returns a block to its heap. Drawing only
 * records texts in a list guarded by one lock. The tree itself has no lock, so changes to it must
 * not overlap with walks over it.
 */
#include "engine/menu/menu.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/memory/memory.h"

namespace {

// These two fixed groups have no item header in front of them and must not be passed to FreeItem.
MenuGroup g_root("root");
MenuGroup g_enginePage("engine");

MenuItem* FindChild(MenuGroup* group, const char* name, size_t length) {
    for (MenuItem* item = group->first; item != nullptr; item = item->next) {
        // The name is a slice of a path and not terminated at its end, so the lengths are compared
        // first: "eng" does not match "engine". Among equal names the first in the list wins.
        if (std::strlen(item->name) == length && std::strncmp(item->name, name, length) == 0) return item;
    }
    return nullptr;
}

// The page an item leads into when a path goes on past it, or null.
MenuGroup* PageOf(MenuItem* item) {
    if (item->kind == MenuItemKind::kGroup) return static_cast<MenuGroup*>(item);
    if (item->kind == MenuItemKind::kLink) return static_cast<MenuLink*>(item)->page;
    return nullptr;
}

std::atomic<uint32_t> g_menuFlags{0};
std::atomic<bool> g_active{false};

struct DrawState {
    std::mutex lock;
    float scale = 1.0f;
    std::vector<DebugMenu::DrawnText> drawn;
};
DrawState& Drawing() {
    static DrawState state;
    return state;
}

// Before each item block: its size and the id of the heap that was current (-1 for none).
struct ItemHeader {
    size_t size;
    int32_t heapId;
};
// A multiple of the block's 16-byte alignment, so the item behind the header is aligned to 16 as
// well.
constexpr size_t kItemHeader = 16;
static_assert(sizeof(ItemHeader) <= kItemHeader);
constexpr float kLineHeight = 16.0f;
constexpr float kIndentWidth = 10.0f;

const char* KindText(MenuItemKind kind) {
    switch (kind) {
        case MenuItemKind::kGroup:
            return "group";
        case MenuItemKind::kAction:
            return "action";
        case MenuItemKind::kLink:
            return "link";
        case MenuItemKind::kInt:
            return "int";
        case MenuItemKind::kFloat:
            return "float";
        case MenuItemKind::kCustom:
            return "custom";
        case MenuItemKind::kBool:
            return "bool";
        case MenuItemKind::kCheck:
            return "check";
        case MenuItemKind::kTestedAction:
            return "tested action";
        case MenuItemKind::kOptionList:
            return "options";
        case MenuItemKind::kSeparator:
            return "separator";
    }
    return "item";
}

// A bound item's value after its name.
void AppendValue(const MenuItem* item, std::string* out) {
    char text[64];
    if (item->kind == MenuItemKind::kBool) {
        std::snprintf(text, sizeof(text), " = %d", *static_cast<const MenuBool*>(item)->value);
    } else if (item->kind == MenuItemKind::kCheck || item->kind == MenuItemKind::kTestedAction) {
        // Asking the state does not change it; the item is not changed either.
        const bool answer = MenuCheck::Answer(const_cast<MenuItem*>(item), kMenuEventQuery);
        std::snprintf(text, sizeof(text), item->kind == MenuItemKind::kCheck ? " [%s]" : " (%s)",
                      answer ? (item->kind == MenuItemKind::kCheck ? "x" : "enabled")
                             : (item->kind == MenuItemKind::kCheck ? " " : "disabled"));
    } else if (item->kind == MenuItemKind::kOptionList) {
        const char* current = MenuOptionList::CurrentText(static_cast<const MenuOptionList*>(item));
        std::snprintf(text, sizeof(text), " = %s", current != nullptr ? current : "?");
    } else if (item->kind == MenuItemKind::kInt) {
        std::snprintf(text, sizeof(text), " = %d", *static_cast<const MenuInt*>(item)->value);
    } else if (item->kind == MenuItemKind::kFloat) {
        std::snprintf(text, sizeof(text), " = %g",
                      static_cast<double>(*static_cast<const MenuFloat*>(item)->value));
    } else {
        return;
    }
    out->append(text);
}

// Depth-limited so a link that leads back up the tree cannot print forever.
constexpr int32_t kMaxPrintDepth = 16;

// Prints the children of group, not group itself, and goes on into groups and linked pages.
// Children at depth 15 are the last printed, since depth + 1 is then 16; a link back to its own
// page thus ends after 16 levels.
void PrintGroup(const MenuGroup* group, int32_t depth, std::string* out) {
    for (const MenuItem* item = group->first; item != nullptr; item = item->next) {
        out->append(static_cast<size_t>(depth) * 2, ' ');
        out->append("[").append(KindText(item->kind)).append("] ").append(item->name);
        const MenuGroup* page =
            item->kind == MenuItemKind::kLink ? static_cast<const MenuLink*>(item)->page : nullptr;
        if (page != nullptr) out->append(" -> ").append(page->name);
        AppendValue(item, out);
        out->append("\n");
        const MenuGroup* inner =
            item->kind == MenuItemKind::kGroup ? static_cast<const MenuGroup*>(item) : page;
        if (inner != nullptr && depth + 1 < kMaxPrintDepth) PrintGroup(inner, depth + 1, out);
    }
}

}  // namespace

MenuItem::MenuItem(MenuItemKind kind, const char* name, Callback callback) : kind(kind), callback(callback) {
    // A null name becomes empty and one too long for the array is cut, so FindByPath must be given
    // the cut form.
    std::snprintf(this->name, sizeof(this->name), "%s", name != nullptr ? name : "");
}

void MenuItem::OnEvent(int32_t event) {
    if (callback != nullptr) callback(this, event);
}

MenuGroup* MenuGroup::Construct(void* block, const char* name) {
    return new (block) MenuGroup(name);
}

bool MenuGroup::Append(MenuGroup* group, MenuItem* item) {
    // The next pointer lives in the item itself, so an item can be in one list at a time; joining
    // a second would cut the first one's chain. Remove clears parent, after which the item can be
    // appended again.
    if (group == nullptr || item == nullptr || item->parent != nullptr) return false;
    item->parent = group;
    item->next = nullptr;
    if (group->last != nullptr) {
        group->last->next = item;
    } else {
        group->first = item;
    }
    group->last = item;
    return true;
}

// Detaches the item without freeing it, and answers false when group does not hold it. The list
// has no back pointers, so the walk carries the previous item along.
bool MenuGroup::Remove(MenuGroup* group, MenuItem* item) {
    MenuItem* previous = nullptr;
    for (MenuItem* current = group->first; current != nullptr; previous = current, current = current->next) {
        if (current != item) continue;
        (previous != nullptr ? previous->next : group->first) = item->next;
        if (group->last == item) group->last = previous;
        item->parent = nullptr;
        item->next = nullptr;
        return true;
    }
    return false;
}

int32_t MenuGroup::Count(const MenuGroup* group) {
    int32_t count = 0;
    for (const MenuItem* item = group->first; item != nullptr; item = item->next) ++count;
    return count;
}

MenuAction* MenuAction::Construct(void* block, const char* name, Callback callback) {
    // The caller provides the block, which must be large enough and aligned for the class; the
    // other Construct methods work alike.
    return new (block) MenuAction(name, callback);
}

MenuAction* MenuAction::Construct(void* block, const char* name, MenuResultCallback callback,
                                  int64_t argument) {
    return new (block) MenuAction(name, callback, argument);
}

void MenuAction::OnEvent(int32_t event) {
    // A result callback replaces the plain one, and its answer is dropped here.
    if (result != nullptr) {
        result(this, event);
        return;
    }
    MenuItem::OnEvent(event);
}

MenuLink* MenuLink::Construct(void* block, const char* name, MenuGroup* page) {
    return new (block) MenuLink(name, page);
}

MenuInt* MenuInt::Construct(void* block, const char* name, int32_t* value, int32_t minimum, int32_t maximum) {
    return new (block) MenuInt(name, value, minimum, maximum);
}

// Writes the nearest value in range: with limits 0 and 10, 15 stores 10 and -3 stores 0.
// std::clamp needs minimum <= maximum.
void MenuInt::Set(MenuInt* item, int32_t value) {
    *item->value = std::clamp(value, item->minimum, item->maximum);
}

MenuFloat* MenuFloat::Construct(void* block, const char* name, float* value, float minimum, float maximum) {
    return new (block) MenuFloat(name, value, minimum, maximum);
}

void MenuFloat::Set(MenuFloat* item, float value) {
    // Comparisons with NaN are false, so clamp would let it through; the old value stays instead.
    // Infinities end at the limits.
    if (std::isnan(value)) return;
    *item->value = std::clamp(value, item->minimum, item->maximum);
}

MenuBool* MenuBool::Construct(void* block, const char* name, uint8_t* value) {
    return new (block) MenuBool(name, value);
}

void MenuBool::OnEvent(int32_t event) {
    // Any non-zero byte counts as on and goes to 0. The flip comes before the callback, which
    // therefore sees the new value.
    if (event == kMenuEventActivate && value != nullptr) *value = *value != 0 ? 0 : 1;
    MenuItem::OnEvent(event);
}

MenuCheck* MenuCheck::Construct(void* block, const char* name, MenuResultCallback callback,
                                int64_t argument) {
    return new (block) MenuCheck(name, callback, argument);
}

void MenuCheck::OnEvent(int32_t event) {
    Answer(this, event);
}

bool MenuCheck::Answer(MenuItem* item, int32_t event) {
    const MenuResultCallback callback = static_cast<MenuCheck*>(item)->result;
    return callback != nullptr && callback(item, event) != 0;
}

MenuTestedAction* MenuTestedAction::Construct(void* block, const char* name, MenuResultCallback callback) {
    return new (block) MenuTestedAction(name, callback);
}

MenuOptionList* MenuOptionList::Construct(void* block, const char* name, int32_t* value,
                                          const MenuOption* rows) {
    return new (block) MenuOptionList(name, value, rows);
}

void MenuOptionList::OnEvent(int32_t event) {
    // The rows end at one with null text. With values 1, 2 and 5, activation takes 2 to 5 and 5
    // back to 1, and a 9, which no row holds, becomes 1. Testing rows[row] first keeps rows[row +
    // 1] from being read past the end row.
    if (event != kMenuEventActivate || value == nullptr || rows == nullptr || rows[0].text == nullptr) return;
    int32_t row = 0;
    while (rows[row].text != nullptr && rows[row].value != *value) ++row;
    // A value no row holds moves to the first row.
    const int32_t next = rows[row].text == nullptr || rows[row + 1].text == nullptr ? 0 : row + 1;
    *value = rows[next].value;
}

const char* MenuOptionList::CurrentText(const MenuOptionList* item) {
    if (item->value == nullptr || item->rows == nullptr) return nullptr;
    for (const MenuOption* row = item->rows; row->text != nullptr; ++row) {
        if (row->value == *item->value) return row->text;
    }
    return nullptr;
}

MenuSeparator* MenuSeparator::Construct(void* block) {
    return new (block) MenuSeparator();
}

namespace DebugMenu {

MenuGroup* Root() {
    return &g_root;
}

MenuGroup* EnginePage() {
    return &g_enginePage;
}

// Each pass matches one part: for "engine/video" it finds engine among root's children, steps into
// its page, then returns video from there. An empty part, as after a trailing slash, matches only
// an item with an empty name.
MenuItem* FindByPath(MenuGroup* root, const char* path) {
    if (root == nullptr || path == nullptr || *path == '\0') return nullptr;
    MenuGroup* group = root;
    MenuItem* item = nullptr;
    for (const char* part = path;;) {
        const char* end = std::strchr(part, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - part) : std::strlen(part);
        if (group == nullptr || (item = FindChild(group, part, length)) == nullptr) return nullptr;
        if (end == nullptr) return item;
        group = PageOf(item);
        part = end + 1;
    }
}

bool Activate(MenuItem* item) {
    if (item == nullptr) return false;
    item->OnEvent(kMenuEventActivate);
    return true;
}

std::string PrintTree(const MenuGroup* root) {
    std::string out;
    if (root != nullptr) PrintGroup(root, 0, &out);
    return out;
}

void ResetForTests() {
    for (MenuGroup* group : {&g_root, &g_enginePage}) {
        while (group->first != nullptr) MenuGroup::Remove(group, group->first);
    }
    g_active.store(false);
    SetTextScale(1.0f);
    ClearDrawnTexts();
}

void* AllocItem(size_t size) {
    // A 100-byte item takes 116 bytes, and FreeItem has to hand back exactly that size. The id
    // noted below must be that of the scope this allocation used, so no scope may be pushed or
    // popped in between.
    void* block = MemAllocAligned(size + kItemHeader, kItemHeader);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, size + kItemHeader);
    *static_cast<ItemHeader*>(block) = ItemHeader{size, HeapScope::CurrentId()};
    return static_cast<char*>(block) + kItemHeader;
}

// Takes items from AllocItem only, already removed from their group, because nothing here mends
// the list.
void FreeItem(MenuItem* item) {
    if (item == nullptr) return;
    char* block = reinterpret_cast<char*>(item) - kItemHeader;
    const ItemHeader header = *reinterpret_cast<const ItemHeader*>(block);
    item->~MenuItem();
    // The heap the item came from takes it back, whatever is current now.
    if (header.heapId >= 0) {
        // The id is looked up again at this point, so it must still stand for the heap it named at
        // allocation.
        const HeapTag tag{header.heapId, 0};
        MemFreeTagged(block, header.size + kItemHeader, &tag, kItemHeader);
    } else {
        MemFreeAligned(block, header.size + kItemHeader, kItemHeader);
    }
}

void FreeItemsOf(MenuGroup* group) {
    while (MenuItem* item = group->first) {
        // Unlinking first moves group->first on, which lets the loop end, and reads item->next
        // while the item is alive.
        MenuGroup::Remove(group, item);
        if (item->kind == MenuItemKind::kLink) {
            // The link's page goes with it, so one page must not hang under two links.
            MenuGroup* page = static_cast<MenuLink*>(item)->page;
            FreeItemsOf(page);
            FreeItem(page);
        }
        FreeItem(item);
    }
}

bool IsActive() {
    return g_active.load();
}

void SetActive(bool active) {
    g_active.store(active);
}

void DrawText(float x, float y, const char* text, uint32_t colour, float scale) {
    DrawState& state = Drawing();
    std::lock_guard<std::mutex> hold(state.lock);
    state.drawn.push_back(DrawnText{x, y, text != nullptr ? text : "", colour, scale});
}

float TextScale() {
    DrawState& state = Drawing();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.scale;
}

void SetTextScale(float scale) {
    DrawState& state = Drawing();
    std::lock_guard<std::mutex> hold(state.lock);
    state.scale = scale;
}

int32_t DrawPage(const MenuGroup* group, float x, float y) {
    if (group == nullptr) return 0;
    // Read once, before the loop, so that lines stay evenly spaced if the scale changes meanwhile.
    // At scale 2 and y 100 the items land at 100, 132 and 164.
    const float step = kLineHeight * TextScale();
    int32_t drawn = 0;
    for (const MenuItem* item = group->first; item != nullptr; item = item->next)
        item->Draw(x, y + step * static_cast<float>(drawn++));
    return drawn;
}

std::vector<DrawnText> DrawnTexts() {
    DrawState& state = Drawing();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.drawn;
}

void ClearDrawnTexts() {
    DrawState& state = Drawing();
    std::lock_guard<std::mutex> hold(state.lock);
    state.drawn.clear();
}

}  // namespace DebugMenu

MenuItem* MenuGroup::Clone() const {
    MenuGroup* copy = DebugMenu::MakeItem<MenuGroup>(name);
    if (copy != nullptr) CloneChildren(this, copy);
    return copy;
}

void MenuGroup::CloneChildren(const MenuGroup* group, MenuGroup* copy) {
    for (const MenuItem* child = group->first; child != nullptr; child = child->next) {
        MenuItem* childCopy = child->Clone();
        // A child that could not be copied is left out and the rest carry on, so a copy can hold
        // fewer items.
        if (childCopy == nullptr) continue;
        // The Clone methods of groups, links and bools do not carry the attribute over, so it is
        // done here.
        MenuItem::SetAttribute(childCopy, MenuItem::GetAttribute(child));
        MenuGroup::Append(copy, childCopy);
    }
}

MenuItem* MenuLink::Clone() const {
    // Copies the page too, so the two links share no items. Nothing limits the depth, hence pages
    // must not lead back to themselves.
    MenuGroup* pageCopy = page != nullptr ? static_cast<MenuGroup*>(page->Clone()) : nullptr;
    MenuLink* copy = DebugMenu::MakeItem<MenuLink>(name, pageCopy);
    // No link took the page copy over, so it is freed here, its items before itself.
    if (copy == nullptr && pageCopy != nullptr) {
        DebugMenu::FreeItemsOf(pageCopy);
        DebugMenu::FreeItem(pageCopy);
    }
    return copy;
}

MenuItem* MenuBool::Clone() const {
    // Both items point at the same byte: switching the copy switches the original.
    return DebugMenu::MakeItem<MenuBool>(name, value);
}

void MenuItem::Draw(float x, float y) const {
    // TextScale releases the lock before DrawText takes it; holding it across both calls would
    // deadlock, as the mutex is not recursive.
    const float scale = DebugMenu::TextScale();
    DebugMenu::DrawText(x + scale * kIndentWidth * indentation, y, name, DrawColour(this), scale);
}

uint32_t MenuItem::DrawColour(const MenuItem* item) {
    return item->selected != 0 ? item->selectedColour : item->normalColour;
}

bool MenuCustomItem::IsMenuFlagSet(uint32_t flag) {
    // With several bits in flag, one of them being set is enough.
    return (g_menuFlags.load(std::memory_order_relaxed) & flag) != 0;
}

void MenuCustomItem::SetMenuFlags(uint32_t flags) {
    g_menuFlags.store(flags, std::memory_order_relaxed);
}
