// The parameter tables' operations that depend on the two side parameters, the resolution of
// requested values against what a slot can serve, the global state query that holds several
// of them back, and the tables' developer views.

#include <cstdio>

#include "engine/core/log.h"
#include "engine/data/profile_registry.h"
#include "engine/memory/memory.h"
#include "engine/menu/menu.h"
#include "engine/render/debug_draw.h"
#include "engine/script/flow_system.h"
#include "engine/world/world.h"
#include "options/parameter_table.h"

uint8_t DrawParameterTables = 0;

namespace {

// Until SetParameterCharacterHooks supplies the side hooks, both side tests below answer no.
ParameterCharacterHooks g_characterHooks = {};

bool IsSide0(const WorldEntity* character) {
    return g_characterHooks.isSide0 != nullptr && g_characterHooks.isSide0(character);
}
bool IsSide1(const WorldEntity* character) {
    return g_characterHooks.isSide1 != nullptr && g_characterHooks.isSide1(character);
}

constexpr uint64_t kSideValueA = 0x3bcd6bea85c51fba;
constexpr uint64_t kSideValueB = 0x44d362b8344ddf8c;
constexpr uint64_t kVariantValueA = 0x86ae57d4be5e2519;
constexpr uint64_t kVariantValueB = 0x1cc1633a9746085e;
constexpr uint64_t kVariantsA[2] = {0xf0f58d84f3e6f942, 0xf0f58e84f3e6faf5};
constexpr uint64_t kVariantsB[2] = {0x5ba0b18df3c0374b, 0x5ba0b08df3c03598};
constexpr uint64_t kForbiddenParameter = 0x166d96c90dbd6926;
constexpr uint64_t kForbiddingProfileFlag = 0x1c0ad71b1f2333d6;
constexpr uint64_t kUnmappedAppliedValue = 0x48dd2ca7d9a36c57;
constexpr uint64_t kOwnerBlockBit = uint64_t{1} << 40;
// Descriptors of the typed keys a resolve derives, and the data entries it maps through.
constexpr uint64_t kResolveDescriptor1 = 0x81a3a5d20b49e6c8;
constexpr uint64_t kResolveDescriptor2 = 0x92b4b6e31c5af7d9;
constexpr uint64_t kResolveListEntries[3] = {0xa3c5c7f42d6b08ea, 0xb4d6d8053e7c19fb, 0xc5e7e9164f8d2a0c};
// The value keys listed for the player's side: four for side 0, five for the other.
constexpr uint64_t kSide0Values[4] = {0x13e9aa791c01074, 0xe0455f43ee630252, 0xd60eb2617962a329,
                                      0xef94192c04c87870};
constexpr uint64_t kSide1Values[5] = {0x5d181f4446408756, 0xce07144bfe4c2b7e, 0xe34a81dbceb53fbc,
                                      0x8ecf5078e957a65, 0x3bcd6bea85c51fba};

struct SignalRow {
    uint64_t first;
    uint64_t second;  // 0: none
};
constexpr SignalRow kSide1Signals[3] = {{0x8cf54db4ff673d0a, 0},
                                        {0x9a4e2d44bc81d05d, 0x9f763633cf1f72c0},
                                        {0x9522a5b3fcb7237c, 0xf783737dca2293df}};
constexpr SignalRow kSide0Signals[3] = {
    {0x93e191dd7488a5d, 0}, {0xfbe5398e1a2df70a, 0}, {0x642fa9f9daac0fd1, 0}};

constexpr float kPageTop = 0.18f;
constexpr float kLineStep = 0.018f;
constexpr float kPageGap = 0.02f;
constexpr float kPageLimit = 0.95f;
constexpr float kColumnStep = 0.3f;
constexpr uint32_t kPageColour = 0xffffffff;

template <size_t N>
bool Contains(const uint64_t (&keys)[N], uint64_t key) {
    for (uint64_t k : keys) {
        if (k == key) return true;
    }
    return false;
}

bool Resolves(uint64_t key) {
    const DataRef ref = DataRef::FromKey(key);
    return DataRef::Resolve(&ref) != nullptr;
}

bool TakeResolved(uint64_t* value, uint64_t v) {
    // The caller's value is written only once the new one is known to resolve, so a failed resolve
    // leaves the request as it was and logs the key.
    if (Resolves(v)) {
        *value = v;
        return true;
    }
    LogToChannel(2, "parameter value 0x%016llx resolves to no data", static_cast<unsigned long long>(v));
    return false;
}

uint64_t ParameterKeyOf(const ParameterSlot* slot) {
    return slot->definition != nullptr ? slot->definition->key : kEmptyKey;
}

void SendSignals(WorldEntity* character, const ParameterTable& table, bool second) {
    // A character that fails the side 1 test is treated as side 0, also when no hook is
    // registered.
    const uint64_t side = IsSide1(character) ? kSideParameter1 : kSideParameter0;
    const int32_t n = table.GetCompanionInt1(side);
    if (n < 0 || n > 2) return;  // other values drive an engine component the game does not have
    // Side 1 with number 1 sends two signals in row order; side 0 rows hold one each, so their
    // zero second entry is skipped.
    const SignalRow& row = side == kSideParameter1 ? kSide1Signals[n] : kSide0Signals[n];
    for (uint64_t signal : {row.first, row.second}) {
        if (signal == 0) continue;
        auto send = second ? g_characterHooks.sendSignalB : g_characterHooks.sendSignal;
        if (send != nullptr) send(character, signal);
    }
}

// The data path of a resolve: the value's data object serves this slot's data type.
bool ResolveThroughData(const ParameterSlot* slot, const DataObject* object, uint64_t* value) {
    const bool t1 = DataTypeTestA(object->typeId);
    const bool t2 = DataTypeTestB(object->typeId);
    // The object must be of the slot's own data type, and the owner is needed because both variant
    // derivations run on it.
    if (object->typeId != slot->dataTypeId || slot->owner == nullptr) return false;
    if (slot->appliedValue == 0 && !t1 && !t2) return false;
    if (QueryGlobalStateFlag()) return false;
    const uint64_t key = ParameterKeyOf(slot);
    const bool kind3 = DataObjectHasSubEntryKind(object, 3);
    // Nothing is applied yet, so the requested value itself is the base. Variant A is tried only
    // for objects with a kind 3 entry, then variant B works on its result, and -1 lets each use
    // the table's companion number.
    if (slot->appliedValue == 0) {
        uint64_t v = *value;
        bool derived = false;
        if (kind3) derived |= slot->owner->DeriveVariantA(key, &v, -1, kEmptyKey);
        derived |= slot->owner->DeriveVariantB(key, &v, -1);
        if (!derived) return false;
        return TakeResolved(value, v);
    }
    const bool inList = Contains(kResolveListEntries, object->firstWord);
    uint64_t v = slot->appliedValue;
    // For listed objects the base becomes a key derived from the slot's secondary value, except
    // when the applied value is the one that has no such mapping.
    if (inList && slot->appliedValue != kUnmappedAppliedValue)
        v = ResolveTypedKey(slot->appliedSecondary, kResolveDescriptor1);
    // Objects of the two tested types without a kind 3 entry take a further step: unlisted ones
    // start from the secondary value, variant B may change it, and the result is mapped through
    // the second descriptor. The derivation's return value is ignored since an unchanged v is
    // mapped too.
    if (!kind3 && (t1 || t2)) {
        if (!inList) v = slot->appliedSecondary;
        slot->owner->DeriveVariantB(key, &v, -1);
        v = ResolveTypedKey(v, kResolveDescriptor2);
    }
    return TakeResolved(value, v);
}

}  // namespace

bool ParameterTable::IsValueListedForPlayerSide(uint64_t value, bool side0) const {
    if (QueryGlobalStateFlag()) return false;
    const WorldEntity* player = GetPlayerCharacter();
    // The hook is checked apart from IsSide0, which answers false without one; that false would
    // match side0 == false and pass the player off as the other side.
    if (player == nullptr || g_characterHooks.isSide0 == nullptr || IsSide0(player) != side0) return false;
    return side0 ? Contains(kSide0Values, value) : Contains(kSide1Values, value);
}

bool ParameterTable::RemapSideValue(uint64_t* value) const {
    if (this == &ParameterTableB || QueryGlobalStateFlag()) return false;
    const uint64_t before = *value;
    if (before == kSideValueA) {
        // In global mode one shared value stands in for both sides' table values; otherwise the
        // side's effective value is read.
        const uint64_t s = GlobalModeFlag != 0 ? GlobalModeValue : GetSideValue(kSideParameter0);
        // The tests look at s, not at *value, so one rewrite cannot set off the next. The fourth
        // side 0 value leaves *value as it is, and the method then returns false.
        if (s == 0x13e9aa791c01074 || s == 0xe0455f43ee630252) *value = 0xef94192c04c87870;
        if (s == 0xd60eb2617962a329) *value = 0x8ecf5078e957a65;
    } else if (before == kSideValueB) {
        const uint64_t s = GlobalModeFlag != 0 ? GlobalModeValue : GetSideValue(kSideParameter1);
        if (s == 0x5d181f4446408756 || s == 0xce07144bfe4c2b7e) *value = 0xe34a81dbceb53fbc;
    }
    return *value != before;
}

bool ParameterTable::RemapSideVariant(uint64_t* value) const {
    if (IsParameterChangeBlocked()) return false;
    const uint64_t* variants = nullptr;
    uint64_t side = 0;
    if (*value == kVariantValueA) {
        variants = kVariantsA;
        side = kSideParameter0;
    } else if (*value == kVariantValueB) {
        variants = kVariantsB;
        side = kSideParameter1;
    } else {
        return false;
    }
    // The number is 0 for a key outside the table's first two slots, which ends here with no
    // change. Number 2 picks variants[1].
    const int32_t n = GetCompanionInt1(side);
    if (n != 1 && n != 2) return false;
    *value = variants[n - 1];
    return true;
}

bool ParameterTable::ResolveAnySlot(uint64_t* value) const {
    if (IsParameterChangeBlocked()) return false;
    // Slots are tried in table order and the first that accepts wins. A slot that refuses leaves
    // *value alone, so the next one still sees the original request.
    for (uint32_t i = 0; i < slots.count; ++i) {
        if (slots.items[i] != nullptr &&
            ParameterSlot::ResolveValue(slots.items[i], value, this == &ParameterTableB))
            return true;
    }
    return false;
}

bool ParameterSlot::ResolveValue(const ParameterSlot* slot, uint64_t* value, bool isTableB) {
    // A slot with nothing applied takes part only if its parameter is set in the owner, which
    // counts a non-zero companion number even without a value. IsParameterSet can say yes for the
    // first two slots only.
    if (slot->appliedValue == 0 &&
        (slot->owner == nullptr || !slot->owner->IsParameterSet(ParameterKeyOf(slot), false)))
        return false;
    const DataRef ref = DataRef::FromKey(*value);
    if (slot->modeByte != GlobalModeFlag) return false;
    // A request that has data takes the data path, except in table B. Requests with no data, and
    // everything in table B, are matched against the side lists below.
    if (const DataObject* object = DataRef::Resolve(&ref); object != nullptr && !isTableB)
        return ResolveThroughData(slot, object, value);
    const ChoiceDefinition* applied = FindAppliedChoice(slot);
    if (applied == nullptr || slot->owner == nullptr) return false;
    if (!slot->owner->IsValueListedForPlayerSide(*value, applied->sideKey == kSideParameter0)) return false;
    DataContext context{};
    // The requested value's own type must match the slot's too, so a request for another type is
    // not answered with the applied value.
    if (DataContext::GetTypeId(DataContext::Build(&context, *value)) != slot->dataTypeId) return false;
    return TakeResolved(value, slot->appliedValue);
}

void ParameterTable::SendSideVariantSignals(WorldEntity* character) const {
    if (character != nullptr) SendSignals(character, *this, false);
}

void ParameterTable::SendSideVariantSignalsB(WorldEntity* character) const {
    if (character != nullptr) SendSignals(character, *this, true);
}

void SetParameterCharacterHooks(const ParameterCharacterHooks& hooks) {
    g_characterHooks = hooks;
}

const ParameterCharacterHooks& GetParameterCharacterHooks() {
    return g_characterHooks;
}

bool DataObjectHasKind3Entry(const DataRef* ref) {
    return DataObjectHasSubEntryKind(DataRef::Resolve(ref), 3);
}

bool QueryGlobalStateFlag() {
    const FlowSystem* flow = FlowSystem::Get();
    EntityHandle active;
    FlowSystem::GetActiveHandle(flow, &active, 0, 0, 0);
    if (active.Resolve() != nullptr && flow->activeBlocking != 0) return true;
    const PlayerProfileRecord* current = ProfileRegistry::GetCurrent();
    // Without a current profile the two profile checks are passed over and the answer is no.
    if (current == nullptr) return false;
    if (current->sub != nullptr && current->sub->flag != 0) return true;
    const PlayerProfileRecord* owner = ProfileRegistry::GetOwnerRecord(current);
    return owner != nullptr && (owner->flags & kOwnerBlockBit) != 0;
}

bool IsParameterValueAllowed(const void*, uint64_t key) {
    return !(key == kForbiddenParameter && ProfileRegistry::TestFlag(kForbiddingProfileFlag));
}

namespace {

constexpr size_t kMenuLabelCapacity = 100;

// A slot's option list: choosing a row selects that choice in the slot's table. The rows are
// the item's own and leave with it.
class ParameterChoiceItem : public MenuOptionList {
public:
    // The base takes the address of chosen, and the member's initialiser then sets it to 0, the
    // value of the blank row.
    ParameterChoiceItem(const char* name, MenuOption* ownRows, int32_t rowCount, ParameterSlot* slot)
        : MenuOptionList(name, &chosen, ownRows),
          ownRows(ownRows),
          rowBytes(rowCount * sizeof(MenuOption)),
          slot(slot) {}
    // rowBytes has to match the size given to MemAlloc, as MemFree is passed the size as well as
    // the pointer.
    ~ParameterChoiceItem() override { MemFree(ownRows, rowBytes); }

    void OnEvent(int32_t event) override {
        // The base was given the address of chosen, so it handles the event first and the value
        // passed on is read afterwards.
        MenuOptionList::OnEvent(event);
        ParameterTable::OnDebugChoiceItem(slot, event, chosen);
    }

    int32_t chosen = 0;
    MenuOption* ownRows;
    size_t rowBytes;
    ParameterSlot* slot;
};

int32_t ChoiceCountOf(const ParameterSlot* slot) {
    const ParameterDefinition* definition = slot->definition;
    if (definition == nullptr || definition->choices == nullptr) return 0;
    return definition->choices->count;
}

}  // namespace

MenuGroup* ParameterTable::BuildDebugMenu(const char* name, ParameterTable* table, MenuGroup* parent) {
    auto* group = DebugMenu::MakeItem<MenuGroup>(name);
    if (group == nullptr) return nullptr;
    char label[kMenuLabelCapacity];
    std::snprintf(label, sizeof(label), "%s", name);
    for (int32_t i = 0; i < table->SlotCount(); ++i) AddDebugChoiceItem(table->slots.items[i], group, i);
    if (auto* link = DebugMenu::MakeItem<MenuLink>(label, group)) {
        MenuGroup::Append(parent, link);
    }
    return group;
}

MenuItem* ParameterTable::AddDebugChoiceItem(ParameterSlot* slot, MenuGroup* group, int32_t index) {
    // Event handling finds the slot again by this index, so it must be the slot's place in the
    // table.
    slot->menuIndex = index;
    const int32_t choices = ChoiceCountOf(slot);
    // Three choices need five rows: a blank one with value 0, choices with values 1 to 3, and a
    // closing row with a null name. The list gets no count, so that null name marks the end.
    const int32_t rowCount = choices + 2;
    auto* rows = static_cast<MenuOption*>(MemAlloc(rowCount * sizeof(MenuOption)));
    if (rows == nullptr) return nullptr;
    rows[0] = {"", 0};
    for (int32_t i = 0; i < choices; ++i) {
        const ChoiceDefinition* choice = ParameterSlot::GetChoiceAt(slot, i);
        rows[i + 1] = {choice != nullptr && choice->name != nullptr ? choice->name : "", i + 1};
    }
    rows[choices + 1] = {nullptr, 0};
    const char* label =
        slot->definition != nullptr && slot->definition->name != nullptr ? slot->definition->name : "";
    auto* item = DebugMenu::MakeItem<ParameterChoiceItem>(label, rows, rowCount, slot);
    // The item owns the rows once it exists; if it cannot be made, this method must free them.
    if (item == nullptr) {
        MemFree(rows, rowCount * sizeof(MenuOption));
        return nullptr;
    }
    MenuGroup::Append(group, item);
    return item;
}

int32_t ParameterTable::OnDebugChoiceItem(ParameterSlot* slot, int32_t event, int32_t option) {
    if ((event == 5 || event == 7) && slot != nullptr && slot->owner != nullptr)
        slot->owner->SelectChoiceByMenuIndex(slot->menuIndex, option);
    return option;
}

void ParameterTable::SelectChoiceByMenuIndex(int32_t menuIndex, int32_t option) {
    const ParameterSlot* slot = SlotAt(menuIndex);
    if (slot == nullptr) return;
    const uint64_t key = ParameterKeyOf(slot);
    // Option 3 picks the choice at index 2. Option 0, a negative one, one past the end or a
    // missing choice gives null, which clears the parameter below.
    const ChoiceDefinition* choice = option >= 1 ? ParameterSlot::GetChoiceAt(slot, option - 1) : nullptr;
    const bool tableB = this == &ParameterTableB;
    if (choice != nullptr) {
        // Table B goes through the preset calls so that linked parameters follow, while table A
        // has its value run through the variant derivation.
        tableB ? SetPresetValue(key, choice->key) : SetValue(key, choice->key, false);
        return;
    }
    tableB ? ClearPresetValue(key) : ClearValue(key);
}

void ParameterTable::DrawDebugLine(const ParameterSlot* slot, float* x, float* y) const {
    char line[256];
    std::snprintf(
        line, sizeof(line), "%s applied %s secondary %s data %s",
        slot->definition != nullptr && slot->definition->name != nullptr ? slot->definition->name : "-",
        slot->appliedValue != 0 ? "set" : "-", slot->appliedSecondary != 0 ? "set" : "-",
        slot->dataTypeId != 0 ? "set" : "-");
    DebugDraw::Text(Vec4{*x, *y, 0.0f, 0.0f}, line, kPageColour);
    *y += kLineStep;
    // The column ends when the next line and the gap would pass the limit, that is once y is above
    // 0.912. On a page whose first slot is at 0.216, the first column takes 39 slots.
    if (*y + kLineStep + kPageGap > kPageLimit) {
        *x += kColumnStep;
        *y = kPageTop;
    }
}

void ParameterTable::DrawDebugPage() const {
    const bool tableB = this == &ParameterTableB;
    float x = tableB ? kColumnStep : 0.0f;
    float y = kPageTop;
    DebugDraw::Text(Vec4{x, y, 0.0f, 0.0f}, tableB ? "parameter table B" : "parameter table A", kPageColour);
    y += kLineStep;
    DebugDraw::Text(Vec4{x, y, 0.0f, 0.0f}, "parameter / applied / secondary / data", kPageColour);
    y += kLineStep;
    for (uint32_t i = 0; i < slots.count; ++i) {
        if (slots.items[i] != nullptr) DrawDebugLine(slots.items[i], &x, &y);
    }
}
