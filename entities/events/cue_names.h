#pragma once

// How cue names are assembled: texts of eight key-to-text tables, texts of the cue sets a
// handler carries, surface names and each builder's fixed texts, joined by the builder's
// format and hashed. A builder that lacks an essential piece gives 0, which plays nothing.

#include <cstdint>

#include "engine/bodies/entity_parts.h"
#include "engine/data/cue_data.h"
#include "engine/render/cue_descriptor.h"
#include "entities/events/named_event.h"

class NamedEventHandler;

// The eight key-to-text tables, reached through named references built on first use.
namespace KeyTextTables {
constexpr int32_t kCount = 8;
constexpr uint64_t kGroup = 0xe648f38551e17dc0;
constexpr uint64_t kNames[kCount] = {0xfbcd2cc30b439f71, 0x00039af4e4159a10, 0x08b755642f15006b,
                                     0xca546d2de8e3606a, 0xb3664765944a95f9, 0x0f045e8bb31e3487,
                                     0xe429670865c44b22, 0x35d1c5ec1fb8ab1f};
// The text of the not-found entry.
extern const char* const kNotFoundText;
// Null for key 0; the not-found text for a key the table lacks or a missing table.
const char* Lookup(int32_t table, uint64_t key);
// The references are built again on the next lookup (after the data changed).
void MarkStale();
}  // namespace KeyTextTables

// The cue sets a handler carries, with the state each was added in.
struct CueSetList {
    static constexpr int32_t kCapacity = 20;
    struct Entry {
        const CueSet* set;
        int32_t state;
    };
    Entry entries[kCapacity];
    uint32_t count;
    uint8_t skipCurrent;
};

// The set id the engine says is current; with skipCurrent a list passes over it.
extern uint64_t CurrentCueOwnerId;

namespace SurfaceNames {
constexpr int32_t kCount = 91;
extern const char* const kOutOfRangeText;
// The name of the surface index; the out-of-range text above 90 (and below 0).
const char* Get(int32_t index);
}  // namespace SurfaceNames

// The set the cue-set registry files under the id; null for id 0, no registry or no such set.
const CueSet* FindRegisteredCueSet(uint64_t id);

const CueSet* FindCueSet(const NamedEventHandler* handler, CueSetSlot slot);
const CueSet* FindCueSetInState(const NamedEventHandler* handler, int32_t state, CueSetSlot slot);
const CueSet* FindCueSetWithPartText(const NamedEventHandler* handler, int32_t slot);
const CueSet* FindCueSetWithKindText(const NamedEventHandler* handler, int32_t slot);
const char* GetStateText(const NamedEventHandler* handler, int32_t state, int32_t kind);
const char* GetPrefixText(const NamedEventHandler* handler);
const char* GetPrefixTextInState(const NamedEventHandler* handler, int32_t state);
const char* GetFirstEventText(const NamedEventHandler* handler);
const char* GetSecondEventText(const NamedEventHandler* handler);
// The asset's text of table 0, or the default text.
const char* AssetText(uint64_t key);
// The surface text of a key: its named text, else the default.
const char* SurfaceText(uint64_t key);

// Whether the entity's definition depends on a part the entity does not carry.
bool HasMissingDependency(const WorldEntity* entity);

// The two surface entries of a limb in the order the limb cue uses them; either out may be null.
void NormaliseLimbSurfaces(const LimbRecord* record, LimbSurface* first, LimbSurface* second);

uint64_t BuildSurfaceCueName(const NamedEventHandler* handler, uint64_t assetKey, int32_t surfaceIndex);
uint64_t BuildFixedCueName(const NamedEventHandler* handler, uint64_t assetKey);
// The surface cue for the surface the material set shows for the key, both weights 1.0; all zero
// when the set names no surface for it or no name could be built.
CueDescriptor BuildMaterialCueDescriptor(const NamedEventHandler* handler, uint64_t assetKey,
                                         const MaterialSet* materials, uint64_t surfaceKey);
CueDescriptor BuildSlideCueDescriptor(const NamedEventHandler* handler, uint64_t assetKey,
                                      const LimbRecord* limb);
CueDescriptor BuildLimbDescriptor(const NamedEvent* event, const char* baseText, const TwoNameKeys& keys);
// The text of a part key: a part-text slot of the handler's sets (else the key's own text),
// the name of what the actor has equipped, a fixed text, or null for a key that names no part.
const char* GetPartText(const NamedEventHandler* handler, uint64_t partKey, const WorldEntity* entity);
// The part's text and, when table 1 has one, the suffix key's text; 0 without a part text.
uint64_t BuildContactCueName(const NamedEventHandler* handler, uint64_t partKey, const WorldEntity* entity,
                             uint64_t suffixKey);
// One side of a contact between two parts.
struct ContactSide {
    const WorldEntity* entity;
    uint64_t partKey;
};
// The other side's part text, then the acting side's (the first unless it names a held-item
// part), then the suffix; the override replaces the acting part unless the other side holds
// an item of kind 6 or 7. 0 unless both part texts exist.
uint64_t BuildPairContactCueName(const NamedEventHandler* handler, const ContactSide sides[2],
                                 uint64_t suffixKey, uint64_t overrideKey, uint8_t flag);
// The two held-object keys: exactly one set, which is the kind.
uint64_t BuildHeldObjectCueName(const NamedEventHandler* handler, uint64_t keyA, uint64_t keyB,
                                uint64_t suffixKey);
uint64_t BuildKindCueName(const NamedEventHandler* handler, uint64_t kind, uint64_t suffixKey);
uint64_t BuildNamedTextCueName(const char* text, uint64_t recordKey);
// The asset's text, the entity's voice-set text (as a secondary actor; the default without
// one) and, when table 3 has one, the third key's text.
uint64_t BuildVoiceCueName(const WorldEntity* entity, uint64_t assetKey, uint64_t thirdKey);
// The text kind cues start with when nobody names the entity's kind.
extern const char* const kNoKindText;
// The name of the entity's kind: an actor's kind record (for a partner clip the partner's),
// through its definition; for another entity the first named definition among the objects
// attached to it. With the side test, an actor's kind counts only on the event joint's side.
const char* GetActorKindText(const NamedEvent* event, const WorldEntity* entity, bool sideTest);
// The kind text and, when table 2 has one, the third key's text.
uint64_t BuildActorKindCueName(const NamedEvent* event, const WorldEntity* entity);
// The kind text (side-tested; an entity lacking a needed part names the bare kind), the third
// key's text, and the two names over the event's actor-kind keys.
CueDescriptor BuildActorKindDescriptor(const NamedEvent* event, const WorldEntity* entity);
// The limb cue's descriptor (mode 1 the suffix, 2 the alternate suffix, else the default).
CueDescriptor BuildLimbCueDescriptor(const NamedEventHandler* handler, uint64_t assetKey, uint64_t type,
                                     const EntityHandle& entity, const LimbRecord* limb,
                                     const LimbSurface* extra, int32_t mode);
