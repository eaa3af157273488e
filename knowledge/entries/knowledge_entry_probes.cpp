// The entry's rays toward its subject and what it reads from them a frame later.

#include <cmath>

#include "character/character_fwd.h"
#include "character/class/cover_records.h"
#include "character/variants/character_variants.h"
#include "engine/actors/sight_world.h"
#include "engine/spatial/probe_queue.h"
#include "engine/spatial/ray_result.h"
#include "engine/spatial/spatial.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "navigation/sight/variant_selector.h"
#include "navigation/timed_status.h"
#include "tasks/target_record_aim.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint64_t kNamedPointA = 0x51135e2ed62c85c3;
constexpr uint64_t kNamedPointB = 0xaa3fb72a47b9dc8b;
constexpr uint64_t kNamedPointBVariantD = 0x64eba9cab4cfd43d;
// Target 3 sits this far above the subject's position; targets 1 and 2 this far to each side.
constexpr Vec4 kRaisedTargetOffset{0.0f, 0.9f, 0.0f, 0.0f};
constexpr float kSideShift = 0.3f;
constexpr uint8_t kSightBits = 0x07;      // targets 0 to 2
constexpr uint8_t kUnblockedBits = 0x31;  // targets 0, 4 and 5
// The Flags0 bits the probe read sets: the subject seen, and its four marked points.
constexpr uint8_t kSightFlags = 0x1f;
// Rays to these targets that the subject's cover stops still count as reaching it.
constexpr uint8_t kCoverBits = 0x31;  // targets 0, 4 and 5
// The aim starts' tests of what they saw, the first one either start passes deciding both:
// the two named points, then the probe point, then the two side points.
constexpr uint8_t kAimSightTests[] = {0x30, 0x01, 0x06};

// Start 0 sits this far above the eyes when the subject's pair is busy with others; a record
// of kind 4 starts this far above and ahead of its position, along its forward.
constexpr Vec4 kRaisedStartOffset{0.0f, 0.5f, 0.0f, 0.0f};
constexpr Vec4 kRecordStartOffset{0.0f, 0.5f, 0.0f, 0.0f};
constexpr float kRecordStartScale = 0.5f;
constexpr GameTime kRelayWindow = Units(600);

constexpr GameTime kSeesPointWindow = Units(375);
constexpr GameTime kSeesPointRecentWindow = Units(300);
// The radius a seen point keeps around an entity's position, and its wider form.
constexpr float kPointRadius = 0.5f;
constexpr float kRecentPointRadius = 1.0f;
// The subject's own sight test asks for a clear line to within this of the point.
constexpr float kSightPointRadius = 0.1f;

// A point `side` to the right of `target` across the horizontal line from `from`.
Vec4 Shifted(const Vec4& from, const Vec4& target, float side) {
    const float dx = target.x - from.x;
    const float dz = target.z - from.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length <= 1e-4f) return target;
    return target + Vec4{dz / length * side, 0.0f, -dx / length * side, 0.0f};
}

// A clear line from the viewer's eye to within `radius` of the point.
bool SeesPoint(const Character* viewer, const Vec4& point, float radius) {
    Transform eye;
    viewer->GetEyeTransform(&eye);
    ProbeHit hit;
    if (!SpatialScene::CastNearest(eye.position, point, ~0u, viewer, &hit)) return true;
    const float length = Distance3(eye.position, point);
    return length * (1.0f - hit.fraction) <= radius;
}

// The subject's paired character, when the subject is a character with a live pair.
const Character* PairOf(const WorldEntity* subject) {
    const Character* character = Character::Cast(const_cast<WorldEntity*>(subject));
    return character != nullptr ? Character::Cast(Character::GetPairedCharacter(character)) : nullptr;
}

// Whether the record's forward points towards `target` as seen from `from`, over the ground:
// the two horizontal directions need no normalising for the sign of their dot product.
bool RecordFaces(const CurrentTargetRecord& record, const Vec4& from, const Vec4& target) {
    const Vec4 to = target - from;
    return record.aimDirection.x * to.x + record.aimDirection.z * to.z > 0.0f;
}

Vec4 UnitOrZero(const Vec4& v) {
    const float length = Length3(v);
    return length > 1e-6f ? Vec4{v.x / length, v.y / length, v.z / length, 0.0f} : Vec4{};
}

// What the subject's pair hides behind: its cover while that is live, else the entity that
// relayed for it lately; the empty handle otherwise.
EntityHandle SubjectCover(const WorldEntity* subject, GameTime now) {
    const Character* pair = PairOf(subject);
    if (pair == nullptr) return {};
    if (const CoverRecord* cover = pair->GetCoverRecord(); cover != nullptr && cover->handle.IsLive())
        return cover->handle;
    const RelayRecord* relay = pair->GetRelayRecord();
    if (relay != nullptr && relay->setAt > kNeverThreshold && now - relay->setAt < kRelayWindow)
        return relay->handle;
    return {};
}

// Bits 0 and 1 of the owner's aim flags: which of the two aim starts passes the first sight
// test that either of them passes; neither when none does.
uint8_t AimFlagsFrom(uint8_t targetRecordStart, uint8_t weaponStart) {
    for (const uint8_t test : kAimSightTests) {
        const bool first = (targetRecordStart & test) != 0;
        const bool second = (weaponStart & test) != 0;
        if (first || second) return static_cast<uint8_t>((first ? 1u : 0u) | (second ? 2u : 0u));
    }
    return 0;
}

}  // namespace

bool KnowledgeEntry::ReactGated2(const WorldEntity* p) const {
    WorldEntity* owner = Owner.Resolve();
    if (CharacterVariantD::CastAny(owner) != nullptr && ReactDeadline <= kEarliestValidTime) return false;
    if (Now() < ReactDeadline) return false;
    return p != nullptr && (p->flags & (1u << 4)) != 0;
}

bool KnowledgeEntry::IsPriorityKind() const {
    switch (Kind) {
        case 2: {
            WorldEntity* owner = Owner.Resolve();
            return CharacterVariantE::CastAny(owner) != nullptr ||
                   CharacterVariantA::CastAny(owner) != nullptr;
        }
        case 12:
            return ReactDeadline > kEarliestValidTime && Now() < ReactDeadline;
        case 3:
        case 4:
        case 5:
        case 7:
        case 8:
            return true;
        default:
            return false;
    }
}

bool KnowledgeEntry::SubjectMayAct() const {
    const Character* actor = SubjectActor();
    return actor != nullptr && actor->IsOutOfAction();
}

bool KnowledgeEntry::SubjectSeesPoint(const WorldEntity* entity) const {
    const Character* actor = SubjectActor();
    if (actor == nullptr || entity == nullptr) return false;
    if (!WithinTime(-1, kSeesPointWindow)) return false;
    return SeesPoint(actor, entity->transform.position, kPointRadius);
}

bool KnowledgeEntry::SubjectSeesPointRecently(const WorldEntity* entity) const {
    const Character* actor = SubjectActor();
    if (actor == nullptr || entity == nullptr) return false;
    GameTime seen;
    GetSightStamp(&seen, -1);
    if (seen <= kEarliestValidTime || Now() - seen > kSeesPointRecentWindow) return false;
    return SeesPoint(actor, entity->transform.position, kRecentPointRadius);
}

bool KnowledgeEntry::SubjectSightTest(const WorldEntity* entity) const {
    const Character* actor = SubjectActor();
    if (actor == nullptr || entity == nullptr) return false;
    if ((actor->sightState & Character::kSightSuppressed) != 0) return false;
    return SeesPoint(actor, entity->transform.position, kSightPointRadius);
}

bool KnowledgeEntry::RaisedPointInView() const {
    WorldEntity* subject = Perception.subjectHandle.Resolve();
    Character* owner = ResolveOwner();
    if (subject == nullptr || owner == nullptr) return false;
    VariantSelector* selector = &owner->variantSelector;
    const SightProfile* profile = VariantSelector::SelectForTarget(selector, subject, true);
    const Vec4& at = subject->transform.position;
    bool primary = false;
    VariantSelector::TestPoint(selector, subject, profile, Vec4{at.x, at.y, at.z, kPointRadius}, &primary,
                               nullptr);
    return primary;
}

uint32_t KnowledgeEntry::SendProbes(ProbeQueue* request, bool force) {
    if (request == nullptr) return 0;
    if (!force && !StateTestI()) return 0;
    Character* owner = ResolveOwner();
    if (owner == nullptr) return 0;
    WorldEntity* subject = GetSubjectEntity();

    Transform eye;
    owner->GetEyeTransform(&eye);
    const Vec4 origin = eye.position;
    GetProbePoint(&ProbeTargets[0]);
    ProbeTargets[1] = Shifted(origin, ProbeTargets[0], -kSideShift);
    ProbeTargets[2] = Shifted(origin, ProbeTargets[0], kSideShift);
    ProbeTargets[3] = Perception.lastPosition.transform.position + kRaisedTargetOffset;

    uint8_t mask = 1;
    if (GetMode() != 1) {
        mask = 9;
        if (IsEntityClassY(subject) || Kind == 6) {
            const uint64_t second =
                CharacterVariantD::CastAny(owner) != nullptr ? kNamedPointBVariantD : kNamedPointB;
            // A subject without both points is probed at the others only.
            if (Entity::GetNamedPoint(subject, kNamedPointA, &ProbeTargets[4]) &&
                Entity::GetNamedPoint(subject, second, &ProbeTargets[5]))
                mask = 57;
        }
        if (StateTestI()) mask |= 6;
    }
    ProbeMasks[0] = ProbeMasks[1] = ProbeMasks[2] = 0;
    ProbePoints[0] = origin;
    const CurrentTargetRecord* record = owner->GetCurrentTargetRecord();
    if (record != nullptr && record->kind == 0 && RecordFaces(*record, origin, ProbeTargets[0])) {
        // Aiming along the record: the rays start where the aim does; neither start, no ray.
        const int32_t mode = record->mode;
        if (mode > 1 && (record->flags & CurrentTargetRecord::kWeaponFlag) != 0) {
            owner->GetAimPointForRecord(*record, &ProbePoints[2]);
            ProbeMasks[2] = mask;
        }
        Vec4 aimStart;
        if (mode >= 0 && mode <= 3 &&
            TargetRecordAimTest(owner, record, StateTestD(), ProbeTargets[0], &aimStart)) {
            ProbePoints[1] = aimStart;
            ProbeMasks[1] = mask;
        }
    } else {
        ProbeMasks[0] = mask;
        const Character* pair = PairOf(subject);
        if (pair != nullptr && Character::GetEngineCounterA(pair) > 0) {
            ProbePoints[0] = origin + kRaisedStartOffset;
        } else if (record != nullptr && record->kind == 4 && owner->WantsProbesAheadOfRecord()) {
            ProbePoints[0] =
                record->position + kRecordStartOffset + UnitOrZero(record->aimDirection) * kRecordStartScale;
        }
    }

    QueryFilter filter;
    QueryFilter::Init(&filter, subject);
    uint32_t rays = 0;
    WorldEntityManager* manager = GetWorldEntityManager();
    SpinLock* lock = manager != nullptr ? &manager->probeLock : nullptr;
    if (lock != nullptr) SpinLock::Lock(lock);
    uint32_t wanted = 0;
    for (uint8_t start = 0; start < 3; ++start)
        wanted += static_cast<uint32_t>(__builtin_popcount(ProbeMasks[start]));
    if (ProbeQueue::FreeRoom(request) >= wanted) {
        ProbeId = static_cast<int16_t>(ProbeQueue::Reserve(request));
        for (uint8_t start = 0; start < 3; ++start) {
            for (uint8_t bit = 0; bit < kProbeTargetCount; ++bit) {
                if ((ProbeMasks[start] & (1u << bit)) == 0) continue;
                ProbeQueue::Submit(request, ProbePoints[start], ProbeTargets[bit], &filter);
                ++rays;
            }
        }
    }
    if (lock != nullptr) SpinLock::Unlock(lock);
    QueryFilter::Destroy(&filter);
    return rays;
}

void KnowledgeEntry::TakeProbeResults(const ProbeQueue* results) {
    if (ProbeId == -1 || results == nullptr) return;
    const GameTime now = Now();
    const EntityHandle cover = SubjectCover(Perception.subjectHandle.Resolve(), now);
    uint8_t clear[3] = {};
    uint8_t covered[3] = {};
    uint16_t id = static_cast<uint16_t>(ProbeId);
    for (uint8_t start = 0; start < 3; ++start) {
        for (uint8_t bit = 0; bit < kProbeTargetCount; ++bit) {
            const uint8_t target = static_cast<uint8_t>(1u << bit);
            if ((ProbeMasks[start] & target) == 0) continue;
            EntityHandle hit;
            if (CheckRayResult(results, id, Perception.subjectHandle, &hit))
                clear[start] |= target;
            else if ((target & kCoverBits) != 0 && cover.IsSet() && hit == cover)
                covered[start] |= target;
            ++id;
        }
    }
    const uint8_t anyClear = clear[0] | clear[1] | clear[2];
    const uint8_t seen = anyClear | covered[0] | covered[1] | covered[2];
    SetVisibleTarget((seen & 1u) != 0);
    if ((seen & kSightBits) != 0) SeenStamp = now;
    if (StateTestI()) {
        if (Character* owner = ResolveOwner()) {
            owner->aimFlags =
                static_cast<uint8_t>((owner->aimFlags & ~3u) | AimFlagsFrom(clear[1], clear[2]));
        }
    }
    SetFlag(&Flags1, kF1PendingPost, (anyClear & kUnblockedBits) == 0);
    SetConditionHeld((seen & (1u << 3)) != 0 && RaisedPointInView());
    const uint8_t probed = ProbeMasks[0] | ProbeMasks[1] | ProbeMasks[2];
    if ((probed & (1u << 4)) != 0) {
        SetVisiblePoint(3, (seen & (1u << 4)) != 0, ProbeTargets[4]);
        SetVisiblePoint(4, (seen & (1u << 5)) != 0, ProbeTargets[5]);
    }
    if ((probed & (1u << 1)) != 0) {
        SetVisiblePoint(1, (seen & (1u << 1)) != 0, ProbeTargets[1]);
        SetVisiblePoint(2, (seen & (1u << 2)) != 0, ProbeTargets[2]);
    }
    ProbeResultStamp = now;
    ProbeId = -1;
}

void KnowledgeEntry::WriteProbeValue(const Transform& /*probe*/, int32_t* out) const {
    // The rays were cast from the owner's own probe points, so the prober's transform adds
    // nothing to what they saw.
    *out = Flags0 & kSightFlags;
}

bool KnowledgeEntry::MayPassTo(const EntityHandle& handle) const {
    WorldEntity* other = handle.Resolve();
    if (other == nullptr) return false;
    Character* receiver = Character::Cast(other);
    const KnowledgeEntryBase* theirs =
        receiver != nullptr
            ? ActorKnowledge::FindNewestByHandle(receiver->knowledge, Perception.subjectHandle)
            : nullptr;
    if (GetMode() == 1 && StateTestD() && !StateTestF()) {
        if (theirs == nullptr || theirs->StateTestD()) return false;
    }
    if (IsGuarded() && IsAtLevel1()) return false;
    if ((LastAccepted <= kEarliestValidTime && LevelSince <= kEarliestValidTime) || !HasPosition())
        return false;
    if (handle == Perception.subjectHandle) return false;
    // Watching with nothing requested, or about to change level: nothing settled to pass on.
    if (Runner.HasPendingSwitch() || AwarenessStates::LevelOf(Runner.GetCurrentDescriptor()) == 0)
        return false;

    if (CharacterVariantA::CastAny(other) == nullptr) return true;
    if (StateTestB()) return theirs == nullptr || !theirs->StateTestB();
    if (!IsAtLevel1()) return true;
    const TimedStatus* status = receiver != nullptr ? receiver->timedStatus : nullptr;
    if (status != nullptr && TimedStatus::IsActive(status) && status->linked == Perception.subjectHandle) {
        GameTime threshold;
        GameTime shared;
        if (*GetSharedStampB(&shared) < *TimedStatus::GetThreshold(status, &threshold)) return false;
    }
    return true;
}
