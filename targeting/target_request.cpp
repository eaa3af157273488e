/*
 * Decides whether a new target order may replace the one in force and, if so, writes it into the
 * request. Both setters take the time from the character's clock, ask Accepts, let Take store the
 * shared part and then fill in the target. A refused order leaves the request unchanged.
 */
#include "targeting/target_request.h"

#include "engine/world/entity.h"
#include "engine/world/world.h"

namespace {

// A character without a clock counts as being at time 0.
GameTime NowOf(const WorldEntity* character) {
    return character->clock != nullptr ? character->clock->now : 0;
}

// An order that ran out no longer holds its priority against a new one.
bool Accepts(const TargetRequest* request, GameTime now, const TargetRequest::Timing* timing) {
    // With priority 5 in force until 100, an order of priority 4 is refused at 99 and accepted at
    // 100; an equal priority of 5 replaces it at once.
    const bool inForce = request->expiry != kNeverTime && now < request->expiry;
    return !inForce || timing->priority >= request->priority;
}

void Take(TargetRequest* request, GameTime now, const GameTime* duration, int32_t kind,
          const TargetRequest::Timing* timing, bool flag) {
    request->priority = timing->priority;
    request->weight = timing->weight;
    request->kind = kind;
    request->requestFlag = flag ? 1 : 0;
    request->expiry = now + *duration;
}

}  // namespace

bool TargetRequest::SetToDistinguishedCharacter(TargetRequest* request, const WorldEntity* character,
                                                const GameTime* duration, int32_t kind, const Timing* timing,
                                                bool flag) {
    const WorldEntity* player = GetPlayerCharacter();
    // Refused before the priorities are compared: no player, or a weight of zero or less.
    if (player == nullptr || timing->weight <= 0) return false;
    const GameTime now = NowOf(character);
    if (!Accepts(request, now, timing)) return false;
    Take(request, now, duration, kind, timing, flag);
    request->target = player->scriptId;
    // A request aims at either a target id or a point, so each setter clears the other form.
    request->hasPoint = 0;
    return true;
}

bool TargetRequest::SetPoint(TargetRequest* request, const WorldEntity* character, const Vec4& point,
                             const GameTime* duration, int32_t kind, const Timing* timing, bool flag) {
    const GameTime now = NowOf(character);
    if (!Accepts(request, now, timing)) return false;
    Take(request, now, duration, kind, timing, flag);
    request->target = 0;
    request->hasPoint = 1;
    // The offset is turned into the character's own frame, so the stored point moves and turns
    // with the character afterwards.
    const Vec4 offset = point - character->transform.position;
    request->localPoint = Transform::InverseRotate(&character->transform, offset);
    return true;
}
