/*
 * Decides whether an owner notices the subject of a knowledge entry, using the stamps in the
 * owner's component table, the registry's notice radius, the area kept in its knowledge and the
 * subject's heading. The first stamp, while recent, leads to the radius, area and facing tests;
 * otherwise a recent second stamp leaves facing alone to decide. Any missing piece makes the
 * answer false.
 */
#include "knowledge/entries/subject_notice.h"

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/data/registry_entries.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/area_quad.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"

namespace {

// How long after a perception a subject can still be noticed, in seconds.
constexpr double kNoticeWindow = 2.0;
// The axis a rotation about the vertical turns to face along.
constexpr Vec4 kHeadingAxis{0.0f, 0.0f, 1.0f, 0.0f};

bool WithinWindow(GameTime stamp, GameTime now) {
    if (stamp <= kEarliestValidTime) return false;
    return static_cast<double>(now - stamp) * kClockToSeconds <= kNoticeWindow;
}

// The subject turned towards the owner's side of `p`, where the owner knows it to be.
bool FacesTowards(const WorldEntity* subject, const Character* owner, const Vec4& p) {
    const NoticeController* controller = NoticeController::Of(subject);
    if (controller == nullptr || (controller->flags & NoticeController::kFacing) == 0) return false;
    Vec4 toOwner = owner->transform.position - p;
    Vec4 heading = Transform::Rotate(&subject->transform, kHeadingAxis);
    // Height is dropped so that only the horizontal direction matters.
    toOwner.y = heading.y = 0.0f;
    // Zero or more accepts a half circle, 90 degrees to either side: heading (0, 0, 1) against an
    // offset of (3, 0, 1) gives 1 and passes, while (3, 0, -1) gives -1 and fails.
    return Dot3(heading, toOwner) >= 0.0f;
}

}  // namespace

const NoticeRecord* NoticeRecord::For(const Character* character) {
    const RegistryEntry entry = NameRegistry::FindIn(character->typeKey, kGroup, 0);
    return static_cast<const NoticeRecord*>(entry.record);
}

NoticePerception* NoticePerception::Of(const Character* character) {
    const ComponentTable* table = character->componentTable;
    if (table == nullptr) return nullptr;
    for (int32_t slot = 0; slot < CharacterComponentTable::kSlotCount; ++slot) {
        auto* record = dynamic_cast<NoticePerception*>(ComponentTable::Get(table, slot));
        if (record != nullptr) return record;
    }
    return nullptr;
}

ClassDescriptor* NoticeController::Descriptor() {
    return FiledDescriptor<NoticeController>({HashTypeName("NoticeController"), 0, nullptr, 0});
}

const TypeRecord* NoticeController::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

NoticeController::NoticeController() {
    // Of compares this type record with the descriptor, so a controller without it would not be
    // recognised.
    typeRecord = StaticType();
}

const NoticeController* NoticeController::Of(const WorldEntity* entity) {
    if (entity == nullptr || entity->attachedState == nullptr) return nullptr;
    const AttachedState* state = entity->attachedState;
    // The class test is what permits the static cast below.
    if (!state->IsValid() || !IsOfClass(state->typeRecord, Descriptor())) return nullptr;
    return static_cast<const NoticeController*>(state);
}

bool IsSubjectNoticeable(const Character* owner, const KnowledgeEntry* entry, bool followPlayer) {
    if (owner == nullptr || entry == nullptr) return false;
    const WorldEntity* subject = entry->GetSubjectEntity();
    if (subject == nullptr) return false;
    if (followPlayer && CharacterVariantD::CastAny(const_cast<WorldEntity*>(subject)) != nullptr) {
        WorldEntity* player = GetPlayerCharacter();
        const auto* aboutPlayer = dynamic_cast<const KnowledgeEntry*>(
            player != nullptr ? ActorKnowledge::FindNewestByHandle(owner->knowledge, player->GetHandle())
                              : nullptr);
        // Passing false limits the redirection to one step. Without a player, or without a full
        // entry about one, the entry is null and the answer is false.
        return IsSubjectNoticeable(owner, aboutPlayer, false);
    }
    Vec4 p;
    entry->GetProbePoint(&p);
    const NoticePerception* perception = NoticePerception::Of(owner);
    if (perception == nullptr) return false;
    const GameTime now = entry->Now();
    // Once the first stamp is recent, a failure in the radius or area test is final; the second
    // stamp is not tried.
    if (!WithinWindow(perception->firstStamp, now)) {
        return WithinWindow(perception->secondStamp, now) && FacesTowards(subject, owner, p);
    }
    const NoticeRecord* record = NoticeRecord::For(owner);
    if (record == nullptr || Distance3(p, owner->transform.position) > record->radius) return false;
    AreaQuad area;
    if (owner->knowledge == nullptr) return false;
    EntityHandle subjectHandle;
    entry->GetSubjectHandle(&subjectHandle);
    if (!owner->knowledge->GetSubjectArea(subjectHandle, &area) || !AreaQuad::Contains(&area, p))
        return false;
    return FacesTowards(subject, owner, p);
}
