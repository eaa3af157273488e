/*
 * Turns named events into cue names by joining text pieces with underscores and hashing the result
 * to 64 bits. The builders pick a cue set through Choose, fetch the other pieces from key tables,
 * text records and definitions, and pass them in a fixed order to HashPieces. Descriptor builders
 * add keys and weights for up to three names. Some missing texts turn into a fallback word and
 * others drop out, so the fallbacks are as much a part of a cue's identity as the order. Lookups
 * share one set of key-table references, renewed after MarkStale.
 */
#include "entities/events/cue_names.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/actors/actor_entity.h"
#include "engine/actors/actor_kind.h"
#include "engine/actors/attachment_component.h"
#include "engine/actors/held_item.h"
#include "engine/actors/secondary_actor.h"
#include "engine/animation/anim_elements.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/definition_table.h"
#include "engine/data/named_ref.h"
#include "engine/render/cue_developer.h"
#include "engine/world/entity_state.h"
#include "engine/world/keyed_values.h"
#include "engine/world/world.h"
#include "entities/events/named_event_handler.h"
#include "options/dependency_checks.h"

const char* const KeyTextTables::kNotFoundText = "missing";
const char* const SurfaceNames::kOutOfRangeText = "surface_unknown";
// A cue set list with skipCurrent on leaves out the set with this id, so changing the value can
// change which texts the builders pick.
uint64_t CurrentCueOwnerId = 0;

namespace {

constexpr const char* kDefaultText = "default";
constexpr const char* kNoPrefixText = "";
constexpr const char* kNoSuffixText = "";
constexpr const char* kFixedSurfaceText = "fixed";
constexpr const char* kSlideText = "slide";
// The last piece of a hand-surface cue: marks an entity that lacks a part its definition needs.
constexpr const char* kMissingPartText = "bare";
constexpr const char* kNoFourthText = "";
constexpr uint64_t kSurfaceVariantType = 0xf07b7be1af8da426;
constexpr uint64_t kSilencedKey = 0x049cef6ea060a1d2;
constexpr uint64_t kSilencingValue = 0x1b2118edc6218d00;
constexpr uint64_t kNoSurfaceKey = 0x1b8aa477c0ad69c1;
constexpr uint64_t kSlideThirdKey = 0xd3cacd4c82e5be70;

struct KeyTextRefs {
    NamedRef refs[KeyTextTables::kCount];
    // Starts at 1 so that the first lookup binds the references.
    uint8_t stale = 1;
};

KeyTextRefs& Refs() {
    static KeyTextRefs refs;
    return refs;
}

// The pieces joined with "_" between the non-empty ones, cut to the buffer, hashed.
uint64_t HashPieces(size_t bufferSize, std::initializer_list<const char*> pieces) {
    char buffer[256];
    // Larger requests are held to the local buffer, which keeps the writes below in bounds.
    if (bufferSize > sizeof(buffer)) bufferSize = sizeof(buffer);
    size_t length = 0;
    for (const char* piece : pieces) {
        // A skipped piece brings no underscore either: an empty prefix, then step and stone, give
        // step_stone.
        if (piece == nullptr || piece[0] == '\0') continue;
        const int written =
            std::snprintf(buffer + length, bufferSize - length, length == 0 ? "%s" : "_%s", piece);
        if (written < 0) break;
        // snprintf returns the length it wanted to write, not what fitted, so length can pass the
        // end here; the next test pulls it back.
        length += static_cast<size_t>(written);
        // With a 64-byte buffer, a text of 70 characters is cut to 63 and the remaining pieces are
        // dropped. The buffer size thus affects the hash of long names, and changing it renames
        // those cues.
        if (length >= bufferSize - 1) {
            length = bufferSize - 1;
            break;
        }
    }
    buffer[length] = '\0';
    // Zero stands for no name, which is what builders return when they find no cue.
    return length == 0 ? 0 : HashName64(buffer, length);
}

bool IsSet(const char* text) {
    return text != nullptr && text[0] != '\0';
}

const char* OrDefault(const char* text, const char* fallback) {
    return text != nullptr ? text : fallback;
}

// Among the entries the rule admits, the highest priority; the earlier one on a tie.
template <typename Rule>
const CueSet* Choose(const NamedEventHandler* handler, Rule rule) {
    const CueSetList& list = handler->cueSets;
    const CueSet* best = nullptr;
    // The capacity bounds the loop too, so a larger count does not read past the entries.
    for (uint32_t i = 0; i < list.count && i < CueSetList::kCapacity; ++i) {
        const CueSetList::Entry& entry = list.entries[i];
        if (entry.set == nullptr) continue;
        if (list.skipCurrent != 0 && entry.set->id == CurrentCueOwnerId) continue;
        if (!rule(entry)) continue;
        // Strictly greater is what keeps the earlier entry: priorities 2, 5, 5 give the second
        // one.
        if (best == nullptr || entry.set->priority > best->priority) best = entry.set;
    }
    return best;
}

const char* PrefixOf(const CueSet* set) {
    // A missing set and a set without the text both give an empty string, which HashPieces leaves
    // out.
    return set != nullptr ? OrDefault(CueSet::Text(set, CueSetSlot::Prefix), kNoPrefixText) : kNoPrefixText;
}

const char* SuffixOf(const CueSet* set) {
    return set != nullptr ? OrDefault(CueSet::Text(set, CueSetSlot::Suffix), kNoSuffixText) : kNoSuffixText;
}

bool HasLayering(uint64_t key) {
    const NamedTextRecord* record = NamedTextRecord::Find(key);
    return record != nullptr && (record->flags & NamedTextRecord::kLayeringFlag) != 0;
}

LimbSurface SingleKey(uint64_t key) {
    // With no second key, the limb builder gives such an entry a primary name only.
    return {key, 0, 1.0f, 1.0f, 0};
}

// An entry can be split into a base key and a layered key only when both have records and exactly
// one carries the layering flag. With both or neither flagged, nothing tells the two apart.
bool PassesSplit(const LimbSurface& entry) {
    if (entry.keyA == 0 || entry.keyB == 0) return false;
    if (NamedTextRecord::Find(entry.keyA) == nullptr || NamedTextRecord::Find(entry.keyB) == nullptr)
        return false;
    return HasLayering(entry.keyA) != HasLayering(entry.keyB);
}

// Call this and KeyWithLayering after PassesSplit; without its check the two flags may be equal
// and the choice means nothing.
uint64_t KeyWithoutLayering(const LimbSurface& entry) {
    return HasLayering(entry.keyA) ? entry.keyB : entry.keyA;
}

uint64_t KeyWithLayering(const LimbSurface& entry) {
    return HasLayering(entry.keyA) ? entry.keyA : entry.keyB;
}

// A mixed entry becomes the single-key entry of its first key in the first set, else in the
// second; an entry with neither stays.
void ResolveMixed(LimbSurface* entry) {
    constexpr uint64_t kMixedKey = 0x679656c4c1099516;
    constexpr uint64_t kFirstChoice[] = {0x6e5e86b05fc5970a, 0x8b0f27616215a979, 0x50105eb2bc9fa0f6};
    constexpr uint64_t kSecondChoice[] = {0xee757f977f9e3fc9, 0x1205c50c1e4e9ddf};
    if (entry->keyA == 0 || entry->keyB == 0 || (entry->keyA != kMixedKey && entry->keyB != kMixedKey))
        return;
    const auto takeFirstOf = [entry](const auto& choice) {
        // Key order comes before candidate order: keyA is tried against the whole list before keyB
        // is looked at.
        for (uint64_t key : {entry->keyA, entry->keyB}) {
            for (uint64_t candidate : choice) {
                if (candidate != key) continue;
                *entry = SingleKey(key);
                return true;
            }
        }
        return false;
    };
    // The second set is tried only when neither key is in the first. If keyA is in the second set
    // and keyB in the first, keyB is taken.
    if (!takeFirstOf(kFirstChoice)) takeFirstOf(kSecondChoice);
}

bool IsSurfaceKeySet(uint64_t key) {
    // Besides 0 there is a nonzero key that means no surface, so testing for 0 alone is not
    // enough.
    return key != 0 && key != kNoSurfaceKey;
}

}  // namespace

namespace KeyTextTables {

void MarkStale() {
    // The rebinding waits for the next Lookup that has a nonzero key.
    Refs().stale = 1;
}

const char* Lookup(int32_t table, uint64_t key) {
    Check(table >= 0 && table < kCount, "table < 8", "a key-to-text table index is below 8");
    // Key 0 gives null, while a key the table lacks gives kNotFoundText. The builders depend on
    // the difference: null drops out of a name or becomes a default, whereas the not-found word is
    // hashed into it.
    if (key == 0) return nullptr;
    KeyTextRefs& refs = Refs();
    // The wanted table's id is tested as well, so a reference that is still empty is bound again
    // even when nothing was marked stale.
    if (refs.stale != 0 || refs.refs[table].id == 0) {
        // One flag covers the whole set, so all references are renewed before it is cleared.
        for (int32_t i = 0; i < kCount; ++i) {
            NamedRef ref;
            NamedRef::Init(&ref, kNames[i], kGroup);
            NamedRef::Assign(&refs.refs[i], ref);
        }
        refs.stale = 0;
    }
    const auto* record = static_cast<const KeyTextTable*>(NamedRef::Get(&refs.refs[table]));
    if (record == nullptr || record->count == 0) return kNotFoundText;
    // Binary search: the entries must ascend by key. The bounds are signed so that hi can fall to
    // -1 for a key below the first entry.
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(record->count) - 1;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        const KeyTextEntry& entry = record->entries[mid];
        if (entry.key < key) {
            lo = mid + 1;
        } else if (entry.key > key) {
            hi = mid - 1;
        } else {
            return entry.text;
        }
    }
    return kNotFoundText;
}

}  // namespace KeyTextTables

namespace SurfaceNames {

const char* Get(int32_t index) {
    // A surface index is a position in this list. Moving or renaming an entry changes the hash of
    // each surface cue that uses it.
    static const char* const kNames[kCount] = {
        "default",  "stone",  "grass",  "dirt",   "wood",   "metal",   "water",   "sand",    "snow",
        "ice",      "gravel", "mud",    "carpet", "tile",   "glass",   "plaster", "brick",   "leaves",
        "hay",      "cloth",  "rubber", "bone",   "flesh",  "paper",   "plastic", "ceramic", "asphalt",
        "concrete", "marble", "clay",   "moss",   "rock",   "pebble",  "puddle",  "shallow", "deep",
        "bush",     "branch", "log",    "plank",  "crate",  "barrel",  "sheet",   "pipe",    "grate",
        "chain",    "wire",   "fence",  "rail",   "roof",   "shingle", "thatch",  "straw",   "cane",
        "reed",     "bamboo", "cork",   "felt",   "fur",    "leather", "silk",    "wool",    "canvas",
        "rope",     "net",    "mesh",   "foam",   "sponge", "shell",   "coral",   "pearl",   "gold",
        "silver",   "copper", "iron",   "steel",  "tin",    "lead",    "brass",   "bronze",  "chrome",
        "ash",      "coal",   "soot",   "salt",   "sugar",  "flour",   "grain",   "seed",    "root",
        "bark",
    };
    return index >= 0 && index < kCount ? kNames[index] : kOutOfRangeText;
}

}  // namespace SurfaceNames

const CueSet* FindRegisteredCueSet(uint64_t id) {
    const auto* registry = static_cast<const CueSetRegistry*>(NameRegistry::Get(kCueSetRegistryName));
    if (registry == nullptr || id == 0) return nullptr;
    int32_t lo = 0;
    // The ids must ascend, with sets in the same order beside them. An empty registry gives hi =
    // -1, so the loop does not run and the result is null.
    int32_t hi = registry->count - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (registry->ids[mid] < id) {
            lo = mid + 1;
        } else if (registry->ids[mid] > id) {
            hi = mid - 1;
        } else {
            return registry->sets[mid];
        }
    }
    return nullptr;
}

// Entries in state 3 are passed over here and can be reached only by asking FindCueSetInState for
// that state. An entry without text in the slot cannot win, whatever its priority.
const CueSet* FindCueSet(const NamedEventHandler* handler, CueSetSlot slot) {
    return Choose(handler, [slot](const CueSetList::Entry& e) {
        return e.state != 3 && IsSet(CueSet::Text(e.set, slot));
    });
}

// The state must match exactly; there is no fallback to a set in another state.
const CueSet* FindCueSetInState(const NamedEventHandler* handler, int32_t state, CueSetSlot slot) {
    return Choose(handler, [state, slot](const CueSetList::Entry& e) {
        return e.state == state && IsSet(CueSet::Text(e.set, slot));
    });
}

const CueSet* FindCueSetWithPartText(const NamedEventHandler* handler, int32_t slot) {
    return Choose(handler, [slot](const CueSetList::Entry& e) {
        // State plays no part here, unlike in FindCueSet. The range test comes before the array
        // access, so a slot outside 0 to 5 finds nothing.
        return e.set->partTexts != nullptr && slot >= 0 && slot < 6 && IsSet(e.set->partTexts->texts[slot]);
    });
}

const CueSet* FindCueSetWithKindText(const NamedEventHandler* handler, int32_t slot) {
    return Choose(handler, [slot](const CueSetList::Entry& e) {
        // The same rule as for part texts, with slots 0 to 2.
        return e.set->kindTexts != nullptr && slot >= 0 && slot < 3 && IsSet(e.set->kindTexts->texts[slot]);
    });
}

// The kind settles the text slot first, and only sets with text in that slot compete. Kind 5 in
// state 1 needs a state 1 set with a State2 text; a state 1 set holding just a State0 text does
// not help, and the result is the default word.
const char* GetStateText(const NamedEventHandler* handler, int32_t state, int32_t kind) {
    CueSetSlot slot = CueSetSlot::State0;
    if (kind == 4 || kind == 10) {
        slot = CueSetSlot::State3;
    } else if (kind == 5) {
        slot = CueSetSlot::State2;
    } else if (kind == 8 || kind == 11) {
        slot = CueSetSlot::State1;
    }
    const CueSet* set = FindCueSetInState(handler, state, slot);
    return set != nullptr ? CueSet::Text(set, slot) : kDefaultText;
}

// Gives the default word when no set has a prefix. The cue builders use PrefixOf instead, where a
// missing prefix drops out of the name.
const char* GetPrefixText(const NamedEventHandler* handler) {
    const CueSet* set = FindCueSet(handler, CueSetSlot::Prefix);
    return set != nullptr ? CueSet::Text(set, CueSetSlot::Prefix) : kDefaultText;
}

const char* GetPrefixTextInState(const NamedEventHandler* handler, int32_t state) {
    const CueSet* set = FindCueSetInState(handler, state, CueSetSlot::Prefix);
    return set != nullptr ? CueSet::Text(set, CueSetSlot::Prefix) : kDefaultText;
}

// Null rather than a default word lets the caller tell that no set names this event;
// GetSecondEventText does the same.
const char* GetFirstEventText(const NamedEventHandler* handler) {
    const CueSet* set = FindCueSet(handler, CueSetSlot::FirstEvent);
    return set != nullptr ? CueSet::Text(set, CueSetSlot::FirstEvent) : nullptr;
}

const char* GetSecondEventText(const NamedEventHandler* handler) {
    const CueSet* set = FindCueSet(handler, CueSetSlot::SecondEvent);
    return set != nullptr ? CueSet::Text(set, CueSetSlot::SecondEvent) : nullptr;
}

const char* AssetText(uint64_t key) {
    // Key 0 reads as the default word, while a key the table lacks keeps the not-found word, so
    // the two give different cue names.
    return OrDefault(KeyTextTables::Lookup(0, key), kDefaultText);
}

const char* SurfaceText(uint64_t key) {
    const NamedTextRecord* record = NamedTextRecord::Find(key);
    // A missing record and a record without text read alike, so the result can go straight into a
    // name.
    return record != nullptr && record->text != nullptr ? record->text : kDefaultText;
}

namespace {

// The surface text a limb cue names a key with: the variant's own text for an entity of the
// surface-variant class, else the key's text.
const char* LimbSurfaceText(uint64_t key, const WorldEntity* entity) {
    const NamedTextRecord* record = NamedTextRecord::Find(key);
    const bool variant =
        entity != nullptr && IsOfClass(entity->typeRecord, TypeRegistry::Find(kSurfaceVariantType));
    // The variant text must be non-empty, so an entity of that class still gets the ordinary text
    // where a record has none of its own.
    if (variant && record != nullptr && IsSet(record->variantText)) return record->variantText;
    return SurfaceText(key);
}

// A silenced surface key leaves the parts of the descriptor it names out: the first part
// and the third when the entity's silencing value is set, else the first part when the third
// names it.
void SilenceKey(CueDescriptor* descriptor, const WorldEntity* entity) {
    const bool silencing =
        entity != nullptr && EntityKeyedValues::IsTrue(entity->GetKeyedValues(), kSilencingValue);
    const bool firstNamed =
        descriptor->primaryKey == kSilencedKey || descriptor->secondaryKey == kSilencedKey;
    const bool thirdNamed = descriptor->thirdKey == kSilencedKey;
    // When the entity is silencing, a silenced primary or secondary key clears the whole first
    // part, even if the other key is not silenced. When it is not silencing, a silenced third key
    // clears the first part and itself stays. A silenced first key alone then changes nothing.
    const bool clearFirst = silencing ? firstNamed : thirdNamed;
    if (clearFirst) {
        descriptor->primaryKey = descriptor->secondaryKey = 0;
        descriptor->primaryName = descriptor->secondaryName = 0;
        descriptor->weight = descriptor->valueA = descriptor->valueB = 0.0f;
    }
    if (silencing && thirdNamed) {
        descriptor->thirdKey = descriptor->thirdName = 0;
        descriptor->thirdValue = 0;
    }
}

}  // namespace

// Sorts a limb's two surface entries into a base surface (first) and a layered one (second). If
// neither case below applies, the first entry goes out as it is and the second output stays empty,
// even when the record has a usable second entry.
void NormaliseLimbSurfaces(const LimbRecord* record, LimbSurface* first, LimbSurface* second) {
    // Copies, because ResolveMixed rewrites entries in place and the record must stay as it is.
    LimbSurface entries[2] = {record->entries[0], record->entries[1]};
    ResolveMixed(&entries[0]);
    ResolveMixed(&entries[1]);
    LimbSurface outFirst = entries[0];
    LimbSurface outSecond{};
    if (!IsSurfaceKeySet(entries[1].keyA)) {
        // With only one entry, its two keys can still stand for base and layer. They then become
        // two single-key surfaces, and the blend weights of the original entry are not carried
        // over.
        if (PassesSplit(entries[0])) {
            outFirst = SingleKey(KeyWithoutLayering(entries[0]));
            outSecond = SingleKey(KeyWithLayering(entries[0]));
        }
    } else if (record->flags[0] != 0 || record->flags[2] != 0 || HasLayering(entries[0].keyA)) {
        // Here the order is turned round: the record's first entry is the layer and its second the
        // base. If the second entry itself splits, just its unlayered key is kept.
        outSecond = entries[0];
        outFirst = PassesSplit(entries[1]) ? SingleKey(KeyWithoutLayering(entries[1])) : entries[1];
    }
    // Either output may be null when the caller wants only the other.
    if (first != nullptr) *first = outFirst;
    if (second != nullptr) *second = outSecond;
}

uint64_t BuildSurfaceCueName(const NamedEventHandler* handler, uint64_t assetKey, int32_t surfaceIndex) {
    // The set is chosen for its prefix, and the suffix comes from that same set. A set with a
    // suffix but no prefix adds nothing. Prefix boot, asset text step, surface 1 and no suffix
    // give boot_step_stone.
    const CueSet* set = FindCueSet(handler, CueSetSlot::Prefix);
    return HashPieces(64,
                      {PrefixOf(set), AssetText(assetKey), SurfaceNames::Get(surfaceIndex), SuffixOf(set)});
}

uint64_t BuildFixedCueName(const NamedEventHandler* handler, uint64_t assetKey) {
    const CueSet* set = FindCueSet(handler, CueSetSlot::Prefix);
    // A constant word stands where the surface name would be, so the name is the same on each
    // surface.
    return HashPieces(64, {PrefixOf(set), AssetText(assetKey), kFixedSurfaceText, SuffixOf(set)});
}

CueDescriptor BuildMaterialCueDescriptor(const NamedEventHandler* handler, uint64_t assetKey,
                                         const MaterialSet* materials, uint64_t surfaceKey) {
    CueDescriptor descriptor{};
    // Each early return leaves weight and name unset, so callers can test primaryName for 0.
    if (materials == nullptr) return descriptor;
    const int32_t index = MaterialSet::FindIndex(materials, SurfaceKey::ToId(surfaceKey));
    if (index < 0) return descriptor;
    descriptor.primaryName =
        BuildSurfaceCueName(handler, assetKey, MaterialSet::GetSurfaceIndex(materials, index));
    if (descriptor.primaryName == 0) return descriptor;
    descriptor.weight = 1.0f;
    descriptor.valueA = 1.0f;
    return descriptor;
}

CueDescriptor BuildSlideCueDescriptor(const NamedEventHandler* handler, uint64_t assetKey,
                                      const LimbRecord* /*limb*/) {
    // Only the third part of the descriptor is filled in; the limb has no influence on the result.
    const CueSet* set = FindCueSet(handler, CueSetSlot::Prefix);
    CueDescriptor descriptor{};
    descriptor.thirdKey = kSlideThirdKey;
    descriptor.thirdName = HashPieces(64, {PrefixOf(set), AssetText(assetKey), kSlideText, SuffixOf(set)});
    // thirdValue carries a float as raw bits, hence the bit pattern instead of a number.
    descriptor.thirdValue = 0x3f800000;  // 1.0
    return descriptor;
}

namespace {

// Two names over one base: the primary key's text after it, and below full weight the
// secondary key's text after it too.
CueDescriptor TwoNameDescriptor(const char* first, const char* second, const TwoNameKeys& keys) {
    CueDescriptor descriptor{};
    descriptor.primaryKey = keys.primary;
    // The secondary key is stored even when no secondary name is built for it.
    descriptor.secondaryKey = keys.secondary;
    // Either of the first two texts may be null and is then left out, for example when a table
    // lookup was made with key 0.
    descriptor.primaryName = HashPieces(128, {first, second, SurfaceText(keys.primary)});
    descriptor.weight = 1.0f;
    // A threshold of 0.6 with a secondary key gives two names and weight 0.6. At 1.0 or above, or
    // without a secondary key, there is one name at weight 1.
    if (keys.secondary != 0 && keys.threshold < 1.0f) {
        descriptor.secondaryName = HashPieces(128, {first, second, SurfaceText(keys.secondary)});
        descriptor.weight = keys.threshold;
    }
    return descriptor;
}

}  // namespace

CueDescriptor BuildLimbDescriptor(const NamedEvent* event, const char* baseText, const TwoNameKeys& keys) {
    // Only the asset key is taken from the event; the surface keys and threshold are the caller's.
    return TwoNameDescriptor(baseText, AssetText(event->assetKey), keys);
}

namespace {

// The part keys that name a part-text slot, in slot order, with the text each has without one.
struct PartSlotKey {
    uint64_t key;
    const char* fixedText;
};
// The row number is the slot passed to FindCueSetWithPartText and the index into the set's part
// texts, so the rows cannot be reordered on their own.
constexpr PartSlotKey kPartSlotKeys[6] = {
    {0xef2359791696c97c, "hip"},  {0x0a8f12cc5f9a0c03, "hand"}, {0x63aad17d73451d24, "arm"},
    {0xd5196318fad9bc67, "head"}, {0x893530843eabf472, "back"}, {0x24b477ada208116c, "leg"},
};
constexpr uint64_t kEquipmentPartKey = 0xa0b610205f2c6e01;
constexpr const char* kEquipmentText = "equipment";
constexpr PartSlotKey kFixedPartKeys[5] = {
    {0xb927b5ad0e5decb0, "grip"},  {0xcd2fdc9bc6b02255, "edge"},  {0xe701bb1905288437, "haft"},
    {0xe773830b9197b992, "guard"}, {0xf68fb2d724dac52a, "point"},
};

const char* FixedPartText(uint64_t key) {
    // Searches the six slot rows only; grip, edge and the other fixed parts give null here.
    for (const PartSlotKey& entry : kPartSlotKeys)
        if (entry.key == key) return entry.fixedText;
    return nullptr;
}

// The name of what the actor has equipped, through the engine's definition table.
const char* EquipmentText(const WorldEntity* entity) {
    const ActorEntity* actor = ActorEntity::Cast(const_cast<WorldEntity*>(entity));
    if (actor == nullptr) return kEquipmentText;
    const char* text = DefinitionTable::NameText(DefinitionTable::Find(actor->GetEquipmentKey()));
    // A missing or empty name falls back to the general word, so the equipment part does not
    // cancel a contact cue.
    return IsSet(text) ? text : kEquipmentText;
}

// Whether the entity, as an actor, holds an item of kind 6 or 7 (an item that keeps its own
// contact name).
bool HoldsNamedContactItem(const WorldEntity* entity) {
    // The held item is read as a HeldItem only once the entity is known to be an actor.
    if (ActorEntity::Cast(const_cast<WorldEntity*>(entity)) == nullptr) return false;
    const auto* item = static_cast<const HeldItem*>(entity->GetHeldItem());
    return item != nullptr && (item->kind == 6 || item->kind == 7);
}

}  // namespace

const char* GetPartText(const NamedEventHandler* handler, uint64_t partKey, const WorldEntity* entity) {
    for (int32_t slot = 0; slot < 6; ++slot) {
        if (kPartSlotKeys[slot].key != partKey) continue;
        // A cue set may rename these six parts; for hand, a set with its own text in slot 1
        // replaces the fixed word.
        const CueSet* set = FindCueSetWithPartText(handler, slot);
        return set != nullptr ? set->partTexts->texts[slot] : kPartSlotKeys[slot].fixedText;
    }
    // Equipment takes its name from the entity's definition, and the five parts after it have
    // fixed words, so cue sets have no say in either.
    if (partKey == kEquipmentPartKey) return EquipmentText(entity);
    for (const PartSlotKey& entry : kFixedPartKeys)
        if (entry.key == partKey) return entry.fixedText;
    // Null marks an unknown part, and the contact builders answer it with 0.
    return nullptr;
}

uint64_t BuildContactCueName(const NamedEventHandler* handler, uint64_t partKey, const WorldEntity* entity,
                             uint64_t suffixKey) {
    const char* part = GetPartText(handler, partKey, entity);
    // An unknown part cancels the cue, but a suffix key of 0 only shortens it: hand then hashes as
    // hand alone.
    if (part == nullptr) return 0;
    return HashPieces(128, {part, KeyTextTables::Lookup(1, suffixKey)});
}

uint64_t BuildPairContactCueName(const NamedEventHandler* handler, const ContactSide sides[2],
                                 uint64_t suffixKey, uint64_t overrideKey, uint8_t /*flag*/) {
    // Only side 0 is tested. If its part key is a held item's, side 1 acts and side 0 supplies the
    // leading text; otherwise side 0 acts and side 1 leads. Two held items therefore also make
    // side 1 the acting one.
    const int32_t acting = IsHeldItemPartKey(sides[0].partKey) ? 1 : 0;
    const ContactSide& other = sides[1 - acting];
    uint64_t actingKey = sides[acting].partKey;
    // The override replaces the acting side's part key, not the other's. It is ignored when the
    // other side's entity holds an item of kind 6 or 7.
    if (overrideKey != 0 && !HoldsNamedContactItem(other.entity)) actingKey = overrideKey;
    const char* otherText = GetPartText(handler, other.partKey, other.entity);
    const char* actingText = GetPartText(handler, actingKey, sides[acting].entity);
    // Both parts must have a text; with one unknown there is no cue at all.
    if (otherText == nullptr || actingText == nullptr) return 0;
    return HashPieces(128, {otherText, actingText, KeyTextTables::Lookup(1, suffixKey)});
}

uint64_t BuildHeldObjectCueName(const NamedEventHandler* handler, uint64_t keyA, uint64_t keyB,
                                uint64_t suffixKey) {
    // Exactly one of the two keys must be set; both or neither gives no cue.
    if ((keyA != 0) == (keyB != 0)) return 0;
    const uint64_t kind = keyA != 0 ? keyA : keyB;
    // The row number is added to HeldObject0 below, so these keys follow the order of the
    // HeldObject slots. It is not the order of kPartSlotKeys: the hip is first there and last
    // here.
    constexpr uint64_t kKinds[4] = {0x0a8f12cc5f9a0c03, 0x63aad17d73451d24, 0x893530843eabf472,
                                    0xef2359791696c97c};
    for (int32_t i = 0; i < 4; ++i) {
        if (kKinds[i] != kind) continue;
        const auto slot = static_cast<CueSetSlot>(static_cast<int32_t>(CueSetSlot::HeldObject0) + i);
        const CueSet* set = FindCueSet(handler, slot);
        // FixedPartText does not look at cue sets, so a set that renames a part for contact cues
        // leaves this first piece as it is. A hand with no set and suffix key 0 gives
        // hand_default.
        return HashPieces(64, {FixedPartText(kind), set != nullptr ? CueSet::Text(set, slot) : kDefaultText,
                               KeyTextTables::Lookup(4, suffixKey)});
    }
    return 0;
}

uint64_t BuildKindCueName(const NamedEventHandler* handler, uint64_t kind, uint64_t suffixKey) {
    constexpr uint64_t kKinds[3] = {0x8ad48bb52a811585, 0x1198526e0e9e1a02, 0x4a5cd0e9ab067079};
    for (int32_t i = 0; i < 3; ++i) {
        if (kKinds[i] != kind) continue;
        const CueSet* set = FindCueSetWithKindText(handler, i);
        // There is no default word here: a kind that no set has a text for gets no cue.
        if (set == nullptr) return 0;
        // Each kind has its own suffix table, 5 plus the row number. The third row reads table 7,
        // the highest index Lookup accepts.
        return HashPieces(64, {set->kindTexts->texts[i], KeyTextTables::Lookup(5 + i, suffixKey)});
    }
    return 0;
}

bool HasMissingDependency(const WorldEntity* entity) {
    // An entity without a definition has nothing to be checked against and counts as complete.
    if (entity == nullptr || entity->definition == nullptr) return false;
    // The answer comes back through this struct, which is handed to the callback. It starts false,
    // so a definition for which the callback does not set it counts as complete.
    DependencyCheck check{entity, false};
    DependencyIndex::Find(entity->definition->definitionId, &DependencyEntryMissing, &check);
    return check.missing;
}

uint64_t BuildVoiceCueName(const WorldEntity* entity, uint64_t assetKey, uint64_t thirdKey) {
    const SecondaryActor* actor = SecondaryActor::Cast(const_cast<WorldEntity*>(entity));
    // Anything but a secondary actor with a non-empty voice text speaks with the default voice:
    // asset text shout and third key 0 give shout_default.
    const char* voice = actor != nullptr && IsSet(actor->voiceSetText) ? actor->voiceSetText : kDefaultText;
    return HashPieces(128, {AssetText(assetKey), voice, KeyTextTables::Lookup(3, thirdKey)});
}

uint64_t BuildNamedTextCueName(const char* text, uint64_t recordKey) {
    // Checked here because HashPieces accepts a null piece and would hash the surface text alone.
    Check(text != nullptr, "text != nullptr", "a named-text cue has a text");
    return HashPieces(64, {text, SurfaceText(recordKey)});
}

namespace {

// The text before the developer marker, when it holds one (cut to the buffer); else the text.
const char* WithoutMarker(const char* text, char* buffer, size_t size) {
    const char* marker = std::strstr(text, kCueMarkerText);
    // The buffer is used only when the marker is found. The result can point into either text or
    // buffer, so both must outlive it.
    if (marker == nullptr) return text;
    // One byte is kept for the end of the string: a marker at position 200 with a 128-byte buffer
    // copies 127 characters.
    const size_t length = std::min(static_cast<size_t>(marker - text), size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

}  // namespace

CueDescriptor BuildLimbCueDescriptor(const NamedEventHandler* handler, uint64_t assetKey, uint64_t type,
                                     const EntityHandle& entity, const LimbRecord* limb,
                                     const LimbSurface* extra, int32_t mode) {
    const CueSet* set = FindCueSet(handler, CueSetSlot::Prefix);
    const char* prefix = PrefixOf(set);
    const char* second = kDefaultText;
    // Mode 1 takes the set's suffix and mode 2 its alternate suffix; any other mode keeps the
    // default word. Unlike in the surface cues, a missing suffix becomes the word default instead
    // of dropping out.
    if (set != nullptr && mode == 1) second = OrDefault(CueSet::Text(set, CueSetSlot::Suffix), kDefaultText);
    if (set != nullptr && mode == 2)
        second = OrDefault(CueSet::Text(set, CueSetSlot::AlternateSuffix), kDefaultText);
    const char* asset = AssetText(assetKey);
    // Declared outside the branch because asset may point into it until the last name is hashed.
    char developerAsset[128];
    if (CueDeveloperFlag != 0 && (type == 0x418f812b2f84b125 || type == 0x4136a5c6f61af720))
        asset = WithoutMarker(asset, developerAsset, sizeof(developerAsset));
    LimbSurface a{};
    LimbSurface b{};
    NormaliseLimbSurfaces(limb, &a, &b);
    // The extra surface only stands in when the limb's first key has no text record, and only if
    // it has a real key itself. It does not replace the layered surface in b.
    if (NamedTextRecord::Find(a.keyA) == nullptr && extra != nullptr && IsSurfaceKeySet(extra->keyA))
        a = *extra;
    // A handle whose entity is gone gives null here, which the steps below accept: plain surface
    // texts, no missing part and no silencing entity.
    const WorldEntity* owner = entity.Resolve();
    const bool handSurface = type == 0x36fc9bf87160c6a8 || type == 0xdeca48c078e9759d;
    const char* fourth = handSurface && HasMissingDependency(owner) ? kMissingPartText : kNoFourthText;
    CueDescriptor descriptor{};
    descriptor.primaryKey = a.keyA;
    // Prefix boot, asset text step, surface mud and suffix wet give boot_step_mud_wet, with _bare
    // added for a hand-surface type whose owner lacks a part.
    descriptor.primaryName = HashPieces(64, {prefix, asset, LimbSurfaceText(a.keyA, owner), second, fourth});
    descriptor.weight = 1.0f;
    // A second key counts only below full weight: weightA 0.7 gives two names and weight 0.7,
    // while weightA 1.0 leaves the second key out entirely.
    if (a.keyB != 0 && a.weightA < 1.0f) {
        descriptor.weight = a.weightA;
        // The key is kept even when it has no record. Its name is then 0, where SurfaceText alone
        // would have produced a name with the default word.
        descriptor.secondaryKey = a.keyB;
        descriptor.secondaryName =
            NamedTextRecord::Find(a.keyB) != nullptr
                ? HashPieces(64, {prefix, asset, LimbSurfaceText(a.keyB, owner), second, fourth})
                : 0;
    }
    descriptor.valueA = a.weightB;
    // The bits are copied unchanged, with no conversion of the number.
    std::memcpy(&descriptor.valueB, &a.value, sizeof(float));
    if (IsSurfaceKeySet(b.keyA)) {
        descriptor.thirdKey = b.keyA;
        // The layered name leaves out the fourth piece, so it is the same whether or not the owner
        // lacks a part.
        descriptor.thirdName = HashPieces(64, {prefix, asset, LimbSurfaceText(b.keyA, owner), second});
        // Stored as raw float bits, the same form BuildSlideCueDescriptor writes.
        std::memcpy(&descriptor.thirdValue, &b.weightB, sizeof(uint32_t));
    }
    // Has to come last, because it clears keys, names and weights that the lines above fill in.
    SilenceKey(&descriptor, owner);
    return descriptor;
}

// Works as a marker as well as a text: BuildActorKindDescriptor compares the address, so code that
// finds no kind must return this very pointer.
const char* const kNoKindText = "unknown";

namespace {

// A kind cue of an entity whose kind nobody names, on an entity that lacks a part its
// definition needs.
constexpr const char* kMissingKindText = "bare";
// Clips played against a partner: the partner's kind names their cues.
constexpr uint64_t kPartnerAnimKeys[2] = {0xfb872a70daf7adfe, 0xdb55d7d8c61fcf45};

bool IsAmong(uint64_t value, std::initializer_list<uint64_t> values) {
    for (uint64_t v : values)
        if (v == value) return true;
    return false;
}

// 1 and 0 for the two sides a joint or a kind belongs to; 2 for neither.
int32_t JointSide(uint64_t joint) {
    if (IsAmong(joint, {0x028d091515b579a3, 0x2d4583d39e2ede7e, 0xf164c82adc8fd1b1})) return 1;
    if (IsAmong(joint, {0x0f8fe2f80927b397, 0x98b1c9c760c09e6c, 0x998f870a134e827d})) return 0;
    return 2;
}

int32_t KindSide(uint64_t key) {
    if (IsAmong(key, {0x1bfb2178deeb6cd1, 0x784a7089a57078e0, 0xc0ad9fa5eb7b4b0c})) return 1;
    if (IsAmong(key, {0x2013599cb50aa937, 0xf170dca7466d11c1, 0xf405cba8ad93246a})) return 0;
    return 2;
}

// The actor's own kind record; for a partner clip, the partner's when it has one.
const ActorKindRecord* KindRecordOf(const NamedEvent* event, WorldEntity* entity, const ActorEntity* actor) {
    const ActorKindRecord* own = actor->GetKindRecord();
    // Only two clips look past the actor itself. If the entity is not a secondary actor, or the
    // partner is missing or has no kind record, the actor's own record is used.
    if (!IsAmong(event->animKey, {kPartnerAnimKeys[0], kPartnerAnimKeys[1]})) return own;
    if (SecondaryActor::Cast(entity) == nullptr) return own;
    // The clip's element on this entity, found by the event's two animation keys, holds the handle
    // of the partner.
    const EntityHandle* element =
        AnimElements::Find(Entity::GetAnimationComponent(entity), event->animKey, event->animSubKey);
    const ActorEntity* partner = element != nullptr ? ActorEntity::Cast(element->Resolve()) : nullptr;
    const ActorKindRecord* record = partner != nullptr ? partner->GetKindRecord() : nullptr;
    return record != nullptr ? record : own;
}

// A kind cue plays on the side of the event's joint: the kind's own side, or any side for a
// secondary actor that stands in for a kind whose holder is gone.
bool PassesSideTest(const NamedEvent* event, WorldEntity* entity, const ActorKindRecord* record) {
    const int32_t eventSide = JointSide(event->jointName);
    // Both side functions answer 2 for neither side, so this test must come before the comparison;
    // otherwise an unknown joint would match a kind without a side.
    if (eventSide == 2) return false;
    const int32_t recordSide = KindSide(record->key);
    if (eventSide == recordSide) return true;
    const SecondaryActor* secondary = SecondaryActor::Cast(entity);
    // A kind of the opposite side passes only for a secondary actor whose reported side value is 1
    // and whose kind record is no longer valid. A kind without a side does not pass.
    return recordSide != 2 && secondary != nullptr &&
           SecondaryActor::GetReportedSideValue(secondary) == 1.0f && !ActorKindRecord::IsValid(record);
}

// The definition of an object: its own, else that of its first model item.
const DefinitionRecord* ObjectDefinition(const WorldEntity* object) {
    const DefinitionRecord* own =
        object->definition != nullptr ? DefinitionTable::Find(object->definition->definitionId) : nullptr;
    // An id the definition table lacks counts like no definition, and the search goes on with the
    // model.
    if (own != nullptr) return own;
    const ModelComponent* model = Entity::GetModelComponent(object);
    if (model == nullptr || model->partCount <= 0 || model->parts == nullptr ||
        model->parts[0].name == nullptr)
        return nullptr;
    const char* name = model->parts[0].name;
    // The part name is hashed to form the table key, so it finds a definition only when the two
    // match exactly.
    return DefinitionTable::Find(HashName64(name, std::strlen(name)));
}

// The first named definition among the objects attached to the entity.
const char* AttachedObjectKindText(const WorldEntity* entity) {
    const AttachmentComponent* attachments = Entity::GetAttachmentComponent(entity);
    if (attachments == nullptr) return kNoKindText;
    // List order decides when several objects have names; handles whose object is gone are passed
    // over.
    for (const EntityHandle& handle : attachments->objects) {
        const WorldEntity* object = handle.Resolve();
        if (object == nullptr) continue;
        const char* text = DefinitionTable::NameText(ObjectDefinition(object));
        if (text != nullptr) return text;
    }
    return kNoKindText;
}

}  // namespace

const char* GetActorKindText(const NamedEvent* event, const WorldEntity* entity, bool sideTest) {
    auto* mutableEntity = const_cast<WorldEntity*>(entity);
    const ActorEntity* actor = ActorEntity::Cast(mutableEntity);
    // An entity that is not an actor is named after its attached objects, and the side test does
    // not apply to it.
    if (actor == nullptr) return entity != nullptr ? AttachedObjectKindText(entity) : kNoKindText;
    const ActorKindRecord* record = KindRecordOf(event, mutableEntity, actor);
    if (record == nullptr) return kNoKindText;
    // Failing the side test reads the same as having no kind, so the builders still make a name,
    // one that starts with the fallback word.
    if (sideTest && !PassesSideTest(event, mutableEntity, record)) return kNoKindText;
    const char* text = DefinitionTable::NameText(DefinitionTable::Find(record->definitionKey));
    return IsSet(text) ? text : kNoKindText;
}

uint64_t BuildActorKindCueName(const NamedEvent* event, const WorldEntity* entity) {
    // The side test is off, so the joint does not matter. An unknown kind still yields a cue; with
    // third key 0 its text is just unknown.
    return HashPieces(128,
                      {GetActorKindText(event, entity, false), KeyTextTables::Lookup(2, event->thirdKey)});
}

CueDescriptor BuildActorKindDescriptor(const NamedEvent* event, const WorldEntity* entity) {
    const char* kind = GetActorKindText(event, entity, true);
    // Compares pointers, not characters, so a definition that happens to be called unknown keeps
    // its name. The missing-part word replaces only a kind that was not found.
    if (kind == kNoKindText && HasMissingDependency(entity)) kind = kMissingKindText;
    // The pieces run kind, table text, surface: sword, swing and stone give sword_swing_stone,
    // plus a second name if the event's kind keys have a secondary key and a threshold below 1.
    return TwoNameDescriptor(kind, KeyTextTables::Lookup(2, event->thirdKey), event->actorKindKeys);
}
