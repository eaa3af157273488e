/*
 * Finds the nearest mover in an elliptical area and turns nearness into messages, reactions and
 * debug shapes. SenseNearest prepares a query and feeds it candidates from the chosen sources, and
 * SenseCandidate keeps the best one in the query; WatchPlayer and SenseForSteering build on that
 * pair. ReactToApproach does not sense at all: it is given the other mover's position and velocity
 * and asks the entity's motion controller for a reaction. State that lasts between calls sits on
 * the entity, as the in-view bit in flagsB and the watch stamp in timerEnd.
 */
#include "families/steering/family_a_awareness.h"

#include <cmath>
#include <cstdio>

#include "engine/platform/session.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"
#include "engine/world/app_questions.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_type_hash.h"
#include "engine/world/messages.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_idle_time.h"
#include "families/entity/family_a_math.h"
#include "families/entity/family_a_registry.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/steering/steering_constants.h"
#include "families/steering/steering_context.h"
#include "world/attached_state.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

using namespace FamilyASteering;

namespace {

constexpr uint8_t kDisabled = 0x40;      // flagsB
constexpr uint8_t kPlayerInView = 0x10;  // flagsB
constexpr float kSightBackOff = 0.25f;   // the sight line starts this far behind the entity
constexpr float kDrawingRange = 20.0f;
constexpr float kBarHalfWidth = 1.0f;
constexpr float kEndMarkHalfLength = 0.25f;
constexpr float kLabelRise = 2.2f;

// Colours are packed from the high byte down as alpha, blue, green, red: 0xff007fff is opaque,
// with green 7f and red ff, which makes orange.
constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kYellow = 0xff00ffff;
constexpr uint32_t kGreen = 0xff00ff00;
constexpr uint32_t kGrey = 0xff7f7f7f;
constexpr uint32_t kRed = 0xff0000ff;
constexpr uint32_t kOrange = 0xff007fff;
constexpr uint32_t kTranslucentBlue = 0x54ff0000;

float Row(const Vec4& row, const Vec4& v) {
    return row.x * v.x + row.y * v.y + row.z * v.z + row.w * v.w;
}

// Returns null without an app interface or when the handle no longer resolves, so callers must
// check.
WorldEntity* PlayerEntity() {
    AppInterface* app = GetAppInterface();
    if (app == nullptr) return nullptr;
    EntityHandle handle{};
    return app->GetPlayerEntityHandle(&handle, 0, 0)->Resolve();
}

// The player test comes first, so a player entity that also passed the family cast would still be
// reported as the player.
uint32_t KindOf(WorldEntity* owner) {
    if (IsEntityOfType(owner, kPlayerTypeKey)) return SenseQuery::kPlayerKind;
    if (FamilyAEntity::Cast(owner) != nullptr) return SenseQuery::kFamilyAKind;
    return SenseQuery::kOtherKind;
}

void SenseWorldEntities(SenseQuery* query, bool draw) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    // The shared lock is taken before the iterator is set up and held for the whole walk,
    // SenseCandidate calls included.
    const ScopedSharedLock world(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    while (!it.AtEnd()) {
        const EntityHandle handle = *EntityPoolIterator::Deref(&it);
        SenseCandidate(query, handle, draw);
        EntityPoolIterator::NextSetBit(&it);
        EntityPoolIterator::SkipFiltered(&it);
    }
}

void Post(const FamilyAEntity* entity, uint64_t event, uint64_t other) {
    PostNamedMessage(entity->GetHandle(), GetGlobalMessageQueue(), event, EntityHandle{},
                     TypedValue::MakeKey(entity->scriptId), TypedValue::MakeKey(other));
}

// The table of segments a sight line is probed against is not filed by this unit: with no
// segment in it nothing blocks the line.
bool SightLineClear(const FamilyAEntity* entity, const Vec4& from, const Vec4& to) {
    (void)entity;
    (void)from;
    (void)to;
    return true;
}

}  // namespace

// The area is an ellipse moved forward along the entity's facing. With a forward radius of 5 and a
// side radius of 3 the centre lies sqrt(25 - 9) = 4 ahead, so the area runs from 1 behind the
// entity to 9 in front. With the two swapped the centre is still 4 ahead, and the area runs from 1
// to 7 in front, leaving the entity outside it. Both radii are divisors and must be above zero.
void SenseNearest(SenseQuery* query, const Transform& transform, float forwardRadius, float sideRadius,
                  int32_t sources, const FamilyAGatherList* neighbours, bool draw) {
    query->origin = transform.position;
    query->rotation = transform.rotation;
    const float larger = std::max(forwardRadius, sideRadius);
    const float smaller = std::min(forwardRadius, sideRadius);
    query->focus = {0.0f, 0.0f, std::sqrt(larger * larger - smaller * smaller), 0.0f};
    query->rows[0] = {1.0f / sideRadius, 0.0f, 0.0f, 0.0f};
    query->rows[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    query->rows[2] = {0.0f, 0.0f, 1.0f / forwardRadius, 0.0f};
    query->extra = {0.0f, 0.0f, 0.0f, 1.0f};
    query->bestPosition = Vec4{};
    // Starting at 1.0, the ellipse's border, makes the "better than the best so far" test also
    // reject everything outside the area.
    query->bestDistance = Lanes(1.0f);
    query->best = nullptr;
    query->bestKind = 0;
    if ((sources & 4) != 0 && neighbours != nullptr) {
        // The two groups lie one after the other in entries, so a single loop covers both.
        const int32_t count = neighbours->countA + neighbours->countB;
        for (int32_t i = 0; i < count; ++i) SenseCandidate(query, neighbours->entries[i].handle, draw);
    }
    // Sources may overlap: an entity offered a second time has an equal distance, which does not
    // beat the stored one. On a tie between two entities the earlier source wins.
    if ((sources & 2) != 0) SenseWorldEntities(query, draw);
    if ((sources & 1) != 0) {
        if (WorldEntity* player = PlayerEntity()) SenseCandidate(query, player->GetHandle(), draw);
    }
}

// Nearness is measured from the ellipse's centre, not from the entity. With radii 5 and 3, a mover
// 4 ahead scores 0, one at the origin (4 / 5) squared = 0.64, and one 9 ahead 1.0, which is
// refused. Stale handles and entities without the attached state are passed over.
void SenseCandidate(SenseQuery* query, const EntityHandle& handle, bool draw) {
    WorldEntity* owner = handle.Resolve();
    const AttachedStateB* mover = owner != nullptr ? GetAttachedStateB(owner) : nullptr;
    if (mover == nullptr) return;
    const Vec4 p = mover->locationTransform.position;
    Transform frame;
    Transform::InitIdentity(&frame);
    frame.rotation = query->rotation;
    // The offset is turned into the entity's own axes before the focus is subtracted, because the
    // focus is given along local z.
    Vec4 local = Transform::InverseRotate(&frame, p - query->origin) - query->focus;
    // Height is dropped, so a mover far above or below counts as if it stood on the same level.
    local.y = 0.0f;
    local.w = 0.0f;
    float n = 0.0f;
    for (const Vec4& row : query->rows) {
        const float along = Row(row, local);
        n += along * along;
    }
    // Green marks a candidate inside the area, whether or not it becomes the best one.
    if (draw) DebugDraw::Sphere(p, 0.0f, n <= 1.0f ? kGreen : kGrey);
    // The negated less-than also turns away a NaN distance, which a plain greater-or-equal test
    // would let through.
    if (!(n < query->bestDistance.x)) return;
    query->bestDistance = Lanes(n);
    query->best = owner;
    query->bestPosition = p;
    query->bestKind = KindOf(owner);
}

// Posts events on changes of the in-view bit: one sighting when it becomes set and one loss when
// it is cleared. While the entity is disabled or has no definition the bit is left as it was, so
// no loss is posted then.
void FamilyAEntity::WatchPlayer(int32_t mode) {
    (void)mode;
    if ((flagsB & kDisabled) != 0) return;
    const FamilyADefinition* definition = Definition();
    if (definition == nullptr) return;
    SenseQuery query;
    // Source 1 is the player alone, so query.best is either the player or null and no neighbour
    // list is needed.
    SenseNearest(&query, transform, definition->senseForwardRadius, definition->senseSideRadius, 1, nullptr,
                 false);
    bool seen = false;
    // An entity without a region counts as not seeing the player, which ends an earlier sighting
    // with a lost event.
    if (query.best != nullptr && region != nullptr) {
        const Vec4 toward = Normalised(Horizontal(query.bestPosition - transform.position));
        seen = SightLineClear(this, transform.position - toward * kSightBackOff, query.bestPosition);
    }
    if (seen) {
        // With repeatSighting set, the sighting is posted again on every call while the player
        // stays in view.
        if ((flagsB & kPlayerInView) != 0 && definition->repeatSighting == 0) return;
        flagsB |= kPlayerInView;
        Post(this, FamilyAAwareness::kPlayerSighted, query.best->scriptId);
        return;
    }
    if ((flagsB & kPlayerInView) == 0) return;
    flagsB = static_cast<uint8_t>(flagsB & ~kPlayerInView);
    Post(this, FamilyAAwareness::kPlayerLost, 0);
}

namespace {

// The reaction class of a standing entity for a mover coming from direction w (toward the
// entity): 4 from behind, 5 and 6 from either side, 3 from a side near the front line; -1 from
// ahead.
int32_t StandingClass(float fromBehind, float side) {
    // Both arguments are dot products of unit vectors. The front and back bands are tested first,
    // so the side is looked at just for movers that are in neither.
    if (fromBehind > kSharedThreshold) return 4;
    if (fromBehind <= -kSharedThreshold) return -1;
    if (side < -kSharedThreshold) return 5;
    if (side > kSharedThreshold) return 6;
    return 3;
}

void DrawApproach(const FamilyAEntity* entity, const Vec4& otherPosition, const Vec4& v, float b,
                  bool close) {
    if (GetFamilyARegistry()->steering.drawDirectionClass == 0 || !(b < kDrawingRange)) return;
    const uint32_t colour = close ? kYellow : kWhite;
    const Vec4 at = entity->transform.position;
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(b));
    DebugDraw::Text(at + Vec4{0.0f, kLabelRise, 0.0f, 0.0f}, text, colour);
    DebugDraw::Ring(at, FamilyAAwareness::kCloseDistance, colour);
    DebugDraw::Line(at, otherPosition, kGrey);
    DebugDraw::Line(at, at + v, kYellow);
}

}  // namespace

// Tells apart three cases: a mover closing in within the close distance, a standing entity with a
// mover nearby, and everything else. Movers closing in from ahead get no reaction.
void ReactToApproach(FamilyAEntity* entity, const Vec4& otherPosition, const Vec4& otherVelocity) {
    FamilyAMotionController* controller = entity->motionController;
    const FamilyADefinition* definition = entity->Definition();
    if (controller == nullptr || definition == nullptr) return;
    const int32_t r = controller->currentReaction;
    const Vec4 offset = Horizontal(entity->transform.position - otherPosition);
    const float b = Length3(offset);
    // w points from the other mover to the entity, so a positive product with the facing means
    // that the mover comes from behind.
    const Vec4 w = Normalised(offset);
    const Vec4 f = FamilyAMath::FacingAxis(entity->transform.rotation);
    // For a facing of +z this is +x. A mover on the +x side gives w = -x and a product of -1,
    // which leads to reaction 0 when close and class 5 when standing.
    const Vec4 s{f.z, 0.0f, -f.x, 0.0f};
    Vec4 own{};
    entity->GetMotion(&own);
    // Relative velocity: a mover keeping pace with the entity yields zero and does not count as
    // approaching.
    const Vec4 v = Horizontal(otherVelocity - own);
    // Reactions 0 to 2 are the ones requested for a close mover. This return comes before the
    // stamp is reset, so timerEnd is left untouched while one runs.
    if (r >= 0 && r <= 2) {
        // A weak reaction runs: only its label.
        if (b < kDrawingRange)
            DebugDraw::Text(entity->transform.position + Vec4{0.0f, kLabelRise, 0.0f, 0.0f}, "reacting",
                            kRed);
        return;
    }
    const FamilyASteeringSwitches& switches = GetFamilyARegistry()->steering;
    // With the entity at the origin and a mover at x = 1 moving at -2 along x, w is (-1, 0, 0) and
    // the product is 2, so it is close; moving away makes the product negative.
    const bool close = b < FamilyAAwareness::kCloseDistance && Dot3(w, v) > 0.0f;
    bool resetStamp = true;
    if (close) {
        if (definition->reactToPassing != 0 && switches.disableDirectionClassA == 0) {
            const float fromBehind = Dot3(w, f);
            if (fromBehind > kSharedThreshold)
                FamilyAMotionController::RequestReaction(controller, 1);
            else if (fromBehind > -kSharedThreshold)
                FamilyAMotionController::RequestReaction(controller, Dot3(w, s) < 0.0f ? 0 : 2);
        }
    } else {
        uint64_t mode = 0;
        FamilyAMotionController::GetModeId(controller, &mode);
        if (mode == FamilyAMotionController::kStandMode) {
            if (b < FamilyAAwareness::kStandingDistance) {
                // -1 means no reaction wanted: the mover is ahead, or standing reactions are
                // turned off.
                int32_t p = -1;
                if (definition->reactWhileStanding != 0 && switches.disableDirectionClassB == 0)
                    p = StandingClass(Dot3(w, f), Dot3(w, s));
                if (r == -1) {
                    const GameTime now = NowOf(entity);
                    // The first qualifying call stamps the current time, so its elapsed time is 0
                    // and no request can follow from that call.
                    if (entity->timerEnd == kIdleTimerValue) entity->timerEnd = now;
                    if (now - entity->timerEnd > FamilyAAwareness::kReactionWatch && p != -1)
                        FamilyAMotionController::RequestReaction(controller, p);
                    resetStamp = false;
                } else if (r != p) {
                    // The running reaction no longer matches the mover's direction class, which
                    // includes the case where none is wanted any more.
                    FamilyAMotionController::MarkStrongReaction(controller);
                }
            } else if (r > 2) {
                FamilyAMotionController::MarkStrongReaction(controller);
            }
        }
    }
    // The wait has to be unbroken: a call in which the mover is out of range or closing in, or the
    // entity is not standing, puts the stamp back to idle and the wait starts over.
    if (resetStamp) entity->timerEnd = kIdleTimerValue;
    DrawApproach(entity, otherPosition, v, b, close);
}

// Draws the arrival area at the goal, white once arrived and orange before. The record's own range
// is used when positive, else the tuning's arrival radius, or 0 without tuning.
void DrawGoalOverlay(const FamilyAEntity* entity, const SteeringContext* context) {
    const FamilyAMotionRecord& record = entity->motionRecord;
    const Vec4 g = FamilyAMotionRecord::GetPlacement(&record)->position;
    const float fallback = context->tuning != nullptr ? context->tuning->arrivalRadius : 0.0f;
    const float r = record.range > 0.0f ? record.range : fallback;
    const uint32_t colour = record.arrived != 0 ? kWhite : kOrange;
    const Vec4& facing = context->facing;
    const Vec4& right = context->facingRight;
    if ((record.targetKind & 0x4) != 0) {
        const Vec4 ends[2] = {g - right * r, g + right * r};
        DebugDraw::Line(ends[0], ends[1], colour);
        for (const Vec4& end : ends)
            DebugDraw::Line(end - facing * kEndMarkHalfLength, end + facing * kEndMarkHalfLength, colour);
    } else {
        DebugDraw::Ring(g, r, colour);
    }
    const float c = record.rangeValue2;
    if ((record.targetKind & 0x2) != 0 || !(c > 0.0f)) return;
    // The bar lies c behind the goal against the facing, and its ends are joined to the goal to
    // form a triangle.
    const Vec4 behind = g - facing * c;
    const Vec4 bar[2] = {behind - right * kBarHalfWidth, behind + right * kBarHalfWidth};
    DebugDraw::Line(bar[0], bar[1], kTranslucentBlue);
    for (const Vec4& end : bar) DebugDraw::Line(end, g, kTranslucentBlue);
}

// The kind is 0 exactly when the result is null, as it is cleared before the tuning check and a
// found entity has a non-zero kind.
WorldEntity* SenseForSteering(FamilyAEntity* entity, SteeringContext* context, int32_t sources,
                              int32_t* kind) {
    *kind = 0;
    const FamilyADefinition* tuning = context->tuning;
    if (tuning == nullptr) return nullptr;
    SenseQuery query;
    SenseNearest(&query, entity->transform, tuning->senseForwardRadius, tuning->senseSideRadius, sources,
                 &context->neighbours, false);
    *kind = static_cast<int32_t>(query.bestKind);
    return query.best;
}

// The record is read without a check, so player must not be null.
void ReactToLocalPlayer(FamilyAEntity* entity, const LocalPlayerRecord* player) {
    ReactToApproach(entity, player->position, player->motion);
}
