// The swing door's message handler: nineteen ids act on the door, and every message, listed
// or not, then reaches the body-drive handler.

#include "engine/animation/anim_play_request.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/types/door/door_components.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_hooks.h"

namespace {

constexpr uint64_t kPlay = 0x035f42977cb45da7;
constexpr uint64_t kCloseNow = 0x049229a8a2a5e421;
constexpr uint64_t kToggle = 0x0f282d9ac27af388;
constexpr uint64_t kRelease = 0x3b6f217106af5f5c;
constexpr uint64_t kBeginOpening = 0x45a7287320bc9596;
constexpr uint64_t kSetState = 0x4bf9a76dda5ae50c;
constexpr uint64_t kOpenWith = 0x4d5a0e64d6c16efd;
constexpr uint64_t kUnhold = 0x7c1b0ec9cdebbca3;
constexpr uint64_t kHoldOpen = 0x938030bf7e8716fe;
constexpr uint64_t kPause = 0xa51f6d3ad23ca201;
constexpr uint64_t kWake = 0x558f34823ee8d47f;
constexpr uint64_t kUsedBy = 0xae9cd90f9a488cc3;
constexpr uint64_t kRemove = 0xb104135000123fa4;
constexpr uint64_t kMarkClosed = 0xb57da7f07c2f6c52;
constexpr uint64_t kResetAreaStamp = 0xbf157ad5989a2187;
constexpr uint64_t kOpenNamed = 0xcd193edafc552434;
constexpr uint64_t kSetPartMask = 0xe22d3916caba3e0d;
constexpr uint64_t kClose = 0xe863ea7730307706;
constexpr uint64_t kRecomputePartMask = 0xeb8bd55b5bffe666;
constexpr int32_t kPauseFrames = 2;
constexpr int32_t kDoorTraceChannel = 3;

// The entity an argument names: a handle, or a script id.
WorldEntity* ArgEntity(const TypedValue& value) {
    // The tag decides how the value is read: a handle is resolved directly, while an id or a key
    // goes through the world's lookup. Every other tag gives null, so callers must accept a
    // missing entity.
    if (value.tag == ValueTag::Handle) {
        EntityHandle handle;
        return EventArg::GetHandle(value, &handle)->Resolve();
    }
    if (value.tag == ValueTag::EntityId || value.tag == ValueTag::Key)
        return World::FindEntityById(value.GetKey());
    return nullptr;
}

// Records a character as the door's latest user by copying its team and stamping the use time from
// that character's own clock. When the argument names no entity, the entity is no character or the
// cast hook is unregistered, the door keeps its previous team and time.
void TakeCharacter(SwingDoorEntity* door, const TypedValue& value) {
    WorldEntity* entity = ArgEntity(value);
    const DoorHooks& hooks = GetDoorHooks();
    WorldEntity* character =
        entity != nullptr && hooks.castCharacter != nullptr ? hooks.castCharacter(entity) : nullptr;
    if (character == nullptr) return;
    door->team = character->team;
    door->lastUseTime = NowOf(character);
}

// Argument 1 is the animation key and arguments 2 to 4 fill the request's three values, with 0 as
// the default handed to the float reader.
void Play(SwingDoorEntity* door, const NamedMessage* message) {
    AnimPlayRequest request;
    AnimPlayRequest::Init(&request, message->Arg(1).GetKey(), AnimPlayRequest::kNamedBit);
    for (int32_t i = 0; i < 3; ++i) request.values[i] = EventArg::GetFloat(message->Arg(2 + i), 0.0f);
    door->GetAnimBaseTransform(&request.base);
    // Added with an or, since an assignment would drop the named bit given to Init above.
    request.flags |= AnimPlayRequest::kBaseTransformBit;
    door->SendPlayRequest(request);
}

// An index from a message must lie in the table: a bad one is reported, nothing is reset.
void ResetAreaStamp(const NamedMessage* message) {
    // Argument 2 is a switch: when it is false the index is not even read. An unregistered hook
    // also ends the call without a report, so only an index the table itself refuses is reported.
    if (!message->Arg(2).GetBool()) return;
    const DoorHooks& hooks = GetDoorHooks();
    if (hooks.resetAreaStamp == nullptr) return;
    const int32_t index = message->Arg(1).GetInt();
    if (!hooks.resetAreaStamp(index))
        AssertReport("area stamp index in range", "a door was asked to reset a stamp outside the table");
}

}  // namespace

// The door runs two logic components: this one is the ticker for the door itself, and the second
// creator below supplies the one that follows.
LogicComponent* SwingDoorEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<DoorTicker>(argument);
}

LogicComponent* SwingDoorEntity::CreateSecondLogicComponent(void* argument) {
    return ComponentBase::Create<DoorFollowTicker>(argument);
}

void SwingDoorEntity::HandleMessage(NamedMessage* message) {
    // Message arguments are read from index 1. Each case has to leave with break, because a return
    // would skip the base class call after the switch.
    switch (message->id) {
        case kPlay:
            Play(this, message);
            break;
        case kCloseNow:
            Close(true, false);
            break;
        case kToggle: {
            // Read once before acting, since opening or closing may change the answer; the trace
            // line below then names the action that was taken.
            const bool opening = IsClosedForToggle();
            if (opening)
                Open(false, kDefaultDoorAnimation, false);
            else
                Close(false, false);
            if (message->argCount > 0)
                LogToChannel(kDoorTraceChannel, "door %s: %s by toggle", GetDebugName(),
                             opening ? "opened" : "closed");
            break;
        }
        case kRelease:
            // The user is dropped before the door moves, so the swing and the close below already
            // run without a bound user. A door that is not animated also gets a swing started at 0
            // before it closes.
            boundUser.Clear();
            if (!IsAnimated()) StartSwing(0.0f);
            Close(true, false);
            Entity::NotifyChanged(this);
            break;
        case kBeginOpening:
            BeginOpening(kDefaultDoorAnimation, false);
            break;
        case kSetState: {
            WorldEntity* entity = ArgEntity(message->Arg(1));
            // The root of the named entity is passed, so a message naming an attached part acts
            // for the whole. An argument that names nothing passes null, and the state record is
            // applied all the same.
            SetState(entity != nullptr ? entity->GetRootEntity() : nullptr, message->Arg(2).GetRecord());
            if (message->argCount > 2)
                LogWarning("door %s: the state message takes two arguments", GetDebugName());
            break;
        }
        case kOpenWith:
            // ApplyMessage has the first say; only when it returns false are the arguments read as
            // a plain open request: a flag, an animation key and a second flag, where any non-zero
            // low byte counts as true.
            if (!ApplyMessage(message))
                Open(message->Arg(1).LowByte() != 0, message->Arg(2).GetKey(),
                     message->Arg(3).LowByte() != 0);
            break;
        case kUnhold:
            // Only lifts the hold; the door is not told to close here.
            heldByMessage = 0;
            break;
        case kHoldOpen:
            // The hold is set before opening begins, so code reached from BeginOpening already
            // sees it. The character is recorded last, and an argument that names none still
            // leaves the door held and opening.
            heldByMessage = 1;
            BeginOpening(kDefaultDoorAnimation, false);
            TakeCharacter(this, message->Arg(1));
            break;
        case kPause:
            // The countdown is set before the wake, so the door wakes with it in place.
            countdown = kPauseFrames;
            interfaceFlags &= static_cast<uint16_t>(~kInterfaceDisabledBit);
            Entity::Wake(this);
            break;
        case kWake:
            Entity::Wake(this);
            break;
        case kUsedBy:
            TakeCharacter(this, message->Arg(1));
            break;
        case kRemove:
            Entity::RequestRemoval(this);
            break;
        case kMarkClosed:
            // Changes the recorded state alone: the open bit is cleared and the result published,
            // with no call to Close and no swing started.
            stateFlags &= static_cast<uint8_t>(~kDoorOpen);
            PublishState(true);
            break;
        case kResetAreaStamp:
            ResetAreaStamp(message);
            break;
        case kOpenNamed:
            Open(false, message->Arg(1).GetKey(), false);
            if (message->argCount > 1)
                LogWarning("door %s: the open message takes one argument", GetDebugName());
            break;
        case kSetPartMask:
            SetPartMask(message->Arg(1).GetKey());
            break;
        case kClose:
            Close(false, false);
            break;
        case kRecomputePartMask:
            RecomputePartMask();
            break;
        default:
            break;
    }
    BodyDriveEntity::HandleMessage(message);
}
