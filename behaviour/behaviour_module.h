#pragma once

// The base of every behaviour module: its owner, its name and id, its place in the owner's
// table, its activation-request flags and the state runner its states tick on. Each kind
// overrides the operations below; the base module never activates.

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/tick/state_runner.h"
#include "engine/world/entity.h"

class Character;
struct EntityClock;
struct NamedMessage;
struct LocationRef;

class BehaviourModule {
public:
    static constexpr int16_t kNoTableIndex = 63;
    // Bits of flags; bits 4 to 7 belong to the module's kind.
    static constexpr uint8_t kRequestA = 0x01;
    static constexpr uint8_t kRequestB = 0x02;
    // Request A is set again each time the module ends (when the type lists it opt-in).
    static constexpr uint8_t kRequestADefault = 0x04;
    // The next selection takes the module without asking it; cleared when it activates.
    static constexpr uint8_t kSelectionRequested = 0x08;
    static constexpr uint8_t kBaseFlags = 0x0f;

    // `nameText` is static; the id is its hash.
    explicit BehaviourModule(const char* nameText = "");
    // Destroys the runner without leaving its state.
    virtual ~BehaviourModule();
    BehaviourModule(const BehaviourModule&) = delete;
    BehaviourModule& operator=(const BehaviourModule&) = delete;

    // Modules live in the current heap; the table builds them zero-filled in place.
    static void* operator new(size_t size);
    static void* operator new(size_t size, std::align_val_t alignment);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void* block, size_t size, std::align_val_t alignment);
    static void operator delete(void*, void*) {}

    // ---- operations, in slot order ----
    // The last step of Init; its answer is Init's.
    virtual bool OnAttach(Character* character) {
        (void)character;
        return true;
    }
    // After the owner's memory block moved by delta: the runner, then the owner pointer.
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
    // May fill a value that Activate is then given.
    virtual bool CanActivate(Character* character, uint64_t* outValue) {
        (void)character;
        *outValue = 0;
        return false;
    }
    // The active module's tick: false makes the character end the module.
    virtual bool Update(Character* character) {
        (void)character;
        return false;
    }
    virtual void Activate(Character* character, uint64_t value, uint64_t secondValue) {
        (void)character, (void)value, (void)secondValue;
    }
    virtual void End(Character* character) { (void)character; }
    // Asked to give way: selection passes the winner's name (or a default text) and the
    // module's own; the module answers by ending itself in its own time.
    virtual uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) {
        (void)character, (void)first, (void)second;
        return 0;
    }
    // May write the message's result, which tells the sender it was handled.
    virtual void OnMessage(Character* character, NamedMessage* message) { (void)character, (void)message; }
    // The character's action gates refuse an action while the active module answers false.
    virtual bool PermitsAction() { return true; }
    // Whether the module lets the character start the action of module `module`.
    virtual bool AcceptsAction(int32_t /*module*/) { return PermitsAction(); }
    // Whether the module is ready for what its character is asked (three values); a module
    // without a rule of its own always is.
    virtual bool IsReadyFor(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const { return true; }
    // The runner's block and argument sizes that Init declares.
    virtual size_t GetLargestStateSize() const { return sizeof(RunnerState); }
    virtual size_t GetLargestArgumentSize() const { return 0; }
    // The runner's tick priority, handed to its registration (lower ticks first).
    virtual int32_t GetTickPriority() const { return 0; }
    // The module's integer value a final class reads through its marker; none by default.
    virtual int32_t GetIntValue() const { return 0; }
    // The current state's name text, or a fixed text without a state.
    virtual const char* GetStateName() const;
    // Caps a value the character computes; the base caps nothing.
    virtual float GetValueCap(Character* character, uint64_t first, uint64_t second);
    // A factor of a character computation (kind 0 to 2); the base leaves the value as it is.
    virtual float GetMultiplier(Character* character, int32_t kind, float value) {
        (void)character, (void)kind, (void)value;
        return 1.0f;
    }
    virtual void OnNotification(uint64_t first, uint64_t second, uint64_t third) {
        (void)first, (void)second, (void)third;
    }
    // The equip mode and the item the module asked for are both in place; its update follows.
    virtual void OnRequestsReached(Character* character) { (void)character; }
    // The point the module keeps for its character's snapshot; false while it keeps none.
    virtual bool GetNamedPoint(Vec4* out) const {
        (void)out;
        return false;
    }
    // The placement the module stores for its character's focus: `which` 0 the first, 1 the
    // second. A kind that stores none answers the origin with the identity rotation.
    virtual void GetStoredPlacement(int32_t which, Vec4* position, Quat* rotation) const {
        (void)which;
        *position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        *rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    }
    // Whether the character's ground probes run while the module is active.
    virtual bool AllowsGroundProbes() const { return true; }
    // The location the module recorded and how many seconds ago; false while it recorded none.
    virtual bool GetRecordedLocation(LocationRef* out, float* outSeconds) const {
        (void)out, (void)outSeconds;
        return false;
    }
    // The camera profile a camera following the character should take while the module is
    // active; 0 leaves the choice to the camera.
    virtual uint64_t GetCameraProfile() const { return 0; }
    // Whether the module keeps its character from noticing an entity; a module that has no
    // say lets it notice.
    virtual bool RefusesEntity(const WorldEntity* entity) const {
        (void)entity;
        return false;
    }

    // Once, by the table: owner and slot, request A from the keep bit and the listing,
    // request B cleared, the runner registered (in this call's order), then OnAttach.
    static bool Init(BehaviourModule* module, Character* character, int32_t slot);
    // Applies the runner's pending switch; true without a state, else the state's own idle
    // answer. Module kinds end their update with it.
    static bool IsIdle(BehaviourModule* module);
    // When the runner has a current state it is stopped; the pending switch is dropped either way.
    static void StopRunner(BehaviourModule* module);
    // False clears the request; true sets it only when the owner's type lists the module as
    // opt-in, since only opt-in entries run on a request.
    static void SetActivationRequestA(BehaviourModule* module, bool on);
    static void SetActivationRequestB(BehaviourModule* module, bool on);
    // The owner's clock (its now is the game time); the engine's before Init.
    static const EntityClock* GetOwnerClock(const BehaviourModule* module);

    StateRunner runner;
    Character* owner = nullptr;
    const char* name = nullptr;
    uint64_t nameId = 0;
    int16_t slot = kNoTableIndex;
    uint8_t flags = 0;
    EntityHandle heldHandle;  // the entity the module holds on to, when it holds one
    float value = 0.0f;       // the character's smoothed module value while the module runs
};

// The key texts registered under kKeyTextsId: entries of {32-bit key, text, a word that
// only other readers use}.
struct KeyTextEntry {
    int32_t key;
    const char* text;
    uint64_t word;
};
struct KeyTextTable {
    const KeyTextEntry* entries;
    uint32_t count;
};
constexpr uint64_t kKeyTextsId = 0xae696d6b823ebc73;
constexpr const char* kKeyTextsMissing = "no key texts";
constexpr const char* kKeyTextUnknown = "unknown key";

// The text of the first registered entry with the key; kKeyTextsMissing while no table is
// registered, kKeyTextUnknown when no entry has the key.
const char* GetRegisteredKeyText(int32_t key);
