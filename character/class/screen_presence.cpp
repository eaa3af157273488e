#include "character/class/screen_presence.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/actors/actor_capsule.h"
#include "engine/core/assert.h"
#include "engine/core/run_summary.h"
#include "engine/data/curve.h"
#include "engine/platform/session.h"
#include "engine/players/player_lookup_table.h"
#include "engine/render/view_grid.h"
#include "engine/world/world.h"
#include "options/frame_state.h"

namespace {

std::atomic<uint64_t> g_scored{0};
std::atomic<uint64_t> g_inView{0};

// "4800 scored, 0 in view"
std::string DescribePresence() {
    const uint64_t scored = g_scored.load();
    if (scored == 0) return "";
    return std::to_string(scored) + " scored, " + std::to_string(g_inView.load()) + " in view";
}

const RunSummary::Registration kPresenceSummary{"screen presence", &DescribePresence};

constexpr float u = kBlendUnitWeight;
// The view grid's size.
constexpr float kGridWidth = 16.0f;
constexpr float kGridHeight = 9.0f;
// How far below and above the centre the lower and upper points lie, per height extent.
constexpr float kLowerFactor = 0.9f;
constexpr float kUpperFactor = 0.9f;
constexpr float kProminenceScale = 255.0f;
constexpr Vec4 kFocusScale{1.0f, 1.0f, 1.0f, 0.0f};
// The ranges and ends of the factors' mappings.
constexpr float a0 = 2.0f, p = 0.5f;
constexpr float a1 = 30.0f, a2 = 0.4f;
constexpr float a3 = 0.5f;
constexpr float a4 = 10.0f, a5 = 0.2f;
constexpr float a6 = 1.0f;
constexpr float a7 = 5.0f, a8 = 40.0f, a9 = 0.8f;
constexpr float a10 = 0.25f;

// The response curves: distance (inside or beside the focal segment) and both edges (by
// the player's flag bit 0).
constexpr CurvePoint kNearDistance[] = {{0.0f, 1.0f}, {40.0f, 0.3f}};
constexpr CurvePoint kFarDistance[] = {{0.0f, 0.8f}, {40.0f, 0.1f}};
constexpr CurvePoint kEdgeA[] = {{0.0f, 0.2f}, {0.5f, 1.0f}};
constexpr CurvePoint kEdgeB[] = {{0.0f, 0.4f}, {0.5f, 1.0f}};
const Curve kDistanceCurves[2] = {{kNearDistance, 2}, {kFarDistance, 2}};
const Curve kEdgeCurves[2] = {{kEdgeA, 2}, {kEdgeB, 2}};

struct Table {
    std::mutex mutex;
    bool ready = false;
    std::map<uint64_t, float> values;
    std::set<uint64_t> reported;
};

Table& Values() {
    static Table table;
    return table;
}

bool InGrid(float x, float y) {
    return x >= 0.0f && x <= kGridWidth && y >= 0.0f && y <= kGridHeight;
}

// Whether the centre lies along the focal segment, between the view and its focal point.
bool AlongFocalSegment(const Vec4& centre, const ViewGrid* view) {
    const Vec4 focal = view->position + view->direction * view->focalDistance;
    const Vec4 d = focal - view->position;
    const float length = Dot3(d, d);
    if (!(length > 0.0f)) return false;
    const float t = Dot3(centre - view->position, d) / length;
    return t >= 0.0f && t <= 1.0f;
}

float PresenceOf(const Character* character) {
    const CharacterSnapshot* snapshot = CharacterSnapshot::CastAny(character->attachedState);
    return snapshot != nullptr && snapshot->IsValid() ? snapshot->presence : u;
}

}  // namespace

namespace PresenceValues {

void SetReady(bool ready) {
    Table& t = Values();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.ready = ready;
}

void Set(uint64_t characterId, float value) {
    Table& t = Values();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.values[characterId] = value;
}

float Get(uint64_t characterId) {
    Table& t = Values();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.ready) return 0.0f;
    auto found = t.values.find(characterId);
    if (found == t.values.end()) return 0.0f;
    const float value = found->second;
    if (std::isfinite(value) && std::fabs(value) <= kBound) return value;
    // A bad value is the table's fault, not the score's: it counts as 0.
    if (t.reported.insert(characterId).second)
        AssertReport("presence value finite and in bound", "a per-character presence value counts as 0");
    return 0.0f;
}

int32_t ReportedCount() {
    Table& t = Values();
    std::lock_guard<std::mutex> lock(t.mutex);
    return static_cast<int32_t>(t.reported.size());
}

void Reset() {
    Table& t = Values();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.ready = false;
    t.values.clear();
    t.reported.clear();
}

}  // namespace PresenceValues

float Character::EvaluateScreenPresence(const Character* character) {
    const WorldEntity* player = GetPlayerCharacter();
    const LocalPlayerRecord* local = GetLocalPlayerRecord();
    const ViewGrid* view = GetViewGrid();
    if (IsNetworkedSession() || player == nullptr || PlayerLookupTable::Count(player) == 0 ||
        local == nullptr || view == nullptr || character->scriptId == 0 ||
        !PlayerLookupTable::Contains(player, character->scriptId))
        return 0.0f;

    const Vec4 centre = Entity::GetDropOrigin(character);
    const Vec4 lower{centre.x, centre.y - centre.w * kLowerFactor, centre.z, 1.0f};
    const Vec4 upper{centre.x, centre.y + centre.w * kUpperFactor, centre.z, 1.0f};
    float x = 0.0f, y = 0.0f, lx = 0.0f, ly = 0.0f, ux = 0.0f, uy = 0.0f;
    const bool located = NavGrid::Locate(view, centre, &x, &y) && NavGrid::Locate(view, lower, &lx, &ly) &&
                         NavGrid::Locate(view, upper, &ux, &uy);
    const bool outOfView = !located || (!InGrid(x, y) && !InGrid(lx, ly) && !InGrid(ux, uy));

    const float nx = std::clamp(x / kGridWidth, 0.0f, u);
    const float ny = std::clamp(y / kGridHeight, 0.0f, u);
    const float ex = std::min(nx, u - nx);
    const float ey = std::min(ny, u - ny);
    const float dist = Distance3(centre, local->position);
    const float prominence =
        static_cast<float>(PlayerLookupTable::GetProminence(player, character->scriptId)) / kProminenceScale;
    const Vec4 scaled{local->scale.x * kFocusScale.x, local->scale.y * kFocusScale.y,
                      local->scale.z * kFocusScale.z, 0.0f};
    const float focus = Distance3(view->position, scaled);
    const float value = PresenceValues::Get(character->scriptId);
    const float presence = PresenceOf(character);

    const float at = RemapClamped(a0, p, p, u, focus);
    const float distanceFactor =
        Curve::Evaluate(dist, &kDistanceCurves[AlongFocalSegment(centre, view) ? 0 : 1]);
    const Curve* edge = &kEdgeCurves[(local->flags & 1u) != 0 ? 1 : 0];
    const float edgeCurveX = outOfView ? 0.0f : Curve::Evaluate(ex, edge);
    const float edgeCurveY = outOfView ? 0.0f : Curve::Evaluate(ey, edge);
    const float nearFactor = RemapClamped(0.0f, a1, a2, u, dist);
    const float prominenceFactor = RemapClamped(0.0f, nearFactor, a3, u, prominence);
    const float valueFactor = value != 0.0f ? RemapClamped(0.0f, a4, a5, u, value) : 0.0f;
    const float presenceFactor = RemapClamped(0.0f, a6, RemapClamped(a7, a8, a9, a5, dist), u, presence);
    const float edgeX = RemapClamped(0.0f, a10, a5, u, ex);
    const float edgeY = RemapClamped(0.0f, a10, a5, u, ey);
    if (outOfView) return 0.0f;
    const float a = presenceFactor * edgeCurveY * edgeCurveX * prominenceFactor * distanceFactor;
    const float b = edgeX * edgeY * valueFactor;
    return std::max(a, b) * at;
}

float ScoreScreenPresence(const Character* character) {
    const float score = Character::EvaluateScreenPresence(character);
    g_scored.fetch_add(1, std::memory_order_relaxed);
    if (score > 0.0f) g_inView.fetch_add(1, std::memory_order_relaxed);
    return score;
}
