/*
 * Decides whether the player touches a character and moves the player out of it, reading the
 * character's shape from its snapshot. TestPlayerContact and PushPlayerOut pass the same gate,
 * ContactSnapshot, but measure differently: the test uses the summed radii around the snapshot's
 * position, the push uses the contact radius around its body segment. A positive test therefore
 * does not guarantee a push.
 */
#include <algorithm>
#include <cmath>

#include "character/core/character_base.h"
#include "character/core/character_base_snapshot.h"
#include "character/core/direction_math.h"
#include "engine/players/player_body.h"
#include "engine/spatial/segment_closest.h"
#include "engine/world/messages.h"

namespace {

// The vertical body segment through a point: from the point less the offset, along the axis,
// both by the scale; its parameter runs to the limit.
constexpr Vec4 kBodyOffset{0.0f, 0.0f, 0.0f, 0.0f};
constexpr Vec4 kBodyAxis{0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kBodyScale = 1.8f;
constexpr float kBodyLimit = 1.0f;
constexpr float kSegmentEpsilon = 1.0e-6f;
constexpr float kContactMargin = 0.1f;
constexpr Vec4 kDefaultPushDirection{0.0f, 0.0f, 1.0f, 0.0f};
constexpr uint64_t kPlayerPushedMessage = 0x9da6d1f0c338951a;
constexpr uint64_t kPlayerMovedNotice = 0x73f405372360dd01;

// The point of the body segment through `through` closest to `q`.
Vec4 ClosestOnBody(const Vec4& through, const Vec4& q) {
    // With the point at height 0 and q at height 1 the parameter is 1.8 / 3.24 = 0.56, which gives
    // height 1 again. A q at height 2.5 is clamped to the top, 1.8.
    const Vec4 start = through - kBodyOffset * kBodyScale;
    const Vec4 along = kBodyAxis * kBodyScale;
    const float length = std::max(Dot3(along, along), kSegmentEpsilon);
    return start + along * std::clamp(Dot3(q - start, along) / length, 0.0f, kBodyLimit);
}

// The snapshot of the handle's character when it touches the player and the player does not
// already report standing at that character.
const CharacterBaseSnapshot* ContactSnapshot(const WorldEntity* player, const EntityHandle& handle) {
    if (player == nullptr) return nullptr;
    const CharacterBaseSnapshot* snapshot = CharacterBaseSnapshot::FromHandle(handle);
    if (snapshot == nullptr || (snapshot->contactFlags & CharacterBaseSnapshot::kTouchesPlayer) == 0)
        return nullptr;
    const PlayerPhysicsObject* body = PlayerPhysicsObject::Of(player);
    const WorldEntity* character = handle.Resolve();
    // When the player has no physics body or the character no longer resolves, this check is
    // skipped and the snapshot still counts.
    if (body != nullptr && character != nullptr) {
        const WorldEntity* there =
            PlayerPhysicsObject::EntityAt(body, snapshot->transform.position).Resolve();
        if (there != nullptr && there->scriptId == character->scriptId) return nullptr;
    }
    return snapshot;
}

}  // namespace

bool CharacterBase::TestPlayerContact(const WorldEntity* player, const EntityHandle& handle,
                                      float* outRadius) {
    const CharacterBaseSnapshot* snapshot = ContactSnapshot(player, handle);
    if (snapshot == nullptr) return false;
    const float r = snapshot->radii[0] + snapshot->radii[1];
    const Vec4 c = ClosestOnBody(snapshot->transform.position, player->transform.position);
    // The margin widens only the test: with r = 0.5 a distance of 0.55 is a contact, and the
    // radius handed out stays 0.5. It is written only on success.
    if (!(r + kContactMargin > Distance3(player->transform.position, c))) return false;
    *outRadius = r;
    return true;
}

void CharacterBase::PushPlayerOut(WorldEntity* player, const EntityHandle& handle) {
    const CharacterBaseSnapshot* snapshot = ContactSnapshot(player, handle);
    if (snapshot == nullptr) return;
    PlayerPhysicsObject* body = PlayerPhysicsObject::Of(player);
    if (body == nullptr || !PlayerPhysicsObject::IsContactEnabled(body)) return;
    const Transform& frame = snapshot->transform;
    const Vec4 w0 = frame.position + Transform::Rotate(&frame, snapshot->segmentStart);
    const Vec4 w1 = frame.position + Transform::Rotate(&frame, snapshot->segmentEnd);
    const Vec4 h = player->transform.position;
    const Vec4 c = DistanceSquared3(w0, w1) < kSegmentEpsilon ? w0 : ClosestPointOnSegment(h, w0, w1);
    // The upright segment starts at the character's closest point, so a player up to 1.8 above
    // that point is pushed purely sideways.
    const Vec4 e = ClosestOnBody(c, h);
    const float radius = snapshot->contactRadius;
    if (!(radius > Distance3(h, e))) return;

    TypedValue reply;
    // The character is told before the player is moved, and the reply is not used.
    SendNamedMessage(&reply, handle, kPlayerPushedMessage, player->GetHandle());
    const Vec4 target = e + Normalise(h - e, kDefaultPushDirection) * radius;
    const Vec4 delta = target - h;
    const Vec4 old = body->movementDirection;
    // Takes out the part of the push along the previous movement direction, taken to be of unit
    // length. A push of (0.2, 0, 0.1) against an old direction of (1, 0, 0) leaves (0, 0, 0.1); a
    // zero old direction leaves the push whole.
    const Vec4 remainder = delta - old * Dot3(delta, old);
    body->movementDirection = Normalise(remainder, Vec4{});
    const uint8_t mode = PlayerPhysicsObject::PrepareMove(body, body->movementDirection);
    Vec4 moved;
    PlayerPhysicsObject::Move(body, &moved, h, h + remainder, mode, 1);
    // Kept before the position changes, because both calls below need the old and the new
    // transform. The new position is the one Move reports, which need not be the one asked for.
    const Transform before = player->transform;
    Transform::SetPosition(&player->transform, moved);
    PlayerPhysicsObject::Notify(body, kPlayerMovedNotice, before, player->transform);
    PlayerPhysicsObject::ApplyOffset(body, before, player->transform);
}
