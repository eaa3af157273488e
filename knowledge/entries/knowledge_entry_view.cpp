// Whether the subject stands outside the player's view.

#include <algorithm>
#include <cmath>

#include "character/class/character.h"
#include "engine/platform/session.h"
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
    const KnowledgeEntryBase* aboutPlayer = ActorKnowledge::FindNewestByHandle(subject->knowledge, player->GetHandle());
    if (aboutPlayer == nullptr) return false;
    const bool aiming = IsAiming(player);
    if (aiming && aboutPlayer->MayPursue()) return true;

    PlayerRecord80* record = PlayerRecord80::ForEntity(player);
    FocusTransform focus;
    if (record == nullptr || !PlayerRecord80::Read(record, &focus)) return false;
    Transform turned;
    Transform::InitIdentity(&turned);
    turned.rotation = focus.rotation;
    const Vec4 facing = Normalised(aiming ? player->GetAimDirection() : Transform::Rotate(&turned, kRecordForward));
    Vec4 d = subject->transform.position - player->transform.position;
    d.y = 0.0f;
    d.w = 0.0f;
    d = Normalised(d);
    const float angle = std::acos(std::clamp(Dot3(facing, d), -1.0f, 1.0f)) * kRadiansToDegrees;
    return angle > kViewAngle;
}
