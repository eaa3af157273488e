#pragma once

// What an interactive entity says to the character that uses it: the entry for the user's
// kind (its actions, exits, end and interrupt rules), the object's settings, its owner and
// times, and the sessions it keeps with its users.

#include <cstdint>

#include "engine/spatial/part_ref.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

// One action a user plays at the object. The use component keeps a copy of it.
struct InteractiveActionEntry {
    uint64_t resource = 0;
    float weight = 100.0f;  // a weight of 0 or below is never picked
    uint32_t zero = 0;
    uint64_t ownerClip = 0;  // the clip the object's owner plays with it, 0 for none
    float timing[2] = {};    // blend-in and blend-out, valid with hasTiming
    float blend = 0.0f;      // the action blend
    uint8_t hasTiming = 0;
    uint8_t modeByte = 0;
    uint8_t pad[10] = {};
};
static_assert(sizeof(InteractiveActionEntry) == 48, "the use component copies 48 bytes of it");

// The entry for one kind of user.
struct InteractiveUserKindEntry {
    uint64_t key = 0;
    uint8_t flags[2] = {};  // handed to the user's flag bits 0 and 1
    const InteractiveActionEntry* actions = nullptr;
    int32_t actionCount = 0;
    const uint64_t* primary = nullptr;  // the first list: entry clips
    int32_t primaryCount = 0;
    const uint64_t* exits = nullptr;  // the second list: exit clips
    int32_t exitCount = 0;
    // The end list: the use clip ends early once what remains is not above the larger lead.
    uint8_t hasEndList = 0;
    float endLeads[2] = {};
    // The interrupt entry, played when the user's state changed during the use.
    uint8_t hasInterrupt = 0;
    float interruptTiming[2] = {};
    uint64_t interruptResource = 0;
    int32_t exitMode = -1;  // negative: the use mode decides the interrupt exit
    uint8_t releaseOnChange = 1;
    uint8_t continueClip = 0;
    uint8_t keepsWorldFrame = 0;  // the entry's transforms stay in the world's frame
    uint8_t hasTiming = 0;
    float timing[2] = {};
    uint64_t entryPair[2] = {};
};

// Settings the object's data gives it: booleans by key and one vector property.
struct InteractiveSettings {
    static constexpr int32_t kMaxBools = 4;
    struct Bool {
        uint64_t key;
        uint8_t value;
    };
    Bool bools[kMaxBools] = {};
    int32_t boolCount = 0;
    uint64_t vectorKey = 0;
    int32_t vectorType = 0;  // 7, 8 or 9: a vector
    Vec4 vector;

    static bool IsTrue(const InteractiveSettings* settings, uint64_t key);
    // The vector property under the key when it has a vector type, else null.
    static const Vec4* FindVector(const InteractiveSettings* settings, uint64_t key);
};

// What keeps count of an object's uses: each use that begins, and the sessions users hold.
class UsageTracker {
public:
    virtual ~UsageTracker() = default;
    virtual void OnUse(const void* /*object*/, const WorldEntity* user) {
        lastUser = user;
        ++uses;
    }
    virtual void BeginSession(const WorldEntity* /*user*/) { ++sessions; }
    virtual void EndSession(const WorldEntity* /*user*/) {
        if (sessions > 0) --sessions;
    }
    const WorldEntity* lastUser = nullptr;
    uint32_t uses = 0;
    int32_t sessions = 0;  // open now
};

// The object's data component: told which character uses the object, and when its use ends.
class ObjectData {
public:
    virtual ~ObjectData() = default;
    static void Notify(ObjectData* data, const EntityHandle& user) {
        if (data != nullptr) data->OnNotify(user);
    }
    static void EndUse(ObjectData* data, const WorldEntity* user) {
        if (data != nullptr) data->OnUseEnd(user);
    }
    virtual void OnNotify(const EntityHandle& user) {
        this->user = user;
        ++notices;
    }
    virtual void OnUseEnd(const WorldEntity* /*endedBy*/) {
        user = EntityHandle{};
        ++ends;
    }
    EntityHandle user;
    uint32_t notices = 0;
    uint32_t ends = 0;
};

struct InteractiveUseData {
    // An offset no object sets: the object names none of its own.
    static constexpr Vec4 kUnsetOffset{3.0e38f, 3.0e38f, 3.0e38f, 0.0f};
    // State flags: 1 and 8 end a use at once (no entry pair or action runs then), 4 holds it
    // beyond its time. Flag byte bit 3: no further action; bit 2: the action limit does not
    // apply.
    static constexpr uint32_t kStateEnds = 0x1 | 0x8;
    static constexpr uint32_t kStateHolds = 0x4;

    const InteractiveUserKindEntry* kindEntry = nullptr;
    const InteractiveSettings* settings = nullptr;
    EntityHandle owner;  // the entity the object belongs to
    uint32_t dataFlags = 0;
    uint8_t flagByte = 0;
    uint32_t stateFlags = 0;
    float useTime = 0.0f;      // seconds
    float actionLimit = 0.0f;  // seconds
    float releaseTime = -1.0f;
    Vec4 handOffset = kUnsetOffset;
    uint8_t twoUser = 0;
    uint64_t userIds[2] = {};
    uint8_t readyForUse = 0;
    uint8_t endTest = 0;
    uint8_t continueTest = 1;
    // Its usage tracker and data component (null for none, not owned), and whether its own
    // test keeps a use from marking it used.
    UsageTracker* tracker = nullptr;
    ObjectData* dataComponent = nullptr;
    uint8_t skipsUseMark = 0;
    // As an object a character links to (type byte 0): its height offset, the offset vector
    // its linked transform moves by, whether its two parts are active, whether it is occupied,
    // and what its preparation was last handed (a resource and a speed).
    float heightOffset = 0.0f;
    Vec4 linkOffset;
    uint8_t partsActive[2] = {};
    PartRef parts[2];  // the body parts of those two parts, when the object has them
    uint8_t occupied = 0;
    uint64_t preparedResource = 0;
    float preparedSpeed = 0.0f;
    // What the object counted of its users.
    int32_t sessionsBegun = 0;
    int32_t sessionsEnded = 0;
    int32_t usedMarks = 0;
    int32_t usesBegun = 0;
    const WorldEntity* user = nullptr;
    // What the last use was begun with: its two use arguments, its blend time and point flag.
    uint8_t useArguments[2] = {};
    float useBlendTime = 0.0f;
    int32_t usePointFlag = 0;
};
