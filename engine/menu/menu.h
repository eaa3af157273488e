#pragma once

// The developer-menu framework: a tree of groups whose items are built in place by the
// caller (in memory it owns) and appended to their group. Links lead to another page (a
// group). Scripts and tests find an item by its path of names and activate it; the whole
// tree prints as indented text.

#include <cstddef>
#include <cstdint>
#include <string>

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

    MenuItemKind kind;
    char name[kNameCapacity];
    Callback callback;
    int64_t argument = 0;  // the owner's value for its callback (a heap id, an action)
    class MenuGroup* parent = nullptr;
    MenuItem* next = nullptr;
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
// Empties the root and the engine page (their items stay with their owners).
void ResetForTests();
}  // namespace DebugMenu
