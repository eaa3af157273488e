// The character's control requests: every request resets the control record in the same way,
// then its setter writes the request's own fields; the default module carries it out. Scripts
// waiting on a request are linked to the character through the request's link key.

#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/control_run_counts.h"
#include "character/core/spawn_flag.h"
#include "components/character_component0.h"
#include "components/slot_components.h"
#include "engine/core/game_time.h"
#include "engine/core/log.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/point_projection.h"
#include "engine/render/debug_draw.h"
#include "engine/script/control_link.h"
#include "engine/world/entity_now.h"
#include "knowledge/entries/actor_knowledge.h"

namespace {

// Bits of controlFlags.
constexpr uint8_t kRequestSet = 0x01;
constexpr uint8_t kCarriedOut = 0x02;  // set by the default module while it carries a request out
// Tested by CancelOverrideLink and IsExternalOverrideActive, and written only through the two
// override setters.
constexpr uint8_t kExternalOverride = 0x04;
constexpr uint8_t kSecondOverride = 0x08;
// Bit 2 of the default module's flag byte while the external override holds it.
constexpr uint8_t kModuleOverrideFlag = 0x04;
// The controller slot that ClearOverrideTarget resets.
constexpr int32_t kAimControllerSlot = 6;
// Indices of requestBytes.
constexpr int32_t kByteA = 3;
// 1 when request 7 stored a transform in transformA, 0 when it was given none and the value byte
// carries its integer instead.
constexpr int32_t kTransformFlag = 5;
constexpr int32_t kTransformValue = 6;
constexpr int32_t kByteB = 7;
constexpr int32_t kByteC = 8;
constexpr int32_t kByteD = 9;
constexpr int32_t kTurnFlag = 10;
constexpr int32_t kMoveValue = 12;
// Tells the two forms of reason 10 apart: 0 means the goal is in placement, 1 means it is the
// index in shortArg.
constexpr int32_t kMoveByIndex = 13;
// The highest index used here, so requestBytes needs at least 17 elements.
constexpr int32_t kGlobalFlagByte = 16;
constexpr int32_t kPlacementValue = 1;
// The marker drawn for a reason-30 request refused in the override state.
constexpr uint32_t kRefusedMarkerColour = 0xff0000ff;
constexpr float kMarkerRadius = 0.25f;
// The cast must come before the shift: 900 is an int, and shifting a 32-bit int by 32 is
// undefined.
constexpr int64_t kMarkerLifetime = int64_t{900} << 32;

// The direction request 3 stores, as its caller passes none.
const Vec4 kSharedDefaultVector{0.0f, 0.0f, 1.0f, 0.0f};
const Vec4 kSharedDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
// Compared with a squared length, so vectors up to about 0.001 long count as having no direction.
constexpr float kSharedEpsilon = 1.0e-6f;

CharacterControlRecord& ControlRef(Character* character) {
    return character->control;
}

// The global request flag: the global setting is on and the character has spawn flag 1.
uint8_t GlobalFlagOf(const Character* character) {
    // Evaluated when the request is made and stored with it, so switching the setting later leaves
    // requests already stored as they are.
    return g_animationAlignment != 0 && HasSpawnFlagOne(character) ? 1 : 0;
}

void CopySettings(Character* character, const ActionRequestOptions& settings) {
    CopyMoveSettings(&ControlRef(character).moveSettings, settings);
}

// The engine's placement for the character at a world position: the position as the
// navigation projects it for the character, facing as the character faces.
Transform PlacementAt(const Character* character, const Vec4& position) {
    Transform placement;
    Character::ResolvePlacement(character, &placement, position, 1);
    return placement;
}

BehaviourModule* DefaultModuleOf(const Character* character) {
    return BehaviourModuleTable::GetModule(character->behaviourModules, 0);
}

// Touches one bit and keeps the others, since request state and override state share the byte.
void SetControlFlag(Character* character, uint8_t bit, bool on) {
    character->controlFlags =
        on ? character->controlFlags | bit : character->controlFlags & static_cast<uint8_t>(~bit);
}

void SetKnowledgeOverrideBit(Character* character, bool on) {
    ActorKnowledge* knowledge = character->knowledge;
    // A character without knowledge has no bit to keep, and the override setters go on without it.
    if (knowledge == nullptr) return;
    knowledge->Flags = on ? knowledge->Flags | ActorKnowledge::kExternalOverride
                          : knowledge->Flags & static_cast<uint8_t>(~ActorKnowledge::kExternalOverride);
}

// A link the external override already holds under the key is cancelled before it changes.
void CancelOverrideLink(const Character* character, bool on, uint64_t linkKey) {
    // Reads the override bit as it was before the change, so the setters call this first.
    // Switching off, a zero key or an override not yet on leaves the link alone.
    if (!on || (character->controlFlags & kExternalOverride) == 0 || linkKey == 0) return;
    if (ControlLink::Find(linkKey)) ControlLink::Cancel(linkKey);
}

float SignUnit(float value) {
    if (value == 0.0f) return 0.0f;
    return std::signbit(value) ? -1.0f : 1.0f;
}

// For (3, 0, 4) the squared length is 25 and the scale 0.2, giving (0.6, 0, 0.8). The early return
// also keeps the division away from zero. The w of the input is dropped.
Vec4 NormalisedOrDefault(const Vec4& v) {
    const float squared = Dot3(v, v);
    if (squared <= kSharedEpsilon) return kSharedDefaultDirection;
    const float scale = 1.0f / std::sqrt(squared);
    return Vec4{v.x * scale, v.y * scale, v.z * scale, 0.0f};
}

}  // namespace

uint8_t g_animationAlignment = 0;
const GameTime g_sharedDefaultDuration = kNeverTime;
// Read by SetExternalOverrideMode at each call, so a changed value counts from the next switch on.
float g_sharedModeDuration = 0.0f;

void Character::ResetMarkStamps(Character* character) {
    character->markStampA = kNeverTime;
    character->markStampB = kNeverTime;
    character->markStampIndexed = kNeverTime;
}

// Only the position comes from the projection; the rotation is the character's own. The flag is
// ignored, so the 1 that PlacementAt passes has no effect.
Transform* Character::ResolvePlacement(const Character* character, Transform* out, const Vec4& position,
                                       int32_t /*flag*/) {
    ProjectedPoint projected;
    Navigation::ProjectPointForCharacter(character, &projected, position, Navigation::kProjectOntoSurface);
    // When the projection found no surface, surface holds kNoPosition; its plain position is taken
    // then, so that the marker value never ends up as a goal.
    out->position = projected.surface == kNoPosition ? projected.position : projected.surface;
    // Set explicitly so that the result is a point whatever w the projection left.
    out->position.w = 1.0f;
    out->rotation = character->transform.rotation;
    return out;
}

// Common first step of the request setters. It resets only the fields named here: placement,
// direction, move settings and most request bytes keep what an earlier request wrote. A setter
// must therefore write each field its reason is read by, and must do so after this call, which
// would otherwise overwrite the path, the two floats and the duration.
void Character::ResetControlRecord(Character* character, int32_t reason, uint64_t linkKey, int32_t linkValue,
                                   bool link) {
    CharacterControlRecord& control = ControlRef(character);
    // A request that is set or being carried out may still have a script waiting on it. That wait
    // is released before the flags that show it are changed and before controlHandle is reused
    // below.
    if ((character->controlFlags & (kRequestSet | kCarriedOut)) != 0)
        ControlLink::Release(&character->requestWait, &character->controlHandle);
    // Cleared here and set only by the module, so the new request reads as set but not yet
    // started.
    SetControlFlag(character, kCarriedOut, false);
    character->controlSaved.reason = 0;
    // An aim override belongs to the request it was given with: SetAimOverridePlace,
    // SetAimOverrideEntity and SetActionRequestTarget have to be called after the new request, not
    // before it.
    control.aimOverride.overrideActive = 0;
    control.aimOverride.overrideTargeted = 0;
    control.requestTime = NowOf(character);
    control.duration = 0;
    control.reason = reason;
    control.requestBytes[CharacterControlRecord::kLinkedRecordTaken] = 0;
    // Drops the path of an earlier request 11; that setter puts its own path in after the reset.
    EngineHandle::Init(&control.pathHandle, nullptr);
    SetControlFlag(character, kRequestSet, true);
    // -1 marks both path values as not given; request 11 is the one setter here that replaces
    // them.
    control.floatA = -1.0f;
    control.floatB = -1.0f;
    ControlRunCounts::NoteRequest(reason);
    // Both are needed for a link: with link true and key 0 the request is stored but no script
    // waits on it.
    if (!link || linkKey == 0) return;
    // The handle names the character itself here, since the link ties the script to the character
    // and not to a target. It must be set before Attach receives it.
    character->controlHandle = character->GetHandle();
    ControlLink::Attach(&character->requestWait, character->controlHandle, ControlLink::Resolve(linkKey),
                        linkValue);
}

// Ends the wait but leaves the reason and controlFlags alone, so a finished request is not told
// from the record's reason.
void Character::ReportActionRequestDone(Character* character) {
    character->control.pending = 0;
    character->control.flagBits = 0;
    ScriptWaitLink::Release(&character->requestWait);
}

void Character::PostActionRequest(Character* character, int32_t kind, const WorldEntity* target,
                                  bool withTarget) {
    ResetControlRecord(character, kind, 0, 0, false);
    // Stored after the reset, which hands controlHandle to the release of the old request. Without
    // a target the handle keeps what the reset left.
    if (withTarget && target != nullptr) character->controlHandle = target->GetHandle();
}

// Shows the pattern of the placed requests: reset, goal, settings, then the integers. Arguments
// stored in requestBytes are cut to eight bits, so 256 becomes 0 and -1 becomes 255; a goes to
// intArgs and keeps its full range.
void Character::RequestAction2(Character* character, const Transform& placement, const Vec4& vector,
                               const ActionRequestOptions& settings, int32_t a, int32_t b, int32_t c,
                               int32_t d, uint64_t linkKey, int32_t linkValue, bool link) {
    ResetControlRecord(character, 2, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    Transform::Assign(&control.placement, &placement);
    control.direction = vector;
    CopySettings(character, settings);
    control.intArgs[2] = a;
    control.requestBytes[kByteA] = static_cast<uint8_t>(b);
    control.requestBytes[kByteB] = static_cast<uint8_t>(c);
    control.requestBytes[kByteD] = static_cast<uint8_t>(d);
    control.requestBytes[kGlobalFlagByte] = GlobalFlagOf(character);
}

void Character::RequestAction3(Character* character, const Transform& placement,
                               const ActionRequestOptions& settings, int32_t a, int32_t b, uint64_t data,
                               const Transform& transform, uint64_t linkKey, int32_t linkValue, bool link) {
    ResetControlRecord(character, 3, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    Transform::Assign(&control.placement, &placement);
    control.direction = kSharedDefaultVector;
    CopySettings(character, settings);
    control.requestBytes[kByteA] = static_cast<uint8_t>(b);
    control.objectData5 = data;
    control.intArgs[2] = a;
    // Request 3 has no arguments for these two bytes, and the reset does not clear them; without
    // the zeros it would take over the values of an earlier request 2 or 5.
    control.requestBytes[kByteB] = 0;
    control.requestBytes[kByteD] = 0;
    Transform::Assign(&control.transformB, &transform);
    control.requestBytes[kGlobalFlagByte] = GlobalFlagOf(character);
}

void Character::RequestAction4(Character* character, float seconds, uint64_t linkKey, int32_t linkValue,
                               bool link) {
    ResetControlRecord(character, 4, linkKey, linkValue, link);
    // Replaces the zero the reset wrote, so it has to follow it.
    ControlRef(character).duration = SecondsToTime(seconds);
}

// The goal is named by data alone. Placement and direction are not written and may still describe
// an earlier request, so they mean nothing for reason 5.
void Character::RequestAction5(Character* character, uint64_t data, const ActionRequestOptions& settings,
                               int32_t a, int32_t b, int32_t c, int32_t d, uint64_t linkKey,
                               int32_t linkValue, bool link) {
    ResetControlRecord(character, 5, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    control.objectData = data;
    CopySettings(character, settings);
    control.requestBytes[kByteA] = static_cast<uint8_t>(b);
    control.requestBytes[kByteB] = static_cast<uint8_t>(c);
    control.requestBytes[kByteD] = static_cast<uint8_t>(d);
    control.intArgs[2] = a;
    control.requestBytes[kGlobalFlagByte] = GlobalFlagOf(character);
}

// Without the slot-19 component nobody can act on the target: it is stored all the same, and
// the answer is false.
bool Character::RequestAction6(Character* character, uint64_t linkKey, int32_t linkValue,
                               const ActionRequestRecord& target) {
    // Link is false, so this request attaches no waiting script whatever key it is given.
    ResetControlRecord(character, 6, linkKey, linkValue, false);
    CharacterControlRecord& control = ControlRef(character);
    control.targetHandle = target.handle;
    // Goes through uint32_t so that a negative kind is not sign-extended: -1 is stored as
    // 0x00000000ffffffff.
    control.targetData = static_cast<uint64_t>(static_cast<uint32_t>(target.kind));
    // The cast gives null both for an empty slot and for a component of another type.
    auto* component = dynamic_cast<CharacterComponent19*>(GetComponentOfOwner(character, 19));
    if (component == nullptr) return false;
    CharacterComponent19::SetTargetRecord(component, target);
    // The answer is the component's own, read after it has received the target.
    return CharacterComponent19::GetTargetResult(component);
}

void Character::RequestAction7(Character* character, const Transform& placement, const Vec4& vector,
                               const Transform* transform, int32_t a, uint64_t data, const Vec4& value,
                               const ActionRequestOptions& settings, int32_t b, int32_t c, uint64_t linkKey,
                               int32_t linkValue, bool link) {
    ResetControlRecord(character, 7, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    Transform::Assign(&control.placement, &placement);
    control.direction = vector;
    CopySettings(character, settings);
    control.requestBytes[kByteA] = static_cast<uint8_t>(b);
    control.objectData4 = data;
    control.requestBytes[kByteB] = static_cast<uint8_t>(c);
    control.vectorArg2 = value;
    control.requestBytes[kGlobalFlagByte] = GlobalFlagOf(character);
    // Given a transform, the flag is 1, the value byte 0, and a is ignored. Without one the flag
    // is 0 and a is stored, while transformA keeps older contents; a reader must check the flag
    // first.
    if (transform != nullptr) {
        Transform::Assign(&control.transformA, transform);
        control.requestBytes[kTransformFlag] = 1;
        control.requestBytes[kTransformValue] = 0;
        return;
    }
    control.requestBytes[kTransformFlag] = 0;
    control.requestBytes[kTransformValue] = static_cast<uint8_t>(a);
}

void Character::RequestAction8(Character* character, const Transform& placement, int32_t a,
                               const ActionRequestOptions& settings, uint64_t value, int32_t b,
                               uint64_t linkKey, int32_t linkValue, bool link) {
    ResetControlRecord(character, 8, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    Transform::Assign(&control.placement, &placement);
    // Element 3, where the other setters put their integer in element 2.
    control.intArgs[3] = a;
    CopySettings(character, settings);
    control.requestBytes[kByteB] = static_cast<uint8_t>(b);
    // Zero means no value: the component keeps what it has. Any other value goes to component 2
    // and not into the record, so it is lost when the character has no such component.
    if (value == 0) return;
    if (auto* component = dynamic_cast<CharacterComponent2*>(GetComponentOfOwner(character, 2)))
        CharacterComponent2::SetRequestValue(component, value);
}

void Character::RequestAction9(Character* character, int32_t a, const ActionRequestOptions& settings,
                               const Vec4& vector, int32_t b, int32_t c, int32_t d, uint64_t linkKey,
                               int32_t linkValue, bool link) {
    ResetControlRecord(character, 9, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    // Cut to sixteen bits: -1 is stored as 65535. The field is shared with requests 10B and 13, so
    // it has a meaning only together with the reason.
    control.shortArg = static_cast<uint16_t>(a);
    CopySettings(character, settings);
    control.requestBytes[kByteB] = static_cast<uint8_t>(b);
    control.requestBytes[kByteC] = static_cast<uint8_t>(c);
    control.direction = vector;
    control.requestBytes[kByteD] = static_cast<uint8_t>(d);
    control.requestBytes[kGlobalFlagByte] = GlobalFlagOf(character);
}

namespace {

// The settings of a reason-10 request: cleared, then the eight values {0, value, 1, 0, -1, 0,
// 3.0, -1.0}.
void SetMoveDefaults(MoveSettings* settings, int32_t value) {
    *settings = MoveSettings{};
    settings->floatSetting = 0.0f;
    // The one setting the callers choose; all others are the same for both forms of request 10.
    settings->moveMode = value;
    settings->intSettingA = 1;
    settings->intSettingB = 0;
    settings->groupValue = -1;
    settings->floatSettingB = 0.0f;
    settings->floatSettingC = 3.0f;
    settings->floatSettingD = -1.0f;
    settings->modeValue = 0;
}

}  // namespace

// Takes no options from the caller, so the move settings are filled with fixed values. Those
// replace whatever an earlier request copied there.
void Character::RequestAction10(Character* character, const Transform& placement, const Vec4& vectorA,
                                const Vec4& vectorB, int32_t a, int32_t b, int32_t c, uint64_t linkKey,
                                int32_t linkValue, bool link) {
    ResetControlRecord(character, 10, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    Transform::Assign(&control.placement, &placement);
    control.vectorPairA = vectorA;
    control.vectorPairB = vectorB;
    SetMoveDefaults(&control.moveSettings, a);
    control.requestBytes[kMoveValue] = static_cast<uint8_t>(b);
    control.intArg10 = c;
    // Has to be written although it is 0: after a request by index the byte would still be 1, and
    // this placement would be passed over.
    control.requestBytes[kMoveByIndex] = 0;
}

// The same reason 10 with an index for a goal. Placement is left as it was, which is why the byte
// at the end must say that the index counts.
void Character::RequestAction10B(Character* character, int32_t a, const Vec4& vectorA, const Vec4& vectorB,
                                 int32_t b, int32_t c, int32_t d, uint64_t linkKey, int32_t linkValue,
                                 bool link) {
    ResetControlRecord(character, 10, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    control.shortArg = static_cast<uint16_t>(a);
    control.vectorPairA = vectorA;
    control.vectorPairB = vectorB;
    SetMoveDefaults(&control.moveSettings, b);
    control.requestBytes[kMoveValue] = static_cast<uint8_t>(c);
    control.intArg10 = d;
    control.requestBytes[kMoveByIndex] = 1;
}

void Character::RequestAction11(Character* character, const NavPath* path, float p, float q, float sign,
                                const ActionRequestOptions& settings, int32_t a, uint64_t linkKey,
                                int32_t linkValue, bool link) {
    ResetControlRecord(character, 11, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    // The reset emptied this handle, so the path is put in only now.
    EngineHandle::Init(&control.pathHandle, path);
    control.floatA = p;
    control.floatB = q;
    control.floatC = sign;
    CopySettings(character, settings);
    control.requestBytes[kByteB] = static_cast<uint8_t>(a);
    // Without a path the request still stands with its floats and settings, but direction and
    // placement keep their earlier values, since there is nothing to derive them from.
    if (path == nullptr) return;
    // q is turned into a location on the path first. A tangent too short to normalise becomes the
    // default direction.
    const Vec4 tangent = NormalisedOrDefault(Path::GetTangent(path, Path::Locate(path, q)));
    // Only the sign of the argument counts: -2 reverses the tangent, 0.5 keeps it, and 0 gives a
    // zero direction.
    control.direction = tangent * SignUnit(sign);
    control.requestBytes[kByteA] = 1;
    // Uses the same q as the tangent, so goal and direction describe one point of the path.
    const Transform placement = Path::GetPlacement(path, Path::Locate(path, q));
    Transform::Assign(&control.placement, &placement);
}

// Like request 6 it resets with link false, so no script is attached. The vector goes to
// vectorArg4, with the turn flag beside it, and direction is not touched.
void Character::RequestAction12(Character* character, const Vec4& vector,
                                const ActionRequestOptions& settings, int32_t a, uint64_t linkKey,
                                int32_t linkValue) {
    ResetControlRecord(character, 12, linkKey, linkValue, false);
    CharacterControlRecord& control = ControlRef(character);
    control.requestBytes[kTurnFlag] = 1;
    control.vectorArg4 = vector;
    CopySettings(character, settings);
    control.requestBytes[kByteB] = static_cast<uint8_t>(a);
}

void Character::RequestAction13(Character* character, int32_t a, uint64_t linkKey, int32_t linkValue,
                                bool link) {
    ResetControlRecord(character, 13, linkKey, linkValue, link);
    ControlRef(character).shortArg = static_cast<uint16_t>(a);
}

// The reason is the whole request; nothing else is stored beyond the reset.
void Character::RequestAction14(Character* character, uint64_t linkKey, int32_t linkValue, bool link) {
    ResetControlRecord(character, 14, linkKey, linkValue, link);
}

void Character::RequestAction15(Character* character, const Vec4& position, int32_t a, int32_t b,
                                uint64_t linkKey, int32_t linkValue, bool link) {
    ResetControlRecord(character, 15, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    // The raw position is not kept: the stored goal is its projection for this character, facing
    // as the character faces at this moment.
    control.placement = PlacementAt(character, position);
    control.intArgs[2] = a;
    control.requestBytes[kByteB] = static_cast<uint8_t>(b);
}

// Has no link argument: a script is attached whenever the key is not 0. Requests 17, 18 and 29 do
// the same.
void Character::RequestAction16(Character* character, const Vec4& value, uint64_t linkKey,
                                int32_t linkValue) {
    ResetControlRecord(character, 16, linkKey, linkValue, true);
    ControlRef(character).vectorArg = value;
}

void Character::RequestAction17(Character* character, uint64_t linkKey, int32_t linkValue) {
    ResetControlRecord(character, 17, linkKey, linkValue, true);
}

void Character::RequestAction18(Character* character, uint64_t linkKey, int32_t linkValue) {
    ResetControlRecord(character, 18, linkKey, linkValue, true);
}

// Stores reason 18 like the call it forwards to, so the two cannot be told apart afterwards.
void Character::RequestAction18B(Character* character, uint64_t linkKey, int32_t linkValue) {
    RequestAction18(character, linkKey, linkValue);
}

void Character::RequestAction19(Character* character, uint64_t linkKey, int32_t linkValue,
                                const Transform& transform, bool link, int32_t a) {
    ResetControlRecord(character, 19, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    control.requestBytes[kPlacementValue] = static_cast<uint8_t>(a);
    Transform world;
    // The transform may be relative to something else, so it is resolved to world space before the
    // projection. Only its position is used; its rotation is dropped for the character's own.
    Transform::GetWorld(&transform, &world);
    control.placement = PlacementAt(character, world.position);
}

void Character::RequestAction20(Character* character, uint64_t data, const Vec4& position, uint64_t linkKey,
                                int32_t linkValue, bool link) {
    ResetControlRecord(character, 20, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    control.placement = PlacementAt(character, position);
    // Request 23 keeps its data in the same field, so the reason decides how it is to be read.
    control.objectData3 = data;
}

void Character::RequestAction21(Character* character, uint64_t data, uint64_t linkKey, int32_t linkValue,
                                bool link) {
    ResetControlRecord(character, 21, linkKey, linkValue, link);
    ControlRef(character).objectData2 = data;
}

void Character::RequestAction22(Character* character, const Transform& placement,
                                const ActionRequestOptions& settings, float seconds, uint64_t linkKey,
                                int32_t linkValue, bool link) {
    ResetControlRecord(character, 22, linkKey, linkValue, link);
    CharacterControlRecord& control = ControlRef(character);
    Transform::Assign(&control.placement, &placement);
    CopySettings(character, settings);
    // A negative time means without end: -1 stores the never value, while 0 is converted as a real
    // time of zero. The reset clears duration but not duration2, so it is written in both cases.
    control.duration2 = seconds < 0.0f ? g_sharedDefaultDuration : SecondsToTime(seconds);
}

void Character::RequestAction23(Character* character, uint64_t data, const ActionRequestOptions& settings,
                                uint64_t linkKey, int32_t linkValue, bool link) {
    ResetControlRecord(character, 23, linkKey, linkValue, link);
    ControlRef(character).objectData3 = data;
    CopySettings(character, settings);
}

// Reasons 24 to 27 carry no data of their own; each of these setters differs from the others only
// in the number it passes.
void Character::RequestAction24(Character* character, uint64_t linkKey, int32_t linkValue, bool link) {
    ResetControlRecord(character, 24, linkKey, linkValue, link);
}

void Character::RequestAction25(Character* character, uint64_t linkKey, int32_t linkValue, bool link) {
    ResetControlRecord(character, 25, linkKey, linkValue, link);
}

void Character::RequestAction26(Character* character, uint64_t linkKey, int32_t linkValue, bool link) {
    ResetControlRecord(character, 26, linkKey, linkValue, link);
}

void Character::RequestAction27(Character* character, uint64_t linkKey, int32_t linkValue, bool link) {
    ResetControlRecord(character, 27, linkKey, linkValue, link);
}

void Character::RequestAction29(Character* character, uint64_t linkKey, int32_t linkValue,
                                const RequestTarget& target) {
    ResetControlRecord(character, 29, linkKey, linkValue, true);
    CharacterControlRecord& control = ControlRef(character);
    control.targetHandle = target.handle;
    // The handle's raw bytes are copied into a vector field next. If either type changed its size,
    // the copy would read past the handle or leave it incomplete, so the build stops here instead.
    static_assert(sizeof(target.handle) == sizeof(control.vectorArg3));
    std::memcpy(static_cast<void*>(&control.vectorArg3), &target.handle, sizeof(control.vectorArg3));
    control.wordArg3 = target.word;
    // Written last, but independent of the target: it depends only on the character and the global
    // setting.
    control.requestBytes[kGlobalFlagByte] = GlobalFlagOf(character);
}

// In the engine's override state the request is refused: the record stays as it was and a
// marker shows where.
void Character::RequestAction30(Character* character, uint64_t linkKey, int32_t linkValue, const Vec4& vector,
                                bool link) {
    // Tested before the reset, because the reset would already drop the current request and
    // release its waiting script. A refused request attaches no link for its own key either.
    if (!character->IsInOverrideState()) {
        ResetControlRecord(character, 30, linkKey, linkValue, link);
        ControlRef(character).direction = vector;
        return;
    }
    const DebugDrawOptions options{1, g_debugLayer, 256, kMarkerLifetime};
    // Drawn at the character's position, not along the requested vector.
    DebugDraw::DrawMarker(options, character->transform.position, kRefusedMarkerColour, kMarkerRadius,
                          "request refused");
}

void Character::RequestAction31(Character* character, uint64_t linkKey, int32_t linkValue, const Vec4& vector,
                                uint8_t byte, bool link) {
    ResetControlRecord(character, 31, linkKey, linkValue, link);
    // Puts all three mark stamps back to never, so that no mark from before this request counts
    // for it.
    ResetMarkStamps(character);
    CharacterControlRecord& control = ControlRef(character);
    control.auxVector = vector;
    control.auxByte = byte;
}

// Changes the request in force instead of making a new one: there is no reset, and the reason,
// time and link stay. It must follow the request it belongs to, since the next reset clears
// overrideTargeted. The three unnamed integers are ignored.
void Character::SetActionRequestTarget(Character* character, int32_t, int32_t, int32_t,
                                       const Transform* point, const WorldEntity* entity, uint64_t data) {
    CharacterControlRecord& control = ControlRef(character);
    control.aimOverride.overrideTargeted = 1;
    control.targetHandle = EntityHandle::FromEntity(entity);
    // Without a point the placement of the current request stays as it is.
    if (point != nullptr) {
        Transform world;
        Transform::GetWorld(point, &world);
        control.placement = PlacementAt(character, world.position);
    }
    control.targetData = data;
}

// Built in a local that starts from the reset state, so nothing of an earlier override mixes with
// the new one: after an entity override, the old handle and point key do not come along.
void Character::SetAimOverridePlace(Character* character, const Transform& transform, int32_t repeatMode,
                                    int32_t hitMode, int32_t aimFlags) {
    AimOverride aim;
    AimOverride::Reset(&aim);
    aim.overrideActive = 1;
    aim.repeatMode = repeatMode;
    aim.hitMode = hitMode;
    aim.aimFlags = aimFlags;
    aim.hasTransform = 1;
    Transform::Assign(&aim.overrideTransform, &transform);
    AimOverride::CopyFrom(&ControlRef(character).aimOverride, &aim);
}

// The counterpart of the place form: it names an entity and a point key and leaves hasTransform at
// its reset value, by which the two forms can be told apart.
void Character::SetAimOverrideEntity(Character* character, const EntityHandle& handle, int32_t repeatMode,
                                     int32_t hitMode, int32_t aimFlags, uint64_t pointKey) {
    AimOverride aim;
    AimOverride::Reset(&aim);
    aim.overrideActive = 1;
    aim.repeatMode = repeatMode;
    aim.hitMode = hitMode;
    aim.aimFlags = aimFlags;
    aim.overrideHandle = handle;
    aim.pointKey = pointKey;
    AimOverride::CopyFrom(&ControlRef(character).aimOverride, &aim);
}

void Character::ClearAimOverride(Character* character) {
    AimOverride::Reset(&ControlRef(character).aimOverride);
}

// Takes back only the targeted flag and the aim controller; overrideActive and the rest of the aim
// override stay. ClearAimOverride resets the whole of it.
void Character::ClearOverrideTarget(Character* character) {
    ControlRef(character).aimOverride.overrideTargeted = 0;
    ResetControllerSlot(character, kAimControllerSlot);
}

void Character::SetExternalOverride(Character* character, bool on, bool knowledgeFlag, uint64_t linkKey) {
    // Must run before the control flag changes: it cancels a link only if the override was already
    // on.
    CancelOverrideLink(character, on, linkKey);
    // Follows its own argument, so the knowledge bit can differ from the override. It is also set
    // when there is no default module.
    SetKnowledgeOverrideBit(character, knowledgeFlag);
    BehaviourModule* module = DefaultModuleOf(character);
    // Without the module nothing could carry the override out, so the character's flag is left
    // unchanged.
    if (module == nullptr) return;
    // Asked for with on false as well; withdrawing the activation is left to
    // SetExternalOverrideMode.
    BehaviourModule::SetActivationRequestA(module, true);
    module->flags |= kModuleOverrideFlag;
    SetControlFlag(character, kExternalOverride, on);
    DebugKeyValueStub2(character, "external override", on ? "on" : "off");
}

void Character::SetExternalOverrideMode(Character* character, bool on, bool second, uint64_t linkKey) {
    CancelOverrideLink(character, on, linkKey);
    SetKnowledgeOverrideBit(character, false);
    // Ends the timed mode before the module is looked up, so this happens for a character without
    // a default module too.
    SetTimedModeFlag(character, false, 0.0f, g_sharedModeDuration);
    BehaviourModule* module = DefaultModuleOf(character);
    if (module == nullptr) return;
    // The reverse of SetExternalOverride: the module's request and override bit are withdrawn,
    // while the character's two flags take the values given.
    BehaviourModule::SetActivationRequestA(module, false);
    module->flags &= static_cast<uint8_t>(~kModuleOverrideFlag);
    SetControlFlag(character, kExternalOverride, on);
    SetControlFlag(character, kSecondOverride, second);
    DebugKeyValueStub2(character, "external override mode", on ? "on" : "off");
}

// Needs three things: a default module, at least one of its two activation requests, and the
// character's flag. After SetExternalOverrideMode with on true the flag is set, yet this is false
// unless the module still has a request.
bool Character::IsExternalOverrideActive(const Character* character) {
    const BehaviourModule* module = DefaultModuleOf(character);
    return module != nullptr &&
           (module->flags & (BehaviourModule::kRequestA | BehaviourModule::kRequestB)) != 0 &&
           (character->controlFlags & kExternalOverride) != 0;
}

// Both bodies are empty, so the override setters may call them freely; nothing is kept or printed.
void Character::DebugKeyValueStub2(const Character*, const char*, const char*) {}
void Character::DebugKeyValueStub3(const Character*, const char*, const char*) {}

// The movement component stops the character where it stands; a character without one has
// nothing that moves it.
void Character::HaltMotion(Character* character, float /*tolerance*/, std::source_location /*loc*/) {
    if (CharacterComponent0* movement =
            CharacterComponentTable::GetMotionComponent(character->GetComponentTable()))
        CharacterComponent0::Stop(movement, true);
}

// Stops, then turns on the spot to the direction, within the tolerance.
void Character::HaltAndFace(Character* character, const Vec4& direction, float tolerance,
                            std::source_location loc) {
    CharacterComponent0* movement =
        CharacterComponentTable::GetMotionComponent(character->GetComponentTable());
    // Checked here although HaltMotion checks too, because the turn below needs the component
    // itself.
    if (movement == nullptr) return;
    // The halt goes first, so that the turn is the last order the component receives.
    HaltMotion(character, tolerance, loc);
    TurnSpec turn;
    // The facing is built with +y as the up axis.
    Quat::FromDirection(&turn.facing, direction, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    // HaltMotion ignores the tolerance, so this is the one place where it counts.
    turn.radius = tolerance;
    CharacterComponent0::SubmitTurn(movement, turn);
}
