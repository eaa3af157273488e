/*
 * Builds a character's animation layout in two passes: one declares the items it may hold, the
 * other instantiates some of them and attaches objects the character owns a pointer to. A table of
 * rows with conditions drives the declaring pass, while the creating pass names its items directly
 * and repeats the same conditions in code. The two therefore have to agree on item names and on
 * the flags they test. Static initialisers hand both passes to the layout engine and register a
 * text summary of the layouts in use. The character's agent, where there is one, takes part in
 * both passes.
 */
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "character/class/character.h"
#include "character/core/character_base.h"
#include "character/core/replica_object.h"
#include "character/pool_walks.h"
#include "engine/actors/character_agent.h"
#include "engine/actors/layout_helper.h"
#include "engine/actors/layout_object.h"
#include "engine/actors/replica_registry.h"
#include "engine/animation/entity_layout.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/platform/session.h"

namespace {

// The weight the two object items play at.
constexpr float kLayoutObjectWeight = 1.0f;
constexpr uint8_t kFullSpawnPartsFlag = 0x02;  // bit 1 of entityFlags

// Items the creation pass makes or attaches to.
constexpr uint64_t kStateItem = 0xafc72554d0f6393d;
// The same three names stand in the kFullSetWithParts rows below, so a change to one list has to
// be made in the other.
constexpr uint64_t kPartItems[] = {0x4cbbbf9cebc8b897, 0x5cf49abfcdae0bb7, 0x8eed8a76e614fd08};
constexpr uint64_t kDisabledItems[] = {0xe176e46d7db9034f, 0x76add18493720b5, 0x932f90f311514ea0};
constexpr uint64_t kHelperItem = 0x8f18a8e1bc204ce3;
constexpr uint64_t kLayoutObjectItem = 0x61ca0ab95393e89;
constexpr uint64_t kFullSetItems[] = {0x49c0b8c1e4935641, 0x764e07dbc79175ba};
constexpr uint64_t kFullSetRecordItem = 0x26aa6d884613382d;
constexpr uint64_t kFullSetLastItem = 0x953b9b5b3bf4ed65;
constexpr uint64_t kOptionalItem = 0x27756a2441539c7c;
constexpr uint64_t kLateItem = 0x9da0551daebb873;
constexpr uint64_t kReplicaItem = 0xeb99cee2a762593a;
constexpr uint64_t kReplicaKeys[] = {0x8e80731039e98cc3, 0xc4f8a1cb09750a96};
constexpr uint64_t kClosingItem = 0x4b7953355b75313a;
constexpr uint64_t kSharedKeyPair[] = {0x509903bb65ac341e, 0x9efb3d2a17a23eeb};

// The condition under which a row is declared. The two parts conditions split the full set between
// them: a character with the full set gets exactly one of the two, and one without it gets
// neither.
enum class When : uint8_t { kAlways, kFullSet, kFullSetWithParts, kFullSetWithoutParts, kNetworked };
// Picks the EntityLayout call that declares a row, and with it which of the row's fields are read.
enum class Declared : uint8_t { kItem, kPlain, kRecord, kAgent, kFlags, kFinal };

// Not every form reads every field. A record row uses its code only to choose the option record,
// which carries its own kind and code, and the agent row passes on nothing but its code, so its
// name stays 0.
struct Row {
    uint64_t name;
    Declared form;
    int32_t kind;
    int32_t code;
    When when;
};

// Every item a character's layout may hold, in declaration order.
constexpr Row kRows[] = {
    {0x81b46a69304ee2c9, Declared::kItem, 1, 5, When::kAlways},
    {kStateItem, Declared::kRecord, 1, 6, When::kAlways},
    {0x9a7ce19baa54c278, Declared::kRecord, 1, 14, When::kAlways},
    {0x49c0b8c1e4935641, Declared::kItem, 1, 29, When::kFullSet},
    {0x76add18493720b5, Declared::kItem, 1, 27, When::kFullSet},
    {0x932f90f311514ea0, Declared::kItem, 2, 18, When::kFullSet},
    {0x764e07dbc79175ba, Declared::kItem, 1, 40, When::kFullSet},
    {kFullSetRecordItem, Declared::kRecord, 1, 41, When::kFullSet},
    {0x953b9b5b3bf4ed65, Declared::kItem, 2, 42, When::kFullSet},
    {0x1ff5dc320fd687bf, Declared::kItem, 2, 11, When::kFullSet},
    {0xe176e46d7db9034f, Declared::kItem, 1, 26, When::kFullSet},
    {0xc88dc7d7a4aefc87, Declared::kItem, 2, 7, When::kFullSet},
    {kHelperItem, Declared::kPlain, 2, 8, When::kFullSet},
    {kLayoutObjectItem, Declared::kPlain, 2, 9, When::kFullSet},
    {0x8544630f064bd359, Declared::kItem, 1, 2, When::kFullSet},
    {0xcfa272c0a6fb2a81, Declared::kItem, 2, 17, When::kFullSet},
    {0x90ecf02e93e65dca, Declared::kItem, 1, 16, When::kFullSet},
    {0xcfa271c0a6fb28ce, Declared::kItem, 2, 17, When::kFullSet},
    {0x90ecf12e93e65f7d, Declared::kItem, 1, 16, When::kFullSet},
    {0x4cbbbf9cebc8b897, Declared::kItem, 2, 15, When::kFullSetWithParts},
    {0x5cf49abfcdae0bb7, Declared::kItem, 2, 16, When::kFullSetWithParts},
    {0x8eed8a76e614fd08, Declared::kItem, 1, 17, When::kFullSetWithParts},
    {0xd724be583f9add7c, Declared::kItem, 2, 15, When::kFullSetWithoutParts},
    {0xe1e12a8e8409c0ba, Declared::kRecord, 1, 15, When::kFullSet},
    {kLateItem, Declared::kItem, 1, 17, When::kFullSet},
    {kOptionalItem, Declared::kItem, 1, 18, When::kFullSet},
    {kReplicaItem, Declared::kPlain, 1, 15, When::kNetworked},
    {kClosingItem, Declared::kItem, 2, 15, When::kAlways},
    {0, Declared::kAgent, 0, 54, When::kAlways},
    {0x95b34800dbbf8f27, Declared::kFlags, 1, 0x100e, When::kAlways},
    {0xf9817fff570a64a4, Declared::kFinal, 1, 15, When::kAlways},
};

// Both passes ask this, so the flag has to hold the same value from declaring to creating. If it
// were set in between, the creating pass would ask for items that were never declared.
bool HasFullSet(const CharacterBase* c) {
    return CharacterBase::GetBaseFlag1(c);
}

// Read by both passes as well, and only in combination with the full set. Flags of 0x06 have the
// bit, flags of 0x05 do not.
bool HasSpawnParts(const CharacterBase* c) {
    return (c->flags & kFullSpawnPartsFlag) != 0;
}

// Worked through the table, a character without the full set outside a networked session passes 7
// of the 31 rows. The full set brings this to 29 with the spawn parts or 27 without them, and a
// networked session adds one more.
bool Applies(When when, const CharacterBase* c) {
    switch (when) {
        case When::kAlways:
            return true;
        case When::kFullSet:
            return HasFullSet(c);
        case When::kFullSetWithParts:
            return HasFullSet(c) && HasSpawnParts(c);
        case When::kFullSetWithoutParts:
            return HasFullSet(c) && !HasSpawnParts(c);
        case When::kNetworked:
            return IsNetworkedSession();
    }
    // Reached only by a value outside the enumeration; such a row is left out.
    return false;
}

LayoutRecord MakeRecord(int32_t kind, int32_t code, std::initializer_list<uint64_t> fields,
                        const uint64_t* keyPair = nullptr) {
    // The fields are positional: each value lands at the index it has in the list, so a zero in
    // the middle is a placeholder that cannot be dropped. The list for code 41, for instance,
    // fills seven fields. The list must fit the record's field array.
    LayoutRecord record;
    record.kind = kind;
    record.code = code;
    for (uint64_t field : fields) record.fields[record.fieldCount++] = field;
    // The pair is handed over as a pointer to an array with static lifetime, so it stays valid
    // after the record has been passed on.
    record.keyPair = keyPair;
    return record;
}

// The option record of a record row; the counts are the character's when the pass runs.
LayoutRecord RecordOf(const Row& row, const CharacterBase* c) {
    // The code alone selects the record. The default case serves the one remaining record row,
    // code 15, so a new record row with another code needs a case of its own or it will be
    // declared with the code 15 options.
    switch (row.code) {
        case 6:
            return MakeRecord(1, 6, {1, 3, 0, 0, 0, 0, 0, 2});
        case 14:
            return MakeRecord(
                1, 14,
                {static_cast<uint64_t>(c->GetLayoutCountA()), static_cast<uint64_t>(c->GetLayoutCountB()),
                 static_cast<uint64_t>(c->GetLayoutCountC()), 0x10000, 0, 2, 1, 1, 2},
                kSharedKeyPair);
        case 41:
            return MakeRecord(1, 41, {1, 1, 0, 0, 0, 0, 2});
        default:
            return MakeRecord(1, 15, {1, 3, 24, 0x2000, 0, 0, 0, 0x20000});
    }
}

// Hands one row to the call its form asks for and returns that call's answer. It does not look at
// the row's condition, which the caller has to test first.
bool DeclareRow(const Row& row, CharacterBase* c, EntityLayout* layout) {
    switch (row.form) {
        case Declared::kItem:
            return EntityLayout::AddItem(layout, row.name, row.kind, row.code, 2);
        case Declared::kPlain:
            return EntityLayout::AddPlainItem(layout, row.name, row.kind, row.code);
        case Declared::kRecord:
            return EntityLayout::AddRecordItem(layout, row.name, RecordOf(row, c));
        case Declared::kAgent:
            // A character without an agent answers false here, but the rows after this one are
            // still declared.
            return c->agent != nullptr && c->agent->DeclareLayout(layout, row.code);
        case Declared::kFlags:
            return EntityLayout::AddFlagsItem(layout, row.name, row.kind, static_cast<uint32_t>(row.code));
        case Declared::kFinal:
            return EntityLayout::AddFinalItem(layout, row.name, row.kind, row.code);
    }
    return false;
}

// Clearing the block before Construct runs means that a field Construct leaves alone reads as zero
// rather than as leftover memory.
void* ZeroedBlock(size_t size) {
    void* block = MemAlloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

// Instantiates the item with its object and gives it full weight. An item that was not made is
// passed over, and the object remains with the character.
void AttachWeighted(EntityLayout* layout, uint64_t name, void* object) {
    LayoutItem* item = EntityLayout::InstantiateWithObject(layout, name, object);
    if (item != nullptr) AnimParameter::SetFloat(&item->weight, kLayoutObjectWeight, 0.0f, 1);
}

void CreateFullSetItems(CharacterBase* c, EntityLayout* layout) {
    // Same test as the kFullSetWithParts rows, so the part items are asked for only where they
    // were declared.
    if (HasSpawnParts(c))
        for (uint64_t name : kPartItems) EntityLayout::Instantiate(layout, name);
    // These items are made but start switched off; something else has to enable them before they
    // play a part.
    for (uint64_t name : kDisabledItems)
        LayoutItem::SetEnabled(EntityLayout::Instantiate(layout, name), false);
    // The pointer is stored in the character before the item is attached, so the character can
    // already reach its helper while the layout takes it over. The layout object below follows the
    // same order.
    c->layoutHelper = LayoutHelper::Construct(ZeroedBlock(sizeof(LayoutHelper)), c);
    AttachWeighted(layout, kHelperItem, c->layoutHelper);
    c->layoutObject = LayoutObject::Construct(ZeroedBlock(sizeof(LayoutObject)), c);
    AttachWeighted(layout, kLayoutObjectItem, c->layoutObject);
    for (uint64_t name : kFullSetItems) EntityLayout::Instantiate(layout, name);
    EntityLayout::InstantiateRecordItem(layout, kFullSetRecordItem);
    EntityLayout::Instantiate(layout, kFullSetLastItem);
    // This item may be missing, hence the null test; when it is made, it too starts switched off.
    if (LayoutItem* optional = EntityLayout::Instantiate(layout, kOptionalItem))
        LayoutItem::SetEnabled(optional, false);
    EntityLayout::Instantiate(layout, kLateItem);
}

// The replica is registered before it is attached to its item, and the layout is marked as
// replicated last, once both are done. The item is declared under the same networked session test
// that guards the call.
void CreateReplica(CharacterBase* c, EntityLayout* layout) {
    c->replica = ReplicaObject::Create();
    ReplicaRegistry::Register(c->GetDebugName(), kReplicaKeys[0], kReplicaKeys[1], c->replica, c);
    EntityLayout::InstantiateWithObject(layout, kReplicaItem, c->replica);
    layout->replicated = 1;
}

// The engine asks every entity it builds; characters answer with their layout.
const bool kLayoutPassesSet = [] {
    // The first function decides whether an entity is a character at all. The other two use the
    // cast result without a test of their own, so they may be called only for an entity the first
    // one accepted. The constant exists so that the registration runs during static
    // initialisation.
    EntityLayout::SetPasses(
        EntityLayout::Passes{[](const WorldEntity* entity) {
                                 return CharacterBase::Cast(const_cast<WorldEntity*>(entity)) != nullptr;
                             },
                             [](WorldEntity* entity, EntityLayout* layout) {
                                 return CharacterBase::Cast(entity)->DeclareLayout(layout);
                             },
                             [](WorldEntity* entity, EntityLayout* layout) {
                                 return CharacterBase::Cast(entity)->CreateLayoutItems(layout);
                             }});
    return true;
}();

// Gives equal text for layouts with the same items in the same order and the same number made,
// which is what lets the caller group characters by it.
std::string LayoutShape(const EntityLayout* layout) {
    std::string text;
    int32_t made = 0;
    for (int32_t i = 0; i < layout->count; ++i) {
        char name[24];
        // Names are printed in hexadecimal without leading zeros. The longest case is a space, 16
        // digits and the terminator, 18 characters in all, so the buffer is large enough.
        std::snprintf(name, sizeof name, "%s%" PRIx64, i == 0 ? "" : " ", layout->items[i].name);
        text += name;
        made += layout->items[i].instantiated;
    }
    return std::to_string(layout->count) + " items, " + std::to_string(made) + " made: " + text;
}

// "8 built, 8 held (8 of 7 items, 3 made: 81b46a69304ee2c9 afc72554d0f6393d ...)": the
// characters' layouts by their declared items in order.
std::string DescribeLayouts() {
    // With no layout ever built the summary is empty rather than a line of zeros.
    if (EntityLayout::BuiltCount() == 0) return "";
    // Keyed by the shape text, so two characters with the same items but a different number made
    // are listed separately, and the output is ordered by that text.
    std::map<std::string, int32_t> shapes;
    if (WorldEntityManager* manager = GetWorldEntityManager()) {
        // The walk is given the world lock, and a character that holds no layout is left out of
        // the counts.
        WalkCharacters(manager, &manager->worldLock, [&](Character* character) {
            if (const EntityLayout* layout = EntityLayout::Of(character)) ++shapes[LayoutShape(layout)];
        });
    }
    std::string text = std::to_string(EntityLayout::BuiltCount()) + " built, " +
                       std::to_string(EntityLayout::HeldCount()) + " held";
    for (const auto& [shape, count] : shapes) text += " (" + std::to_string(count) + " of " + shape + ")";
    return text;
}

const RunSummary::Registration kLayoutSummary{"layouts", &DescribeLayouts};

}  // namespace

// Declares the applying rows in table order and returns the answer of the last one. That is the
// kFinal row, which applies to every character, so the results of the rows before it do not reach
// the caller.
bool CharacterBase::DeclareLayout(EntityLayout* layout) {
    bool result = false;
    for (const Row& row : kRows)
        if (Applies(row.when, this)) result = DeclareRow(row, this, layout);
    return result;
}

// Expects the declaring pass to have run on the same layout. The state item comes first and the
// closing item after the optional groups. The result is the agent's alone, so a character without
// an agent gets its items made and still answers false.
bool CharacterBase::CreateLayoutItems(EntityLayout* layout) {
    EntityLayout::InstantiateRecordItem(layout, kStateItem);
    if (HasFullSet(this)) CreateFullSetItems(this, layout);
    if (IsNetworkedSession()) CreateReplica(this, layout);
    EntityLayout::Instantiate(layout, kClosingItem);
    return agent != nullptr && agent->CreateLayoutItems(layout);
}

bool Character::DeclareLayout(EntityLayout* layout) {
    return CharacterBase::DeclareLayout(layout);
}
