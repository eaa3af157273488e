/*
 * Runs a job that measures how aware hostile characters are of the player and turns it into two
 * outputs: a controller entity that is sent the threat level, and a pulsing animation parameter on
 * the player. KickJob starts the job and WaitJob waits for it; the job updates the controller
 * first, then the pulse. Each walks the entity pool for itself, with its own filter, and both use
 * the threshold in ThreatTuning. The controller's handle, the last world mode and the pulse phase
 * last between runs in one global record. DrawBars stands apart and only draws debug lines.
 */
#include "world/threat_feedback.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "character/character_fwd.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash.h"
#include "engine/core/services.h"
#include "engine/jobs/jobs.h"
#include "engine/platform/session.h"
#include "engine/render/debug_draw.h"
#include "engine/render/effect_service.h"
#include "engine/render/frame_objects.h"
#include "engine/sync/sync.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_answers.h"
#include "engine/world/world_queries.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/events/event_post.h"
#include "options/frame_state.h"
#include "world/character_reads.h"
#include "world/entity_pool.h"
#include "world/threat_controller.h"
#include "world/world_entity_manager.h"
#include "world/world_jobs_report.h"

ThreatFeedbackTuning ThreatTuning = {0.2f, 0.5f, 6.0f, 0.8f, 1};

namespace {

constexpr int32_t kEffectServiceId = 11;
constexpr uint64_t kSessionBlocksBit = uint64_t{1} << 40;
constexpr uint64_t kSessionPresentsBit = uint64_t{1} << 38;
constexpr uint32_t kControllerFlagToClear = 0x2;  // bit 1 of a new controller's state flags
constexpr int32_t kKnownKind = 7;
constexpr int32_t kEngineModeWithoutPulse = 3;

// Start-up values kept beside the record, set by static initialisation.
struct ThreatFeedbackStartValues {
    uint32_t levelNameHash;
    uint16_t flagWord;
    uint16_t count;
    uint32_t flagBit;
    uint32_t settings[2];
};
const ThreatFeedbackStartValues kStartValues = {
    HashName32(kThreatLevelName), 0x0ffe & 0x1ffe, 12, 1 & 0x1, {0, 0}};

ThreatFeedbackRecord g_record = {};
std::atomic<uint64_t> g_runs{0};

uint8_t WorldModeByte() {
    const auto* service = ServiceLocator::GetAs<EffectService>(kEffectServiceId);
    return service != nullptr ? service->worldMode : 0;
}

uint64_t SessionFlags() {
    const void* record = Session::GetRecord();
    uint64_t flags = 0;
    // Copies the first eight bytes of an untyped record, so nothing is assumed about its
    // alignment. Without a record the flags stay 0.
    if (record != nullptr) std::memcpy(&flags, record, sizeof(flags));
    return flags;
}

// The engine's session allows the walk, and its presentation state permits it.
bool WalkAllowed() {
    const bool hasSession = Session::GetRecord() != nullptr;
    const uint64_t flags = SessionFlags();
    if (hasSession && (flags & kSessionBlocksBit) != 0) return false;
    // Presentation state 0 needs no session. Any other state needs one with bit 38 set, so state 2
    // without a session gives false.
    return WorldQuery::PresentationState() == 0 || (hasSession && (flags & kSessionPresentsBit) != 0);
}

struct GlobalHold {
    GlobalHold() { GlobalLock::Lock(GetGlobalRecursiveLock()); }
    ~GlobalHold() { GlobalLock::Unlock(GetGlobalRecursiveLock()); }
    GlobalHold(const GlobalHold&) = delete;
    GlobalHold& operator=(const GlobalHold&) = delete;
};

// threat decides whether a controller is wanted, while suppress only makes the level that is sent
// 0. highest stays 0 until a level exceeds the threshold: with a threshold of 0.2, levels 0.1 and
// 0.6 leave threat set and highest at 0.6.
struct Awareness {
    bool threat = false;
    bool suppress = false;
    float highest = 0.0f;
};

// Whether the character, hostile to the player and able to engage, counts in the walk.
bool CountsTowardThreat(const Character* character, uint8_t playerTeam) {
    const WorldEntity* entity = EntityOf(character);
    return TeamRelations::Test(entity->team, playerTeam) && !entity->IsOutOfAction() &&
           !IsHeldItemEngaged(character) && PassesEngagementTest(character);
}

void NoteAwareness(const Character* character, const EntityHandle& player, Awareness* out) {
    if (IsCharacterBusy(character)) return;
    KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(KnowledgeOf(character), player);
    if (entry == nullptr) return;
    EventPost* coordinator = RegistryEntryOf(character);
    // A character that sees the player, with its flag set at the coordinator but not yet reported,
    // is left out both as a threat and as a suppressor.
    if (entry->IsSeen() && EventPost::GetFlagForActor(coordinator, character) != 0 &&
        EventPost::GetReportedFlagForActor(coordinator, character) == 0)
        return;
    // Comes before the threshold test, so a character with a low level can still suppress, and a
    // single one is enough to bring the level to 0 for all.
    if (entry->CurrentTest() && IsCharacterKnowledgeSetFlag1(character)) out->suppress = true;
    const float level = entry->GetValueA(0.0f);
    if (level > ThreatTuning.threshold) {
        out->threat = true;
        out->highest = std::max(out->highest, level);
    }
}

Awareness MeasureAwareness(const EntityHandle& player, uint8_t playerTeam) {
    Awareness awareness;
    WorldEntityManager* m = GetWorldEntityManager();
    if (m == nullptr || !WalkAllowed()) return awareness;
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::Default, [&](WorldEntity* entity) {
        const Character* character = CastToCharacter(entity);
        if (character == nullptr) return true;
        // Taken per character rather than around the walk, so the global lock is let go between
        // characters.
        const GlobalHold hold;
        if (CountsTowardThreat(character, playerTeam)) NoteAwareness(character, player, &awareness);
        return true;
    });
    return awareness;
}

// The controller ends in the world too: the handle alone would leave it there.
void RetireController(const EntityHandle& controller) {
    WorldEntityManager* m = GetWorldEntityManager();
    // The manager's queue is tried first; the entity is destroyed directly only when there is no
    // manager or the queue refuses.
    if (m == nullptr || !WorldEntityManager::QueueEntityRemoval(m, controller)) {
        if (WorldEntity* entity = controller.Resolve()) Entity::Destroy(entity);
    }
}

void SpawnController(ThreatFeedbackRecord* record, uint8_t mode) {
    Transform identity;
    Transform::InitIdentity(&identity);
    SpawnParams params;
    SpawnParams::ConstructAt(&params,
                             mode != 0 ? ModeThreatController::kTypeHash : PlainThreatController::kTypeHash,
                             nullptr, identity);
    SpawnParams::Init(&params, 0);
    WorldEntity* controller = SpawnEntity(&params, nullptr);
    if (controller == nullptr) return;
    record->controller = controller->GetHandle();
    // Widened to 64 bits before the complement: the complement of the 32-bit constant would have a
    // zero upper half and clear those flags as well.
    controller->stateFlags &= ~uint64_t{kControllerFlagToClear};
    CountThreatControllerSpawn();
}

// The highest intensity of the hostile characters' knowledge of the player; 0 for none.
float HighestIntensity(const EntityHandle& player, uint8_t playerTeam) {
    WorldEntityManager* m = GetWorldEntityManager();
    if (m == nullptr) return 0.0f;
    float intensity = 0.0f;
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::Default, [&](WorldEntity* entity) {
        const Character* character = CastToCharacter(entity);
        // Wider than the awareness walk: held items and the engagement test are not asked, so a
        // character can drive the pulse without counting toward the controller.
        if (character == nullptr || !TeamRelations::Test(entity->team, playerTeam) || entity->IsOutOfAction())
            return true;
        KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(KnowledgeOf(character), player);
        if (entry == nullptr) return true;
        // Entries of kind 7 count only while seen or seen recently; other kinds count either way.
        if (entry->Kind == kKnownKind && !entry->IsSeen() && !entry->IsSeenRecently()) return true;
        intensity = std::max(intensity, entry->GetValueB(0.0f));
        return true;
    });
    return intensity;
}

}  // namespace

ThreatFeedbackRecord* ThreatFeedback::GetRecord() {
    return &g_record;
}

uint32_t ThreatFeedback::LevelNameHash() {
    return kStartValues.levelNameHash;
}

// The record's counter is what WaitJob waits on, so wait for one kick before the next one reuses
// it.
void ThreatFeedback::KickJob(ThreatFeedbackRecord* record) {
    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, &ThreatFeedback::RunJob, 0);
    // Kept on the calling worker: the job is short beside moving the frame's data elsewhere.
    ::KickJob(&descriptor, 1, &record->jobCounter, 3, JobSystem::CurrentWorkerMask(), 1);
}

void ThreatFeedback::WaitJob(ThreatFeedbackRecord* record) {
    if (record->jobCounter != nullptr) WaitAndReleaseCounter(&record->jobCounter);
}

void ThreatFeedback::RunJob(uint64_t) {
    UpdateController(&g_record);
    UpdatePulse(&g_record);
    // Relaxed order is enough for a tally; a reader must not take a new count as a sign that the
    // record's fields are visible to it.
    g_runs.fetch_add(1, std::memory_order_relaxed);
}

uint64_t ThreatFeedback::RunsCompleted() {
    return g_runs.load(std::memory_order_relaxed);
}

// Brings the controller in line with the world mode and the current threat. If the mode goes from
// 0 to 1 while a controller lives, that one is told and retired, present stays false, and if there
// is a threat the other type is spawned in the same run.
void ThreatFeedback::UpdateController(ThreatFeedbackRecord* record) {
    const uint8_t mode = WorldModeByte();
    const uint8_t previous = record->mode;
    record->mode = mode;
    bool present = false;
    if (record->controller.Resolve() != nullptr) {
        present = mode == previous;
        if (!present) {
            TypedValue reply;
            SendNamedMessage(&reply, record->controller, kThreatModeChangedMessage, EntityHandle{});
            RetireController(record->controller);
            record->controller.Clear();
            CountThreatModeChange();
        }
    }

    EntityHandle player;
    uint8_t playerTeam = 0;
    bool hasPlayer = false;
    {
        // Handle and team are copied under the lock and the walk uses only these copies, so the
        // character pointer is not needed once the lock is released.
        const GlobalHold hold;
        if (const WorldEntity* character = GetPlayerCharacter()) {
            player = character->GetHandle();
            playerTeam = character->team;
            hasPlayer = true;
        }
    }
    const Awareness awareness = hasPlayer ? MeasureAwareness(player, playerTeam) : Awareness{};
    const float level = awareness.suppress ? 0.0f : awareness.highest;

    if (awareness.threat) {
        // Comes before the send below, so a new controller is sent its first level in the same
        // run.
        if (!present) SpawnController(record, mode);
    } else if (present) {
        Handle16::Release(&record->controller);
        RetireController(record->controller);
        record->controller.Clear();
    } else {
        return;
    }
    TypedValue reply;
    SendNamedMessage(&reply, record->controller, kThreatLevelMessage, EntityHandle{},
                     TypedValue::MakeFloat(level), TypedValue::MakeKey(kStartValues.levelNameHash));
    CountThreatLevelSend();
}

void ThreatFeedback::UpdatePulse(ThreatFeedbackRecord* record) {
    const FrameState* clock = GetFrameState();
    if (ThreatTuning.feedbackSwitch == 0 || clock == nullptr || clock->frameStepSeconds <= 0.0f) return;
    if (const EngineModeState* engineMode = GetEngineModeState();
        engineMode != nullptr && engineMode->modeValue == kEngineModeWithoutPulse)
        return;
    WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return;
    const float intensity = HighestIntensity(player->GetHandle(), player->team);
    // At or below the threshold the phase neither advances nor resets, so the next pulse goes on
    // from where it stopped.
    if (intensity <= ThreatTuning.threshold) return;
    // The rate blends from 1 at intensity 0 to k1 at intensity 1 and is then scaled by k2. With k1
    // at 0.5, k2 at 6 and an intensity of 0.5, the phase grows by 0.75 * 6 = 4.5 per second.
    record->pulsePhase +=
        (1.0f - intensity + intensity * ThreatTuning.k1) * clock->frameStepSeconds * ThreatTuning.k2;
    // The negative half of the sine is clamped to 0, so the parameter swells for half a cycle and
    // rests for the other half.
    const float amplitude =
        std::clamp(intensity * ThreatTuning.k3 * std::sin(record->pulsePhase), 0.0f, 1.0f);
    AnimationComponent* component = Entity::GetAnimationComponent(player);
    if (AnimParameter* parameter = AnimationComponent::AddParameter(component, kThreatPulseParameter))
        AnimParameter::SetFloat(parameter, amplitude, 0.0f, 0);
}

void ThreatFeedback::DrawBars(const Vec4& position, const bool switches[3], float fill,
                              const uint32_t colours[3]) {
    constexpr float kNear = 2.0f;
    constexpr float kFar = 40.0f;
    constexpr float kNearWidth = 0.5f;
    constexpr float kFarWidth = 4.0f;
    constexpr uint32_t kPanelColour = 0x80000000;
    const float distance = std::sqrt(DistanceSquared3(position, GetWorldControllerEngine()->cameraOrigin));
    // The panel widens with camera distance so that it stays readable: 0.5 up to distance 2 and 4
    // from distance 40 on. At 21, halfway, it is 2.25 wide, which makes a row 0.225 and the whole
    // panel 0.675 high.
    const float width = RemapClamped(kNear, kFar, kNearWidth, kFarWidth, distance);
    const float barHeight = width * 0.1f;
    const Vec4 left{position.x - width * 0.5f, position.y, position.z, 1.0f};
    const Vec4 right{position.x + width * 0.5f, position.y, position.z, 1.0f};
    const Vec4 up{0.0f, barHeight * 3.0f, 0.0f, 0.0f};
    DebugDraw::Line(left, right, kPanelColour);
    DebugDraw::Line(left + up, right + up, kPanelColour);
    DebugDraw::Line(left, left + up, kPanelColour);
    DebugDraw::Line(right, right + up, kPanelColour);
    const float filled = std::clamp(fill, 0.0f, 1.0f);
    for (int32_t i = 0; i < 3; ++i) {
        if (!switches[i]) continue;
        // Each bar runs through the middle of its own row, 0.5, 1.5 or 2.5 bar heights up, so a
        // bar that is switched off leaves its row empty. The w of 0 keeps the lifted points at w
        // 1.
        const Vec4 lift{0.0f, barHeight * (static_cast<float>(i) + 0.5f), 0.0f, 0.0f};
        const Vec4 end{left.x + width * filled, left.y, left.z, 1.0f};
        DebugDraw::Line(left + lift, end + lift, colours[i]);
    }
}
