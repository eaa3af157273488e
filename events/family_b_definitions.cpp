// A participant's definition (the kind record it plays by, with the owner's resource record),
// the companion objects a started response names and the auxiliary of a recent response.

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/actors/owner_resource_record.h"
#include "engine/core/counted_resource.h"
#include "engine/data/resources.h"
#include "engine/events/sequencer.h"
#include "engine/interaction/spawned_object.h"
#include "engine/world/entity_name_sets.h"
#include "engine/world/entity_styles.h"
#include "engine/world/world.h"
#include "events/definition_scopes.h"
#include "events/entity_id_set.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/family_b_performer.h"
#include "events/family_b_switches.h"
#include "events/keyed_registries.h"
#include "events/name_references.h"
#include "events/participant_lookup.h"

namespace {

// Companion variants that spawn with the third style.
constexpr uint64_t kThirdStyleVariants[] = {0x8b29524672c308d3, 0x458469193a782679};
constexpr uint64_t kThirdStyle = 0x3f43ddabf6ae8585;
constexpr uint64_t kAuxiliaryDefaultStyle = 0x56b93843b1151c08;
constexpr uint64_t kPlacementKey = HashName64("companion placement");
// The auxiliary's spawn passes its style under this key too, so changing the text affects both
// kinds of spawned object.
constexpr uint64_t kStyleKey = HashName64("companion style");
constexpr uint64_t kModeKey = HashName64("companion mode");
constexpr uint64_t kSourceKey = HashName64("companion source");
constexpr uint64_t kAuxiliaryPlacementKey = HashName64("auxiliary placement");
constexpr uint64_t kAuxiliaryFlagsKey = HashName64("auxiliary flags");
// The definition key an owner's names fall back to.
constexpr uint64_t kDefaultDefinitionKey = HashName64("participant definition");
// The formatted text is hashed into a resource key: a kind named "abc" asks for the hash of
// "participant/abc".
constexpr const char* kResourceNamePattern = "participant/%s";
// Auxiliary flag bits.
constexpr uint32_t kAuxiliaryPlacementAllowed = 0x1;
constexpr uint32_t kAuxiliaryDefinitionBit = 0x2;
constexpr uint32_t kAuxiliaryBit = 0x4;

// A resource of service 11 held while the participant keeps it.
class HeldResource final : public CountedResource {
public:
    // The constructor requests the key and the destructor releases the same one, so the request
    // lasts exactly as long as this object, which its last counted reference deletes.
    explicit HeldResource(uint64_t key) : key_(key) { Resource::RequestDefault(key_, 0); }
    ~HeldResource() override { Resource::Release(key_, 0, 0); }

private:
    uint64_t key_;
};

// Hiding needs three things at once: a filter in force, a live owner and an owner outside the
// allowed set. A participant without a live owner is therefore not hidden.
bool SelectionHides(const EntityHandle& owner) {
    return EventSelectionFilter != 0 && owner.IsLive() && !EntityIdSet::Allows(owner);
}

bool IsParticipantCarrier(const WorldEntity* entity) {
    return entity != nullptr && const_cast<WorldEntity*>(entity)->GetFamilyBEntity() != nullptr;
}

}  // namespace

// The handle is emptied first, so each early return, and a spawn that yields nothing, leaves the
// caller with an empty handle. The result is `out` itself in every case, so success has to be read
// from the handle.
EntityHandle* FamilyBEntity::SpawnCompanion(EntityHandle* out, uint64_t companionKey) {
    *out = EntityHandle{};
    if (companionKey == 0 || companionDefinitionKey == 0) return out;
    const bool suppressed =
        (settings != nullptr && (settings->flagByte & 0x01) != 0) || SelectionHides(owner);
    const CompanionDefinition* record = FindCompanionDefinition(companionDefinitionKey);
    if (record == nullptr || suppressed) return out;
    WorldEntity* source = World::FindEntityById(companionSourceId);
    // A source that carries no family-B entity is treated like a missing one, because the style
    // and mode below are meant to be taken from another participant.
    if (!IsParticipantCarrier(source)) source = nullptr;
    // The key must name a class the engine can describe.
    if (TypeRegistry::Find(companionKey) == nullptr) return out;
    SpawnParams params;
    SpawnParams::ConstructWithOwner(&params, companionKey, WorldGroup::Entities);
    SpawnParams::Init(&params, 0);
    params.duration = kDefaultSpawnDuration;
    SpawnParameterSet& set = params.parameters;
    if ((record->flags & 0x01) != 0) SpawnParameterSet::Set(&set, kPlacementKey, TypedValue::MakeInt(3));
    if (source == nullptr) {
        // Without a source the spawn gets this flag instead, and the source, style and mode
        // parameters stay unset.
        params.flags |= 0x1;
    } else {
        uint64_t style = companionVariantKey;
        for (uint64_t variant : kThirdStyleVariants)
            if (style == variant) style = kThirdStyle;
        uint8_t variant = 0;
        // A restyle counts only when the source offers the style and the variant found differs
        // from the reference one.
        const bool restyled =
            EntityStyles::FindVariant(source, style, &variant) && variant != EntityStyles::ReferenceVariant();
        // Mode 2 wins whenever the source is restyled. Otherwise the mode depends on the key as it
        // was assigned, not on the replaced style: key 0 gives 1, while a key from the third-style
        // list whose variant is not found gives 3.
        const int32_t mode = restyled ? 2 : companionVariantKey == 0 ? 1 : 3;
        SpawnParameterSet::Set(&set, kSourceKey, TypedValue::MakeHandle(source->GetHandle()));
        SpawnParameterSet::Set(&set, kStyleKey, TypedValue::MakeKey(style));
        SpawnParameterSet::Set(&set, kModeKey, TypedValue::MakeInt(mode));
    }
    if (WorldEntity* spawned = SpawnEntity(&params, nullptr)) *out = spawned->GetHandle();
    return out;
}

// Takes the kind record first, then the owner's resource record, and at last settles the held
// resource, since that step needs the outcome of both. The kind flag and the timer are reset up
// front so that nothing of the former kind survives when no record is chosen.
void FamilyBEntity::AssignDefinition(uint64_t key, int32_t) {
    configFlags &= static_cast<uint8_t>(~kKindFlag);
    timerValue = 0.0f;
    bool changed = false;
    bool keep = false;
    if (const FamilyB::KindRecord* record = ChooseKindRecord(key)) {
        const uint64_t old = definitionKey;
        settings = record;
        // The stored key is the chosen record's own, which may differ from the key passed in;
        // `changed` compares it with the former one.
        definitionKey = record->memberKey;
        timerValue = record->value;
        if ((record->flagByte & 0x01) != 0) configFlags |= kKindFlag;
        // Called once the settings, key, timer value and kind flag are all in place, so the
        // handler sees the new kind complete.
        OnSettingsChanged();
        changed = record->memberKey != old;
    } else {
        // `changed` stays false here, yet a held resource is still let go: without settings `keep`
        // cannot become true, and the release below also runs on that.
        definitionKey = 0;
        settings = nullptr;
    }
    const WorldEntity* ownerEntity = owner.ResolveAndTouch();
    const OwnerResourceRecord* resource = ownerEntity != nullptr ? ownerEntity->GetResourceRecord() : nullptr;
    resourceRecord = resource != nullptr ? reinterpret_cast<void*>(resource->word) : nullptr;
    resourceRecordFlag = resource != nullptr ? resource->flag : 0;
    if (resource != nullptr && settings != nullptr) {
        // The owner's time adds to the kind's value: a record value of 2.0 and an owner time of
        // 0.5 give 2.5.
        timerValue += resource->time;
        keep = resource->keep != 0 || settings->keep != 0;
        // The first key that is not 0 wins, in the order start property, owner's resource record,
        // kind default.
        const uint64_t idle = startPropertyKey != 0 ? startPropertyKey
                              : resource->key != 0  ? resource->key
                                                    : settings->defaultKey;
        if (idle != idleRequestKey) {
            // Stored before the performance is stopped, so code run by the stop already finds the
            // new idle request. An unchanged key leaves a running performance alone.
            idleRequestKey = idle;
            if (IsBusy()) StopPerformance();
        }
    } else {
        idleRequestKey = 0;
    }
    if (changed || !keep) CountedResource::ReleaseField(&resourceA);
    // With the kind unchanged and a resource already held, neither step runs and the hold
    // continues without a gap. The null test lets a later call try again after a failed
    // allocation.
    if (keep && (changed || resourceA == nullptr) && ownerEntity != nullptr && settings != nullptr &&
        settings->name != nullptr && settings->name[0] != '\0') {
        // The prefix takes 12 of the 127 usable characters, so a kind name has 115 before it is
        // cut, and the hash is taken from the cut text.
        char name[128];
        std::snprintf(name, sizeof(name), kResourceNamePattern, settings->name);
        CountedResource::ReleaseField(&resourceA);
        // The last release deletes a counted resource, so it comes from the same allocator.
        resourceA = new (std::nothrow) HeldResource(HashName64(name));
    }
}

bool FamilyBEntity::AssignFromOwnerRecord(const OwnerResourceRecord* record) {
    // Rejected before anything is touched, so the caller can still fall back to the owner's names.
    if (record == nullptr || record->name == nullptr) return false;
    if (sequencer != nullptr) sequencer->key = record->key;
    NameReferenceTable::Acquire(record->name, false);
    AssignDefinition(record->key, 1);
    name.Format("%s", record->name);
    // Tells the destructor to release the name reference. It does so by the text stored in `name`,
    // so that text must stay the one acquired above.
    stateFlags |= kStreamedNameFlag;
    return true;
}

void FamilyBEntity::AssignFromOwnerNames(WorldEntity* entity) {
    EventLockScope lock;
    struct Search {
        const PooledHashMap* aliases;
        uint64_t key;
    } search{&GetEventServiceShared()->aliasIndex, kDefaultDefinitionKey};
    // The callback answers true to go on and false to stop, so the first name whose alias has a
    // definition key decides. Names without a usable alias are passed over, and if none fits, the
    // default key set above remains. The lambda captures nothing and gets its state through the
    // context pointer.
    EntityNameSets::ForEachName(
        entity,
        [](const char* text, void* context) {
            auto* state = static_cast<Search*>(context);
            const PooledHashNode* found = PooledHashMap::Find(state->aliases, HashName64(text));
            if (found == nullptr || found == state->aliases->sentinel) return true;
            const auto* alias =
                reinterpret_cast<const AliasRecord*>(static_cast<const PooledWordNode*>(found)->value);
            if (alias == nullptr || alias->definitionKey == 0) return true;
            state->key = alias->definitionKey;
            return false;
        },
        &search);
    AssignDefinition(search.key, 1);
}

// False does not mean failure: it says the definition came from the owner's names, or from the
// default key, instead of its resource record.
bool FamilyBEntity::AssignFromOwner(WorldEntity* ownerEntity) {
    if (ownerEntity != nullptr && AssignFromOwnerRecord(ownerEntity->GetResourceRecord())) return true;
    AssignFromOwnerNames(ownerEntity);
    return false;
}

void FamilyBEntity::SpawnFromRecentKey(uint64_t key) {
    EventLockScope lock;
    const ResponseDefinition* definition = FindResponseDefinition(key);
    const DefinitionEntry* entry =
        definition != nullptr ? FindDefinitionEntry(definition, definitionKey) : nullptr;
    // An entry with several details is ambiguous here, so just an entry with exactly one starts an
    // auxiliary.
    if (entry == nullptr || entry->detailCount != 1 || entry->details == nullptr) return;
    const DefinitionDetail& detail = entry->details[0];
    if (IsKeyListed(detail.key, definition->flags)) return;
    const char* text = detail.text != nullptr ? detail.text : "";
    // An auxiliary already playing the same presenter is kept, so a repeated key does not restart
    // it. The cast relies on this handle being filled below with a presenter.
    if (const auto* playing = static_cast<const SpawnedPresenter*>(auxiliary.Resolve());
        playing != nullptr && std::strncmp(playing->presenterName, text, sizeof(playing->presenterName)) == 0)
        return;
    ReleaseAuxiliary();
    uint64_t style = styleKeys[0] != 0 ? styleKeys[0] : kAuxiliaryDefaultStyle;
    SpawnParams params;
    SpawnParams::ConstructWithOwner(&params, SpawnedPresenter::kClassKey, WorldGroup::Presenters);
    SpawnParams::Init(&params, 0);
    uint32_t flags = kAuxiliaryBit | kAuxiliaryPlacementAllowed;
    if (definition->HasFlag(5)) flags |= kAuxiliaryDefinitionBit;
    // The hold flag outranks the definition: a held participant gets 64 even when definition flag
    // 15 is set, which otherwise gives 255; the rest get 1. The flags above work out as 5, or 7
    // with definition flag 5.
    const int32_t placement = (configFlags & kHoldFlag) != 0 ? 64 : definition->HasFlag(15) ? 255 : 1;
    SpawnParameterSet::Set(&params.parameters, kAuxiliaryFlagsKey,
                           TypedValue::MakeInt(static_cast<int32_t>(flags)));
    SpawnParameterSet::Set(&params.parameters, kAuxiliaryPlacementKey, TypedValue::MakeInt(placement));
    SpawnParameterSet::Set(&params.parameters, kStyleKey, TypedValue::MakeKey(style));
    auto* spawned = static_cast<SpawnedPresenter*>(SpawnEntity(&params, nullptr));
    if (spawned == nullptr) return;
    std::snprintf(spawned->presenterName, sizeof(spawned->presenterName), "%s", text);
    auxiliary = spawned->GetHandle();
}
