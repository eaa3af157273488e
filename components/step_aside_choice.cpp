// The step-aside choice of the slot-17 component: where the owner stands and will be, which of
// 36 headings its step clips can take it along, where the player, the movers and the nearby
// characters will pass, and the free heading that best gets it out of their way.

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "components/character_component17.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_start_notice.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/core/name_hash.h"
#include "engine/motion/mover_registry.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/nav_region.h"
#include "engine/platform/session.h"
#include "engine/render/camera_view.h"
#include "engine/spatial/segment_closest.h"
#include "engine/world/entity_state.h"
#include "engine/world/special_mark.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "targeting/look/target_request.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kHeadings = 36;
constexpr int32_t kMaxNearby = 32;
constexpr int32_t kMaxMovers = MoverRegistry::kCapacity;
// Room for the player, a full mover list and a full nearby list together, which is the most stage
// 3 adds. That stage does no bounds test, so a new source of threats has to be counted here.
constexpr int32_t kMaxThreats = 1 + kMaxMovers + kMaxNearby;
// The low 36 bits, one for each heading; it has to change together with kHeadings.
constexpr uint64_t kAllHeadings = 0xfffffffffULL;
constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;

// The scene and owner that let a character react to the characters near it.
constexpr uint64_t kSpecialSceneName = 0xe0eac700caf798b0;
constexpr uint64_t kSpecialOwnerScriptId = 0xa0effa498c7eb732;
constexpr uint64_t kStillSnapshotKind = 0x9565553d163fc92a;
// The state the step clips play in (its name is the clip's state in the owner's graph).
constexpr char kStepStateName[] = "step_aside_go";

// Tuning. Values the choice shares with each other (and with the component) are one constant.
constexpr float HeadingStep = kFullTurn / kHeadings;
constexpr float FrontCos = 0.7f;
constexpr float BackCos = -0.7f;
constexpr float MinMotion = 0.05f;
constexpr float MaxLookSpeed = 4.0f;
constexpr float LookAheadTime = 0.5f;
constexpr float ProbeRadius = 0.3f;
constexpr float ReachTolerance = 0.25f;
constexpr float NearestLimitA = 2.0f;
constexpr float NearestLimitB = 2.0f;
constexpr float SmallSpeed = 0.1f;  // s0, also StillDistanceSquared
constexpr float StillDistanceSquared = SmallSpeed;
constexpr float SmallEpsilon = 1.0e-6f;
constexpr float SmallLength = 0.01f;
constexpr float W1 = 0.5f, W2 = 0.5f, W3 = 1.0f, W4 = 0.5f, W6 = 0.5f, W7 = 0.5f, W8 = 0.5f, W9 = 0.5f,
                W11 = 0.5f, W12 = 0.5f, W13 = 0.25f;
constexpr float BodyBack = 0.3f;  // also W5
constexpr float W5 = BodyBack;
constexpr float MoverHeadroom = 0.5f;  // also W10
constexpr float W10 = MoverHeadroom;
constexpr float OffsetLength = 1.0f;
constexpr float HorizonA = LookAheadTime;
constexpr float HorizonB = 1.0f;
constexpr float FlagWeightA = 1.0f;
constexpr float FlagWeightB = 0.5f;
constexpr float PlayerProbeTurnA = 0.35f;
constexpr float PlayerProbeTurnB = -0.35f;
constexpr float CharacterProbeTurnA = 0.25f;
constexpr float CharacterProbeTurnB = -0.25f;
// The straight probe as long as the prediction: on open ground it wins the ties with the turned ones.
constexpr float ProbeScale = 1.0f;
// Compared with squared lengths, so 16 means a distance of 4.
constexpr float NearbyRadiusSquared = 16.0f;  // also MoverPathSquared
constexpr float MoverPathSquared = NearbyRadiusSquared;
constexpr float CharacterVelocityLimit = 3.0f;
constexpr float LookAheadFraction = 0.5f;  // also CharacterLookAhead
constexpr float CharacterLookAhead = LookAheadFraction;
constexpr float SlopeScale = 1.0f;
// An angle in radians, about 34 degrees. A path that rises 0.7 over a horizontal 1.0 is steep
// (0.61), one that rises 0.6 is not (0.54).
constexpr float MaxSlope = 0.6f;
constexpr float PassingSpeed = CharacterComponent17::CharacterReleaseFraction;  // also PassingCos
constexpr float PassingCos = PassingSpeed;
constexpr float BodyOffset = 0.9f;
constexpr float BodyFront = 0.3f;
constexpr float BodyHeight = 1.8f;
constexpr float ApproachCos = 0.2f;  // also AwayCosNear
constexpr float AwayCosNear = ApproachCos;
constexpr float ApproachCosAfter = 0.5f;
constexpr float MoverShortPath = 0.5f;
constexpr float MoverDrop = 0.5f;
constexpr float RadiusA = 1.2f;
constexpr float RadiusPlayerFlagged = 1.6f;
constexpr float RadiusSpecial = 1.0f;
constexpr float RadiusSteep = 1.2f;  // also PlayerBendScale
constexpr float PlayerBendScale = RadiusSteep;
constexpr float RadiusMover = 0.9f;  // also WeightNearPlayerDest
constexpr float WeightNearPlayerDest = RadiusMover;
constexpr float RadiusPlayerAfter = 1.0f;
constexpr float RadiusCharacterAfter = 0.8f;
constexpr float RadiusMoverAfter = 0.8f;
constexpr float WeightRangePlayer = 3.0f;
constexpr float WeightRangeOther = 2.0f;
constexpr float WeightNearPlayer = LookAheadTime;
constexpr float WeightNearOther = 0.4f;
constexpr float WeightFar = 0.1f;
constexpr float ClosePass = 0.4f;
constexpr float ClosePassMover = 0.6f;
constexpr float SideBandLo = -0.5f;
constexpr float SideBandHi = 0.5f;
constexpr float PlayerSideBandLo = -0.4f;
constexpr float PlayerSideBandHi = 0.4f;
constexpr float PlayerAwayCos = 0.3f;
constexpr float AwayCosFar = 0.6f;
constexpr float SideTurnA = 1.2f;
constexpr float SideTurnB = -1.2f;
constexpr float StaticNear = CharacterComponent17::RelevanceDistance;  // also StepBlendIn
constexpr float StepBlendIn = StaticNear;
constexpr float StaticTowardCos = 0.5f;
constexpr float LookAtPlayerSeconds = 2.0f;
constexpr float LookAtPointSeconds = 1.5f;
constexpr float LookAtMargin = 0.3f;  // also ScoreBlend and StepBlendOut
constexpr float ScoreBlend = LookAtMargin;
constexpr float StepBlendOut = LookAtMargin;
constexpr float LookDrop = 1.0f;
constexpr float CombineWeight = 0.5f;
constexpr float DisturbanceDistance = 2.0f;
constexpr float ScoreBlendMover = CharacterComponent17::MoverReleaseFraction;
// A heading has to score above this, so a slightly unfavourable one at -0.1 can still be taken,
// while one at -0.3 leaves the owner where it is.
constexpr float ScoreFloor = -0.2f;
// The engine's fixed forward vector, and the flags word of the owner's queries.
constexpr Vec4 kForward{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

// A threat's path from a, where it is, to b, where it is predicted to be. Kind 0 is the player, 1
// a nearby character and 2 a mover; the number also serves as the bit position in kindsSeen. The
// relevant field is read only for kind 1.
struct StepThreat {
    Vec4 a;
    Vec4 b;
    int32_t kind;
    uint8_t relevant;
};

// One candidate step: the clip, the pose it starts from, and the unit direction in which the owner
// would really travel. The direction stays zero for a heading that fails a test in stage 2, and
// its bit in the free mask is then not set.
struct Heading {
    const AnimClip* clip;
    Transform transform;
    Vec4 dir;
};

Vec4 Flat(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

float FlatLength(const Vec4& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

float FlatDot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.z * b.z;
}

// The horizontal unit vector of v, or `fallback` when it has (almost) no length.
Vec4 FlatUnit(const Vec4& v, const Vec4& fallback) {
    const float length = FlatLength(v);
    return length > SmallEpsilon ? Vec4{v.x / length, 0.0f, v.z / length, 0.0f} : fallback;
}

// A vector of almost no length gives zero rather than a fallback, so a dot product with the result
// is 0.
Vec4 Unit3(const Vec4& v) {
    const float length = Length3(v);
    return length > SmallEpsilon ? v * (1.0f / length) : Vec4{};
}

Vec4 TurnAboutUp(const Vec4& v, float angle) {
    Vec4 out;
    RotateAboutAxis(&out, v, kUp, angle);
    return out;
}

// The unit direction a share t of the way from a to b along the arc; the blended direction
// when the two are (nearly) parallel.
Vec4 SlerpDirection(const Vec4& a, const Vec4& b, float t) {
    // Rounding can carry the dot product of two unit vectors just past 1, where acos gives no
    // number, hence the clamp. Both inputs are expected to have unit length.
    const float cosine = std::clamp(Dot3(a, b), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    const float sine = std::sin(angle);
    // The sine is also near 0 for opposite directions, which have no single arc between them. A
    // share of 0.25 then gives a, and a share of 0.5 gives the zero vector.
    if (std::fabs(sine) < SmallEpsilon) return Unit3(a * (1.0f - t) + b * t);
    return a * (std::sin((1.0f - t) * angle) / sine) + b * (std::sin(t * angle) / sine);
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float LerpScalar(float a, float b, float t) {
    return a + (b - a) * t;
}

// A query's end point keeps the reference point's fourth lane (a position's 1).
Vec4 Merge(const Vec4& end, const Vec4& reference) {
    return Vec4{end.x, end.y, end.z, reference.w};
}

// A region with a body has its surface in the body's frame, so a world point loses the body's
// position before it is rotated. Without a body, world coordinates are used as they are.
Vec4 ToRegionPoint(const NavRegion* region, const Vec4& point) {
    if (region == nullptr || region->body == nullptr) return point;
    return Transform::InverseRotate(&region->body->frame, point - region->body->frame.position);
}

// A direction has no origin, so it is only rotated; subtracting the body's position as for a point
// would bend the move.
Vec4 ToRegionVector(const NavRegion* region, const Vec4& v) {
    if (region == nullptr || region->body == nullptr) return v;
    return Transform::InverseRotate(&region->body->frame, v);
}

Vec4 FromRegionPoint(const NavRegion* region, const Vec4& point) {
    if (region == nullptr || region->body == nullptr) return point;
    return Transform::TransformPoint(&region->body->frame, point);
}

// A probe along the surface from a point of a node; code 0 or 1 is usable, *end its end (in
// the world).
int32_t Probe(const NavRegion* region, const NavPolygon* node, const Vec4& from, const Vec4& move,
              float radius, Vec4* end) {
    NavRayRequest request;
    NavRayRequest::Init(&request);
    request.flags[0] = 1;
    // The start node and the start point describe the same place, so callers have to pass a point
    // that lies on that node.
    request.startNode = reinterpret_cast<uintptr_t>(node);
    request.start = ToRegionPoint(region, from);
    request.ray = ToRegionVector(region, move);
    request.reach = radius;
    // The end is written whatever the code says, so callers test the code before they use it.
    const int32_t code = RunSpatialQuery(region, &request);
    *end = Merge(FromRegionPoint(region, request.endPoint), from);
    return code;
}

// The three probes that predict where a walker goes: turned one way, the other, and straight
// scaled; the one that travels farthest wins by the order of the rule. `at` when none does.
Vec4 PredictAlong(const LocationRef& location, const Vec4& move, float turnA, float turnB, const Vec4& at) {
    const NavRegion* region = LocationRef::GetRegion(&location);
    const NavPolygon* node = LocationRef::FindBaseNode(&location);
    const Vec4 from = LocationRef::GetPosition(location);
    Vec4 ends[3];
    int32_t codes[3];
    codes[0] = Probe(region, node, from, TurnAboutUp(move, turnA), 0.0f, &ends[0]);
    codes[1] = Probe(region, node, from, TurnAboutUp(move, turnB), 0.0f, &ends[1]);
    codes[2] = Probe(region, node, from, move * ProbeScale, 0.0f, &ends[2]);
    float travel[3];
    for (int32_t i = 0; i < 3; ++i) travel[i] = Distance3(ends[i], from);
    const auto usable = [&](int32_t i) { return codes[i] == 0 || codes[i] == 1; };
    // A turned probe must travel strictly farther than both others, while the straight one also
    // wins ties: three probes of 0.5 give the straight end. If the single farthest probe has an
    // unusable code, no shorter one replaces it and the answer is `at`.
    if (usable(0) && travel[0] > travel[1] && travel[0] > travel[2]) return Merge(ends[0], at);
    if (usable(1) && travel[1] > travel[0] && travel[1] > travel[2]) return Merge(ends[1], at);
    if (usable(2) && travel[2] >= travel[0] && travel[2] >= travel[1]) return Merge(ends[2], at);
    return at;
}

// Where the player will be, from its velocity, its inputs, where it heads and where it looks.
Vec4 PredictPlayer(const LocalPlayerRecord& player) {
    const Vec4 P = player.position;
    // A set destination settles the prediction at once, with no probe and no blending.
    if (IsVectorSet(player.destination)) return player.destination;
    const Vec4 V = Flat(player.motion);
    const float speed = FlatLength(V);
    Vec4 o = V;
    if (IsVectorSet(player.inputA) && IsVectorSet(player.inputB) && speed > SmallSpeed) {
        const Vec4 A = Flat(player.inputA);
        const Vec4 B = Flat(player.inputB);
        const float lengthA = FlatLength(A);
        const float lengthB = FlatLength(B);
        // inputA and the present speed add to the forward drive, inputB takes from it. Lengths 1.0
        // and 0.4 at speed 2.0 give 1.0 - 0.2 + 1.0 = 1.8; lengths 0 and 3.0 at speed 1.0 give
        // -1.0, which cancels the offset.
        const float m = lengthA - W1 * lengthB + W1 * speed;
        const Vec4 v = V * (1.0f / speed);
        if (m <= 0.0f) {
            o = Vec4{};
        } else {
            o = v * m;
            if (lengthA > SmallSpeed && lengthB > SmallSpeed) {
                const Vec4 sum = B * (W2 / lengthB) + A * (1.0f / lengthA) + v * W3;
                const float sumLength = FlatLength(sum);
                if (sumLength > SmallSpeed) {
                    const Vec4 d = sum * (1.0f / sumLength);
                    // The offset turns halfway from the motion to the blended input direction,
                    // unless that direction points backwards; then it stays straight along the
                    // motion.
                    if (FlatDot(d, v) > 0.0f) o = SlerpDirection(v, d, W4) * m;
                }
            }
        }
    }
    // From here only the direction of o matters: its length becomes OffsetLength, so m has decided
    // whether there is an offset but not how long it is.
    if (FlatDot(o, o) > SmallEpsilon) o = FlatUnit(o, kForward) * OffsetLength;
    const Vec4 Vp = player.kind == kStillSnapshotKind ? Vec4{} : Flat(player.velocity);
    // Without an offset the velocity alone has to predict the path, so it is followed for longer.
    // A velocity of 2.0 with an offset the same way reaches 0.3 + 2.0 * 0.5 = 1.3; with no offset
    // it reaches 2.0 * 1.0 = 2.0.
    const float h = FlatLength(o) > SmallLength ? HorizonA : HorizonB;
    Vec4 p = o * W5 + Vp * std::max(h, FlatLength(o) * W6);
    if (IsVectorSet(player.destination2)) {
        const Vec4 e = Flat(player.destination2 - P);
        // Already standing over the second destination leaves only half the offset. Otherwise a
        // moving player is drawn half the way there plus half its velocity, and a slow one gets
        // the mean of the prediction so far and the way there.
        if (FlatDot(e, e) == 0.0f) {
            p = o * W7;
        } else if (FlatLength(Vp) > ProbeRadius) {
            p = e * W8 + Vp * W9;
        } else {
            p = p * W10 + e * W11;
        }
    }
    const bool vpMoves = !(Vp == Vec4{});
    // Only the direction turns, halfway to the velocity, and the length is kept. A prediction that
    // points against the velocity is left alone, as turning it would lead through the opposite
    // direction.
    if (vpMoves && FlatDot(p, p) > SmallEpsilon && FlatDot(p, Vp) > 0.0f)
        p = SlerpDirection(FlatUnit(p, kForward), FlatUnit(Vp, kForward), W12) * FlatLength(p);
    const Vec4 r = Flat(player.markerPoint - P);
    // Held takes precedence when both flags are set. A marker 2.0 away shifts the prediction by
    // 2.0 when held and by 1.0 when only near.
    if ((player.markerFlags & LocalPlayerRecord::kMarkerHeld) != 0) {
        p = p + r * FlagWeightA;
    } else if ((player.markerFlags & LocalPlayerRecord::kMarkerNear) != 0) {
        p = p + r * FlagWeightB;
    }
    Vec4 view{};
    // With no camera, or one that looks straight up or down and so has no horizontal forward, view
    // stays zero and the turn towards it is skipped.
    if (const CameraView* camera = View::GetCamera(0))
        view = FlatUnit(Transform::Rotate(&camera->transform, kForward), Vec4{});
    if (!(view == Vec4{}) && FlatDot(p, p) > SmallEpsilon && FlatDot(p, view) > 0.0f)
        p = SlerpDirection(FlatUnit(p, kForward), view, W13) * FlatLength(p);
    // Without a valid surface location there is nothing to probe along, so half the predicted move
    // is applied directly.
    if (!LocationRef::IsValid(player.location)) return P + p * W12;
    return PredictAlong(player.location, p, PlayerProbeTurnA, PlayerProbeTurnB, P);
}

// The closest distance of the segments p0-p1 and q0-q1, with the share s along the first
// (exactly 0 when its start is the closest point) and the closest point on it.
float ClosestBetween(const Vec4& p0, const Vec4& p1, const Vec4& q0, const Vec4& q1, float* s,
                     Vec4* onFirst) {
    Vec4 first;
    Vec4 second;
    const float distance = ClosestPointsBetweenSegments(p0, p1, q0, q1, &first, &second);
    // A path of no length has no share to measure, and 0 avoids the division. ChooseAndStartStep
    // also looks at the path's length to tell this case from a threat that is moving off.
    const float length = Distance3(p0, p1);
    if (s != nullptr) *s = length > 0.0f ? Distance3(p0, first) / length : 0.0f;
    if (onFirst != nullptr) *onFirst = first;
    return distance;
}

// Once a threat is chosen the radii shrink, so further ones must come closer to count: an
// unflagged player passing at 1.1 is inside 1.2 in the first walk but outside 1.0 in the second.
float RadiusFor(int32_t kind, bool chosen, bool steep, bool special, uint8_t playerFlags) {
    if (chosen) return kind == 0 ? RadiusPlayerAfter : kind == 1 ? RadiusCharacterAfter : RadiusMoverAfter;
    if (kind == 0) return (playerFlags & LocalPlayerRecord::kMarkerHeld) != 0 ? RadiusPlayerFlagged : RadiusA;
    if (kind == 1) return special ? RadiusSpecial : RadiusA;
    return steep ? RadiusSteep : RadiusMover;
}

struct NearbyFilter {
    const WorldEntity* owner;
    uint8_t team;
    Vec4 at;
};

// The nearby-character walk's filter: runs while the entity table is locked, reading only.
bool AcceptNearby(const WorldEntity* entity, const void* context) {
    const auto* filter = static_cast<const NearbyFilter*>(context);
    if (entity == filter->owner) return false;
    const CharacterSnapshot* snapshot = CharacterSnapshot::CastAny(entity->attachedState);
    if (snapshot == nullptr) return false;
    if ((snapshot->flags & CharacterSnapshot::kOutOfUseFlag) != 0 || ((snapshot->flags >> 8) & 0x08) != 0)
        return false;
    if (TeamRelations::Test(TeamRelations::GetTable(), filter->team, snapshot->team)) return false;
    // The cast proves the type that ChooseAndStartStep later assumes with a static_cast, and the
    // location test covers the position and probes it then reads without testing again.
    const auto* character = dynamic_cast<const Character*>(entity);
    if (character == nullptr || !LocationRef::IsValid(character->navigationLocation)) return false;
    // The distance includes height, so a character on a floor more than 4 above or below is left
    // out.
    return DistanceSquared3(entity->transform.position, filter->at) <= NearbyRadiusSquared;
}

// The nearby characters, gathered while the world lock is held shared, as other walks of
// the world are.
uint32_t CollectNearby(const NearbyFilter& filter, WorldEntity** out) {
    WorldEntityManager* manager = GetWorldEntityManager();
    // The limit passed here has to match the size of the caller's array, which this function
    // cannot see.
    if (manager == nullptr) return CollectEntities(AcceptNearby, &filter, out, kMaxNearby);
    const ScopedSharedLock hold(&manager->worldLock);
    return CollectEntities(AcceptNearby, &filter, out, kMaxNearby);
}

}  // namespace

// The special kind is relevant at any distance, and so is a player that moves or has a non-zero
// activity. One that is both still and idle matters only within RelevanceDistance of the owner,
// measured horizontally.
bool CharacterComponent17::IsPlayerRelevant(const WorldEntity* owner, const LocalPlayerRecord* player) {
    if (player == nullptr) return false;
    if (player->kind == kSpecialPlayerKind) return true;
    const bool still = Dot3(player->velocity, player->velocity) < StillSpeedSquared;
    const bool idle = player->activity == 0.0f;
    if (!still || !idle) return true;
    return owner != nullptr &&
           HorizontalDistance(player->position, owner->transform.position) <= RelevanceDistance;
}

// Returns true only when a step has been started. A false answer can still leave effects behind:
// from stage 4 on, the reaction mask, the character's look target and a reaction of the owner may
// already have been set.
bool CharacterComponent17::ChooseAndStartStep(WorldEntity* owner) {
    // Stage 1: the owner on the surface, now and a moment ahead.
    uint64_t sceneName = 0;
    const bool special = Entity::GetSceneEntity(&sceneName) != nullptr && sceneName == kSpecialSceneName &&
                         owner->scriptId == kSpecialOwnerScriptId;
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    if (player == nullptr) return false;
    Character* character = Character::CastAny(owner);
    const Vec4 O = owner->transform.position;
    const Vec4 facing = Transform::Rotate(&owner->transform, kForward);
    const Vec4 F = FlatUnit(facing, kForward);
    Vec4 velocity{};
    if (character != nullptr) character->GetVelocity(&velocity);
    const Vec4 V = Flat(velocity);
    const float speed = FlatLength(V);
    const Vec4 moveDir = speed > 0.0f ? V * (1.0f / speed) : Vec4{};
    const bool moving = Locomotion::IsUnblocked(owner) && Entity::QueryStateFlagB(owner);
    // A character brings its own surface location; for any other owner it is looked up from the
    // position.
    const LocationRef location =
        character != nullptr ? character->navigationLocation : LocationRef::FromPoint(O);
    if (!LocationRef::IsValid(location)) return false;
    const NavRegion* region = LocationRef::GetRegion(&location);
    NavPointQuery nearest;
    nearest.point = ToRegionPoint(region, O);
    nearest.radius = NearestLimitA;
    nearest.height = NearestLimitB;
    nearest.flag = CharacterVariantD::CastAny(owner) != nullptr ? 17 : 1;
    if (!FindNearestOnSurface(region, &nearest) || nearest.node == nullptr) return false;
    const NavPolygon* cell = nearest.node;
    // The probes start from this surface point rather than from O, because it is the one that
    // belongs to the cell they are given.
    const Vec4 P1 = Merge(FromRegionPoint(region, nearest.nearest), O);
    // The place the owner is expected to reach in half a second. Speed counts up to 4.0, so the
    // probe asks for at most 2.0. A nearly still owner, or a probe with an unusable code, keeps
    // the present position.
    Vec4 Pref = O;
    if (speed > MinMotion) {
        Vec4 end;
        const int32_t code = Probe(
            region, cell, P1, moveDir * (std::min(speed, MaxLookSpeed) * LookAheadTime), ProbeRadius, &end);
        if (code == 0 || code == 1) Pref = Merge(end, O);
    }

    // Stage 2: the headings the step clips can take the owner along.
    const Vec4 Fh = Flat(facing);
    AnimationComponent* animation = Entity::GetAnimationComponent(owner);
    const uint32_t rig = AnimationComponent::GetRigId(animation);
    Heading headings[kHeadings];
    // Bit i stands for headings[i]. Stage 2 sets bits, stage 4 only clears them, and stage 5
    // chooses among those left.
    uint64_t free = 0;
    for (int32_t i = 0; i < kHeadings; ++i) {
        const Vec4 D = TurnAboutUp(Fh, static_cast<float>(i) * HeadingStep);
        const float dot = FlatDot(D, Fh);
        // The sign tells the two sides apart: with the facing along +z it equals D.x, so a heading
        // towards +x falls into sector 2, whose axis is +x as well.
        const float cross = D.x * Fh.z - D.z * Fh.x;
        int32_t sector;
        Vec4 axis;
        // For a level owner the 10-degree headings split evenly: 0 to 4 and 32 to 35 are front
        // (cos 40 is 0.77, cos 50 is 0.64), 14 to 22 are back, and each side gets nine.
        if (dot >= FrontCos) {
            sector = 0;
            axis = Fh;
        } else if (BackCos >= dot) {
            sector = 1;
            axis = Fh * -1.0f;
        } else if (cross > 0.0f) {
            sector = 2;
            axis = Vec4{Fh.z, 0.0f, -Fh.x, 0.0f};
        } else {
            sector = 3;
            axis = Vec4{-Fh.z, 0.0f, Fh.x, 0.0f};
        }
        Heading& h = headings[i];
        // The component's clips are indexed by sector, so their order has to stay front, back,
        // then the sides of sectors 2 and 3.
        const ClipHandle handle = clips[sector].handle;
        h.clip = ResourceHandle::Resolve(&handle);
        h.transform.position = O;
        // The clip moves along its sector's axis, so the starting pose is turned by the angle
        // between that axis and D. Heading 2 uses the front clip turned by 20 degrees; no heading
        // needs more than 40.
        h.transform.rotation = QuatMultiply(owner->transform.rotation, RotationBetween(Flat(D), Flat(axis)));
        h.dir = Vec4{};
        Transform root;
        if (h.clip == nullptr ||
            !AnimClip::SampleRootMotion(rig, h.clip, 1.0f, h.transform, kRootTrack, &root))
            continue;
        Vec4 end;
        // The clip knows nothing of the surface, so its end point is tested with a probe from the
        // owner's surface point, and a code above 1 drops the heading.
        if (Probe(region, cell, P1, root.position - P1, ProbeRadius, &end) > 1) continue;
        const Vec4 E = Merge(end, P1);
        const float reached = Distance3(E, O);
        const float travel = Distance3(root.position, O);
        // The surface may cut the clip's travel short by up to 0.25. A clip that travels 1.0
        // passes if 0.8 is reached and fails if only 0.7 is.
        if (reached < MinMotion || travel - reached > ReachTolerance) continue;
        // The direction comes from the point reached, not from D, since the clip or the surface
        // may lead the owner off the nominal heading.
        h.dir = Unit3(E - O);
        free |= 1ULL << i;
    }
    // No threat has been examined at this point, so leaving here changes neither the reaction mask
    // nor the look target.
    if ((free & kAllHeadings) == 0) return false;

    // Stage 3: where the threats will be.
    const Vec4 P = player->position;
    const Vec4 predicted = PredictPlayer(*player);
    const Vec4 still = Flat(predicted - P);
    // The limit is a squared distance, so a predicted move of up to about 0.32 counts as standing
    // still.
    const bool playerStill = FlatDot(still, still) <= StillDistanceSquared;

    WorldEntity* nearby[kMaxNearby];
    const NearbyFilter filter{owner, owner->team, O};
    const uint32_t nearbyCount = CollectNearby(filter, nearby);

    MoverPath movers[kMaxMovers];
    const int32_t moverCount = MoverRegistry::Gather(movers, kMaxMovers, 0);

    StepThreat threats[kMaxThreats];
    int32_t count = 0;
    // Order is priority, because the first threat accepted in stage 4 becomes the chosen one. A
    // moving player comes before the movers, a still one after them, and nearby characters come
    // last.
    if (!playerStill) threats[count++] = {P, predicted, 0, 1};
    for (int32_t i = 0; i < moverCount; ++i)
        threats[count++] = {movers[i].position, movers[i].predicted, 2, 1};
    if (playerStill) threats[count++] = {P, predicted, 0, 1};
    for (uint32_t i = 0; i < nearbyCount; ++i) {
        const auto* other = static_cast<const Character*>(nearby[i]);
        const CharacterSnapshot* snapshot = CharacterSnapshot::CastAny(other->attachedState);
        const LocationRef& at = other->navigationLocation;
        Vec4 motion;
        other->GetMotionVector(&motion);
        Vec4 offset;
        // The motion is capped before it is scaled, so even a fast character is predicted at most
        // 3.0 * 0.5 = 1.5 ahead.
        ClampVectorLength(&offset, motion, Vec4{}, CharacterVelocityLimit);
        offset = offset * CharacterLookAhead;
        const Vec4 position = LocationRef::GetPosition(at);
        const Vec4 ahead = PredictAlong(at, offset, CharacterProbeTurnA, CharacterProbeTurnB, position);
        threats[count++] = {position, ahead, 1, snapshot != nullptr ? snapshot->relevance : uint8_t{0}};
    }

    // Stage 4: per threat, the headings that stay free and the sides that suit it.
    const bool ownerIsA = CharacterVariantA::CastAny(owner) != nullptr;
    // Index of the threat the step answers, or -1 while there is none.
    int32_t chosen = -1;
    int32_t mode = 3;
    Vec4 storedA{};
    Vec4 storedB{};
    // Unset differs from zero here: it marks that no further threat has contributed a direction
    // yet.
    Vec4 combined = kUnsetVector;
    uint32_t kindsSeen = 0;
    // Bits are only taken away, so meeting the same threat in both walks does no harm, and
    // headings lost in the first walk stay lost in the second.
    const auto clearWhere = [&](auto&& blocks) {
        for (int32_t i = 0; i < kHeadings; ++i)
            if ((free & (1ULL << i)) != 0 && blocks(headings[i].dir)) free &= ~(1ULL << i);
    };
    // The threats are walked up to twice. The first walk stops at the first accepted threat and
    // stores its sides; the second passes over the others, with the tighter limits, and gathers
    // their sides in combined.
    for (int32_t k = 0; k < count; ++k) {
        if (k == chosen) continue;
        const StepThreat& threat = threats[k];
        const Vec4 a = threat.a;
        const Vec4 b = threat.b;
        const Vec4 seg = b - a;
        // A threat at the owner's expected place gives no direction to move away from.
        if (Distance3(a, Pref) < MinMotion) continue;
        const float L = FlatLength(seg);
        const Vec4 segDir = L > 0.0f ? Vec4{seg.x / L, 0.0f, seg.z / L, 0.0f} : Vec4{};
        const bool steep = std::atan2(std::fabs(seg.y), L) * SlopeScale > MaxSlope;
        // A player or character is passed over if the owner is already walking clear of it: away
        // from the end of a steep path, or the same way along a flatter one. Movers are not
        // excused by this.
        if (threat.kind != 2 && speed > PassingSpeed && moving) {
            if (steep) {
                const Vec4 back = Flat(Pref - b);
                if (FlatLength(back) > MinMotion && FlatDot(moveDir, FlatUnit(back, kForward)) > PassingCos)
                    continue;
            } else if (L > MinMotion && FlatDot(moveDir, segDir) > PassingCos) {
                continue;
            }
        }
        // The body is treated as a segment: upright and 1.8 tall by default, or level at height
        // 0.9 and reaching 0.3 to the front and back for a CharacterVariantA.
        Vec4 body0 = Pref;
        Vec4 body1 = Pref + Vec4{0.0f, BodyHeight, 0.0f, 0.0f};
        if (ownerIsA) {
            const Vec4 up{0.0f, BodyOffset, 0.0f, 0.0f};
            body0 = Pref + up - F * BodyBack;
            body1 = Pref + up + F * BodyFront;
        }
        float t = 0.0f;
        const float near = ClosestBetween(a, b, body0, body1, &t, nullptr);
        // A share of 0 on a real path means the threat is nearest where it starts, so it is
        // leaving or passing by. It still counts if its course points enough towards the owner: at
        // 70 degrees off (cosine 0.34) it does in the first walk, but not in the second.
        if (t == 0.0f && L > MinMotion) {
            if (steep) continue;
            const float cosine = FlatDot(segDir, FlatUnit(Pref - a, kForward));
            if (cosine < (chosen < 0 ? ApproachCos : ApproachCosAfter)) continue;
        }
        // Concerns movers with hardly any horizontal travel that start and end below the owner's
        // headroom. Those that move less than 4.0 in all, or drop by more than 0.5, are skipped,
        // which leaves ones that rise by nearly 4.0 or more from below.
        if (threat.kind == 2 && L < MoverShortPath && a.y < O.y + MoverHeadroom &&
            b.y < O.y + MoverHeadroom) {
            if (Dot3(seg, seg) < MoverPathSquared || a.y - MoverDrop > b.y) continue;
        }
        // The path is doubled to judge on which side it goes by. The radius test below uses near,
        // taken from the path as predicted.
        const Vec4 extended = a + seg * 2.0f;
        Vec4 C;
        const float d3 = ClosestBetween(a, extended, body0, body1, nullptr, &C);
        float approach;
        // Horizontal distance between body and path. An upright body has both ends over one spot,
        // so body0 is enough; the level one needs its whole segment. A path of no horizontal
        // length is measured as a point.
        if (ownerIsA) {
            approach = ClosestBetween(Flat(a), Flat(extended), Flat(body0), Flat(body1), nullptr, nullptr);
        } else if (FlatLength(extended - a) < SmallEpsilon) {
            approach = HorizontalDistance(body0, a);
        } else {
            approach = std::sqrt(HorizontalSegmentDistanceSquared(body0, a, extended));
        }
        // Threats outside the radius leave the headings, kindsSeen and the stored sides untouched.
        if (near >= RadiusFor(threat.kind, chosen >= 0, steep, special, player->markerFlags)) continue;
        // While a reaction runs, one to the player shuts out every threat, and one to a character
        // or mover shuts out all but the player. So only the player can interrupt a step made for
        // something else.
        if (IsReacting()) {
            if ((reactionMask & kReactsToPlayer) != 0) continue;
            if (threat.kind != 0 && (reactionMask & (kReactsToCharacter | kReactsToMover)) != 0) continue;
        }
        // These bits are merged into reactionMask later, so the kind numbers have to agree with
        // the positions of the kReactsTo flags.
        kindsSeen |= 1u << threat.kind;
        const Vec4 toward = FlatUnit(C - Pref, kForward);
        const Vec4 away = toward * -1.0f;
        const float toC = HorizontalDistance(Pref, C);
        Vec4 sideA;
        Vec4 sideB;
        if (!steep && L > MinMotion) {
            const float r = HorizontalDistance(Pref, a);
            // The share by which the sides are later turned along the threat's path, larger the
            // nearer it is. A player 1.5 away with no second destination is halfway through the
            // range from 0.5 to 0.1, which gives 0.3.
            const float w = threat.kind == 0
                                ? MapRangeClamped(r, 0.0f, WeightRangePlayer,
                                                  IsVectorSet(player->destination2) ? WeightNearPlayerDest
                                                                                    : WeightNearPlayer,
                                                  WeightFar)
                                : MapRangeClamped(r, 0.0f, WeightRangeOther, WeightNearOther, WeightFar);
            // The path runs almost through the owner, so only headings roughly across it stay: 60
            // to 120 degrees from its direction, or about 66 to 114 for the player. Both
            // perpendiculars are offered as sides.
            if (approach < (threat.kind == 2 ? ClosePassMover : ClosePass)) {
                const float lo = threat.kind == 0 ? PlayerSideBandLo : SideBandLo;
                const float hi = threat.kind == 0 ? PlayerSideBandHi : SideBandHi;
                clearWhere([&](const Vec4& dir) {
                    const float d = FlatDot(dir, segDir);
                    return d < lo || d > hi;
                });
                sideA = Vec4{-segDir.z, 0.0f, segDir.x, 0.0f};
                sideB = sideA * -1.0f;
            } else if (toC > MinMotion) {
                // For the player the closed direction leans back towards where it comes from, more
                // strongly when it is near: a weight of 0.3 gives a share of 0.36.
                Vec4 bent = toward;
                if (threat.kind == 0)
                    bent = SlerpDirection(toward, segDir * -1.0f, Clamp01(w * PlayerBendScale));
                // The closer the path passes, the wider the closed cone. For a character or mover
                // an approach of 0.5 gives a limit of 0.4, and from 1.0 on the limit stays at 0.6.
                const float limit = threat.kind == 0
                                        ? PlayerAwayCos
                                        : MapRangeClamped(approach, 0.0f, 1.0f, AwayCosNear, AwayCosFar);
                clearWhere([&](const Vec4& dir) { return Dot3(dir, bent) > limit; });
                sideA = sideB = away;
            } else {
                // The closest point lies over the owner's own spot, so toward has little meaning;
                // no heading is closed, and two sides about 69 degrees either way from away are
                // offered.
                sideA = TurnAboutUp(away, SideTurnA);
                sideB = TurnAboutUp(away, SideTurnB);
            }
            // The sides are turned partly along the threat's course, so the owner gives way with
            // it rather than stepping back against it.
            sideA = SlerpDirection(sideA, segDir, w);
            sideB = SlerpDirection(sideB, segDir, w);
        } else if (approach < ProbeRadius && L > MinMotion) {
            // Only steep paths that pass within 0.3 come here. They close no headings, as a
            // horizontal direction says little about them.
            sideA = TurnAboutUp(away, SideTurnA);
            sideB = TurnAboutUp(away, SideTurnB);
        } else if (approach > MinMotion && toC > MinMotion) {
            // Standing threats and steep ones farther off close the headings within 60 degrees of
            // them. A steep character or mover path nearer than StaticNear closes none but still
            // sets the sides.
            if (!(approach < StaticNear && steep && threat.kind != 0))
                clearWhere([&](const Vec4& dir) { return Dot3(dir, toward) > StaticTowardCos; });
            sideA = sideB = away;
        } else {
            sideA = TurnAboutUp(away, SideTurnA);
            sideB = TurnAboutUp(away, SideTurnB);
        }
        // This test comes after the headings were cleared, so a threat that may not trigger a step
        // still blocks directions for one that another threat triggers. Characters trigger steps
        // only in the special scene, for its owner, and when marked relevant.
        const bool accepted = threat.kind == 2 || (threat.kind == 1 && special && threat.relevant != 0) ||
                              (threat.kind == 0 && IsPlayerRelevant(owner, player));
        if (!accepted) continue;
        if (chosen < 0) {
            chosen = k;
            mode = threat.kind;
            storedA = sideA;
            storedB = sideB;
            if (character != nullptr) {
                if (threat.kind == 0) {
                    const GameTime span = SecondsToClockTicks(LookAtPlayerSeconds);
                    TargetRequest::SetToDistinguishedCharacter(&character->targetRequest, character, &span, 5,
                                                               &TargetRequest::kDefaultLimits, 1);
                } else {
                    // When the path comes within 0.3 of the body, its closest point is too near to
                    // look at, so the middle of the path is used.
                    const Vec4 look = d3 > LookAtMargin ? C : a + seg * LookAheadFraction;
                    // Points 1.0 or more below the owner's position are not looked at; the step
                    // itself goes on.
                    if (look.y > O.y - LookDrop) {
                        const GameTime span = SecondsToClockTicks(LookAtPointSeconds);
                        TargetRequest::SetPoint(&character->targetRequest, character, look, &span, 5,
                                                &TargetRequest::kDefaultLimits, 1);
                    }
                }
            }
            k = -1;  // again from the first threat, now with one chosen
            continue;
        }
        // Each new side turns the result halfway towards itself, so the last threat counts for
        // about half and earlier ones for less with each that follows.
        combined = IsVectorSet(combined) ? SlerpDirection(combined, sideA, CombineWeight) : sideA;
        // Equal sides are blended in once, or a threat with a single way out would weigh more than
        // one with two.
        if (!VectorEqualsXYZ(sideB, sideA)) combined = SlerpDirection(combined, sideB, CombineWeight);
    }
    // Stored before the exits below, so the kinds met are remembered even when no step follows.
    reactionMask |= kindsSeen;
    // With no further threat combined becomes zero, and the score below is then just the scaled
    // match with the chosen threat's sides.
    if (!IsVectorSet(combined)) combined = Vec4{};
    if (chosen < 0) return false;
    if ((free & kAllHeadings) == 0) {
        // With every heading closed, an owner of variant C reacts to a point 2.0 from it, opposite
        // the first stored side. A step caused by the player brings no such reaction.
        if (mode != 0) {
            if (auto* variantC = CharacterVariantC::CastAny(owner))
                CharacterVariantC::ReactToPoint(variantC, O - storedA * DisturbanceDistance);
        }
        return false;
    }

    // Stage 5: the best free heading, and its clip played from its transform.
    const float blend = mode > 1 ? ScoreBlendMover : ScoreBlend;
    int32_t best = -1;
    float bestScore = ScoreFloor;
    for (int32_t i = 0; i < kHeadings; ++i) {
        if ((free & (1ULL << i)) == 0) continue;
        const Vec4& dir = headings[i].dir;
        // The better of the two stored sides is blended with the combined direction. Side matches
        // of 0.8 and -0.2, a combined match of 0.5 and a blend of 0.3 give 0.8 - 0.3 * 0.3 = 0.71.
        const float score =
            LerpScalar(std::max(Dot3(dir, storedB), Dot3(dir, storedA)), Dot3(dir, combined), blend);
        // The strict comparison keeps the lowest index among equal scores.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (best < 0) return false;
    const Heading& h = headings[best];
    // The state name is the same for each heading, so the clip handed over here is what sets one
    // step apart from another; it is given before Play starts the state.
    Entity::SetCarriedResource(owner, h.clip->key, false);
    AnimGraph::ClearLayers(AnimationComponent::GetGraph(animation), 255);
    TargetParams params;
    TargetParams::Init(&params);
    // The target is the turned starting pose the heading was tested with, so the clip covers the
    // ground that the probe checked.
    params.target = h.transform;
    params.transformSet() = 1;
    params.blendIn = StepBlendIn;
    params.blendOut = StepBlendOut;
    const uint64_t name = HashName64(kStepStateName, sizeof(kStepStateName) - 1);
    AnimRequest::Play(&channel, animation, name, params, 3);
    AnimStartNotice notice;
    // Play receives the channel by address, so its id is read for the notice only after that call.
    AnimStartNotice::Set(&notice, channel.id, name);
    notice.kind = 3;
    Entity::PostAnimStartNotice(owner, notice);
    Entity::OnStepStarted(owner);
    return true;
}
