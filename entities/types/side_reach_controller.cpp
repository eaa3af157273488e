/*
 * Makes a character's hands reach for surfaces beside or above it, and pulls one hand to a surface
 * ahead during an interaction. Each active Update picks the animation set, reads the answers to
 * the rays cast earlier, engages sides on what they hit, casts new rays, scores the engaged sides
 * and submits the hand targets. The two sides share the mode, the swap flag and the ray query, and
 * each has its own contact, grant, spring and limb slot. Several choices are frozen while a side
 * is engaged, so a reach in progress keeps its clips.
 */
#include "entities/types/side_reach_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/animation/animation.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "entities/types/character_hooks.h"
#include "entities/types/surface_contact_controller.h"

uint8_t g_sideReachEnabled = 1;
// While this handle names a live entity, side 0 is blocked for all controllers.
EntityHandle g_sideReachBlockingEntity;

namespace {

const Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
const Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
const Vec4 kSideAxis{1.0f, 0.0f, 0.0f, 0.0f};

// The six rays: the side rays start ahead of the owner at one of two heights and reach out
// sideways; the hand rays start inside the hand and reach past it; ray 4 looks ahead at
// chest height and ray 5 up above the head.
constexpr float kSideRayAhead = 0.3f;
constexpr float kSideRayReach = 1.0f;
constexpr float kSideRayHeightChosen = 1.2f;
constexpr float kSideRayHeightPlain = 1.0f;
constexpr float kHandRayInside = 0.2f;
constexpr float kHandRayOutside = 0.6f;
const Vec4 kForwardRayFrom{0.0f, 1.0f, 0.2f, 1.0f};
const Vec4 kForwardRayTo{0.0f, 1.0f, 1.0f, 1.0f};
const Vec4 kAboveRayFrom{0.0f, 1.9f, 0.3f, 1.0f};
const Vec4 kAboveRayTo{0.0f, 2.6f, 0.3f, 1.0f};
constexpr uint64_t kProbeMode = 7;

// A surface above whose normal points this far down is low enough for the alternate mode; a
// surface ahead whose normal rises no more than this is a wall.
constexpr float kLowSurfaceNormalY = -0.7f;
constexpr float kWallNormalY = 0.3f;
// A side wall faces the owner when its normal lies this close across the forward axis.
constexpr float kFacingLimit = 0.5f;
constexpr float kEngageSpeed = 0.5f;                  // m/s
constexpr float kScoreSpeed = 0.02f;                  // m/s
constexpr float kMovingSpeed = 0.4f;                  // m/s: slower counts as standing for the 150 s rule
constexpr float kMovingAgain = 0.2f;                  // m/s: the tracker phase ends
constexpr float kContactOffset = 0.05f;               // off the wall
// Times are fixed point with 32 fractional bits, so 0x100000000 is one second and 0x80000000 half
// a second.
constexpr GameTime kAlternateWait = 0x100000000;      // 1 s
constexpr GameTime kModeOneUsableLimit = 0x80000000;  // 0.5 s

// The score's bands: forward distance of the contact, lateral cosine, speed and reach ratio.
constexpr float kClipFrom = 0.6f;
constexpr float kClipTo = -0.6f;
constexpr float kForwardFade = -0.6f;
constexpr float kForwardFull = -0.2f;
constexpr float kLateralFade = 0.3f;
constexpr float kLateralFull = 0.7f;
constexpr float kSpeedFull = 0.5f;
constexpr float kSpeedFloor = 0.7f;  // the speed factor of an owner all but standing
constexpr float kReachFade = 0.2f;
constexpr float kReachFull = 0.5f;
constexpr float kSideLimit = 0.2f;
constexpr float kMinForward = -0.8f;
constexpr float kMaxLateral = 1.2f;
constexpr float kAltForwardBand[2] = {-0.8f, 0.8f};
// The surface above lies over the owner: its lateral cosine is near 0.
constexpr float kAltLateralBand[2] = {-0.5f, 1.0f};
constexpr float kAltTimeSpan = 2.0f;  // s
constexpr float kHoldLimit = 0.3f;
constexpr float kAltHoldLimit = 0.2f;
constexpr float kClipRate = 1.0f;
constexpr float kAltClipRate = 2.0f;
constexpr float kFallOmega = 4.0f;
constexpr float kRiseOmega = 8.0f;
constexpr float kAltRiseOmega = 6.0f;
constexpr float kParamFloor = 0.01f;
constexpr float kSideOneValue = 0.0f;
constexpr float kSideZeroValue = 0.0f;
constexpr float kResetValue = 0.0f;
constexpr float kKeepLimit = 0.8f;

// The tracker phase: the progress at which the tracker starts and the limit it exits at, the
// band whose play position is held, and the pull of the hand.
constexpr float kProgressStart = 0.3f;
constexpr float kExitProgress = 0.9f;
constexpr float kBandLow = 0.1f;
constexpr float kBandHigh = 0.3f;
constexpr float kHandWeightLow = 0.1f;
constexpr float kAlignedDistance = 0.2f;
constexpr float kHorizontal = 0.3f;
constexpr float kPullReach = 1.0f;
constexpr float kPullOffset = 0.05f;
constexpr float kPullTurn = 0.5235988f;  // 30 degrees
constexpr float kPullReleaseProgress = 0.8f;
constexpr float kHandOmega = 6.0f;
constexpr float kHandEngaged = 0.5f;
constexpr float kHandMoved = 0.1f;
constexpr float kHandFar = 0.5f;
constexpr float kSideZeroPointScale = -1.0f;
constexpr float kPredictProgress = 0.5f;
constexpr float kPlainProbeProgress = 0.5f;
constexpr float kPredictPlayPosition = 0.5f;
constexpr float kSegmentReach = 0.6f;

// An entity with its own clock is stamped by that clock. Frame stamps must be written and compared
// through this function, or their ages would mix two clocks.
uint64_t FrameOf(const WorldEntity* entity) {
    return entity->clock != nullptr ? entity->clock->frame : GetEntityClock()->frame;
}

Transform WorldOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world;
}

float SpeedOf(const WorldEntity* entity) {
    return Length3(VelocityByHook(entity));
}

Vec4 Normalised(const Vec4& v) {
    const float length = Length3(v);
    // Very short vectors give zero instead of a division by almost nothing.
    return length > 1e-6f ? v * (1.0f / length) : Vec4{};
}

// The rotation that faces out of the surface, toward whoever stands before it.
Quat FacingOut(const Vec4& normal) {
    Quat q;
    Quat::FromDirection(&q, normal, kUp, Quat::kLookAlong);
    return q;
}

// Turns a contact's stored rotation back into its surface normal, so the contact needs no separate
// normal.
Vec4 FacingAxis(const Quat& rotation) {
    const Transform turn{{}, rotation};
    return Transform::Rotate(&turn, kForwardAxis);
}

// The first hit of a ray that exists and was hit, or null.
const ProbeHit* FirstHit(const ProbeQuery* rays, uint32_t ray) {
    if (!ProbeHasHits(rays, ray, 0)) return nullptr;
    return ProbeQuery::Hit(rays, ray, 0);
}

Vec4 HitPoint(const ProbeQuery* rays, uint32_t ray, const ProbeHit* hit) {
    return rays->starts[ray] + (rays->ends[ray] - rays->starts[ray]) * hit->fraction;
}

// A side ray counts only when its first hit is not flagged unusable.
const ProbeHit* UsableHit(const ProbeQuery* rays, uint32_t ray) {
    const ProbeHit* hit = FirstHit(rays, ray);
    return hit != nullptr && (hit->surfaceKind & SideReachController::kUnusableHitFlag) == 0 ? hit : nullptr;
}

// p moved along the axis onto the plane through `on` with the normal; straight onto it when
// the axis runs along the plane.
Vec4 ProjectAlong(const Vec4& p, const Vec4& axis, const Vec4& on, const Vec4& normal) {
    // Example: p at x 0.3, the axis +x, and a plane at x 0.8 with normal -x. Across is -1 and gap
    // is -0.5, so p moves by 0.5 along the axis to x 0.8. A nearly parallel axis would divide by
    // almost 0 and throw the point far away, hence the limit.
    const float across = Dot3(axis, normal);
    const float gap = Dot3(on - p, normal);
    if (std::fabs(across) < 1e-3f) return p + normal * gap;
    return p + axis * (gap / across);
}

// The hit's surface stands nearly upright and faces the owner.
bool FacesOwnerHorizontally(const DeferredHitRecord& hit, const Vec4& ownerPosition) {
    return std::fabs(hit.normal.y) < kHorizontal && Dot3(ownerPosition - hit.position, hit.normal) > 0.0f;
}

// An owner that gives no policy chooses nothing.
class NoPolicy final : public SideReachPolicy {
public:
    // Refusing here also rules out the alternate mode, which needs a chosen policy, and refusing
    // AcceptForward keeps the segment probe from being cast.
    bool Choose(const WorldEntity*) override { return false; }
    bool AcceptForward(const WorldEntity*) override { return false; }
    bool AllowAlternate(const WorldEntity*) override { return false; }
};
NoPolicy g_noPolicy;

}  // namespace

SideReachController::SideReachController() {
    for (LimbChainSlot& slot : slots) LimbChainSlot::Construct(&slot);
    for (int32_t i = 0; i < 2; ++i) {
        Transform::InitIdentity(&handTarget[i]);
        contact[i] = Contact{{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
        // The empty mark tells later code that no hit has been written yet, so it must not read
        // the position or normal.
        deferredHit[i] = DeferredHitRecord{kEmptyHit, {}, {}};
    }
}

SideReachController::~SideReachController() {
    ProbeQuery::Release(&rays);
    for (LimbChainSlot& slot : slots) LimbChainSlot::Destruct(&slot);
}

SideReachController* SideReachController::Create(void* memory) {
    // Memory from the caller is used as it is and must hold a whole controller. Null comes back
    // only when the controller's own allocation fails.
    void* block = memory != nullptr ? memory : MemAlloc(sizeof(SideReachController));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(SideReachController));
    return new (block) SideReachController();
}

void SideReachController::Destroy(SideReachController* controller) {
    if (controller == nullptr) return;
    controller->~SideReachController();
    // The block goes back through MemFree whoever supplied it, so a controller built in the
    // caller's memory may come here only if MemFree can take that block.
    MemFree(controller, sizeof(SideReachController));
}

void SideReachController::Init(WorldEntity* entity, SideReachPolicy* ownerPolicy) {
    owner = entity;
    // The policy is borrowed: the controller does not delete it, so it has to outlive its use
    // here. The stand-by object saves null checks at each call.
    policy = ownerPolicy != nullptr ? ownerPolicy : &g_noPolicy;
    reachWeight[0] = reachWeight[1] = 1.0f;
    weight = 0.0f;
    rate = 1.0f;
    spring[0] = spring[1] = 0.0f;
    springVelocity[0] = springVelocity[1] = 0.0f;
    lastMotionStamp = engageStamp0 = hitStamp0 = engageStamp1 = hitStamp1 = 0;
    targetWeight = 0.0f;
    mode = 0;
    engaged[0] = engaged[1] = 0;
    // A negative clip time means not set yet; UpdateSides then jumps straight to the scored time
    // instead of easing toward it.
    clipTime[0] = clipTime[1] = -1.0f;
    for (int32_t i = 0; i < 2; ++i) LimbChainSlot::Init(&slots[i], entity, i, 0, false);
    trackerActive = 0;
    trackerStamp = altStamp = NowOf(entity);
    forwardHit.valid = forwardNormal.valid = pullPoint.valid = pullNormal.valid = 0;
    pullRotationValid = 0;
    handVelocity = handWeight = 0.0f;
    trackerSide = 0;
    blocked[0] = blocked[1] = 0;
    deferredAligned = 0;
    sideFlag = 0;
    alternateMode = 0;
}

// The blend time becomes a rate per second: 0.25 s gives 4, so the weight climbs from 0 to 1 in a
// quarter of a second. Zero is handled apart, as it has no rate, and takes effect at once.
void SideReachController::Activate(float newValue, float blendInTime) {
    value = newValue;
    targetWeight = 1.0f;
    if (blendInTime == 0.0f) {
        weight = 1.0f;
    } else {
        rate = 1.0f / blendInTime;
    }
}

void SideReachController::Deactivate(float blendOutTime) {
    targetWeight = 0.0f;
    if (blendOutTime == 0.0f) {
        weight = 0.0f;
    } else {
        rate = 1.0f / blendOutTime;
    }
}

bool SideReachController::IsActive() const {
    // A controller that is fading out still counts as active, so its sides keep updating until the
    // weight reaches 0.
    return weight > 0.0f;
}

// Shifts pointers into a memory block that has moved. For a block from 0x1000 to 0x2000 moved by
// 0x500, an owner at 0x1800 becomes 0x1d00, while null, 0x2000 itself and other addresses outside
// stay as they are.
void SideReachController::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto begin = reinterpret_cast<uintptr_t>(oldBegin);
    const auto end = reinterpret_cast<uintptr_t>(oldEnd);
    const auto moved = [&](auto* pointer) {
        const auto at = reinterpret_cast<uintptr_t>(pointer);
        return at != 0 && at >= begin && at < end
                   ? reinterpret_cast<decltype(pointer)>(at + static_cast<uintptr_t>(delta))
                   : pointer;
    };
    owner = moved(owner);
    policy = moved(policy);
    for (LimbChainSlot& slot : slots) LimbChainSlot::Relocate(&slot, delta, oldBegin, oldEnd);
}

bool SideReachController::ScanHeldObjects(WorldEntity* member, void* context) {
    auto* controller = static_cast<SideReachController*>(context);
    const HeldObjectUse use = Entity::GetHeldObjectUse(member);
    // Objects used by somebody else are passed over. Two objects of different kinds can block both
    // sides.
    if (use.user.Resolve() != controller->owner) return true;
    if (use.kind == kHeldBlocksSide0) controller->blocked[0] = 1;
    if (use.kind == kHeldBlocksSide1) controller->blocked[1] = 1;
    return true;
}

void SideReachController::Update(float x) {
    const float dt = GetFrameDeltaTime();
    MoveTowards(&weight, targetWeight, std::max(rate * dt, 0.0f));
    // Comes after the weight has moved, so the cut takes effect within this update. It also sets
    // the target weight to 0, so the reach stays off after the cause has gone until Activate is
    // called again.
    if (g_sideReachEnabled == 0 || x < 0.0f || g_engineReachVeto != 0) Deactivate(0.0f);
    // Blocks last for one update and are gathered afresh from the policy, the grants, the blocking
    // entity and the held objects. A blocked side cannot engage, and an engaged one scores 0.
    blocked[0] = blocked[1] = 0;
    if (alternateMode != 0 && !policy->AllowAlternate(owner)) blocked[0] = 1;
    ContactRegistry* registry = Entity::GetContactRegistry(owner);
    for (int32_t i = 0; i < 2; ++i) {
        if (engaged[i] == 0) continue;
        // An engaged side without a valid grant index is blocked, since it may only hold a contact
        // the registry has given it. A grant the registry no longer validates is dropped.
        if (registration[i].index < 0) {
            blocked[i] = 1;
        } else if (!ContactRegistry::Validate(registry, registration[i])) {
            registration[i] = ContactGrant{};
        }
    }
    if (g_sideReachBlockingEntity.IsLive()) blocked[0] = 1;
    ForEachInWorldList(nullptr, WorldGroup::HeldObjects, &ScanHeldObjects, this, 0);
    // An inactive controller gives up everything it holds: parameters, engagement and both grants.
    // This runs on each inactive update, so releasing has to bear being repeated.
    if (!IsActive()) {
        ResetAnimation();
        engaged[0] = engaged[1] = 0;
        ReleaseRegistration(0);
        ReleaseRegistration(1);
        return;
    }
    ZoneRecord zone = {"side reach", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    // The policy is asked again only while both sides are free; otherwise the animation set could
    // switch in the middle of a reach.
    if (engaged[0] == 0 && engaged[1] == 0) policyChoice = policy->Choose(owner) ? 1 : 0;
    bool haveSet = true;
    SideReachAnimationSet set{};
    if (mode == 0 && policyChoice != 0 && alternateMode != 0) {
        set = {{0xcccad0be5291cbe8, 0x4444960f0b43459c, 0x4b249fe79d68a22b, 0xc907d452ddd68417}, 1, 0, 1};
    } else if (mode == 0 && policyChoice != 0) {
        set = {{0x356aded9530faa97, 0x356ae4d9530fb4c9, 0x069599dc69a0b82b, 0xdc7a7134f4ad38e4}, 1, 0, 0};
    } else if (mode == 0) {
        set = {{0x88c74dbda43e3133, 0x88c74dbda43e3133, 0x822baa63fd907dbc, 0x822baa63fd907dbc}, 0, 1, 0};
    } else if (mode == 1) {
        set = {{0xb5b25a5853c0cde5, 0xb5b25a5853c0cde5, 0x87d052663b980172, 0x87d052663b980172}, 0, 1, 0};
    } else {
        haveSet = false;
    }
    if (haveSet) ApplyAnimationSet(set);
    // Both limb slots are opened here, and ApplyTargets has to close each one with EndUpdate or
    // Discard. Nothing between may return early.
    LimbChainSlot::BeginUpdate(&slots[0]);
    LimbChainSlot::BeginUpdate(&slots[1]);
    // The reading comes before the casting because both use the same query: CastProbes begins it
    // anew and would wipe the answers.
    ReadProbes(x);
    CastProbes();
    UpdateSides();
    ApplyTargets();
    ZoneScope::End(&scope);
}

AnimParameter* SideReachController::Parameter(uint64_t name) const {
    return AnimationComponent::FindParameter(Entity::GetAnimationComponent(owner), name);
}

void SideReachController::ApplyAnimationSet(const SideReachAnimationSet& set) {
    AnimationComponent* animation = Entity::GetAnimationComponent(owner);
    const bool swapped =
        AnimSideSource::IsSwapped(AnimGraph::GetSideSource(AnimationComponent::GetGraph(animation)));
    // The swap flag is taken over from the animation graph only while both sides are free.
    // EngageSide refuses a side when the graph has since changed.
    if (engaged[0] == 0 && engaged[1] == 0) sideFlag = swapped ? 1 : 0;
    const bool s = sideFlag != 0;
    // For a set with f32 set and f34 clear, both sides mirror exactly when s is true. With f32 and
    // f34 both set neither does, and with only f33 set side 1 mirrors and side 0 does not.
    const bool mirrorOne = set.f32 != 0 ? !(set.f34 != 0 || !s) : set.f33 != 0;
    const bool mirrorZero = set.f32 != 0 && set.f34 == 0 && s;
    struct Play {
        uint64_t name;
        int32_t kind;
        int32_t capacity;
        uint64_t key;
        int32_t side;
        bool mirror;
    };
    // The flag decides which keys each side plays. Without a swap side 0 takes keys 0 and 2 and
    // side 1 takes 1 and 3; with a swap the pairs change places.
    const Play plays[4] = {
        {kParamA1, 1, 0, set.keys[s ? 0 : 1], 1, mirrorOne},
        {kParamB1, 2, 0, set.keys[s ? 2 : 3], 1, mirrorOne},
        {kParamA0, 1, 0, set.keys[s ? 1 : 0], 0, mirrorZero},
        {kParamB0, 2, 15, set.keys[s ? 3 : 2], 0, mirrorZero},
    };
    for (const Play& play : plays) {
        AnimParameter* parameter =
            AnimationComponent::EnsureParameter(animation, play.name, play.kind, play.capacity);
        // One clip that cannot be set turns the whole reach off at once, so that no side plays
        // without its partner clip.
        if (!SetParameterClip(parameter, play.key, clipTime[play.side], play.mirror)) {
            Deactivate(0.0f);
            return;
        }
    }
    // Starting values only: UpdateSides writes all four parameters again later in the same update.
    AnimParameter::SetFloat(Parameter(kParamA1), kSideOneValue, 0.0f, 0);
    AnimParameter::SetFloat(Parameter(kParamB1), kSideOneValue, 0.0f, 0);
    AnimParameter::SetFloat(Parameter(kParamA0), kSideZeroValue, 0.0f, 0);
    AnimParameter::SetFloat(Parameter(kParamB0), kSideZeroValue, 0.0f, 0);
}

void SideReachController::ResetAnimation() {
    for (const uint64_t name : {kParamA1, kParamB1, kParamA0, kParamB0})
        AnimParameter::SetFloat(Parameter(name), kResetValue, 0.0f, 0);
    // The springs and their velocities restart together, so the next reach rises from rest rather
    // than from leftover motion.
    spring[0] = spring[1] = 0.0f;
    springVelocity[0] = springVelocity[1] = 0.0f;
}

void SideReachController::ReadProbes(float x) {
    ProbeQuery::Poll(&rays);
    // Without a submitted and finished query nothing changes: engagements, stamps and reach
    // weights stay as they were.
    if ((rays.status & ProbeQuery::kSubmittedBit) == 0 || !ProbeQuery::IsReady(&rays)) return;
    const GameTime now = NowOf(owner);
    const ProbeHit* above = rays.rayCount >= 6 ? FirstHit(&rays, 5) : nullptr;
    const bool low = above != nullptr && above->normal.y < kLowSurfaceNormalY;
    // The alternate mode needs a low surface above and a chosen policy. It is settled only while
    // both sides are free, because it decides which ray, clips and limits side 0 uses.
    if (engaged[0] == 0 && engaged[1] == 0) alternateMode = low && policyChoice != 0 ? 1 : 0;
    if (const ActiveInteraction* interaction = Entity::GetActiveInteraction(owner))
        ReadTracker(interaction, now);
    // In the alternate mode side 0 takes its contact from the ray above the head instead of its
    // side ray.
    const uint32_t ray0 = alternateMode != 0 ? 5 : 0;
    // The stamp moves on while there is no usable hit, so now minus the stamp tells how long the
    // present hit has lasted.
    if (UsableHit(&rays, ray0) == nullptr) hitStamp0 = now;
    if (UsableHit(&rays, 1) == nullptr) hitStamp1 = now;
    EngageSide(0, ray0, now, x);
    EngageSide(1, 1, now, x);
    EaseReachWeights(SpeedOf(owner));
    // Released last: the hits are read in place, and EaseReachWeights still looks at the hand
    // rays.
    ProbeQuery::Release(&rays);
}

void SideReachController::ReadTracker(const ActiveInteraction* interaction, GameTime now) {
    const bool bound = InteractionTracker::IsBoundTo(&tracker, interaction);
    const ProbeHit* ahead = FirstHit(&rays, 4);
    const bool forward = ahead != nullptr && std::fabs(ahead->normal.y) < kWallNormalY;
    if (trackerActive != 0 && !bound) {
        Vec4 motion;
        owner->GetMotion(&motion);
        // Once the interaction is no longer bound, the active flag waits for real movement before
        // it clears, so an owner still standing there stays in the phase.
        if (Length3(motion) > kMovingAgain || SpeedOf(owner) > kMovingAgain) trackerActive = 0;
    }
    forwardHit.valid = forwardNormal.valid = 0;
    if (forward && policy->AcceptForward(owner)) {
        forwardHit = {HitPoint(&rays, 4, ahead), 1};
        forwardNormal = {ahead->normal, 1};
    }
    if (!bound) return;
    // The start value of -1 fails each progress test below, so an unknown progress neither starts
    // the tracker nor holds its animation.
    float progress = -1.0f;
    InteractionTracker::GetProgress(&tracker, &progress);
    if (deferredAligned == 0 && deferredHit[1].word != kEmptyHit) {
        const DeferredHitRecord& hit = deferredHit[1];
        const Vec4 toOwner = owner->transform.position - hit.position;
        // The owner has to be more than 0.2 in front of the predicted surface, and that surface
        // has to be nearly upright. Once set, the flag is not tested again here.
        if (Dot3(toOwner, hit.normal) > kAlignedDistance && std::fabs(hit.normal.y) < kHorizontal)
            deferredAligned = 1;
    }
    // Three ways lead to a start: the phase is already active, the hand has almost no weight and
    // the waiting time is over, or progress has passed 0.3 with no aligned surface found.
    const bool start = trackerActive != 0 ||
                       (handWeight < kHandWeightLow && now - trackerStamp > kTrackerTime) ||
                       (progress > kProgressStart && deferredAligned == 0);
    if (start) {
        // A start is made only from 0 up to, but not including, 0.9, the limit the tracker is
        // given to exit at.
        if (progress >= 0.0f && progress < kExitProgress) {
            ControllerStateRecord record;
            ControllerStateRecord::Init(&record);
            record.duration = kExitProgress;
            // Shifted down by 8 bits below, 0x100 reaches the tracker as 1.
            record.startFlags = 0x100;
            InteractionTracker::Start(&tracker,
                                      {record.duration, static_cast<uint8_t>(record.startFlags >> 8)});
            trackerActive = 1;
        }
    } else if (progress > kBandLow && progress < kBandHigh) {
        // Writing the play position back to 0.1 on each read holds the animation there while no
        // start condition is met.
        if (AnimState* source = InteractionTracker::GetActiveSource(&tracker))
            source->normalisedTime = kBandLow;
    }
}

// Tests run from cheap to costly, and the registry is asked only after the simple ones pass. From
// the grant on, each way out has to store it or release it.
void SideReachController::EngageSide(int32_t side, uint32_t ray, GameTime now, float x) {
    const ProbeHit* hit = UsableHit(&rays, ray);
    if (hit == nullptr || engaged[side] != 0 || blocked[side] != 0) return;
    // The alternate mode reaches with side 0 only.
    if (side == 1 && alternateMode != 0) return;
    if (SpeedOf(owner) <= kEngageSpeed) return;
    const bool swapped = AnimSideSource::IsSwapped(
        AnimGraph::GetSideSource(AnimationComponent::GetGraph(Entity::GetAnimationComponent(owner))));
    if ((swapped ? 1 : 0) != sideFlag) return;
    const Transform world = WorldOf(owner);
    // The value is the cosine between the wall's normal and the owner's forward axis. A wall
    // alongside gives 0 and passes; one straight ahead gives -1 and fails. The limit of 0.5 keeps
    // the normal at least 60 degrees away from that axis.
    if (std::fabs(Dot3(hit->normal, Transform::Rotate(&world, kForwardAxis))) >= kFacingLimit) return;
    const GameTime hitStamp = side == 0 ? hitStamp0 : hitStamp1;
    if (mode == 1 && now - hitStamp >= kModeOneUsableLimit) return;
    // The wait runs from the side's last engagement: one second for the alternate reach, otherwise
    // x seconds. It stops a side from letting go and engaging again at once.
    const GameTime wait = side == 0 && alternateMode != 0 ? kAlternateWait : SecondsToTime(x);
    const GameTime engageStamp = side == 0 ? engageStamp0 : engageStamp1;
    if (now - engageStamp <= wait) return;
    ContactRegistry* registry = Entity::GetContactRegistry(owner);
    const ContactGrant grant = ContactRegistry::Request(registry, side + 1, kRequesterKey);
    const Vec4 point = HitPoint(&rays, ray, hit);
    // A negative index is a refusal, so there is nothing to release.
    if (grant.index < 0) return;
    if (alternateMode == 0 && !ClearanceProbe(point)) {
        // The grant was already taken, so it must go back here or the registry would go on
        // counting the hand as in use.
        ContactRegistry::Release(registry, grant);
        return;
    }
    mode = 0;
    engaged[side] = 1;
    (side == 0 ? engageStamp0 : engageStamp1) = now;
    // The contact is kept 0.05 off the surface: a wall at x 1.0 with normal -x gives a contact at
    // 0.95. It stays fixed while the side is engaged, and later scores measure the owner against
    // it.
    contact[side] = Contact{point + hit->normal * kContactOffset, FacingOut(hit->normal)};
    reachWeight[side] = 1.0f;
    clipTime[side] = 0.0f;
    altStamp = now;
    registration[side] = grant;
}

void SideReachController::EaseReachWeights(float speed) {
    const float dt = GetFrameDeltaTime();
    // On the move, a hand whose own ray finds nothing loses its reach weight at 1 per second, as
    // at a gap in the wall, and wins it back when the surface returns.
    if (alternateMode == 0 && speed > kEngageSpeed) {
        for (int32_t i = 0; i < 2; ++i) {
            const bool away =
                !ProbeHasHits(&rays, 2 + static_cast<uint32_t>(i), 0) && clipTime[i] > 0.0f && mode != 1;
            MoveTowards(&reachWeight[i], away ? 0.0f : 1.0f, dt);
        }
        return;
    }
    if (speed > kEngageSpeed) return;
    for (float& reach : reachWeight) {
        // At low speed nothing recovers: a weight that has begun to drop goes on to 0, and a full
        // one is left alone.
        if (reach < 1.0f) MoveTowards(&reach, 0.0f, dt);
    }
}

bool SideReachController::ClearanceProbe(const Vec4& hit) const {
    const Vec4 from = owner->transform.position + kUp * kSideRayHeightPlain;
    // The ray ends 0.1 short of the hit, twice the contact offset, so that the wall itself does
    // not count as an obstacle. True means the way to it is free.
    const Vec4 to = hit + Normalised(from - hit) * (2.0f * kContactOffset);
    ProbeHit blocking;
    return !SpatialScene::CastNearest(from, to, static_cast<uint32_t>(kRayFilter), nullptr, &blocking);
}

void SideReachController::CastProbes() {
    ProbeQuery::Begin(&rays, 6, 1, 32, ProbeSettings{kProbeMode, {0, 0}});
    const float s = Entity::GetScale(owner);
    const Transform world = WorldOf(owner);
    const Vec4 forward = Transform::Rotate(&world, kForwardAxis);
    const Vec4 side = Transform::Rotate(&world, kSideAxis);
    const float h = policyChoice != 0 ? kSideRayHeightChosen : kSideRayHeightPlain;
    const Vec4 sideStart = world.position + forward * (kSideRayAhead * s) + kUp * (h * s * s);
    // Side 0 looks along the positive side axis and side 1 along the negative one. Scoring relies
    // on the same signs.
    ProbeQuery::SetRay(&rays, 0, sideStart, sideStart + side * (kSideRayReach * s));
    ProbeQuery::SetRay(&rays, 1, sideStart, sideStart - side * (kSideRayReach * s));
    for (uint32_t i = 0; i < 2; ++i) {
        const Transform* hand = LimbChainSlot::GetJointTransform(&slots[i], slots[i].endJoint);
        const Vec4 at = hand != nullptr ? hand->position : world.position;
        const Vec4 outward = i == 0 ? side : side * -1.0f;
        // Starting inside the hand lets the ray find a surface the hand already touches or has
        // slightly entered. For side 0 with the hand 0.5 out along the side axis, the ray runs
        // from 0.3 to 1.1.
        ProbeQuery::SetRay(&rays, 2 + i, at - outward * kHandRayInside, at + outward * kHandRayOutside);
    }
    ProbeQuery::SetRay(&rays, 4, Transform::TransformPoint(&world, kForwardRayFrom),
                       Transform::TransformPoint(&world, kForwardRayTo));
    const Vec4 aboveFrom = Transform::TransformPoint(&world, kAboveRayFrom);
    const Vec4 aboveTo = Transform::TransformPoint(&world, kAboveRayTo);
    ProbeQuery::SetRay(&rays, 5, aboveFrom, aboveTo);
    if (g_surfaceContactDebugDraw != 0) {
        DebugDraw::DrawPoint(DebugDrawStyle{0xff007fff, 0.0f}, aboveFrom);
        DebugDraw::DrawPoint(DebugDrawStyle{0xff007fff, 0.0f}, aboveTo);
    }
    if (const ActiveInteraction* interaction = Entity::GetActiveInteraction(owner))
        CastSegmentProbe(interaction);
    ProbeRayFilter filter{{kRayFilter, kUnusableHitFlag}};
    ProbeRayFilter::Init(&filter, nullptr);
    ProbeQuery::SetFilter(&rays, &filter);
    ProbeRayFilter::Destroy(&filter);
    ProbeQuery::Submit(&rays);
}

Vec4 SideReachController::PredictHandPoint(const Transform& ownerWorld, const Transform& reference,
                                           const Transform& point) {
    // The point is taken relative to the animation's reference and put at the owner. Without
    // rotations, a reference at (2, 0, 0) and a point at (2.5, 1, 0) give (0.5, 1, 0), which for
    // an owner at (10, 0, 0) becomes (10.5, 1, 0).
    const Vec4 relative = Transform::InverseRotate(&reference, point.position - reference.position);
    return Transform::TransformPoint(&ownerWorld, relative);
}

void SideReachController::CastSegmentProbe(const ActiveInteraction* interaction) {
    // Needs an accepted surface ahead, and stops once the hand has its pull point.
    if (forwardHit.valid == 0 || pullPoint.valid != 0) return;
    if (!InteractionTracker::IsBoundTo(&tracker, interaction)) return;
    const Transform* hand =
        LimbChainSlot::GetJointTransform(&slots[trackerSide], slots[trackerSide].endJoint);
    const Transform world = WorldOf(owner);
    const Vec4 handAt = hand != nullptr ? hand->position : world.position;
    // Moves the hand along the surface's normal onto its plane. The segment then runs 0.6 to
    // either side of that place, so it crosses the surface from front to back.
    const Vec4 onSurface =
        handAt + forwardNormal.value * Dot3(forwardHit.value - handAt, forwardNormal.value);
    const float sideScale = trackerSide == 1 ? 1.0f : kSideZeroPointScale;
    const Vec4 lateral = Transform::Rotate(&world, kSideAxis) * (0.1f * sideScale);
    const Vec4 reach = Transform::Rotate(&world, kForwardAxis) * kSegmentReach;
    Vec4 from = onSurface + lateral - reach;
    Vec4 to = onSurface + lateral + reach;
    // The references name the owner by handle along with the record to fill, so an answer that
    // arrives later can check that the owner still exists.
    HandleFieldRef refs[2];
    HandleFieldRef::Make(&refs[0], owner, &deferredHit[0]);
    HandleFieldRef::Make(&refs[1], owner, &deferredHit[1]);
    float progress = -1.0f;
    InteractionTracker::GetProgress(&tracker, &progress);
    bool predicted = false;
    AnimState* source = InteractionTracker::GetActiveSource(&tracker);
    // The prediction is tried only while its record is empty and progress is below 0.5.
    if (deferredHit[1].word == kEmptyHit && source != nullptr && progress < kPredictProgress) {
        const uint64_t names[2] = {kReferencePoint, trackerSide == 0 ? kPointB : kPointA};
        Transform sampled[2];
        const float played = source->normalisedTime;
        // The animation is put at its middle for the sampling and set back straight after, whether
        // or not the points were found; otherwise the visible animation would jump.
        source->normalisedTime = kPredictPlayPosition;
        const bool found = AnimState::ReadTrackTransforms(source, names, 2, sampled) == 3;
        source->normalisedTime = played;
        if (found) {
            const Vec4 point = PredictHandPoint(world, sampled[0], sampled[1]);
            from = point - reach;
            to = point + reach;
            predicted = true;
        } else {
            LogToChannel(3, "side reach: the interaction's hand points cannot be sampled");
        }
    }
    // Without a prediction the plain segment waits for progress 0.5.
    if (!predicted && progress < kPlainProbeProgress) return;
    SegmentProbe probe;
    const SegmentProbeSettings settings{1, 0x20, 1, {-1, -1, -1}};
    // Predicted answers go to record 1, which ReadTracker tests for alignment. Plain answers go to
    // record 0, from which ApplyTrackerPhase takes the pull point.
    const HandleFieldRef& target = predicted ? refs[1] : refs[0];
    SegmentProbe::Init(&probe, settings, 1, &OnSegmentHit, &target, sizeof(target));
    SegmentProbe::SetSegment(&probe, from, to);
    SegmentProbe::Submit(&probe);
    SegmentProbe::Destroy(&probe);
}

void SideReachController::OnSegmentHit(const SegmentProbeResult* result, const void* context, const Vec4&) {
    const auto* reference = static_cast<const HandleFieldRef*>(context);
    WorldEntity* entity = reference->handle.Resolve();
    if (entity == nullptr) return;
    // The hit is stamped with the owner's current frame, so its age counts from the answer and not
    // from the casting.
    DeferredHitRecord hit{FrameOf(entity), result->point, result->normal};
    WriteDeferredHit(result->hit != 0 ? &hit : nullptr, reference);
}

SideReachController::Score SideReachController::SideReachScore(int32_t side) {
    if (engaged[side] == 0) return {false, 0.0f, 0.0f};
    const LimbChainSlot& slot = slots[side];
    const Transform* root = LimbChainSlot::GetJointTransform(&slot, slot.rootJoint);
    const Transform* middle = LimbChainSlot::GetJointTransform(&slot, slot.middleJoint);
    const Transform* end = LimbChainSlot::GetJointTransform(&slot, slot.endJoint);
    const Transform world = WorldOf(owner);
    const Vec4 rel = contact[side].position - world.position;
    const float m = Dot3(rel, Transform::Rotate(&world, kForwardAxis));
    const float q = Dot3(rel, Transform::Rotate(&world, kSideAxis));
    const float flat = std::sqrt(m * m + q * q);
    // The side part of the flat direction: 1 means straight to the positive side, 0 straight ahead
    // or behind. A contact right at the owner's position counts as 0 to avoid dividing by 0.
    const float p = flat > 1e-6f ? q / flat : 0.0f;
    const bool alternate = side == 0 && alternateMode != 0;
    const float sinceAlt = static_cast<float>(TimeToSeconds(NowOf(owner) - altStamp));
    float clip = RemapClamped(kClipFrom, kClipTo, 0.0f, 1.0f, m);
    if (alternate) {
        const float byTime = RemapClamped(0.0f, kAltTimeSpan, 0.0f, 1.0f, sinceAlt);
        clip = std::min(clip, byTime);
        if (clip > 0.0f && clip < 1.0f) altStamp = NowOf(owner);
    }
    const float speed = SpeedOf(owner);
    // The clip time is still returned with the failure, so the animation goes on following the
    // contact while the spring fades.
    if (blocked[side] != 0 || speed < kScoreSpeed) return {false, 0.0f, clip};
    // Coinciding joints give the limb no length: no reach can be scored for it.
    const float limbLength =
        root != nullptr && middle != nullptr && end != nullptr
            ? Distance3(root->position, middle->position) + Distance3(middle->position, end->position)
            : 0.0f;
    // Written as a negated comparison so that a length that is not a number fails as well.
    if (!(limbLength > 0.0f)) return {false, 0.0f, clip};
    const Vec4 n = FacingAxis(contact[side].rotation);
    const Vec4 span = end->position - root->position;
    // Only the part of the limb's span along the wall counts. A span of (0.3, -0.4, 0) against a
    // normal along x gives 0.4; with a limb length of 0.6 the ratio is 0.67, above the 0.5 that
    // earns the full factor.
    const float reach = Length3(span - n * Dot3(span, n));
    // The sign is turned for side 1, so a contact on a side's own flank is positive for both.
    const float lateral = side == 0 ? p : -p;
    float score = 0.0f;
    if (mode == 0) {
        // The factors multiply, so any one at 0 ends the reach. A contact level with the owner and
        // straight to the side, at speed 0.25 with a reach ratio of 0.35, gives 1 * 1 * 0.85 * 0.5
        // = 0.425.
        score = RemapClamped(kForwardFade, kForwardFull, 0.0f, 1.0f, m) *
                RemapClamped(kLateralFade, kLateralFull, 0.0f, 1.0f, lateral) *
                RemapClamped(0.0f, kSpeedFull, kSpeedFloor, 1.0f, speed) *
                RemapClamped(kReachFade, kReachFull, 0.0f, 1.0f, reach / limbLength);
        // Keeps a fresh alternate reach from starting weak: 0.5 s after the stamp the score is at
        // least 0.75, and the floor is gone after 2 s.
        if (alternate) score = std::max(score, RemapClamped(0.0f, kAltTimeSpan, 1.0f, 0.0f, sinceAlt));
    } else if (mode == 1) {
        score = RemapClamped(kForwardFade, kForwardFull, 0.0f, 1.0f, m) *
                RemapClamped(0.0f, kSpeedFull, kSpeedFloor, 1.0f, speed);
    }
    // The bounds apply on top of the score. The usual ones want the contact clearly to the side,
    // not more than 0.8 behind and at most 1.2 away sideways; the alternate ones allow 0.8 either
    // way along the forward axis.
    const bool fails = alternate ? m < kAltForwardBand[0] || m > kAltForwardBand[1] ||
                                       lateral < kAltLateralBand[0] || lateral > kAltLateralBand[1]
                                 : lateral < kSideLimit || m < kMinForward || std::fabs(q) > kMaxLateral;
    if (fails || !(score > 0.0f)) return {false, 0.0f, clip};
    return {true, score, clip};
}

void SideReachController::ReleaseRegistration(int32_t side) {
    ContactRegistry::Release(Entity::GetContactRegistry(owner), registration[side]);
    // Emptied after the release, so a second release does not hand back the same grant again.
    registration[side] = ContactGrant{};
}

void SideReachController::UpdateSides() {
    const float dt = GetFrameDeltaTime();
    const uint64_t paramA[2] = {kParamA0, kParamA1};
    const uint64_t paramB[2] = {kParamB0, kParamB1};
    for (int32_t i = 1; i >= 0; --i) {
        const Score result = SideReachScore(i);
        const bool alternate = i == 0 && alternateMode != 0;
        const float hold = alternate ? kAltHoldLimit : kHoldLimit;
        const bool was = engaged[i] != 0;
        // A side whose score fails holds on until its spring has dropped below the hold limit.
        // From 0.5 it stays engaged down to 0.3, or 0.2 in the alternate mode, so one bad frame
        // does not drop the hand. A free side stays free here, because only EngageSide can engage
        // it.
        engaged[i] = (!was || result.ok) ? result.ok : spring[i] >= hold;
        // A side that lets go gives its hand back to the registry.
        if (was && engaged[i] == 0) ReleaseRegistration(i);
        MoveTowards(&clipTime[i], result.clip, dt * (alternate ? kAltClipRate : kClipRate));
        if (clipTime[i] < 0.0f) clipTime[i] = result.clip;
        // Letting go is slower than reaching: 4 when falling against 8 when rising, or 6 in the
        // alternate mode.
        const float omega = spring[i] > result.score ? kFallOmega : alternate ? kAltRiseOmega : kRiseOmega;
        spring[i] = SpringDamperStep(&springVelocity[i], &spring[i], &result.score, dt, omega);
        // The floor keeps the parameter at 0.01 or more even with the spring at rest.
        const float v = std::max(kParamFloor, reachWeight[i] * spring[i]);
        AnimParameter* a = Parameter(paramA[i]);
        AnimParameter* b = Parameter(paramB[i]);
        AnimParameter::SetFloat(a, mode == 1 ? kParamFloor : v, 0.0f, 0);
        AnimParameter::SetFloat(b, v, 0.0f, 0);
        // The clip is placed by the contact's position relative to the owner, so the hand trails
        // back as the owner walks past.
        if (AnimSource* source = GetAnimSource(a)) AnimSource::SetTime(source, clipTime[i]);
        if (AnimSource* source = GetAnimSource(b)) AnimSource::SetTime(source, clipTime[i]);
    }
}

OptionalTransform SideReachController::SampleNamedPointPair(const WorldEntity* entity, uint64_t point) {
    OptionalTransform out;
    SurfaceContactController::EvaluateNamedPoint(&out, entity, point);
    return out;
}

// Outside means this side is free for the wall contact. NoTarget means the interaction owns the
// side but has no point yet, so ApplyTargets discards the slot rather than trying the contact.
SideReachController::Phase SideReachController::ApplyTrackerPhase(int32_t side, float dt) {
    const ActiveInteraction* interaction = Entity::GetActiveInteraction(owner);
    float progress = -1.0f;
    if (side != trackerSide || !InteractionTracker::IsBoundTo(&tracker, interaction) ||
        !InteractionTracker::GetProgress(&tracker, &progress))
        return Phase::Outside;
    const Transform* hand = LimbChainSlot::GetJointTransform(&slots[side], slots[side].endJoint);
    const DeferredHitRecord& hit = deferredHit[0];
    // Both stamps come from the owner's clock through FrameOf. An empty or old record is passed
    // over, since the owner may have moved since.
    const bool fresh = hit.word != kEmptyHit && FrameOf(owner) - hit.word <= kDeferredHitAge;
    if (pullPoint.valid == 0 && fresh && hand != nullptr &&
        Distance3(hand->position, hit.position) < kPullReach &&
        FacesOwnerHorizontally(hit, owner->transform.position)) {
        // Set once and then kept, so the hand is pulled to one fixed place however the owner
        // moves.
        pullPoint = {hit.position + hit.normal * kPullOffset, 1};
        pullNormal = {hit.normal, 1};
        pullRotation = QuatMultiply(FacingOut(hit.normal), QuatAboutAxis(kUp, kPullTurn));
        pullRotationValid = 1;
    }
    if (pullPoint.valid == 0) return Phase::NoTarget;
    if (progress > kPullReleaseProgress) {
        // Over the last fifth the weight follows progress directly: 0.8 gives 1, 0.9 gives 0.5 and
        // 1 gives 0. Before that it springs toward 1.
        handWeight = RemapClamped(kPullReleaseProgress, 1.0f, 1.0f, 0.0f, progress);
    } else {
        const float one = 1.0f;
        handWeight = SpringDamperStep(&handVelocity, &handWeight, &one, dt, kHandOmega);
    }
    LimbTargetRequest request;
    LimbTargetRequest::Init(&request);
    request.chainSlot = &slots[side];
    request.position = pullPoint.value;
    request.weight = handWeight;
    SubmitLimbTarget(request);
    if (hand == nullptr) return Phase::Target;
    // A hand with more than half its weight that has jumped over 0.1 since the last call, or is
    // over 0.5 from its target, switches the tracker phase on.
    if (handWeight > kHandEngaged && (Distance3(hand->position, lastHandPosition) > kHandMoved ||
                                      Distance3(hand->position, pullPoint.value) > kHandFar))
        trackerActive = 1;
    lastHandPosition = hand->position;
    const Quat turned = Quat::Slerp(hand->rotation, pullRotation, handWeight);
    LimbChainSlot::SetJointRotation(&slots[side], nullptr, slots[side].endJoint, turned, true);
    return Phase::Target;
}

bool SideReachController::ApplyContact(int32_t side, float dt, bool* keptSide0) {
    if (mode != 0 || g_surfaceContactEnabled == 0 || alternateMode != 0 || engaged[side] == 0) return false;
    const uint64_t paramA = side == 0 ? kParamA0 : kParamA1;
    AnimParameter* a = Parameter(paramA);
    float c = spring[side];
    // A blocked side may fall but not rise: its weight is capped by the value the parameter has
    // now.
    if (blocked[side] != 0 && a != nullptr) c = std::min(c, a->current);
    const GameTime now = NowOf(owner);
    if (SpeedOf(owner) > kMovingSpeed) lastMotionStamp = now;
    const Transform* hand = LimbChainSlot::GetJointTransform(&slots[side], slots[side].endJoint);
    const Transform world = WorldOf(owner);
    // Until the owner has been slow for the still time, the target follows the animated hand, slid
    // sideways onto the wall plane. After that the target stays where it was last put.
    if (now - lastMotionStamp < kStillTime) {
        if (hand != nullptr) {
            const Vec4 n = FacingAxis(contact[side].rotation);
            handTarget[side].position =
                ProjectAlong(hand->position, Transform::Rotate(&world, kSideAxis), contact[side].position, n);
            handTarget[side].rotation = contact[side].rotation;
        }
    } else {
        // Long at rest only one side may keep its reach: side 0 when it holds on, else side 1.
        const bool keeps = c >= kKeepLimit && !(side == 1 && *keptSide0);
        if (!keeps) MoveTowards(&reachWeight[side], 0.0f, dt);
        if (side == 0 && keeps) *keptSide0 = true;
    }
    const AnimSource* source = GetAnimSource(a);
    const bool flag = source != nullptr && source->mirrored != 0;
    // The named point depends on the side and on mirroring. Unmirrored, side 0 takes point B and
    // side 1 point A; a mirrored clip exchanges them.
    const OptionalTransform point = SampleNamedPointPair(owner, flag != (side == 1) ? kPointA : kPointB);
    if (point.valid == 0) return false;
    LimbTargetRequest request;
    LimbTargetRequest::Init(&request);
    request.chainSlot = &slots[side];
    request.position =
        handTarget[side].position + Transform::Rotate(&handTarget[side], point.transform.position);
    // All four factors scale the pull, so any of them can fade the hand out. A value of 1, a
    // weight of 0.5, a spring of 0.8 and a full reach weight give 0.4.
    request.weight = value * weight * c * reachWeight[side];
    SubmitLimbTarget(request);
    if (hand != nullptr) {
        const Quat wanted = QuatMultiply(handTarget[side].rotation, point.transform.rotation);
        // The rotation is blended with the same weight as the position, so the hand turns to the
        // wall as it arrives.
        const Quat turned = Quat::Slerp(hand->rotation, wanted, request.weight);
        LimbChainSlot::SetJointRotation(&slots[side], nullptr, slots[side].endJoint, turned, true);
    }
    return true;
}

void SideReachController::ApplyTargets() {
    const float dt = GetFrameDeltaTime();
    bool keptSide0 = false;
    // Side 0 has to go first: whether it keeps its reach at rest decides if side 1 may.
    for (int32_t i = 0; i < 2; ++i) {
        const Phase phase = ApplyTrackerPhase(i, dt);
        const bool set = phase == Phase::Outside ? ApplyContact(i, dt, &keptSide0) : phase == Phase::Target;
        // Each slot opened in Update is closed here, either applying its target or dropping it.
        if (set) {
            LimbChainSlot::EndUpdate(&slots[i], true);
        } else {
            LimbChainSlot::Discard(&slots[i]);
        }
    }
}
