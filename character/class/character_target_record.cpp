// A character's record about a target: who submitted it, of what kind, with which flags, and
// where the target stands, handed to the character's knowledge.

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/actors/frame_relations.h"
#include "engine/world/entity_now.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "options/game_clock.h"

namespace {

// Bits of the record's first flag byte a submission writes.
constexpr uint8_t kExtra0Bit = 1u << 0;
constexpr uint8_t kFlagCBit = 1u << 3;
constexpr uint8_t kFlagBBit = 1u << 4;
constexpr uint8_t kMarkBit = 1u << 5;
constexpr uint8_t kExtra1Bit = 1u << 6;
constexpr uint8_t kPointBBit = 1u << 7;
// Bits of its second flag byte.
constexpr uint8_t kPointBGiven = 1u << 0;
constexpr uint8_t kExtra2Bit = 1u << 1;
constexpr uint8_t kExtra3Bit = 1u << 2;

const TargetExtraRecord& DefaultExtraRecord() {
    static const TargetExtraRecord record{};
    return record;
}

constexpr int32_t kNoStampKind = 4;
// How long a target stays freshly targeted in the engine's tracked-entity table.
constexpr GameTime kTargetStampSpan = 0x12c00000000;

// A type-X target's entry in the tracked-entity table takes the time it stays fresh until.
void StampTrackedTarget(const EntityHandle& target, GameTime now) {
    RwLock* lock = GetTrackedEntityTableLock();
    lock->LockExclusive();
    TrackedEntityRecord* table = GetTrackedEntityTable();
    for (int32_t i = 0; i < kTrackedEntityCount; ++i) {
        if (!(table[i].handle == target)) continue;
        table[i].time = now + kTargetStampSpan;
        break;
    }
    lock->UnlockExclusive();
}

uint8_t BitIf(bool on, uint8_t bit) {
    return on ? bit : 0;
}

HandleAndTransform PointPlacement(const EntityHandle& handle, const Vec4& point) {
    HandleAndTransform placement;
    HandleAndTransform::Init(&placement);
    placement.handle = handle;
    Transform::SetPosition(&placement.transform, point);
    return placement;
}

// The probe position and world transform of the target, or of the entity it is linked to.
HandleAndTransform TargetPlacement(WorldEntity* target, const EntityHandle& handle) {
    WorldEntity* placed = target;
    if (const Character* character = Character::CastAny(target)) {
        if (WorldEntity* linked = character->linkedHandle.Resolve()) placed = linked;
    }
    HandleAndTransform placement;
    HandleAndTransform::Init(&placement);
    placement.handle = handle;
    if (placed == nullptr) return placement;
    placement.transform = placed->transform;
    if (const Character* character = Character::CastAny(placed)) {
        Vec4 probe;
        placement.transform.position = *character->GetProbePosition(&probe);
    }
    return placement;
}

}  // namespace

bool Character::SubmitTargetRecord(Character* character, const EntityHandle& target, int32_t kind,
                                   const TargetRecordOptions* options, const TargetExtraRecord* extra,
                                   std::source_location loc) {
    const TargetExtraRecord& e = extra != nullptr ? *extra : DefaultExtraRecord();
    WorldEntity* x = target.Resolve();
    // Without a live target or a point there is nowhere to place the record.
    if (x == nullptr && e.pointA == nullptr) return false;
    if (CharacterVariantB::IsTypeX(x) && options != nullptr && options->stampTarget != 0 &&
        kind != kNoStampKind && character != nullptr && GetCoordinator(character) != nullptr)
        StampTrackedTarget(target, GetGameClock().now);
    TrackedRecordB record(loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name());
    if (character != nullptr) record.perception.sourceHandle = character->GetHandle();
    record.kind = kind;
    record.perception.subjectHandle = target;
    record.referenceHandle = e.extraHandle;
    record.extraWord = e.extraWord;
    record.tagByte = options != nullptr ? static_cast<uint8_t>(options->tagValue & 0xff) : 0;
    record.valueC = options != nullptr ? options->valueC : 0;
    if (character != nullptr) record.Stamp(NowOf(character));
    const bool pointB = e.pointB != nullptr;
    record.flags = static_cast<uint8_t>(
        BitIf(options != nullptr && options->setMarkFlag != 0, kMarkBit) |
        BitIf((e.extra0 & 1) != 0, kExtra0Bit) | BitIf((e.extra1 & 1) != 0, kExtra1Bit) |
        BitIf(options != nullptr && options->flagB != 0, kFlagBBit) |
        BitIf(options != nullptr && options->flagC != 0, kFlagCBit) | BitIf(pointB, kPointBBit));
    record.flags2 =
        static_cast<uint8_t>(BitIf(pointB, kPointBGiven) | BitIf((e.extra2 & 1) != 0, kExtra2Bit) |
                             BitIf((e.extra3 & 1) != 0, kExtra3Bit));
    if (pointB) record.reportedPosition = PointPlacement(target, *e.pointB);
    record.perception.lastPosition =
        e.pointA != nullptr ? PointPlacement(target, *e.pointA) : TargetPlacement(x, target);
    if (character == nullptr || character->knowledge == nullptr) return false;
    character->knowledge->Perceive(&record);
    return true;
}
