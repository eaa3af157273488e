// Natives that drive and query the distinguished character (the one the camera follows) and
// its player systems. Without that character, or a system it lacks, each does nothing and
// answers 0.

#include "script/natives/player_natives.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "character/class/character.h"
#include "character/class/player_systems.h"
#include "engine/core/log.h"
#include "engine/players/slot_entry_records.h"
#include "engine/render/camera_view.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_lookups.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "options/local_player_team.h"
#include "script/natives/native_frame.h"
#include "world/world_entity_manager.h"

namespace {

// Answers script calls about the player by fetching the character anew in each call and, where
// needed, one of its lettered systems through SystemOf. The usual path is to open a
// ScriptArgReader, read the arguments in script order, look up the system, call it if it is there
// and pass the result to Answer. kPlayerNatives pairs ids with these functions, some of them
// template instances that differ only in the member function they call. PlayerHasSlotEntries
// stands apart: it tests slot bits in the character's entry records and reaches the engine through
// a static initialiser.
constexpr uint64_t kSignalTag = 0x5d8b4ca459b9a978;
constexpr uint64_t kSecondTag = 0xcef086ec8e6880a5;
constexpr uint64_t kPlaceTag = 0xc97089c1a45b5771;
constexpr uint64_t kVectorTag = 0x7b755689c52ccd16;
constexpr uint64_t kKeyHandOverEvent = 0x1c06cf4e6da0b48d;
constexpr uint64_t kNeighbourEvent = 0x1c293ebcb88869aa;
constexpr float kNeighbourRadius = 15.0f;
constexpr uint32_t kNeighbourFlags = 3;
constexpr uint64_t kStateFlagBit1 = 0x2;
constexpr int32_t kScriptLogChannel = 24;

// Kept nowhere between calls. A native that uses both this and SystemOf looks the character up
// twice and relies on getting the same one each time.
Character* Player() {
    return Character::Cast(GetPlayerCharacter());
}

PlayerSystems* Systems(Character* player) {
    return player != nullptr ? player->GetPlayerSystems() : nullptr;
}

// Takes a pointer to a member, so SystemOf(&PlayerSystems::a) deduces the type PlayerSystemA and
// reads that field. Null covers three cases alike: no character, no player systems, or an empty
// field. A non-null result therefore implies that Player() found a character.
template <typename System>
System* SystemOf(System* PlayerSystems::*member) {
    PlayerSystems* systems = Systems(Player());
    return systems != nullptr ? systems->*member : nullptr;
}

// Gives 0 both for a handle that resolves to nothing and for an entity whose scriptId is 0;
// callers cannot tell these apart.
uint64_t ScriptIdOf(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr ? entity->scriptId : 0;
}

// ---- system A ----

uint64_t* SignalA(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    if (PlayerSystemA* a = SystemOf(&PlayerSystems::a)) a->Signal();
    return ScriptArgReader::Answer(nullptr, out, 0);
}

// The member function is a template argument, not a run-time one, so each instance is a plain
// function whose address fits the table. ApplyKeyC is registered under two ids and both reach the
// same instance.
template <void (PlayerSystemA::*Apply)(uint64_t)>
uint64_t* ApplyKeyOnA(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    if (PlayerSystemA* a = SystemOf(&PlayerSystems::a)) (a->*Apply)(key);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* ApplyKeyValueOnA(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    // The last argument of Open is not the number of reads: it is 1 here with two reads, 2 in
    // ApplyKeys3OnC with three and 6 in ConfigureC with nine. Don't derive one from the other.
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const float value = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    if (PlayerSystemA* a = SystemOf(&PlayerSystems::a)) a->ApplyKeyValue(key, value);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetFlagOnA(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    if (PlayerSystemA* a = SystemOf(&PlayerSystems::a)) a->SetFlag(flag);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* TestA(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 0);
    // Looked up after Open, and a missing system answers false through the same Bool conversion as
    // a failed test.
    PlayerSystemA* a = SystemOf(&PlayerSystems::a);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(a != nullptr && a->Test()));
}

uint64_t* HandleAOfA(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    EntityHandle handle;
    if (PlayerSystemA* a = SystemOf(&PlayerSystems::a)) a->GetHandleA(&handle);
    return ScriptArgReader::Answer(nullptr, out, ScriptIdOf(handle));
}

uint64_t* HandleBOfA(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    PlayerSystemA* a = SystemOf(&PlayerSystems::a);
    // A missing system leaves before the log line below, so that line appears only when the system
    // exists but its handle gives id 0.
    if (a == nullptr) return ScriptArgReader::Answer(nullptr, out, 0);
    EntityHandle handle;
    a->GetHandleB(&handle);
    const uint64_t id = ScriptIdOf(handle);
    if (id == 0) LogToChannel(kScriptLogChannel, "error: the player's second handle names no entity");
    return ScriptArgReader::Answer(nullptr, out, id);
}

uint64_t* SignalOrFlagBOnA(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    // Read in both cases but used only without the tag; a tagged character gets SignalB and the
    // flag has no effect.
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    Character* p = Player();
    // A non-null system implies a character, which is why p is used below without a test of its
    // own.
    PlayerSystemA* a = SystemOf(&PlayerSystems::a);
    if (a != nullptr && HasTag(p, kSignalTag)) {
        a->SignalB();
    } else if (a != nullptr) {
        // The refresh follows the flag change and belongs to this branch alone; SignalB is not
        // followed by one.
        a->SetFlagB(flag);
        p->ScriptRefreshA();
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* HasEitherTag(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 0);
    // The null test must stay first in the condition, since it keeps HasTag from being called
    // without a character.
    const Character* p = Player();
    return ScriptArgReader::Answer(
        &reader, out, ScriptResult::Bool(p != nullptr && (HasTag(p, kSignalTag) || HasTag(p, kSecondTag))));
}

// ---- system B ----

template <void (PlayerSystemB::*Apply)(WorldEntity*)>
uint64_t* ApplyEntityOnB(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    WorldEntity* entity = ScriptArgReader::ReadEntity(&reader, ScriptArgReport, ScriptArgAdvance);
    PlayerSystemB* b = SystemOf(&PlayerSystems::b);
    // The entity argument is read before this test even if the system is missing, so the reader
    // advances the same way in either case.
    if (entity != nullptr && b != nullptr) (b->*Apply)(entity);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Opens a reader, though it reads nothing: the new value is handed over through it, as every
// value result is; a value the script side does not take is freed.
uint64_t* VectorOfB(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 0);
    // Value-initialised because it is returned even if nothing fills it: without the character,
    // the system or the tag the script still gets a box, holding this starting value, rather than
    // a plain 0.
    Vec4 vector{};
    Character* p = Player();
    PlayerSystemB* b = SystemOf(&PlayerSystems::b);
    if (p != nullptr && b != nullptr && HasTag(p, kVectorTag)) b->GetVector(&vector);
    void* box = ScriptValues::AllocateBox(sizeof(Vec4));
    if (box == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    // Ownership turns on this result. If adoption fails the box is still ours and must be freed
    // here with the size it was allocated with; once it succeeds, freeing it would pull it from
    // under the script side.
    if (!ScriptArgReader::AdoptResult(&reader, box, sizeof(Vec4))) {
        ScriptValues::FreeBox(box, sizeof(Vec4));
        return ScriptArgReader::Answer(&reader, out, 0);
    }
    // Filled only after adoption, so a refused box is never written. The answer is the address of
    // the box, not the vector itself.
    std::memcpy(box, &vector, sizeof(vector));
    return ScriptArgReader::Answer(&reader, out, reinterpret_cast<uintptr_t>(box));
}

// ---- system C ----

uint64_t* KeyHandOver(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const bool apply = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    Character* p = Player();
    PlayerSystems* systems = Systems(p);
    // Systems that are present imply a character, so p needs no test before the refresh at the
    // end.
    if (systems == nullptr || systems->c == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    // Stays 0 unless TakeKey writes it, and 0 ends the call before anything is recorded or posted.
    uint64_t key = 0;
    systems->c->TakeKey(&key);
    if (key == 0) return ScriptArgReader::Answer(&reader, out, 0);
    // Runs before the check of Current(), so an answer of 0 does not prove that nothing happened:
    // the key may already have been taken and recorded. A missing h skips only this step.
    if (systems->h != nullptr) systems->h->Record(key);
    void* current = systems->c->Current();
    if (current == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    // The script's flag decides whether g is applied and reset. Without the flag or without g, the
    // event and the commit still follow, and Commit receives the flag as well.
    if (apply && systems->g != nullptr) {
        systems->g->Apply(systems->g->GetCurrent(), 0);
        systems->g->Reset(0);
    }
    // Posted before Commit, and only once there is both a key and a current object. Moving it up
    // would announce hand-overs that end with answer 0.
    EventQueue::PostNamed(GetGlobalMessageQueue(), kKeyHandOverEvent, TypedValue::MakeKey(key));
    systems->c->Commit(current, true, apply);
    p->ScriptRefreshB();
    return ScriptArgReader::Answer(&reader, out, 1);
}

uint64_t* SignalAOfC(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    if (PlayerSystemC* c = SystemOf(&PlayerSystems::c)) c->SignalA();
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* SignalBOfC(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    if (PlayerSystemC* c = SystemOf(&PlayerSystems::c)) c->SignalB();
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* ClearC(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 0);
    if (PlayerSystemC* c = SystemOf(&PlayerSystems::c)) c->Clear(0, 0);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* ApplyObjectOnC(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    void* object = ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance);
    const float value = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    // Both arguments are read before this check. A null object is logged, while a missing system
    // passes silently.
    if (object == nullptr) {
        LogToChannel(kScriptLogChannel, "error: the object argument names no value");
    } else if (PlayerSystemC* c = SystemOf(&PlayerSystems::c)) {
        c->ApplyObject(object, value);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* ApplyKeys3OnC(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    const uint64_t a = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const uint64_t b = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const uint64_t c = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    // The three keys are read into locals first because C++ does not fix the order in which call
    // arguments are evaluated; reading them inside the call could swap them.
    if (PlayerSystemC* system = SystemOf(&PlayerSystems::c)) system->ApplyKeys3(a, b, c);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* ApplyKeys2OnC(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const uint64_t a = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const uint64_t b = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    if (PlayerSystemC* system = SystemOf(&PlayerSystems::c)) system->ApplyKeys2(a, b);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* ApplyEnumsOnC(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const int32_t a = ScriptArgReader::ReadEnum(&reader, ScriptArgAdvance);
    const int32_t b = ScriptArgReader::ReadEnum(&reader, ScriptArgAdvance);
    if (PlayerSystemC* system = SystemOf(&PlayerSystems::c)) system->ApplyEnums(a, b);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* ConfigureC(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 6);
    const uint64_t a = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const uint64_t b = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const float f1 = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float f2 = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float f3 = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const int32_t i = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const int32_t c1 = ScriptArgReader::ReadEnum(&reader, ScriptArgAdvance);
    const int32_t c2 = ScriptArgReader::ReadEnum(&reader, ScriptArgAdvance);
    const float f4 = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    Character* p = Player();
    if (PlayerSystemC* c = SystemOf(&PlayerSystems::c)) {
        // The order differs from the script's: f3 is read before i but passed last, after f4. Both
        // are floats, so the compiler would not notice a swap. The refresh follows only if the
        // system was there to configure.
        c->Configure(a, b, f1, f2, i, c1, c2, f4, f3);
        p->ScriptRefreshB();
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* ConfigureIndexedC(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    const int32_t i1 = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const int32_t i2 = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    void* o1 = ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance);
    void* o2 = ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance);
    const int32_t i3 = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const int32_t i4 = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    WorldEntity* entity = ScriptArgReader::ReadEntity(&reader, ScriptArgReport, ScriptArgAdvance);
    // Each index is lowered by one, so a script's 1 arrives as 0 and its 0 as -1. The order
    // changes too: script values 4, 7, 2, 3 for i1 to i4 are passed as 3, 1, 2, 6. The entity goes
    // through untested and may be null.
    if (PlayerSystemC* c = SystemOf(&PlayerSystems::c))
        c->ConfigureIndexed(i1 - 1, i3 - 1, i4 - 1, i2 - 1, o1, o2, key, entity);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// ---- system D ----

uint64_t* PlaceD(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const void* object = ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance);
    Vec4 vector;
    ScriptArgReader::ReadVector(&reader, &vector, ScriptArgAdvance);
    const int32_t code = ScriptArgReader::ReadEnum(&reader, ScriptArgAdvance);
    // Set by Contains, which is evaluated first; the size comparison only counts once the object
    // is known to be a box. A smaller box must be refused because the copy below reads a whole
    // Transform.
    size_t size = 0;
    const bool isTransform =
        ScriptValues::Contains(object, ScriptValueKind::Box, &size) && size >= sizeof(Transform);
    Character* p = Player();
    PlayerSystemD* d = SystemOf(&PlayerSystems::d);
    if (isTransform && d != nullptr) {
        // PlaceAt works from a local copy, so it is not handed a reference into the script's box.
        Transform copy;
        Transform::CopyConstruct(&copy, static_cast<const Transform*>(object));
        d->PlaceAt(copy, vector, code);
        p->ScriptRefreshC();
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SignalAOfDWhenTagged(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    PlayerSystemD* d = SystemOf(&PlayerSystems::d);
    // The system is tested first: if it exists, Player() has just found a character, so HasTag
    // gets one.
    if (d != nullptr && HasTag(Player(), kPlaceTag)) d->SignalA();
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* SetFloatsOnD(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 4);
    const float a = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float b = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float c = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float d = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    if (PlayerSystemD* system = SystemOf(&PlayerSystems::d)) system->SetFloats(a, b, c, d);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// ---- systems E and F ----

uint64_t* ValueOfE(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    PlayerSystemE* e = SystemOf(&PlayerSystems::e);
    // A missing system and a real value of 0.0 look the same to the script, since both go through
    // the Float conversion.
    return ScriptArgReader::Answer(nullptr, out, ScriptResult::Float(e != nullptr ? e->GetValue() : 0.0f));
}

uint64_t* TestE(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    PlayerSystemE* e = SystemOf(&PlayerSystems::e);
    return ScriptArgReader::Answer(nullptr, out, ScriptResult::Bool(e != nullptr && e->Test()));
}

uint64_t* ApplyEntityObjectOnF(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    void* object =
        EntityToObject(ScriptArgReader::ReadCastEntity(&reader, ScriptArgReport, ScriptArgAdvance));
    PlayerSystemF* f = SystemOf(&PlayerSystems::f);
    // The conversion from entity to object can give null, so the object is tested here, not the
    // entity it came from.
    if (object != nullptr && f != nullptr) f->Apply(object);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// ---- the character itself ----

uint64_t* HoldsSomething(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    // True if either sign is present: an attachment found, or bit 1 of stateFlags. Flags of 0x6
    // pass, since 0x6 & 0x2 is 2; flags of 0x5 do not. The flag is looked at only if no attachment
    // turns up.
    Character* p = Player();
    return ScriptArgReader::Answer(
        nullptr, out,
        ScriptResult::Bool(p != nullptr &&
                           (p->FindAttachedA(0, 0, 0) != nullptr || (p->stateFlags & kStateFlagBit1) != 0)));
}

// Works like ApplyKeyOnA but on the character itself: each Action gives a separate function for
// the table, with no arguments to read.
template <void (Character::*Action)()>
uint64_t* CharacterAction(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    if (Character* p = Player()) (p->*Action)();
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* ApplyKeyFlags(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const bool b1 = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const bool b2 = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    // The last flag is fixed to false; the script controls only the key and the first two.
    if (Character* p = Player()) p->ApplyKeyFlags(key, b1, b2, false);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* MarkScript(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    // Only ever set to 1 here; no native in this table sets it back.
    if (Character* p = Player()) p->scriptMarker = 1;
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* SetScriptKey(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    // Stored as read, so a key of 0 overwrites an earlier one.
    if (Character* p = Player()) p->scriptKey = key;
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* NeighbourEvent(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    Character* p = Player();
    if (p == nullptr) return ScriptArgReader::Answer(nullptr, out, 0);
    WorldEntityManager* manager = GetWorldEntityManager();
    // The search runs only with no pending count: 0 passes, 1 does not. It also needs the entity
    // manager.
    if (p->pendingCount < 1 && manager != nullptr) {
        WorldEntity* neighbour = WorldEntityManager::FindNearestCharacter(manager, p, kNeighbourRadius,
                                                                          kNeighbourFlags, GetDefaultTeam());
        if (neighbour != nullptr) {
            // Built around the neighbour's handle, not the player's. It is a local whose address
            // goes to the raise call, so it is gone once this block ends.
            EventContextWithNearby context;
            EventContext::ConstructWithNearby(&context, neighbour->GetHandle(), 0, 1, nullptr);
            EventService::RaiseFromContext(EventService::Get(), kNeighbourEvent, &context, nullptr, nullptr,
                                           0);
        }
    }
    // Called for any existing character, whether or not a neighbour was found or an event raised.
    p->AfterNeighbourEvent();
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* WithinScreenDistance(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Vec4 point;
    ScriptArgReader::ReadVector(&reader, &point, ScriptArgAdvance);
    const float radius = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    float x = 0.0f;
    float y = 0.0f;
    // If the projection fails the answer is 0 at once, and x and y are not used.
    if (!CameraView::ProjectToScreen(View::GetCamera(0), &x, &y, point, false, true))
        return ScriptArgReader::Answer(&reader, out, 0);
    const Character* p = Player();
    // Has no starting values, so the distance below depends on Get2D writing both floats, also
    // when it is passed null because there is no character.
    float anchor[2];
    AnchorObject::Get2D(p != nullptr ? p->anchorObject : nullptr, anchor);
    const float dx = x - anchor[0];
    const float dy = y - anchor[1];
    // Compares squares, which avoids a square root and counts the edge as inside. With the point
    // at (5, 6) and the anchor at (2, 2), dx is 3 and dy is 4, so a radius of 5 gives 25 >= 25 and
    // true. The sign of the radius has no effect.
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(radius * radius >= dx * dx + dy * dy));
}

// One row per id, and a template instance counts as a function of its own. A native missing from
// this table has no id to be called by.
const ScriptNativeRegistration kPlayerNatives[] = {
    {0x40d78c749b5e657c, &SignalA},
    {0x91d9fe1a32ca5e84, &ApplyKeyOnA<&PlayerSystemA::ApplyKeyA>},
    {0xf8493b2642431107, &ApplyKeyOnA<&PlayerSystemA::ApplyKeyB>},
    {0xa10c067fac345c73, &ApplyKeyOnA<&PlayerSystemA::ApplyKeyC>},
    {0xcbfbb800b3a5e09b, &ApplyKeyOnA<&PlayerSystemA::ApplyKeyC>},
    {0x444222227fd23585, &ApplyKeyOnA<&PlayerSystemA::ApplyKeyD>},
    {0x3f3f6adec84c23de, &ApplyKeyValueOnA},
    {0xf8a8707243f3f137, &SetFlagOnA},
    {0x266db14768c3f6e1, &TestA},
    {0xbcda1aaa78fa119b, &HandleAOfA},
    {0x54fdd565d5b2b753, &HandleBOfA},
    {0x149220e3895a0474, &SignalOrFlagBOnA},
    {0xaea5565984be9724, &HasEitherTag},
    {0xdf001caa8d781782, &ApplyEntityOnB<&PlayerSystemB::ApplyEntityA>},
    {0x24b5a3ceb0989c47, &ApplyEntityOnB<&PlayerSystemB::ApplyEntityB>},
    {0x01c3fdf60ef4f24f, &VectorOfB},
    {0x0323d4ef97d441ce, &KeyHandOver},
    {0x76d37d6be91f80cc, &SignalAOfC},
    {0xee262f8bf1cb4dad, &SignalBOfC},
    {0x983cf5d505b964dd, &ClearC},
    {0x263df8111feea554, &ApplyObjectOnC},
    {0xd6cb89eadc057032, &ApplyKeys3OnC},
    {0x96d169973679328f, &ApplyKeys2OnC},
    {0xfd5e9794bf909db7, &ApplyEnumsOnC},
    {0xf5365a3ceffd87da, &ConfigureC},
    {0x0e30b9026e215a19, &ConfigureIndexedC},
    {0x1fed2e161a983caa, &PlaceD},
    {0x30c31ae6153f38be, &SignalAOfDWhenTagged},
    {0x5b3959eb5d9d7ad5, &SetFloatsOnD},
    {0x21952f5401add350, &ValueOfE},
    {0x98edf704ef3ad127, &TestE},
    {0x3c1904a72065137f, &ApplyEntityObjectOnF},
    {0x370b751b96b56f64, &HoldsSomething},
    {0x79cde34f1bbd224c, &CharacterAction<&Character::ActionA>},
    {0xe493d2a2d011aa6f, &CharacterAction<&Character::ActionB>},
    {0x925c597d07d1b7f7, &CharacterAction<&Character::ActionC>},
    {0x4ec8b52901b0963e, &ApplyKeyFlags},
    {0x33af62ee5873eb19, &MarkScript},
    {0x9cb87f88f40baade, &SetScriptKey},
    {0x2487693cabb430e3, &NeighbourEvent},
    {0xf350c57a3cd702e8, &WithinScreenDistance},
};

}  // namespace

namespace {

// Compared as an exact value: 0xfffffffe, for instance, is taken as an ordinary mask.
constexpr uint32_t kAllSlots = 0xffffffff;
constexpr uint32_t kRecordSlots = 0x7fff;  // a record holds at most 15 entries

// One matching entry is enough. With mask 0x5, a present entry in slot 2 gives bit 0x4 and a hit,
// while one in slot 1 gives 0x2 and none. The loop also stops at kMaxEntries, so a larger count
// cannot run past the array.
bool AnyPresentInMask(const SlotEntryRecord& record, uint32_t mask) {
    for (int32_t i = 0; i < record.count && i < SlotEntryRecord::kMaxEntries; ++i) {
        const SlotEntry& entry = record.entries[i];
        // The remainder keeps the shift below 32, where a wider one would be undefined; slot 33
        // therefore shares bit 1 with slot 1.
        if (entry.present != 0 && (mask & (1u << (entry.slotIndex % 32))) != 0) return true;
    }
    return false;
}

// Collects the bits of the present entries and compares them with the mask. Slots 0, 2 and 7 give
// 0x85, which covers 0x5; extra slots do no harm.
bool AllPresentCoverMask(const SlotEntryRecord& record, uint32_t mask) {
    uint32_t used = 0;
    for (int32_t i = 0; i < record.count && i < SlotEntryRecord::kMaxEntries; ++i) {
        const SlotEntry& entry = record.entries[i];
        // One entry that is not present fails the whole test, even if its slot lies outside the
        // mask.
        if (entry.present == 0) return false;
        used |= 1u << (entry.slotIndex % 32);
    }
    // A mask of 0 would pass here even with no entries; PlayerHasSlotEntries turns it away
    // beforehand.
    return (mask & used) == mask;
}

}  // namespace

bool PlayerHasSlotEntries(const SlotCarrier* object, uint32_t mask, bool all) {
    Character* p = Player();
    if (object == nullptr || p == nullptr) return false;
    const SlotDefinition* definition = ResolveSlotDefinition(object);
    // A missing definition is logged, while a missing object, character or record returns false
    // silently.
    if (definition == nullptr) {
        LogError("the object has no slot definition");
        return false;
    }
    const SlotEntryRecord* record = SlotRecordSet::Find(&p->slotEntryRecords, definition, 0);
    if (record == nullptr) return false;
    // Only asks whether each mask has a bit set. The definition's mask is not combined with the
    // caller's, so a slot outside the definition is still looked up in the record.
    if (std::popcount(definition->slotMask) == 0 || std::popcount(mask) == 0) return false;
    // Without this swap, asking for all slots could not succeed: at most 15 entries can set at
    // most 15 of the 32 bits.
    const uint32_t slots = mask == kAllSlots ? kRecordSlots : mask;
    return all ? AllPresentCoverMask(*record, slots) : AnyPresentInMask(*record, slots);
}

namespace {
// Exists for its initialiser: the comma expression registers the query during static
// initialisation and then yields true. The variable itself is not read, hence the attribute.
[[maybe_unused]] const bool g_playerSlotEntriesAnswered =
    (SetPlayerSlotEntriesQuery(&PlayerHasSlotEntries), true);
}
