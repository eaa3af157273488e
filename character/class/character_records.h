#pragma once

// The records the character embeds, creates or hands on: the three registered parameter
// records, the control record, the selection result and record, the handle holder, the small
// value records and the per-character frame request with its field-by-field copy.

#include <cstddef>
#include <cstdint>

#include "character/core/action_request_options.h"
#include "engine/core/game_time.h"
#include "engine/core/object_base.h"
#include "engine/navigation/move_settings.h"
#include "engine/world/engine_handle.h"
#include "engine/world/entity.h"
#include "engine/world/handle_holder.h"
#include "engine/world/transform.h"

// The default vectors the records start from.
extern const Vec4 kDefaultVector;
extern const Vec4 kZeroPointVector;
extern const Vec4 kControlDefaultVector;

// The default key that stands for "none" in several records.
constexpr uint64_t kNoneRecordKey = 0x3c0d17bad169557b;

struct ValueCurveEntry {
    uint64_t a = 0;
    uint64_t b = 0;
    uint64_t c = 0;
    float scale = 1.0f;
    uint64_t d = 0;
    int32_t index = -1;
    float low = -1.0f;
    float high = -1.0f;
    float weight = 1.0f;
    uint64_t e = 0;
    int32_t f = 0;
    int32_t g = 0;
};
static_assert(sizeof(ValueCurveEntry) == 72);

// The options Character::SubmitTargetRecord takes.
struct TargetRecordOptions {
    uint8_t setMarkFlag;
    int32_t tagValue;  // its low byte becomes the record's tag
    uint8_t stampTarget;
    int32_t word;
    uint8_t flagB;
    uint8_t flagC;
    int32_t valueC;
    uint8_t last;

    static void Init(TargetRecordOptions* options);
};

// What a submitted target record may carry beyond its target: bit 0 of each flag byte, a word,
// the points the record is built from (either may be null) and a second handle.
struct TargetExtraRecord {
    uint8_t extra0 = 0;
    uint8_t extra1 = 0;
    uint8_t extra2 = 0;
    uint8_t extra3 = 0;
    uint64_t extraWord = 0;
    const Vec4* pointA = nullptr;
    const Vec4* pointB = nullptr;
    EntityHandle extraHandle;
};

// What a record says of the character it comes from: its kind (the character classes set
// their own), the team, the flag byte (bit 0 filled, bit 4 the class added a description),
// the priority and the handle a class binds its callback to.
struct RecordSource {
    static constexpr uint8_t kFilled = 0x01;
    static constexpr uint8_t kDescribed = 0x10;
    int32_t kind = 0;
    uint8_t team = 0;
    uint8_t flags = 0;
    uint8_t priority = 0;
    EntityHandle callbackHandle;
};

// How the character's navigation looks: a head block, the navigation transform, three words,
// the focus (1 own position, 2 all players, 3 the fallback tracked entity, 4 the stored
// entity) and the stored entity's handle.
struct NavigationRecord {
    uint8_t head[32] = {};
    Transform transform{};
    int32_t words[3] = {};
    int32_t focusMode = 0;
    EntityHandle storedHandle;
};

// Which of the component table's 128 activity bits a busy test leaves out.
struct ActivityMask {
    uint64_t low = 0;
    uint64_t high = 0;
};

// The cleared 16 bytes a scratch query fills.
struct ScratchRecord {
    uint64_t words[2] = {};
};

// A small owned record whose second word points into its owner's block: a move of that block
// re-bases the word by the usual rule (in [old begin, old end), end excluded).
struct SecondWordRecord {
    uint64_t first = 0;
    void* second = nullptr;
    // Returns the word as it was before.
    static void* RelocateSecondWord(SecondWordRecord* record, ptrdiff_t delta, const void* oldBegin,
                                    const void* oldEnd);
};

// The parameter records registered with the type registry; each factory builds in the block it
// is given or allocates the record from the current heap.
struct CharacterParamsA {
    static constexpr uint64_t kTypeHash = 0x4e88b3c9be7e6d03;
    static constexpr uint64_t kParentHash = 0xc09441732c4baf59;
    static constexpr uint64_t kKey = 0x7a3c8325196e8df;

    uint64_t key = kKey;
    uint8_t zerosA[23] = {};
    float scale = 1.0f;
    float multipliers[3] = {1.0f, 1.0f, 1.0f};
    float factors[2] = {1.0f, 1.0f};
    uint64_t nameKeyA = 0xc4f01cbac4ec666;
    uint64_t nameValueA = 0;
    uint64_t nameKeyB = 0x4f5eedba3e35d110;
    uint64_t nameValueB = 0;
    float weights[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t zerosB[44] = {};
    float rates[3] = {1.0f, 1.0f, 1.0f};
    float rate = 1.0f;
    float limit = 1.0f;
    float limitFloor = 0.0f;
    float halves[3] = {0.5f, 0.5f, 0.5f};
    float ones[2] = {1.0f, 1.0f};
    ValueCurveEntry curves[3];
    uint8_t tail[568] = {};

    static void* Create(void* argument, void* place);
};
static_assert(sizeof(CharacterParamsA) == 976);

struct CharacterParamsB {
    static constexpr uint64_t kTypeHash = 0x940e3b9a3e453f88;
    static constexpr uint64_t kParentHash = 0x565ae4340ae298af;
    static constexpr uint64_t kKey = 0xd151dc26ee2679bf;

    uint64_t key = kKey;
    uint8_t zeros[456] = {};
    float factors[3] = {1.0f, 1.0f, 1.0f};
    Transform placement;  // identity
    float scale = 1.0f;
    uint8_t tailZeros[28] = {};
    float last = 1.0f;

    static void* Create(void* argument, void* place);
};
static_assert(sizeof(CharacterParamsB) == 544);

struct CharacterParamsC {
    static constexpr uint64_t kTypeHash = 0xda49aa285ec80dd6;
    static constexpr uint64_t kParentHash = 0x47bec2320d2fef9a;
    static constexpr uint64_t kKey = 0xdfe5df2ff24f8c89;

    struct KeyedFactors {
        float factors[3] = {1.0f, 1.0f, 1.0f};
        uint64_t key = kNoneRecordKey;
    };

    uint64_t key = kKey;
    uint64_t zeros[2] = {};
    int32_t count = 1;
    float limit = -1.0f;
    int32_t mode = 0;
    float weight = 1.0f;
    int32_t level = 1;
    uint64_t firstKey = kNoneRecordKey;
    KeyedFactors keyed[4];
    float scale = 1.0f;
    uint8_t tail[244] = {};

    static void* Create(void* argument, void* place);
};
static_assert(sizeof(CharacterParamsC) == 400);

// The caller's move options into the request's move settings, field by field: the two share
// their layout up to the options' last word.
void CopyMoveSettings(MoveSettings* destination, const ActionRequestOptions& source);

// A forward direction the debugging tools give the character's standing movement; none
// while valid is 0.
struct DirectionOverrideRecord {
    Vec4 direction{};
    uint8_t valid = 0;
};

// A scripted override of where and how the character aims.
struct AimOverride {
    // The named point aimed at when pointKey is 0.
    static constexpr uint64_t kDefaultPointKey = 0x48372f989dc9d75a;

    uint8_t overrideActive = 0;
    uint8_t overrideTargeted = 0;
    uint8_t overrideByte = 0;
    int32_t repeatMode = 0;  // 0 and 1: one use; 3: held back by the team's action history
    int32_t hitMode = 0;     // 2 never hits, 3 always, 1 as the primary record allows
    int32_t aimFlags = 0;
    uint8_t hasTransform = 0;
    Transform overrideTransform;
    EntityHandle overrideHandle;
    uint64_t pointKey = 0;

    static void Reset(AimOverride* aim);
    static AimOverride* CopyFrom(AimOverride* destination, const AimOverride* source);
    // The named point of overrideHandle to aim at.
    static uint64_t GetPointKey(const AimOverride& aim) {
        return aim.pointKey != 0 ? aim.pointKey : kDefaultPointKey;
    }
};

// The character's control request: what it was asked to do (reason 0..31) with the places,
// entities, timings and settings of the request. The request setters write it, the default
// module carries it out; the fields after transformB are what the modules keep of their own.
struct CharacterControlRecord {
    static constexpr int32_t kRequestByteCount = 17;
    static constexpr int32_t kIntArgCount = 5;
    // requestBytes index the message request marks once it took the linked entity's record.
    static constexpr int32_t kLinkedRecordTaken = 4;

    CharacterControlRecord();

    Transform placement;
    Vec4 direction;
    Vec4 auxVector{};
    uint8_t auxByte = 0;
    MoveSettings moveSettings;
    EntityHandle targetHandle;
    uint64_t targetData = 0;
    int32_t reason = 0;
    GameTime requestTime = 0;
    GameTime duration = 0;
    uint64_t objectData = 0;
    int32_t intArgs[kIntArgCount] = {};
    uint64_t objectData2 = 0;
    uint16_t shortArg = 0;
    Vec4 vectorArg{};
    AimOverride aimOverride;
    Vec4 extraVectorA{};
    Vec4 extraVectorB{};
    uint64_t objectData3 = 0;
    uint8_t messageByte = 0;
    uint64_t extraWord = 0;
    int32_t extraInt = 0;
    uint8_t requestBytes[kRequestByteCount] = {};
    uint64_t objectData4 = 0;
    Vec4 vectorArg2{};
    Transform transformA;
    int32_t extraInt2 = 0;
    GameTime duration2 = 0;
    EngineHandle pathHandle;
    float floatA = -1.0f;
    float floatB = -1.0f;
    float floatC = 0.0f;
    Vec4 vectorPairA{};
    Vec4 vectorPairB{};
    int32_t intArg10 = 0;
    Vec4 vectorArg3{};
    uint64_t wordArg3 = 0;
    Vec4 vectorArg4{};
    uint64_t objectData5 = 0;
    Transform transformB;

    uint64_t kind = 3;
    int32_t indexA = -1;
    uint64_t limitBits = 0x40a00000;  // the float 5.0 as its bits
    int32_t indexB = -1;
    int32_t indexC = -1;
    HandleHolder holder;
    uint64_t flagPair = 256;  // bytes 0 and 1
    // The request's wait bits (bit 0: a script waits on it) and its pending byte, which the
    // request's carrier clears when it reports back.
    uint8_t flagBits = 0;
    uint8_t pending = 0;
    // The pending tracked reaction: its mode (1 runs it), whether it falls back to the
    // tracked entity, and its target.
    int32_t reactionMode = 0;
    uint8_t reactionFallback = 0;
    EntityHandle reactionTarget;
    int32_t requestedPosture = 0;
    uint8_t forceReach = 0;  // a carrier request boards without the reach test's other checks
    // The further parameters the default module's states read: the three move options (the
    // walk with an action, then two other move kinds), where to aim, a point-table entry
    // (0xffff for none), a name, two condition masks, a keyed task's value, two request words,
    // a 32-bit option, the eight 32-bit options and three option bytes.
    uint8_t moveOptions[3] = {};
    uint8_t aimAtPosition = 0;  // aim at aimPosition, else at aimEntity
    Vec4 aimPosition{};
    EntityHandle aimEntity;
    uint16_t pointId = 0xffff;
    uint64_t nameId = 0;
    uint64_t conditionMasks[2] = {};
    uint64_t taskValue = 0;
    uint64_t requestWords[2] = {};
    int32_t requestOption = 0;
    int32_t options[8] = {};
    uint8_t taskByte = 0;         // the kind-1 request keeps an item action running
    uint8_t equipRequest = 0;     // the default states ask for equip mode 1
    uint8_t searchFilter = 0;     // a point search takes filter 8
    int32_t gait = 0;             // the gait a move of kinds 11 and 12 takes
    uint8_t keepArrivalBit = 0;   // a move leaves the near-destination bit alone
    uint64_t overrideId = 0;      // the override id a move of the request sets
    uint64_t subObjectPoint = 0;  // the name of the sub-object point a kind-22 task starts at

    // Copies every field in order; copying a record onto itself leaves it as it is.
    static CharacterControlRecord* CopyFrom(CharacterControlRecord* destination,
                                            const CharacterControlRecord* source);
    static CharacterControlRecord* Self(CharacterControlRecord* record) { return record; }
};

// What a selection-set evaluation gives.
struct SelectionResult {
    struct Triple {
        float value = -1.0f;
        int32_t zero = 0;
        int32_t two = 2;
    };

    SelectionResult();

    uint64_t words[2] = {};
    Vec4 constant;
    uint8_t blocks[3][32] = {};
    uint8_t blockHead[16] = {};
    uint8_t zeros[57] = {};
    Transform first;
    Transform second;
    Triple triples[5];
    // What the movement's selected action reads of the result: the animation set and its
    // flag, the flag word (bits 1, 8 and 16), where the action plays, its duration, the times
    // at which it signals and may be left, its blend (< 0: the action's own) and the move it
    // hands over to.
    uint64_t animationSet = 0;
    uint8_t setFlag = 0;
    uint32_t flags = 0;
    // Bit 5 of the flag word: the selected action starts through the character's action object.
    static constexpr uint32_t kStartsAction = 0x20;
    uint64_t selectedAction = 0;
    Transform placement;
    float duration = 0.0f;
    float signalTime = -1.0f;
    float leaveTime = -1.0f;
    float blend = -1.0f;
    float moveBlendTime = -1.0f;
    uint8_t moveBlendMode = 0;
};

struct SelectionRecord {
    uint64_t head = 0;
    uint8_t zerosA[200] = {};
    uint8_t zerosB[32] = {};
    uint8_t zerosC[256] = {};
    uint64_t word = 0;
    void* pointer = nullptr;
    int32_t a = 0;
    int32_t mask = -65536;
    int32_t b = 0;
    int32_t index = -1;
    uint8_t tail[48] = {};
};

// The request record the per-character step processes and resets; Assign copies it field by
// field.
struct CharacterFrameRequest {
    uint64_t head = 0;
    Vec4 vectorsA[4];
    uint8_t bytesA[4] = {};
    Transform transformsA[2];
    Vec4 vectorB;
    uint64_t wordB = 0;
    Vec4 vectorsC[2];
    Transform transformsC[3];
    uint8_t blocks[3][32] = {};
    uint32_t wordD = 0;
    uint8_t flagsD = 0;
    uint8_t flagsE = 0;  // only bit 0 is copied
    uint32_t wordE = 0;
    Transform transformsE[2];
    Vec4 vectorE;
    uint64_t wordsF[5] = {};
    uint32_t wordsG[6] = {};
    uint8_t bytesG[2] = {};
    const void* reference = nullptr;
    Vec4 vectorsH[3];
    uint64_t tailWords[2] = {};
    uint8_t tailBytes[4] = {};

    static void Assign(CharacterFrameRequest* to, const CharacterFrameRequest& from);
    // Whether the request carries flag `which` (0 to 7) of its flag byte; false for any other.
    static bool Query(const CharacterFrameRequest* request, int32_t which) {
        return which >= 0 && which < 8 && (request->flagsD >> which & 1u) != 0;
    }
};
