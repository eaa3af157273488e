// Whether the subject stands outside the player's view, and where along the way to it the
// owner first sees a point.

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/navigation/path_sampling.h"
#include "engine/platform/session.h"
#include "engine/spatial/line_tests.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "options/player_record80.h"

namespace {

constexpr float kRadiansToDegrees = 57.2957795f;
// Half the player's field of view, in degrees.
constexpr float kViewAngle = 60.0f;
// The direction taken when the subject stands (nearly) on the player.
constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kShortestDirection = 1.0e-3f;
// The axis a player record's heading turns.
constexpr Vec4 kRecordForward{0.0f, 0.0f, 1.0f, 0.0f};

Vec4 Normalised(const Vec4& v) {
    const float length = std::sqrt(Dot3(v, v));
    return length > kShortestDirection ? v * (1.0f / length) : kDefaultDirection;
}

// An aim vector of no length means the player does not aim.
bool IsAiming(const Character* player) {
    const Vec4 aim = player->GetAimDirection();
    return Dot3(aim, aim) > kShortestDirection * kShortestDirection;
}

}  // namespace

bool KnowledgeEntry::IsOutsidePlayerView() const {
    if (IsNetworkedSession()) return false;
    Character* player = Character::Cast(GetPlayerCharacter());
    const Character* subject = SubjectActor();
    const WorldEntity* owner = Owner.Resolve();
    if (player == nullptr || subject == nullptr || owner == nullptr) return false;
    if (ActorKnowledge::FindNewestByHandle(subject->knowledge, Owner) == nullptr) return false;
    const KnowledgeEntryBase* aboutPlayer =
        ActorKnowledge::FindNewestByHandle(subject->knowledge, player->GetHandle());
    if (aboutPlayer == nullptr) return false;
    const bool aiming = IsAiming(player);
    if (aiming && aboutPlayer->MayPursue()) return true;

    PlayerRecord80* record = PlayerRecord80::ForEntity(player);
    FocusTransform focus;
    if (record == nullptr || !PlayerRecord80::Read(record, &focus)) return false;
    Transform turned;
    Transform::InitIdentity(&turned);
    turned.rotation = focus.rotation;
    const Vec4 facing =
        Normalised(aiming ? player->GetAimDirection() : Transform::Rotate(&turned, kRecordForward));
    Vec4 d = subject->transform.position - player->transform.position;
    d.y = 0.0f;
    d.w = 0.0f;
    d = Normalised(d);
    const float angle = std::acos(std::clamp(Dot3(facing, d), -1.0f, 1.0f)) * kRadiansToDegrees;
    return angle > kViewAngle;
}

namespace {

// Beyond this far along the path no point is looked for.
constexpr float kVisibleSearchLimit = 30.0f;
// The least cosine between the line to a candidate and the line to the entry's position.
constexpr float kVisibleCone = 0.8f;
// The aim start's height over the owner, by [owner is variant A][e is variant A].
constexpr float kAimHeights[2][2] = {{1.4f, 1.2f}, {1.6f, 1.4f}};

// Where `entity` holds its probe point in its own frame; nothing for an entity that is no
// character.
Vec4 LocalProbeOffset(const WorldEntity* entity) {
    const Character* character = Character::Cast(const_cast<WorldEntity*>(entity));
    if (character == nullptr) return Vec4{};
    Vec4 probe;
    character->GetProbePosition(&probe);
    Vec4 offset = Transform::InverseRotate(&entity->transform, probe - entity->transform.position);
    offset.w = 0.0f;
    return offset;
}

// The muzzle of the owner's weapon when its current target record lets it aim from there: in
// modes up to 3, or in any mode with the weapon flag.
bool AimsFromMuzzle(const Character* owner, Vec4* out) {
    const CurrentTargetRecord* record = owner->GetCurrentTargetRecord();
    if (record == nullptr) return false;
    if (record->mode > 3 && (record->flags & CurrentTargetRecord::kWeaponFlag) == 0) return false;
    return owner->GetMuzzlePoint(*record, out);
}

}  // namespace

bool KnowledgeEntry::FindVisiblePoint(const WorldEntity* e, Vec4* out) const {
    if (e == nullptr) return false;
    const Character* owner = ResolveOwner();
    if (owner == nullptr) return false;
    Vec4 from;
    owner->GetProbePosition(&from);
    PathSampling sampling;
    bool found = false;
    // The way e would come towards the owner: the first point of it in sight is where e shows.
    if (PathSampling::Begin(&sampling, e->transform.position, from)) {
        const bool ownerA = CharacterVariantA::CastAny(const_cast<Character*>(owner)) != nullptr;
        const bool subjectA = CharacterVariantA::CastAny(const_cast<WorldEntity*>(e)) != nullptr;
        Vec4 aimStart;
        if (!AimsFromMuzzle(owner, &aimStart)) {
            aimStart = owner->transform.position;
            aimStart.y += kAimHeights[ownerA ? 1 : 0][subjectA ? 1 : 0];
        }
        const Vec4 dir = Normalised(Perception.lastPosition.transform.position - aimStart);
        const Vec4 offset = LocalProbeOffset(e);
        const float limit = std::min(sampling.length, kVisibleSearchLimit);
        for (float s = 0.0f; s <= limit && !found; s += AwarenessMeter::kFullLevel) {
            const PathSample sample = PathSampling::At(&sampling, s);
            Transform turned;
            Transform::InitIdentity(&turned);
            turned.rotation = sample.orientation;
            Vec4 candidate = sample.position + Transform::Rotate(&turned, offset);
            candidate.w = 1.0f;
            if (Dot3(Normalised(candidate - aimStart), dir) <= kVisibleCone) continue;
            if (!LineTests::ClearLine(aimStart, candidate, owner)) continue;
            *out = candidate;
            found = true;
        }
    }
    PathSampling::Release(&sampling);
    return found;
}
