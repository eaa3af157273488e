#pragma once

// Where a character looks: the kind of its look target, the priority of whoever set it, when
// it runs out and the limits within which it still counts as in view. A setter replaces the
// target only with at least the current priority and tells listeners of the new target.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Character;
class HandleHolder;

enum class TargetKind : int32_t {
    Idle = 0,
    DistinguishedCharacter = 1,
    LocalPoint = 2,
    Entity = 3,
    Reference = 4,
    PathAhead = 5,
};

struct TargetLimits {
    float maxDistance;
    float minAngle;  // degrees
    float maxAngle;  // degrees
};

struct TargetOutput {
    // Values of `status`.
    static constexpr int32_t kNothing = 0;
    static constexpr int32_t kValid = 1;
    static constexpr int32_t kReported = 2;
    static constexpr int32_t kNoPoint = 3;

    Vec4 first;
    Vec4 second;
    int32_t status;

    // Both points at the filler, status 0.
    static TargetOutput* MakeEmpty(TargetOutput* out);
};

// The settings that weight look selection, a record of the look settings group.
struct LookSettings {
    static constexpr uint64_t kGroup = 0x89c3b07b545891f;
    float values[9];
};

struct TargetRequest {
    static constexpr TargetLimits kDefaultLimits{50.0f, 0.0f, 180.0f};
    // Bits of `flags`.
    static constexpr uint8_t kHold = 1u << 0;
    static constexpr uint8_t kSkipInterest = 1u << 1;
    static constexpr uint8_t kSetterFlag = 1u << 2;
    static constexpr uint8_t kSideCoin = 1u << 3;
    static constexpr uint8_t kWanderMode2 = 1u << 4;
    static constexpr uint8_t kDefaultFlags = kSetterFlag;
    // The event a setter posts, and the target classes it names.
    static constexpr uint64_t kNewTargetEvent = 0x9f18d63096073224;
    static constexpr uint64_t kCharacterClass = 0x8dfeaf9950df0ffa;
    static constexpr uint64_t kLocalPointClass = 0x73feab3544c345b1;
    static constexpr uint64_t kReferenceClass = 0x3ac30bd6e420e4fb;
    static constexpr uint64_t kPathAheadClass = 0x3c52d0debd70676;
    // The point an entity target is looked at through.
    static constexpr uint64_t kLookPointName = 0x9571c9e6999977c3;
    // The point-of-interest entry of the character's target slots, held while users exist.
    static constexpr uint64_t kInterestSlotKey = 0x727cd0c8f04caa61;
    // A reference target is set at most once in this window.
    static constexpr GameTime kReferenceWindow = GameTime{300} << 32;
    // A reference target is looked at ahead of its motion, led by at most this far.
    static constexpr float kLeadLimit = 4.0f;
    static constexpr float kLeadFactor = 0.5f;

    TargetKind kind = TargetKind::Idle;
    int32_t priority = 0;
    GameTime expiry = kNeverTime;
    GameTime lastAcquired = kNeverTime;
    GameTime nextWanderChange = kNeverTime;
    GameTime lastDistinguishedLook = kNeverTime;
    GameTime lastNearbyScan = kNeverTime;
    GameTime lastReferenceSet = kNeverTime;
    GameTime lastInterestPick = kNeverTime;
    GameTime lastHostileScan = kNeverTime;
    GameTime nextCoinFlip = kNeverTime;
    Vec4 lookDirection{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 swayDirection{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 storedFirst{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 storedSecond{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t storedStatus = 1;
    TargetLimits limits = kDefaultLimits;
    int32_t userCount = 0;
    Vec4 localPoint{0.0f, 0.0f, 0.0f, 0.0f};
    EntityHandle entity;
    uint64_t referenceId = 0;
    uint64_t settingsKey = 0;
    uint8_t flags = kDefaultFlags;

    static void Init(TargetRequest* request);
    static void SetToDistinguishedCharacter(TargetRequest* request, Character* character,
                                            const GameTime* duration, int32_t priority,
                                            const TargetLimits* limits, uint8_t flag);
    static void SetPoint(TargetRequest* request, Character* character, const Vec4& point,
                         const GameTime* duration, int32_t priority, const TargetLimits* limits,
                         uint8_t flag);
    static void SetEntity(TargetRequest* request, Character* character, const WorldEntity* entity,
                          const GameTime* duration, int32_t priority, const TargetLimits* limits,
                          uint8_t flag);
    // The entity the source holds; the setter's flag is set.
    static void SetEntityFrom(TargetRequest* request, Character* character, const HandleHolder* source,
                              const GameTime* duration, int32_t priority, const TargetLimits* limits);
    static void SetReference(TargetRequest* request, Character* character, const WorldEntity* object,
                             const GameTime* duration, int32_t priority, const TargetLimits* limits,
                             uint8_t flag);
    static void SetPathAhead(TargetRequest* request, Character* character, const GameTime* duration,
                             int32_t priority, const TargetLimits* limits, uint8_t flag);
    static bool IsSatisfied(const TargetRequest* request, const Character* character, const Vec4& point,
                            const TargetLimits* limits, uint8_t force);
    static TargetOutput* Resolve(const TargetRequest* request, TargetOutput* out, const Character* character);
    // The override record of `settingsKey` when it names one, else the character's default.
    static const LookSettings* GetSettings(const TargetRequest* request, const Character* character);
    // Once per tick of a request-driven look controller: the current target resolved into the
    // stored output. Choosing a new target when it is lost is not written yet.
    static void Update(TargetRequest* request, Character* character);
    static TargetOutput* CopyStored(const TargetRequest* request, TargetOutput* out);
    static void AddUser(TargetRequest* request, Character* character);
    static void ReleaseUser(TargetRequest* request, Character* character);
};
