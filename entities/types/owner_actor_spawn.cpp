// The owner actor's spawn-time set-up: from its creation record alone, or as the successor of
// the live character the record names, which it takes over from and which leaves the world.

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "engine/actors/attachment_list.h"
#include "engine/actors/build_record.h"
#include "engine/actors/carried_objects.h"
#include "engine/actors/targetable_record.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/data/definition_store.h"
#include "engine/memory/memory.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_channels.h"
#include "engine/world/handle_replacement.h"
#include "engine/world/world.h"
#include "entities/types/character_hooks.h"
#include "entities/types/entity_request_slots.h"
#include "entities/types/owner_actor_entity.h"
#include "options/flag_table.h"

namespace {

// The probe starts this far above the entity, so ground level with its origin or slightly above it
// can still be hit.
constexpr float kGroundDropRise = 0.5f;
constexpr float kGroundDropDistance = 5.0f;
// The cast keeps the low 32 bits of the constant, 0xde06007a.
constexpr uint32_t kGroundDropFilter = static_cast<uint32_t>(0x261de06007a);
const Vec4 kDown{0.0f, -1.0f, 0.0f, 0.0f};
// Labels of the physics parts: a successor's and a plain spawn's.
constexpr uint64_t kSuccessorPartLabel = HashTypeName("OwnerActorSuccessorPart");
constexpr uint64_t kPlainPartLabel = HashTypeName("OwnerActorPart");
// Integer division: a spawn with 7 parts adds 1 to the statistic, one with 3 parts adds 0.
constexpr int32_t kPartStatisticDivisor = 4;
constexpr uint64_t kSecondStageWordKey = 0x6a32481aedcd8b42;
constexpr uint64_t kSecondStageFlagKey = 0xb774e5453fcc0d65;
constexpr uint64_t kTargetEvaluationKey = HashTypeName("OwnerActorTargets");
constexpr int32_t kKindChannel = 7;  // the channel the engine names for 0x3e0611622963e8a8
constexpr float kKindChannelValue = 1.0f;
constexpr int32_t kSuccessorKeyedSlack = 4;
constexpr int32_t kDefaultKeyedCapacity = 16;

// Bits of the actor flag word (WorldEntity::stateFlags): byte n is the n-th actor flag byte.
constexpr uint64_t kFirstByteBit2 = 1ull << 2;
// Bit 13 is bit 5 of the second byte, since 8 + 5 = 13; the other masks are worked out the same
// way.
constexpr uint64_t kSecondByteBit5 = 1ull << 13;
constexpr uint64_t kThirdByteBit2 = 1ull << 18;
constexpr uint64_t kFourthByteBit5 = 1ull << 29;
constexpr uint64_t kFifthByteBit3 = 1ull << 35;
constexpr uint64_t kBits48And49 = 3ull << 48;

// Process-wide tallies. Each pass through SetUp raises either g_setUps or g_refused by one; a
// successor that completes raises g_successors as well as g_setUps.
std::atomic<int32_t> g_setUps{0};
std::atomic<int32_t> g_successors{0};
std::atomic<int32_t> g_refused{0};
std::atomic<int32_t> g_partStatistic{0};

std::string DescribeOwnerActors() {
    const OwnerActorCounts c = GetOwnerActorCounts();
    return std::to_string(c.setUps) + " set up, " + std::to_string(c.successors) + " successors, " +
           std::to_string(c.refused) + " refused, " + std::to_string(c.live) + " live";
}

const RunSummary::Registration kOwnerSummary{"owner actors", &DescribeOwnerActors};

// The values of the creation record's body, the character-slot record, as the set-up reads them.
struct Body {
    // A reference, not a copy: a Body must not outlive the creation record, which may be the
    // fallback record on SetUp's stack.
    const TargetEvalRecord& r;

    uint64_t ActorWord() const { return r.unsavedValue; }
    uint64_t IdentityWord() const { return r.itemIds[0]; }
    // An address inside the record, valid only as long as the record itself.
    const void* PresetRecord() const { return &r.itemIds[1]; }
    uint64_t DefinitionName() const { return r.kindId; }
    uint32_t ModeWord() const { return static_cast<uint32_t>(r.extraValue); }
    uint64_t NameHashWord() const { return r.effectiveName; }
    uint64_t RequestTarget() const { return r.weightedValue; }
    // Copies the bytes instead of casting the pointer, so neither the alignment nor the declared
    // type of engineValues matters.
    uint64_t WordAfterIdentity() const {
        uint64_t word;
        std::memcpy(&word, r.engineValues, sizeof(word));
        return word;
    }
    const void* IdentityBlock() const { return &r.source; }  // the 64 bytes from the source on
    uint32_t KindWord() const { return r.typeValue; }
    float RequestLevel() const { return r.weight; }
    // Any index other than 0 or 1 gives attribute6, so callers keep to 0 to 2.
    float Channel(int32_t i) const { return i == 0 ? r.attribute4 : i == 1 ? r.attribute5 : r.attribute6; }
    uint8_t OptionByte(int32_t i) const { return i == 0 ? r.team : i == 1 ? r.flagA : r.copiedByte; }
    bool OwnedObjectSwitch() const { return r.stateStored != 0; }
    bool TargetEvaluationSwitch() const { return r.filled != 0; }
    uint8_t PresetLevel() const { return r.itemCount; }
    // The field also carries a switch in bit 0x80, so the count is read through a mask.
    int32_t PartPoseCount() const { return r.entryCount & TargetEvalRecord::kEntryCountMask; }
    bool ExtraPhysicsStep() const { return (r.entryCount & 0x80) != 0; }
    uint8_t FlagByte() const { return r.stateCode; }
    // Does not check i. SetUp refuses records with too many poses before it calls this, which
    // keeps i inside the entries.
    Transform PartPose(int32_t i) const {
        const TargetEvalRecord::CarriedEntry& e = r.entries[i];
        return Transform{e.first, Quat{e.second.x, e.second.y, e.second.z, e.second.w}};
    }
};

// The owned object's mode: 2 for a non-zero mode word, else 6 plus the kind's step.
int32_t OwnedMode(uint32_t modeWord, uint32_t kind) {
    if (modeWord != 0) return 2;
    const int32_t step = kind == 4 ? 1 : kind == 5 ? 3 : (kind == 7 || kind == 8) ? 9 : 0;
    return 6 + step;
}

// The source's build as its appearance hands it over: the parts of its body part list, else
// those of its definition.
void SourceBuild(const WorldEntity* source, BuildRecord* record) {
    BuildRecord::Construct(record);
    record->definition = source->definitionName;
    record->name = source->nameHash;
    record->scriptId = source->scriptId;
    // An empty part list counts as no list and falls through to the definition.
    if (source->physicsParts != nullptr && source->physicsParts->count > 0) {
        for (int32_t i = 0; i < source->physicsParts->count; ++i)
            BuildRecord::AddPart(record, source->physicsParts->parts[i].name);
        return;
    }
    // Passes zeros where a plain spawn passes its two build words: the source's identity decides
    // the build, not the creation record's words.
    BuildRecord::BuildFromDefinition(record, source->definitionName, source->scriptId, 0, 0,
                                     source->nameHash);
}

// The source's carried objects that `takes` picks go to the successor, from the last one back
// (each leaves the source's list as it goes).
void HandOverCarried(WorldEntity* source, OwnerActorEntity* successor, bool (*takes)(const CarriedObject*)) {
    // Walking backwards keeps the indexes still to be visited valid: once object 2 of three has
    // left, objects 0 and 1 are where they were. The null check comes first because the predicates
    // dereference the object.
    for (int32_t i = CarriedObjects::Count(source) - 1; i >= 0; --i) {
        CarriedObject* object = CarriedObjects::At(source, i);
        if (object != nullptr && takes(object)) object->Reown(successor, 0);
    }
}

bool IsOfHandOverClass(const CarriedObject* object) {
    return IsOfClass(object->typeRecord, CarriedObject::HandOverClass());
}

bool IsSuccessorRecordObject(const CarriedObject* object) {
    return object->typeHash == OwnerActorEntity::kCarriedRecordType &&
           object->kind == OwnerActorEntity::kCarriedRecordKind;
}

// A part list of the named parts, all at the entity's place; false when memory ran out.
bool MakePartList(OwnerActorEntity* entity, int32_t count, const uint64_t* names) {
    if (count <= 0) return false;
    auto* list = static_cast<BodyPartList*>(MemAlloc(sizeof(BodyPartList)));
    auto* parts = static_cast<BodyPart*>(MemAlloc(static_cast<size_t>(count) * sizeof(BodyPart)));
    if (list == nullptr || parts == nullptr) {
        if (list != nullptr) MemFree(list, sizeof(BodyPartList));
        if (parts != nullptr) MemFree(parts, static_cast<size_t>(count) * sizeof(BodyPart));
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The allocation is raw memory, so each part is constructed in place before its fields are
        // set.
        new (&parts[i]) BodyPart{};
        parts[i].name = names[i];
        parts[i].transform = entity->transform;
    }
    new (list) BodyPartList{count, parts};
    // ownParts and physicsParts refer to the same list, and ownPartStorage to the array inside it,
    // so the three must be changed together.
    entity->ownParts = list;
    entity->ownPartStorage = parts;
    entity->physicsParts = list;
    return true;
}

// The source's parts hand their poses to the successor's parts of the same name.
void HandOverPhysics(const WorldEntity* source, BodyPartList* list) {
    if (source->physicsParts == nullptr) return;
    for (int32_t i = 0; i < list->count; ++i) {
        const int32_t from = BodyPartList::FindByName(source->physicsParts, list->parts[i].name);
        if (from >= 0) list->parts[i].transform = source->physicsParts->parts[from].transform;
    }
}

// Step 13c: the source's attachments, last first, become the successor's; without an owned
// object each is a dependant while fewer than 32 are stored. The walk ends at 32 dependants,
// and what it did not reach stays on the source's list: taking it off would leave it owned by
// nobody.
void TakeAttachments(OwnerActorEntity* entity, WorldEntity* source) {
    const int32_t n = AttachmentList::Count(source);
    const EntityHandle self = entity->GetHandle();
    int32_t stored = 0;
    // Starts at n so that the removal loop at the end does nothing when the walk visits no index.
    int32_t lowestWalked = n;
    for (int32_t i = n - 1; i >= 0; --i) {
        // The limit counts stored dependants only; with an owned object nothing is stored and the
        // walk runs through the whole list.
        if (entity->ownedObject == nullptr && stored >= OwnerActorEntity::kDependantCount) break;
        lowestWalked = i;
        const EntityHandle attachment = AttachmentList::Get(source, i);
        if (!attachment.IsLive()) continue;
        Attachment::Reattach(attachment, self, Transform{});
        if (entity->ownedObject != nullptr) continue;
        // The slot is the distance from the end of the list: with n = 5, index 4 goes to slot 0
        // and index 3 to slot 1. A handle that is no longer live leaves its slot unwritten, so the
        // filled slots need not be contiguous.
        const int32_t slot = n - 1 - i;
        if (slot < OwnerActorEntity::kDependantCount) {
            // Writes to the dependants go under their lock, held for the single assignment and not
            // across the reattachment.
            entity->dependantsLock.LockExclusive();
            entity->dependants[slot] = attachment;
            entity->dependantsLock.UnlockExclusive();
            ++stored;
        }
    }
    // Removal waits until the walk is over, because the slot numbers are worked out from the
    // original count and indexes. Handles that were not live are dropped from the list here too.
    for (int32_t i = n - 1; i >= lowestWalked; --i) AttachmentList::Remove(source, i);
}

// Step 13l: room for the source's values and four more (16 without any), the source's values
// copied under its lock, then the two keys every successor carries.
void TakeKeyedValues(OwnerActorEntity* entity, WorldEntity* source) {
    LockedKeyVector* from = source != nullptr ? KeyedValuesByHook(source) : nullptr;
    // A source capacity of 20 gives 24. The spare places leave room for the two keys inserted
    // below even when the source's vector is full.
    const uint64_t capacity = from != nullptr ? LockedKeyVector::GetCapacity(from) + kSuccessorKeyedSlack
                                              : static_cast<uint64_t>(kDefaultKeyedCapacity);
    auto* items = static_cast<KeyedValue*>(MemAlloc(capacity * sizeof(KeyedValue)));
    if (items == nullptr) return;
    for (uint64_t i = 0; i < capacity; ++i) new (&items[i]) KeyedValue{};
    LockedKeyVector& own = entity->keyedValueVector;
    own.vector = SortedKeyVector{items, capacity, 0};
    if (from != nullptr) LockedKeyVector::CopyFrom(&own, from);
    SortedKeyInsertResult result;
    // One value serves both insertions: only its tag changes, from Int to Bool, before the second.
    TypedValue zero;
    zero.tag = ValueTag::Int;
    LockedKeyVector::InsertOrAssign(&own, &result, &OwnerActorEntity::kSuccessorKeyA, zero);
    zero.tag = ValueTag::Bool;
    LockedKeyVector::InsertOrAssign(&own, &result, &OwnerActorEntity::kSuccessorKeyB, zero);
}

// Puts the entity on the nearest hit below it and remembers what it stands on. Only the height
// changes; on a miss both position and support object stay as they were.
void DropToGround(OwnerActorEntity* entity) {
    ProbeRayFilter filter;
    ProbeRayFilter::Init(&filter, nullptr);
    // Subtracting the down vector moves the start upwards. An entity at height 10 is probed from
    // 10.5 down to 5.5, that is, 4.5 below its origin.
    const Vec4 start = entity->transform.position - kDown * kGroundDropRise;
    ProbeHit hit;
    if (SpatialScene::CastNearest(start, start + kDown * kGroundDropDistance, kGroundDropFilter, entity,
                                  &hit) &&
        hit.fraction >= 0.0f) {
        entity->supportObject = hit.object;
        entity->transform.position.y = hit.point.y;
    }
    ProbeRayFilter::Destroy(&filter);
}

// Ends a spawn that had already got as far as the hand-over: the source may have given up carried
// objects by then, so it is removed along with the new entity. A plain spawn passes null for the
// source.
void Refuse(SpawnResult* out, int32_t code, WorldEntity* source, OwnerActorEntity* entity) {
    if (source != nullptr) Entity::RequestRemoval(source);
    Entity::RequestRemoval(entity);
    *out = SpawnResult{code, nullptr};
    ++g_refused;
}

}  // namespace

void OwnerActorEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    SetUp(this, out, params);
}

// Fills the entity from the creation record, builds its part names from the source or the
// definition, runs the base set-up, then either takes over from the source or places a plain
// spawn. Physics parts, the second stage and the channels follow. The source stays in the world
// until its last value has been read. On success the result is that of the base set-up; a refusal
// returns its own code and a null entity.
SpawnResult* OwnerActorEntity::SetUp(OwnerActorEntity* e, SpawnResult* out, const SpawnParameterSet* params) {
    OwnerCreationRecord fallback;
    const auto* c =
        params != nullptr ? static_cast<const OwnerCreationRecord*>(params->creationRecord) : nullptr;
    // Without a creation record the defaults are used, with the definition taken from the
    // parameter set under its key or, failing that, from the set's name.
    if (c == nullptr) {
        OwnerCreationRecord::InitDefault(&fallback);
        fallback.body.kindId =
            SpawnParameterSet::GetU64(params, kDefinitionKey, params != nullptr ? params->name : 0);
        c = &fallback;
    }
    const Body b{c->body};
    // A record of 32 part poses or more would write past the part poses: refuse it before
    // anything is taken from the source.
    if (b.PartPoseCount() >= TargetEvalRecord::kEntryCount) {
        LogToChannel(1, "owner actor %016llx: %d part poses, at most 31; the spawn is refused",
                     static_cast<unsigned long long>(e->nameHash), b.PartPoseCount());
        *out = SpawnResult{kTooManyPartPoses, nullptr};
        ++g_refused;
        return out;
    }

    // 1-2: the entity from the record.
    e->lineageFlag = 0;
    e->successorFlag = 0;
    if (e->dependantBlock != nullptr) std::memset(e->dependantBlock, 0, kDependantBlockSize);
    // The old owned object has to go before the pointer is cleared. The null also matters later:
    // TakeAttachments stores dependants only for an entity without an owned object.
    OwnedObject::Release(e->ownedObject);
    e->ownedObject = nullptr;
    e->stateBytes[0] = 0;
    e->stateBytes[1] = 1;
    e->definitionName = b.DefinitionName();
    e->buildWords[0] = c->body.kindParamA;
    e->buildWords[1] = c->body.kindParamB;
    e->buildCount = 0;
    e->stampSource = 0;
    e->identityWord = b.IdentityWord();
    // Stands in until the distance to the player is measured; a spawn refused before that keeps
    // it.
    e->spawnDistance = FLT_MAX;
    e->spawnWord = c->spawnWord;
    e->successorFlag = c->successorFlag;
    // The numbering is shifted by one: the record's option bytes 1 and 2 land in optionBytes 0 and
    // 1, while byte 0 goes to optionValue.
    e->optionBytes[0] = b.OptionByte(1);
    e->optionBytes[1] = b.OptionByte(2);
    e->nameHashWord = b.NameHashWord();
    std::memcpy(e->identityBlock, b.IdentityBlock(), sizeof(e->identityBlock));
    e->modeWord = b.ModeWord();
    // Must follow the block copy, which would otherwise overwrite this first element.
    e->identityBlock[0] = e->modeWord;
    e->wordAfterIdentity = b.WordAfterIdentity();
    e->kindWord = b.KindWord();
    e->flagByte = b.FlagByte();
    e->activeByte = 1;
    e->flagTable = c->body.persistBlock;
    FlagTable::ClearUnflaggedEntries(&e->flagTable);
    e->actorLinkWord = b.ActorWord();
    e->optionValue = b.OptionByte(0);

    // 3-5: the source, when it lives, and the build record.
    WorldEntity* s = c->source.Resolve();
    // A record that names the entity itself is handled as a plain spawn; otherwise the entity
    // would hand over to itself and then be removed as its own source.
    if (s == e) s = nullptr;
    // Owned by this function: each return between here and the making of the part list has to free
    // it.
    auto* build = static_cast<BuildRecord*>(MemAlloc(sizeof(BuildRecord)));
    if (build == nullptr) {
        *out = SpawnResult{kNoBuild, nullptr};
        ++g_refused;
        return out;
    }
    if (s != nullptr) {
        HandOverCarried(s, e, &IsOfHandOverClass);
        e->actorLinkWord = 0;
        // A successor is built from what the source is now, and the identity and name words set
        // from the record above are replaced by the source's.
        SourceBuild(s, build);
        e->identityWord = s->scriptId;
        e->buildCount = build->count;
        e->secondaryEntity = s->GetHandle();
        e->nameHashWord = EffectiveNameHashByHook(s);
        // Replaces one bit and keeps the rest: the mask clears the entity's bit 2, then the
        // source's bit 2 is merged in.
        e->stateFlags = (e->stateFlags & ~kFirstByteBit2) | (s->stateFlags & kFirstByteBit2);
        // A source that is not an ActorEntity leaves stampSource at the 0 set earlier.
        if (const ActorEntity* actor = ActorEntity::Cast(s))
            e->stampSource = static_cast<uint64_t>(actor->stamp);
        e->pace = s->pace;
    } else {
        e->actorLinkWord = 0;
        BuildRecord::BuildFromDefinition(build, e->definitionName, e->scriptId, e->buildWords[0],
                                         e->buildWords[1], e->nameHash);
        e->buildCount = build->count;
    }

    // 6-7.
    if (e->buildCount == 0) {
        MemFree(build, sizeof(BuildRecord));
        Entity::RequestRemoval(e);
        *out = SpawnResult{kNoBuild, nullptr};
        ++g_refused;
        return out;
    }
    SpawnResult stepResult;
    // The qualified name calls the base version directly. A plain SpawnInit call would come back
    // to this class's override, and so to SetUp, without end. A result code of 1 or more means
    // failure.
    e->WorldEntity::SpawnInit(&stepResult, params);
    if (stepResult.code >= 1) {
        MemFree(build, sizeof(BuildRecord));
        Refuse(out, stepResult.code, s, e);
        out->code = stepResult.code;
        return out;
    }

    // 8-11: the distance to the player's character, the hand-over of the actor state, the
    // target record.
    const WorldEntity* player = GetPlayerCharacter();
    // Without a player the distance is measured from the origin: an entity at (3, 0, 4) gets 5. It
    // uses the entity's transform as it is now, before a source's place or a ground drop changes
    // it.
    const Vec4 to = player != nullptr ? player->transform.position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    e->spawnDistance = Length3(e->transform.position - to);
    if (s != nullptr) {
        // Bits 13, 48 and 49 come from the source; all others keep what the base set-up left.
        e->stateFlags = (e->stateFlags & ~(kSecondByteBit5 | kBits48And49)) |
                        (s->stateFlags & (kSecondByteBit5 | kBits48And49));
        HandOverCarried(s, e, &IsSuccessorRecordObject);
    }
    if (e->attachedState != nullptr) e->attachedState->IsValid();
    // Running out of memory here does not end the spawn: the entity goes on without a target
    // record, which is why the segment copy below tests for one.
    if (auto* record = static_cast<TargetableRecord*>(MemAlloc(sizeof(TargetableRecord)))) {
        TargetableRecord::Construct(record);
        record->owner = e->GetHandle();
        e->targetable = record;
        Entity::AttachTargetable(e, record);
        if (player != nullptr) PlayerTargets::Add(player, record);
    }

    // 12: the owned object.
    if (b.OwnedObjectSwitch()) {
        auto* aux = new OwnerAuxObject;
        aux->mode = OwnedMode(e->modeWord, e->kindWord);
        aux->level = b.PresetLevel();
        aux->bound = e->GetHandle();
        // At level 0 the preset and the active mark keep the values the object was constructed
        // with.
        if (aux->level > 0) {
            aux->preset = b.PresetRecord();
            aux->active = 1;
        }
        e->ownedObject = aux;
    }

    // 13: the successor takes over from its source.
    if (s != nullptr) {
        e->nameHash = s->nameHash;
        e->scriptId = s->scriptId;
        // Has to be settled before the part list is made, since MakePartList puts the parts at the
        // entity's transform. The ground drop of a plain spawn stands in this branch's counterpart
        // for the same reason.
        e->transform = s->transform;
        if (e->targetable != nullptr) TargetableRecord::CopySegments(e->targetable, Entity::GetTargetable(s));
        TakeAttachments(e, s);
        e->lastDependant.Clear();
        HandleReplacement::ReplaceEverywhere(s->GetHandle(), e->GetHandle());
        // Can only switch the option on: without the source's bit, the value from the record
        // stays.
        if ((s->stateFlags & kThirdByteBit2) != 0) e->optionBytes[0] = 1;
        TakeKeyedValues(e, s);
        // The source's bit 29 sets both flags; without it, successorFlag keeps the record's value.
        e->lineageFlag = (s->stateFlags & kFourthByteBit5) != 0 ? 1 : 0;
        if (e->lineageFlag != 0) e->successorFlag = 1;
        HandleReplacement::ReplaceEverywhere(s->GetHandle(), e->GetHandle());
    } else {
        // 14: the ground drop and the request slot of a spawn on its own.
        if (c->groundDropFlag != 0) DropToGround(e);
        // A request needs both a target id and a level above zero. A successor files none,
        // whatever its record says.
        if (b.RequestTarget() != 0 && b.RequestLevel() > 0.0f) {
            EntityRequest request{};
            request.target = e->GetHandle();
            request.targetId = b.RequestTarget();
            request.strength = b.RequestLevel();
            request.effectParameter = 0.0f;
            request.probeIndex = -1;
            if (EntityRequestSlots* slots = GetEntityRequestSlots()) EntityRequestSlots::Add(slots, request);
        }
    }

    // 15-18: ticks, the physics part list and the part poses.
    Entity::SetTickMode(e, 3);
    const auto* definition = static_cast<const OwnerPhysicsDefinition*>(c->physicsDefinition);
    // A physics definition takes precedence over the build's part names. An empty one makes
    // MakePartList return false, and the spawn is refused instead of falling back to the build.
    const bool made = definition != nullptr ? MakePartList(e, definition->count, definition->parts)
                                            : MakePartList(e, build->count, build->parts);
    MemFree(build, sizeof(BuildRecord));
    if (!made || e->physicsParts == nullptr) {
        Refuse(out, kNoPhysicsParts, s, e);
        return out;
    }
    BodyPartList* parts = e->physicsParts;
    if (s != nullptr) HandOverPhysics(s, parts);
    const uint64_t label = c->source.IsLive() ? kSuccessorPartLabel : kPlainPartLabel;
    for (int32_t i = 0; i < parts->count; ++i) {
        parts->parts[i].reactionName = label;
        BodyPartList::ResetPart(parts, i);
    }
    g_partStatistic.fetch_add(parts->count / kPartStatisticDivisor);
    // Poses are matched by index, not by name as in the hand-over from the source. With 5 poses
    // and 3 parts the last two poses are dropped; with 2 poses the third part keeps its transform.
    const int32_t poses = std::min(b.PartPoseCount(), parts->count);
    for (int32_t i = 0; i < poses; ++i) {
        BodyPart::SetTargetPose(&parts->parts[i], b.PartPose(i));
        BodyPart::SetVelocities(&parts->parts[i], Vec4{}, Vec4{});
    }

    // 19-20: the definition store's place and the second stage.
    if (c->service6Key != 0) {
        if (const DefinitionLocator* locator = DefinitionStore::Find(c->service6Key))
            e->transform = locator->transform;
    }
    uint64_t secondStageWord = c->secondStageWord;
    uint8_t secondStageFlag = c->secondStageFlag;
    // Word and flag are replaced as a pair: when the record's word is zero its flag is ignored
    // too, and both come from the parameter set.
    if (secondStageWord == 0) {
        secondStageWord = SpawnParameterSet::GetU64(params, kSecondStageWordKey, 0);
        secondStageFlag = SpawnParameterSet::GetBool(params, kSecondStageFlagKey, false) ? 1 : 0;
    }

    // 22-26: the attachment hand-over, the link, the physics state, the source's removal.
    if (s != nullptr) HandOverAttachments(e, s);
    e->linkObject = nullptr;
    // A plain spawn gets 1; a successor gets the source's bit 35.
    e->linkFlag = s != nullptr ? ((s->stateFlags & kFifthByteBit3) != 0 ? 1 : 0) : 1;
    // The whole || expression selects the value. It is 3 only when the record's physics state flag
    // is set and the second stage lacks its word or its flag; a non-zero word with a set flag
    // gives 2 in any case.
    e->physicsState = (secondStageWord != 0 && secondStageFlag != 0) || c->physicsStateFlag == 0 ? 2 : 3;
    if (s != nullptr) {
        // The reads of the source stand above this point; new hand-over steps belong before it.
        s->stateFlags |= kRemovalPending;
        Entity::RequestRemoval(s);
        ++g_successors;
    }
    e->counterWord = 0;
    e->stampWord = 0;

    // 27-30: target evaluation, the kind's channel, the channel values.
    if (b.TargetEvaluationSwitch()) {
        // The loop runs over a copy, so changes the evaluation may make to the entity's own table
        // cannot disturb it. Zero fields are skipped.
        TargetEvalRecord::PersistBlock copy = e->flagTable;
        const bool noExtraBlock = c->body.hasExtraBlock == 0;
        for (int64_t field : copy.values) {
            if (field != 0)
                EvaluateTargets(field, e, noExtraBlock, kTargetEvaluationKey, nullptr, 1, nullptr, 1);
        }
    }
    if (e->kindWord == 5) Entity::SetChannelValue(e, kKindChannel, kKindChannelValue, 0);
    // The record's three values go to channels 4, 5 and 6, so they do not overwrite channel 7 set
    // for kind 5.
    for (int32_t i = 0; i < 3; ++i) Entity::SetChannelValue(e, 4 + i, b.Channel(i), 0);

    ++g_setUps;
    *out = stepResult;
    return out;
}

// Each counter is loaded on its own, so while spawns are running the numbers need not belong to
// one moment.
OwnerActorCounts GetOwnerActorCounts() {
    return {g_setUps.load(), g_successors.load(), g_refused.load(), OwnerActorEntity::LiveCount()};
}

// The live count comes from the class and is not affected by this reset.
void ResetOwnerActorCounts() {
    g_setUps = 0;
    g_successors = 0;
    g_refused = 0;
    g_partStatistic = 0;
}
