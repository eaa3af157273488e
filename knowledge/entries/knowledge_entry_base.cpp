/*
 * Supplies the out-of-line defaults of a knowledge entry and the one entry kind that overrides
 * them with live data about the player character. Results go into caller-supplied storage, and the
 * same pointer comes back so calls can be chained. The player entry stores no subject: it looks
 * the player up again on each call, so its answers can change between calls.
 */
#include "knowledge/entries/knowledge_entry_base.h"

#include "engine/world/world.h"
#include "knowledge/entries/knowledge_time.h"

// Leaves Next and Prev untouched, so running it on a linked entry does not unlink it.
void KnowledgeEntryBase::InitialiseBase(KnowledgeEntryBase* entry, const EntityHandle& owner, uint64_t key) {
    entry->Owner = owner;
    entry->Key = key;
    entry->EventArg = -1;
    entry->Kind = 0;
    entry->Level = 0;
    entry->EventName = 0;
}

HandleAndTransform* KnowledgeEntryBase::GetPosition(HandleAndTransform* out) const {
    // GetReferencePosition reads the transform without asking HasPosition, so the output must be
    // filled even when nothing is known.
    HandleAndTransform::Init(out);
    return out;
}

// Goes through the virtual GetSubjectHandle, so a subclass that overrides only the handle gets a
// matching entity here.
WorldEntity* KnowledgeEntryBase::GetSubjectEntity() const {
    EntityHandle subject;
    return GetSubjectHandle(&subject)->Resolve();
}

EntityHandle* KnowledgeEntryBase::GetSubjectHandle(EntityHandle* out) const {
    out->Clear();
    return out;
}

EntityHandle* KnowledgeEntryBase::GetSecondHandle(EntityHandle* out) const {
    out->Clear();
    return out;
}

void KnowledgeEntryBase::Initialise(const EntityHandle& owner, const TrackedRecord* /*descriptor*/,
                                    uint64_t key) {
    InitialiseBase(this, owner, key);
}

GameTime* KnowledgeEntryBase::GetNewestStamp(GameTime* out) const {
    *out = kInvalidTime;
    return out;
}

namespace {

GameTime* Invalid(GameTime* out) {
    *out = kInvalidTime;
    return out;
}

}  // namespace

GameTime* KnowledgeEntryBase::TimeSince(GameTime* out) const {
    *out = kFarFutureTime;
    return out;
}

GameTime* KnowledgeEntryBase::GetSharedStampA(GameTime* out) const {
    return Invalid(out);
}

GameTime* KnowledgeEntryBase::GetSharedStampB(GameTime* out) const {
    return Invalid(out);
}

GameTime* KnowledgeEntryBase::GetLastSeenStamp(GameTime* out, int32_t /*index*/) const {
    return Invalid(out);
}

GameTime* KnowledgeEntryBase::StampC(GameTime* out) const {
    return Invalid(out);
}

GameTime* KnowledgeEntryBase::StampD(GameTime* out, int32_t /*index*/) const {
    return Invalid(out);
}

GameTime* KnowledgeEntryBase::GetStampE(GameTime* out, int32_t /*index*/) const {
    return Invalid(out);
}

GameTime* KnowledgeEntryBase::GetStampF(GameTime* out) const {
    return Invalid(out);
}

SharedPointRecord* KnowledgeEntryBase::GetSharedPoint(SharedPointRecord* out) const {
    *out = SharedPointRecord{};
    return out;
}

// ---- the minimal entry ----

void MinimalKnowledgeEntry::Initialise(const EntityHandle& owner, const TrackedRecord* /*descriptor*/,
                                       uint64_t key) {
    InitialiseBase(this, owner, key);
    // Must follow InitialiseBase, which zeroes both fields.
    Kind = 7;
    Level = 2;
}

bool MinimalKnowledgeEntry::HasPosition() const {
    return GetPlayerCharacter() != nullptr;
}

HandleAndTransform* MinimalKnowledgeEntry::GetPosition(HandleAndTransform* out) const {
    HandleAndTransform::Init(out);
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return out;
    out->handle = player->GetHandle();
    Transform::CopyConstruct(&out->transform, &player->transform);
    return out;
}

WorldEntity* MinimalKnowledgeEntry::GetSubjectEntity() const {
    return GetPlayerCharacter();
}

EntityHandle* MinimalKnowledgeEntry::GetSubjectHandle(EntityHandle* out) const {
    return EntityHandle::FromEntity(out, GetPlayerCharacter());
}

// IsCurrent, IsAware and CurrentTest build on this answer, so they turn false as well once there
// is no player.
bool MinimalKnowledgeEntry::IsValid() const {
    return GetPlayerCharacter() != nullptr;
}

GameTime* MinimalKnowledgeEntry::GetNewestStamp(GameTime* out) const {
    *out = GetClock()->now;
    return out;
}

bool KnowledgeEntryBase::UpdatedWithin(const GameTime* span) const {
    GameTime stamp;
    GetNewestStamp(&stamp);
    // An entry without a stamp counts as not updated, however long the span.
    if (stamp == kInvalidTime) return false;
    // The limit is inclusive: at now 100, a stamp of 70 passes a span of 30 but fails 29.
    return GetClock()->now - stamp <= *span;
}
