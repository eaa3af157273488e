#pragma once

// The developer-menu framework: a tree of groups whose items are built in place by the
// caller (in memory it owns) and appended to their group. Links lead to another page (a
// group). Scripts and tests find an item by its path of names and activate it; the whole
// tree prints as indented text.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// The event an item receives when it is activated.
constexpr int32_t kMenuEventActivate = 5;

enum class MenuItemKind : uint8_t {
    kGroup,
    kAction,
    kLink,
    kInt,
    kFloat,
    kCustom,
    kBool,
    kCheck,
    kTestedAction,
    kOptionList,
    kSeparator,
};

// An event that asks an item's state without acting: what a printed tree shows.
constexpr int32_t kMenuEventQuery = 0;

class MenuItem {
public:
    using Callback = void (*)(MenuItem* item, int32_t event);
    static constexpr size_t kNameCapacity = 48;

    MenuItem(MenuItemKind kind, const char* name, Callback callback = nullptr);
    virtual ~MenuItem() = default;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    // The item's answer to an event: its callback, when it has one.
    virtual void OnEvent(int32_t event);
    // A copy of the item from the current heap, not in any group; null for a kind that is not
    // copied (the base).
    virtual MenuItem* Clone() const { return nullptr; }
    // The item's line of a drawn page at (x, y): its name, indented, in its colour.
    virtual void Draw(float x, float y) const;
    // The colour the item is drawn in: the selected one while it is selected.
    static uint32_t DrawColour(const MenuItem* item);

    // The owner's word kept with the item (copied with it by the owner).
    static uint32_t GetAttribute(const MenuItem* item) { return item->attribute; }
    static void SetAttribute(MenuItem* item, uint32_t attribute) { item->attribute = attribute; }

    static constexpr uint32_t kNormalColour = 0xffffffff;
    static constexpr uint32_t kSelectedColour = 0xff20c0ff;

    MenuItemKind kind;
    char name[kNameCapacity];
    Callback callback;
    int64_t argument = 0;  // the owner's value for its callback (a heap id, an action)
    class MenuGroup* parent = nullptr;
    MenuItem* next = nullptr;
    uint32_t attribute = 0;
    uint32_t normalColour = kNormalColour;
    uint32_t selectedColour = kSelectedColour;
    uint8_t selected = 0;
    uint8_t indentation = 0;  // levels below its page
};

// An item with buttons of its own (the codes its owner gives them) and their labels. While
// the menu's alternative-mode flag is set, custom items answer their buttons differently.
class MenuCustomItem : public MenuItem {
public:
    static constexpr uint32_t kAlternativeModeFlag = 8192;

    explicit MenuCustomItem(const char* name) : MenuItem(MenuItemKind::kCustom, name) {}

    // The developer menu's flag word.
    static bool IsMenuFlagSet(uint32_t flag);
    static void SetMenuFlags(uint32_t flags);
};

class MenuGroup : public MenuItem {
public:
    explicit MenuGroup(const char* name) : MenuItem(MenuItemKind::kGroup, name) {}

    static MenuGroup* Construct(void* block, const char* name);
    // A group of the same name holding a copy of each child that can be copied, with its
    // attribute.
    MenuItem* Clone() const override;
    // Appends to `copy` a copy of each of the group's children that can be copied.
    static void CloneChildren(const MenuGroup* group, MenuGroup* copy);
    // Appends at the end; an item already in a group, or null, is refused.
    static bool Append(MenuGroup* group, MenuItem* item);
    // Takes the item out of the group; false when it is not there.
    static bool Remove(MenuGroup* group, MenuItem* item);
    static int32_t Count(const MenuGroup* group);

    MenuItem* first = nullptr;
    MenuItem* last = nullptr;
};

// A callback that answers a byte (what the item's owner makes of the event).
using MenuResultCallback = uint8_t (*)(MenuItem* item, int32_t event);

class MenuAction : public MenuItem {
public:
    MenuAction(const char* name, Callback callback) : MenuItem(MenuItemKind::kAction, name, callback) {}
    MenuAction(const char* name, MenuResultCallback callback, int64_t argument)
        : MenuItem(MenuItemKind::kAction, name), result(callback) {
        this->argument = argument;
    }
    static MenuAction* Construct(void* block, const char* name, Callback callback);
    static MenuAction* Construct(void* block, const char* name, MenuResultCallback callback,
                                 int64_t argument);
    void OnEvent(int32_t event) override;

    MenuResultCallback result = nullptr;
};

// Leads to a page; finding by path goes on through it.
class MenuLink : public MenuItem {
public:
    MenuLink(const char* name, MenuGroup* page) : MenuItem(MenuItemKind::kLink, name), page(page) {}
    static MenuLink* Construct(void* block, const char* name, MenuGroup* page);
    // A link to a copy of the page.
    MenuItem* Clone() const override;

    MenuGroup* page;
};

// An integer bound to a value the caller owns, kept within [minimum, maximum].
class MenuInt : public MenuItem {
public:
    MenuInt(const char* name, int32_t* value, int32_t minimum, int32_t maximum)
        : MenuItem(MenuItemKind::kInt, name), value(value), minimum(minimum), maximum(maximum) {}
    static MenuInt* Construct(void* block, const char* name, int32_t* value, int32_t minimum,
                              int32_t maximum);
    // Stores the value clamped to the range.
    static void Set(MenuInt* item, int32_t value);

    int32_t* value;
    int32_t minimum;
    int32_t maximum;
};

// A float bound to a value the caller owns, kept within [minimum, maximum].
class MenuFloat : public MenuItem {
public:
    MenuFloat(const char* name, float* value, float minimum, float maximum)
        : MenuItem(MenuItemKind::kFloat, name), value(value), minimum(minimum), maximum(maximum) {}
    static MenuFloat* Construct(void* block, const char* name, float* value, float minimum, float maximum);
    // Stores the value clamped to the range; a value that is not a number is refused.
    static void Set(MenuFloat* item, float value);

    float* value;
    float minimum;
    float maximum;
};

// A byte the caller owns, switched between 0 and 1 by activation.
class MenuBool : public MenuItem {
public:
    MenuBool(const char* name, uint8_t* value) : MenuItem(MenuItemKind::kBool, name), value(value) {}
    static MenuBool* Construct(void* block, const char* name, uint8_t* value);
    void OnEvent(int32_t event) override;
    MenuItem* Clone() const override;

    uint8_t* value;
};

// Items whose callback answers a byte: a check item's answer is its check mark, a tested
// action's answer whether it is enabled. Both are asked with kMenuEventQuery when printed.

class MenuCheck : public MenuItem {
public:
    MenuCheck(const char* name, MenuResultCallback callback, int64_t argument)
        : MenuItem(MenuItemKind::kCheck, name), result(callback) {
        this->argument = argument;
    }
    static MenuCheck* Construct(void* block, const char* name, MenuResultCallback callback, int64_t argument);
    void OnEvent(int32_t event) override;
    // The callback's answer to the event (false without a callback).
    static bool Answer(MenuItem* item, int32_t event);

    MenuResultCallback result;
};

class MenuTestedAction : public MenuCheck {
public:
    MenuTestedAction(const char* name, MenuResultCallback callback) : MenuCheck(name, callback, 0) {
        kind = MenuItemKind::kTestedAction;
    }
    static MenuTestedAction* Construct(void* block, const char* name, MenuResultCallback callback);
};

// One row of an option list; a list's rows end with a row whose text is null.
struct MenuOption {
    const char* text;
    int32_t value;
};

// A 32-bit value the caller owns, chosen from the rows; activation moves to the next row.
class MenuOptionList : public MenuItem {
public:
    MenuOptionList(const char* name, int32_t* value, const MenuOption* rows)
        : MenuItem(MenuItemKind::kOptionList, name), value(value), rows(rows) {}
    static MenuOptionList* Construct(void* block, const char* name, int32_t* value, const MenuOption* rows);
    void OnEvent(int32_t event) override;
    // The text of the row holding the value, or null when no row holds it.
    static const char* CurrentText(const MenuOptionList* item);

    int32_t* value;
    const MenuOption* rows;
};

class MenuSeparator : public MenuItem {
public:
    MenuSeparator() : MenuItem(MenuItemKind::kSeparator, "-") {}
    static MenuSeparator* Construct(void* block);
};

namespace DebugMenu {
// Items that their builder makes on the current heap and frees later, whatever heap is
// current then: the block keeps its size before the item.
void* AllocItem(size_t size);
// Runs the item's destructor and frees its block; nothing for null.
void FreeItem(MenuItem* item);
template <typename T, typename... Args>
T* MakeItem(Args&&... args) {
    void* block = AllocItem(sizeof(T));
    return block != nullptr ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}
// Frees the group's items, and the pages its links lead to with theirs; the group stays.
void FreeItemsOf(MenuGroup* group);

// The registry's root and the engine's own page, both owned by the engine.
MenuGroup* Root();
MenuGroup* EnginePage();
// Names separated by '/', from `root`; a link is followed into its page. Null when a name
// is not found or the path is empty.
MenuItem* FindByPath(MenuGroup* root, const char* path);
// Sends the activation event; false for a null item.
bool Activate(MenuItem* item);
// One line per item, indented two spaces per level below `root`.
std::string PrintTree(const MenuGroup* root);
// Empties the root and the engine page (their items stay with their owners), makes the menu
// inactive and forgets what was drawn.
void ResetForTests();

// Whether the menu is in use: pages are built only then.
bool IsActive();
void SetActive(bool active);

// What the menu drew: our menu has no screen, so each text is kept for the program and its tests.
struct DrawnText {
    float x;
    float y;
    std::string text;
    uint32_t colour;
    float scale;
};
void DrawText(float x, float y, const char* text, uint32_t colour, float scale);
float TextScale();
void SetTextScale(float scale);
// Draws the group's items one line apart from (x, y) down; answers the number drawn.
int32_t DrawPage(const MenuGroup* group, float x, float y);
std::vector<DrawnText> DrawnTexts();
void ClearDrawnTexts();
}  // namespace DebugMenu
