#pragma once

// A character's item container: slots of items in order, each item with its 64-bit id (the
// name hash of its name), its type and its entity in the world. Made at spawn; released with
// the character, and its items with it.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/relocate_pointer.h"

class ItemEntity;
struct NamedMessage;
struct Transform;
struct ItemDefinitionRecord;
struct PartsComponent;

// An item's preset: the key of the holder's attach point it is put on (0: none), its scale and
// three words its readers give meaning to.
struct ItemPreset {
    uint64_t presetKey = 0;
    float scale = 1.0f;
    uint64_t words[3] = {};
};
// The placement a preset applied by key carries.
struct ItemPresetRecord {
    uint64_t a = 0;
    uint64_t b = 0;
    float offset[4] = {};
};

// The definition's own preset when it names one; else its type's (1; 2 and 3; 6; 7), else none.
ItemPreset* GetItemPresetByType(ItemPreset* out, const ItemDefinitionRecord* definition);

// What an item offers its character's item actions: the clip its use plays from now on, and
// whether the item is held down once it is equipped.
struct ItemUseInterface {
    uint8_t holdFlag = 0;
    uint64_t useClip = 0;
    uint32_t useClipSets = 0;
};

class InventoryItem {
public:
    explicit InventoryItem(uint64_t id, uint64_t typeName = 0) : id(id), typeName(typeName) {}
    // The item's entity goes with it unless it was handed over first.
    virtual ~InventoryItem();
    InventoryItem(const InventoryItem&) = delete;
    InventoryItem& operator=(const InventoryItem&) = delete;

    // Items live in the current heap; a new item is null when memory ran out.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    // Items of the listening type are offered the character's messages.
    virtual void OnMessage(NamedMessage* message, int32_t flags) { (void)message, (void)flags; }
    // Brings the item up to date with its holder.
    virtual void Refresh() { ++refreshes; }
    // What its holder passes on: a notice and a spawn value; the item keeps the last of each.
    virtual void OnNotify(uint64_t a, uint64_t b) {
        ++notices;
        lastNotice[0] = a;
        lastNotice[1] = b;
    }
    // An event its holder passes to each of its items; the item keeps the last.
    virtual void OnItemEvent(int32_t value, uint8_t flag) {
        ++itemEvents;
        lastItemEvent = value;
        lastItemEventFlag = flag;
    }
    uint32_t itemEvents = 0;
    int32_t lastItemEvent = 0;
    uint8_t lastItemEventFlag = 0;
    virtual void SetSpawnValue(uint64_t a, uint64_t b) {
        ++spawnValues;
        lastSpawnValue[0] = a;
        lastSpawnValue[1] = b;
    }
    // What its holder applies to its items: an operation of three values and a flag.
    virtual void ApplyOperation(uint64_t a, uint64_t b, uint64_t c) {
        ++operations;
        lastOperation[0] = a, lastOperation[1] = b, lastOperation[2] = c;
    }
    virtual void SetFlag(uint8_t flag) { lastFlag = flag, ++flagsSet; }

    uint64_t id;
    uint64_t typeName;
    float value = 0.0f;
    int32_t state = 0;  // the item's state; 8 once it is ready for use
    int32_t kind = 0;   // 4: an item the character carries to use
    int32_t level = 0;  // the item's strength, which threat tests compare
    // Bit 0: usable in mode false, bit 1: in mode true.
    uint8_t usableModes = 0;
    // A restricted item is kept only by a holder with an action record, or when asked.
    uint8_t restricted = 0;
    float cooldown = 0.0f;  // seconds between two uses; 0: none
    uint32_t uses = 0;      // uses begun
    uint32_t refreshes = 0;
    uint64_t lootOf = 0;  // the loot definition it was handed out from; 0 none
    // The animation key the item plays with, its copy, the key last applied to its animation,
    // and how often one was applied.
    uint64_t animationKey = 0;
    uint64_t animationKeyCopy = 0;
    uint64_t resolvedAnimationKey = 0;
    uint32_t animationKeyApplications = 0;
    ItemUseInterface use;  // offered by items carried to use (kind 4)
    // The preset the item sits by: the index of its attach point in the holder's preset set
    // (kNoPreset: none), the preset's key, its placement, its blend time and how often one
    // was applied.
    static constexpr uint8_t kNoPreset = 255;
    uint8_t presetIndex = kNoPreset;
    uint64_t presetKey = 0;
    ItemPresetRecord presetRecord{};
    float presetBlend = 0.0f;
    uint32_t presetApplications = 0;
    // The item's two named states (bits 0 and 1), the parts it shows (not owned; null for an
    // item without parts), a flag byte of its object in the world (bit 2: marked by its
    // holder), and the notices and spawn values it took.
    static constexpr uint8_t kObjectMarked = 0x04;
    uint8_t namedStates = 0;
    PartsComponent* parts = nullptr;
    uint8_t objectFlags = 0;
    uint32_t notices = 0;
    uint64_t lastNotice[2] = {};
    uint32_t spawnValues = 0;
    uint64_t lastSpawnValue[2] = {};
    uint32_t operations = 0;
    uint64_t lastOperation[3] = {};
    uint8_t lastFlag = 0;
    uint32_t flagsSet = 0;
    // The item's entity: made as the item joins an inventory, held by the inventory's owner,
    // owned by the item until it is handed over.
    EntityHandle entity;
};

namespace Item {
// The item's entity, or null (none made, or handed over).
ItemEntity* GetEntity(const InventoryItem* item);
// The item's entity leaves it for the world at `at`, carrying the item's kind, state,
// cooldown, uses and loot; one is made there when the item has none. Null, and the item as it
// was, when none could be made.
ItemEntity* HandOverEntity(InventoryItem* item, const Transform& at);
void SetValue(InventoryItem* item, float value);
inline bool IsReady(const InventoryItem* item) {
    return item->state == 8;
}
inline uint64_t GetKey(const InventoryItem* item) {
    return item->id;
}
inline int32_t GetKind(const InventoryItem* item) {
    return item->kind;
}
// The item's animation plays its current animation key from now on.
inline void ApplyAnimationKey(InventoryItem* item) {
    item->resolvedAnimationKey = item->animationKey;
    ++item->animationKeyApplications;
}
// The item's use interface: items the character carries to use offer one; null otherwise.
inline ItemUseInterface* GetUseInterface(InventoryItem* item) {
    return item != nullptr && item->kind == 4 ? &item->use : nullptr;
}
// The clip the item's use plays from now on; false, nothing kept, for an item without a use
// interface or a clip key of 0.
inline bool SetUseClip(InventoryItem* item, uint64_t clip) {
    ItemUseInterface* use = GetUseInterface(item);
    if (use == nullptr || clip == 0) return false;
    use->useClip = clip;
    ++use->useClipSets;
    return true;
}
inline bool IsUsable(const InventoryItem* item, bool mode) {
    return (item->usableModes >> (mode ? 1 : 0) & 1u) != 0;
}
// The item's definition, or null when none is filed for its id.
const ItemDefinitionRecord* GetDefinition(const InventoryItem* item);
// Whether the item's animation follows the item modes' keys (its definition says so).
bool UsesModeKey(const InventoryItem* item);
// The item sits by the preset from now on, its attach point entry `index` of its holder's
// preset set; blended over blendTime seconds (0: at once).
void ApplyPreset(InventoryItem* item, const ItemPreset& preset, uint8_t index, float blendTime);
void ApplyPresetKey(InventoryItem* item, uint64_t key, const ItemPresetRecord& record, uint8_t index);
void ApplyPresetBlended(InventoryItem* item, uint64_t key, const ItemPresetRecord& record, uint8_t index,
                        float blendTime);
}  // namespace Item

// Whether the items of a character's inventory are offered the message; they take every
// message the character's task and module left unanswered.
inline bool MessageAppliesToItems(const NamedMessage* message) {
    return message != nullptr;
}

class Inventory {
public:
    static constexpr int32_t kCapacity = 16;

    Inventory() = default;
    virtual ~Inventory();
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    // Destroys the inventory and its items and returns its memory.
    static void Release(Inventory* inventory) { delete inventory; }

    // The entity whose items these are: the holder of every item entity made from now on.
    static void SetOwner(Inventory* inventory, const EntityHandle& owner) { inventory->owner_ = owner; }
    // The holder hands the inventory a request's subject; the inventory keeps the last.
    static void TakeRequest(Inventory* inventory, const void* subject, const WorldEntity* holder) {
        inventory->requestSubject = subject, inventory->requestHolder = holder, ++inventory->requests;
    }
    const void* requestSubject = nullptr;
    const WorldEntity* requestHolder = nullptr;
    uint32_t requests = 0;
    // The holder's memory moved: the request it handed over still names it.
    static void Relocate(Inventory* inventory, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
        MoveIfInside(inventory->requestSubject, delta, oldBegin, oldEnd);
        MoveIfInside(inventory->requestHolder, delta, oldBegin, oldEnd);
    }
    static const EntityHandle& GetOwner(const Inventory* inventory) { return inventory->owner_; }
    // Takes the item (owned from now on) and makes its entity when it has none; false, and the
    // item destroyed, when the inventory is full or the item is null.
    static bool AddItem(Inventory* inventory, InventoryItem* item);
    // A new item of that name; false when it could not be made or kept.
    static bool AddByName(Inventory* inventory, uint64_t name, int32_t flags);
    // Destroys the first item of that name; nothing when there is none.
    static void RemoveByName(Inventory* inventory, uint64_t name);
    // The slot of the first item of that name, or -1.
    static int32_t FindIndexByName(const Inventory* inventory, uint64_t name);
    // The item in the slot, or null outside the slots.
    static InventoryItem* GetItem(const Inventory* inventory, int32_t index);
    static int32_t GetItemCount(const Inventory* inventory) { return inventory->count; }
    // The first item in that state, or null.
    static InventoryItem* FindItemInState(const Inventory* inventory, int32_t state);
    // The spawn's set-up: how many kinds of item the owner's inventory is sized for.
    static void SetUp(Inventory* inventory, int32_t sizeClass) { inventory->sizeClass_ = sizeClass; }
    static int32_t GetSizeClass(const Inventory* inventory) { return inventory->sizeClass_; }
    // The spawn's start: the inventory takes part from then on.
    static void Start(Inventory* inventory) { inventory->started_ = 1; }
    static bool IsStarted(const Inventory* inventory) { return inventory->started_ != 0; }
    // A new carried item (kind 4) of that id, selected when asked; false when it could not be
    // made or kept.
    static bool AddNewItem(Inventory* inventory, uint64_t id, bool select);
    // The slot of the first item of that kind, or -1.
    static int32_t FindIndexOfKind(const Inventory* inventory, int32_t kind);
    // Selects the item in the slot; an index outside the slots selects none.
    static void SelectItem(Inventory* inventory, int32_t index);
    // The selected item, or null.
    static InventoryItem* GetSelectedItem(const Inventory* inventory) {
        return GetItem(inventory, inventory->selected_);
    }
    static int32_t GetSelectedIndex(const Inventory* inventory) { return inventory->selected_; }
    // Slot ids name the slots by index + 1, so 0 names none.
    static int32_t GetSlotId(const Inventory* inventory, int32_t index) {
        return index >= 0 && index < inventory->count ? index + 1 : 0;
    }
    static int32_t GetSelectedId(const Inventory* inventory) {
        return GetSlotId(inventory, inventory->selected_);
    }
    // The index of the slot of that id, or -1.
    static int32_t FindSlot(const Inventory* inventory, int32_t id) {
        return id >= 1 && id <= inventory->count ? id - 1 : -1;
    }
    static int32_t IndexOfItem(const Inventory* inventory, uint64_t key) {
        return FindIndexByName(inventory, key);
    }
    // Takes the item (owned from now on) as an item of `kind`; false, and the item destroyed,
    // when the inventory is full or the item is null.
    static bool InsertItem(Inventory* inventory, InventoryItem* item, int32_t kind);
    // Selects the first item of that id; id 0 or an id not held changes nothing.
    static void SelectItemByName(Inventory* inventory, uint64_t id);
    // Destroys the item in the slot; the slots after it move down one. Nothing outside the slots.
    static void RemoveAt(Inventory* inventory, int32_t index);
    // Gives up the item without destroying it: the caller owns it from then on. False when the
    // inventory does not hold it.
    static bool Release(Inventory* inventory, InventoryItem* item);

private:
    InventoryItem* items_[kCapacity] = {};
    int32_t count = 0;
    int32_t sizeClass_ = 0;
    int32_t selected_ = -1;
    uint8_t started_ = 0;
    EntityHandle owner_;
};
