/*
 * Runs the shared part of a character's life, from class registration through spawn, messages and
 * relocation to freeing what it owns, and answers questions about its state. Spawning makes the
 * agent, then runs the root's stage, and builds the aim helper only if that succeeded, so the
 * methods here test these pointers before use. Messages go to the agent first and to the root only
 * when the agent leaves them unhandled. Many state queries combine the root's component table with
 * virtual tests that derived classes override, and several fill an out argument and return it.
 */
#include "character/core/character_base.h"

#include <cmath>
#include <cstring>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/aim_helper_entity.h"
#include "character/core/character_base_snapshot.h"
#include "character/core/replica_object.h"
#include "character/variants/spawn_flags.h"
#include "components/character_component19.h"
#include "components/character_component5.h"
#include "engine/actors/actor_capsule.h"
#include "engine/actors/character_agent.h"
#include "engine/actors/layout_helper.h"
#include "engine/actors/layout_object.h"
#include "engine/actors/replica_registry.h"
#include "engine/data/settings_record.h"
#include "engine/memory/memory.h"
#include "engine/platform/session.h"
#include "engine/spatial/segment.h"
#include "engine/world/attached_objects.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"
#include "navigation/aux_object.h"

namespace {

// The settings record the aim helper is bound with.
const uint8_t kAimHelperSettings[16] = {};

// Shifts a pointer by delta only if it points into the half-open range from oldBegin to oldEnd.
// With the range 0x1000 to 0x2000 and a delta of 0x500, 0x1800 becomes 0x1D00, while 0x2000 is
// already outside and stays.
template <typename T>
void RebaseIfInside(T*& pointer, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto at = reinterpret_cast<uintptr_t>(pointer);
    if (at < reinterpret_cast<uintptr_t>(oldBegin) || at >= reinterpret_cast<uintptr_t>(oldEnd)) return;
    pointer = reinterpret_cast<T*>(at + delta);
}

// Compared with a squared length, so points closer than about 0.001 units count as the same point.
constexpr float kAimRayEpsilon = 1e-6f;

}  // namespace

ClassDescriptor* CharacterBase::Descriptor() {
    return FiledDescriptor<CharacterBase>({kTypeHash, kParentHash, CreateFromRegistry, kRegistrationWord});
}

// Registered from a static initialiser, so the registry knows the class at start-up.
static const ClassDescriptor* const kCharacterBaseDescriptor = CharacterBase::Descriptor();

const TypeRecord* CharacterBase::StaticType() {
    // Asks Descriptor() instead of reading the static above, so the result does not depend on that
    // static being initialised already.
    return TypeRegistry::RecordOf(Descriptor());
}

void* CharacterBase::CreateFromRegistry(void* /*argument*/, void* /*place*/) {
    return nullptr;
}

CharacterBase* CharacterBase::Cast(WorldEntity* object) {
    return CastByClass<CharacterBase>(object, Descriptor());
}

CharacterBase::CharacterBase() {
    typeRecord = StaticType();
    SpawnFlags::Clear(&baseFlags);
    SpawnFlags::SetDefault(&baseFlags);
}

EntityRequestHandler* CharacterBase::GetFamilyBEntity() {
    return aimHelper;
}

CharacterBase::~CharacterBase() {
    // Each owned pointer is cleared right after its object goes, so code reached by a later step
    // of this destructor finds null and not a dangling address.
    delete agent;
    agent = nullptr;
    delete aimHelper;
    aimHelper = nullptr;
    delete layoutObject;
    layoutObject = nullptr;
    delete layoutHelper;
    layoutHelper = nullptr;
    // This record goes back by address and size with no destructor run, so it has to come from the
    // matching allocator and not from new.
    if (settingsRecord != nullptr) MemFree(settingsRecord, sizeof(SettingsRecord));
    settingsRecord = nullptr;
    // The registry drops this character before its replica is destroyed, and is only told when
    // there is a replica.
    if (replica != nullptr) ReplicaRegistry::Forget(this);
    ReplicaObject::Destroy(replica);
    replica = nullptr;
}

void CharacterBase::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    // Forwards to a virtual stage, so a derived class can extend the spawn by overriding
    // InitialiseFromSpawn and calling this one.
    InitialiseFromSpawn(out, params);
}

void CharacterBase::InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) {
    spawnStamp = kNeverTime;
    spawnWord = 0;
    // The agent exists before the root's stage runs. If that stage fails, the agent stays in place
    // until the destructor deletes it.
    agent = CharacterAgent::Create(this);
    if (agent != nullptr) agent->Bind(GetOwnerRecord(), GetTeamSettings());
    carrierCode = 0;
    WorldEntity::SpawnInit(out, params);
    // Only codes above 0 are failures; zero and negative codes carry on. After a failure the aim
    // helper has not been made and the two options have not been read.
    if (out->code > 0) return;
    aimHelper = AimHelperEntity::Create();
    if (aimHelper != nullptr) AimHelperEntity::Init(aimHelper, this, kAimHelperSettings, params);
    // A parameter that is absent counts as false, so the option byte is then 0.
    optionA = SpawnParameterSet::GetBool(params, kSpawnOptionAKey, false) ? 1 : 0;
    optionB = SpawnParameterSet::GetBool(params, kSpawnOptionBKey, false) ? 1 : 0;
    contactRadius = 0.0f;
}

void CharacterBase::HandleMessage(NamedMessage* message) {
    if (agent != nullptr) {
        AgentReply reply{};
        agent->HandleMessage(message, &reply);
        // A handled reply ends the matter even if it carries no value: longValue 0 with value 0
        // gives the result false, and the root is not asked. A nonzero longValue takes precedence
        // over value and is returned as a key.
        if (reply.handled != 0) {
            message->result = reply.longValue != 0 ? TypedValue::MakeKey(reply.longValue)
                                                   : TypedValue::MakeBool(reply.value != 0);
            return;
        }
    }
    WorldEntity::HandleMessage(message);
}

void CharacterBase::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // The helper adjusts its own pointers while aimHelper still holds the old address, and only
    // then is aimHelper itself shifted. The agent and the layout object go through the same two
    // steps.
    if (aimHelper != nullptr) aimHelper->Relocate(delta, oldBegin, oldEnd);
    RebaseIfInside(aimHelper, delta, oldBegin, oldEnd);
    if (agent != nullptr) agent->Relocate(delta, oldBegin, oldEnd);
    RebaseIfInside(agent, delta, oldBegin, oldEnd);
    if (layoutObject != nullptr) LayoutObject::Relocate(layoutObject, delta, oldBegin, oldEnd);
    RebaseIfInside(layoutObject, delta, oldBegin, oldEnd);
    if (layoutHelper != nullptr) LayoutHelper::Relocate(layoutHelper, delta, oldBegin, oldEnd);
    WorldEntity::Relocate(delta, oldBegin, oldEnd);
}

void CharacterBase::WriteSnapshot(AttachedState* snapshot) const {
    CharacterBaseSnapshot* base = CharacterBaseSnapshot::Cast(snapshot);
    if (base == nullptr) return;
    uint8_t bits = 0;
    if (IsEngaged()) bits |= CharacterBaseSnapshot::kEngaged;
    if (IsStateFlagE()) bits |= CharacterBaseSnapshot::kStateFlagE;
    if ((contactFlag & 0x01) != 0) bits |= CharacterBaseSnapshot::kTouchesPlayer;
    base->contactFlags = bits;
    base->contactRadius = contactRadius;
    base->transform = transform;
    Actor::GetCapsuleAtStored(this, &base->segmentStart, &base->segmentEnd);
    // Only the position is taken off, so the capsule keeps its world orientation. With the
    // character at (10, 0, 5), an end at (10, 0.5, 5) is stored as (0, 0.5, 0).
    base->segmentStart = base->segmentStart - transform.position;
    base->segmentEnd = base->segmentEnd - transform.position;
    base->radii[0] = GetProbeRadius();
    base->radii[1] = 0.0f;
}

CharacterComponentTable* CharacterBase::CreateComponentTable() {
    return CharacterComponentTable::Create();
}

AuxObject* CharacterBase::CreateAuxObject(CharacterBase* character, const void* settings,
                                          const SpawnParameterSet* params) {
    void* block = MemAlloc(sizeof(AuxObject));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(AuxObject));
    return AuxObject::Construct(block, character, settings, params);
}

CharacterComponentTable* CharacterBase::GetComponentTable() const {
    // The cast is unchecked, so the root's member must hold a table of the type
    // CreateComponentTable makes.
    return static_cast<CharacterComponentTable*>(componentTable);
}

void CharacterBase::Activate(SpawnResult* out, const SpawnParameterSet* params) {
    WorldEntity::Activate(out, params);
    // Uses the same limit as the spawn: a code of 0 or below is a success.
    if (out->code < 1) OnActivated();
}

void CharacterBase::Deactivate() {
    if (aimHelper != nullptr) aimHelper->Deactivate();
}

void CharacterBase::PostSpawnRefresh() {
    if (componentTable != nullptr) ComponentTable::Refresh(componentTable);
    if (agent != nullptr) agent->Refresh();
}

void CharacterBase::SetLinkedEntity(CharacterBase* character, const WorldEntity* entity) {
    // Keeping a handle and not a pointer lets GetSettingByte resolve the entity anew on each call.
    character->linkedHandle = EntityHandle::FromEntity(entity);
}

AttachRecord* CharacterBase::AttachObject(const AttachRecord& record) {
    AttachRecord* attached = WorldEntity::AttachObject(record);
    if (attached != nullptr && IsNetworkedSession()) attached->replicated = 1;
    return attached;
}

namespace {

// Where a developer build shows the component text; this build shows it nowhere.
void ComponentMaskDebugHook(const char* /*text*/) {}

// Appends the name after a space (none before the first), cut so the text stays terminated.
void AppendName(char* text, size_t capacity, size_t* used, const char* name) {
    // The tests on used + 1 reserve the last byte for the terminator. With a capacity of 8, "Walk"
    // followed by "Turn" gives "Walk Tu", seven characters and the terminator.
    if (*used > 0 && *used + 1 < capacity) text[(*used)++] = ' ';
    for (; *name != '\0' && *used + 1 < capacity; ++name) text[(*used)++] = *name;
    text[*used] = '\0';
}

}  // namespace

const char* CharacterBase::DebugComponentMask(char (&text)[kComponentMaskTextSize]) const {
    text[0] = '\0';
    uint64_t mask[2] = {};
    if (componentTable != nullptr) ComponentTable::QueryMask(componentTable, mask);
    size_t used = 0;
    for (int32_t slot = 0; slot < ComponentTable::kMaxSlots; ++slot) {
        // Slot 70 is bit 6 of word 1; the two words cover 128 slots, which kMaxSlots must not
        // exceed. Without a table the mask stays zero, so the lookup below is never reached.
        if ((mask[slot / 64] & (uint64_t{1} << (slot % 64))) == 0) continue;
        // A set bit is taken to mean that the slot holds a component, as the result is used
        // without a null test.
        AppendName(text, kComponentMaskTextSize, &used,
                   ComponentTable::Get(componentTable, slot)->GetDebugName());
    }
    ComponentMaskDebugHook(text);
    return text;
}

namespace {

// Carried by a player character whose settings byte is kept from the characters around it.
constexpr uint64_t kWithholdSettingsTag = 0x9565553d163fc92a;

// Writes out only on success, so a failed try leaves the caller's value as it was.
bool GivesSettingByte(const SettingsRecord* record, CharacterBase::SettingByte* out) {
    if (record == nullptr || record->valid == 0) return false;
    *out = CharacterBase::SettingByte{record->value, 1};
    return true;
}

}  // namespace

CharacterBase::SettingByte* CharacterBase::GetSettingByte(SettingByte* out) const {
    *out = SettingByte{};
    const WorldEntity* player = GetPlayerCharacter();
    // Without a player character, only the local-player check can open the way.
    const bool open = (player != nullptr && !HasTag(player, kWithholdSettingsTag)) || IsLocalPlayerPresent();
    // The order matters: the record is consulted only when open, so a withheld byte never reaches
    // out. The character's own record wins over the linked one.
    if (!open || GivesSettingByte(settingsRecord, out)) return out;
    // Only the linked character's own record is read and its link is not followed, so two
    // characters linked to each other cause no loop.
    if (const CharacterBase* linked = Cast(linkedHandle.Resolve()))
        GivesSettingByte(linked->settingsRecord, out);
    return out;
}

uint8_t* CharacterBase::GetBaseRecord(const CharacterBase* c, uint8_t (&out)[32]) {
    for (int32_t i = 0; i < 32; ++i) out[i] = c->baseRecord[i];
    return out;
}

Segment* CharacterBase::GetAimRay(const CharacterBase* c, Segment* out) {
    Vec4 origin{};
    c->GetAimOrigin(&origin);
    Vec4 offset{};
    c->GetViewDirection(&offset);
    // The view vector is in the character's frame, so it is rotated and added to the position to
    // give a point in the world.
    const Vec4 view = c->transform.position + Transform::Rotate(&c->transform, offset);
    const Vec4 along = view - origin;
    const float squared = along.x * along.x + along.y * along.y + along.z * along.z;
    // An origin of (0, 1, 0) and a view point of (0, 1, 2) give a squared length of 4, the
    // direction (0, 0, 1) and a ray end at (0, 1, 100). The threshold also keeps the division away
    // from zero.
    const Vec4 direction = squared < kAimRayEpsilon ? Vec4{} : along * (1.0f / std::sqrt(squared));
    return Segment::Make(out, origin, origin + direction * kAimRayLength);
}

GameTime* CharacterBase::GetTimeSinceSpawnStamp(const CharacterBase* c, GameTime* out) {
    *out = c->IsIdle() ? NowOf(c) - c->spawnStamp : kNeverTime;
    return out;
}

int32_t* GetModeWord(const CharacterBase* character, int32_t* out) {
    *out = character->headingEquipMode;
    return out;
}

bool CharacterBase::HasNoFlags2183(const CharacterBase* c) {
    // A character without a table has no component to carry the flags, so the answer is true.
    return c->componentTable == nullptr ||
           !ComponentTable::HasFlags(c->componentTable, ComponentFlagWord{0, 2183});
}

namespace {

constexpr int32_t kSlot5 = 5;
constexpr int32_t kSlot20 = 20;
constexpr int32_t kEquipModeThree = 3;
constexpr uint8_t kSharedLinkKind = 0;

// An empty slot counts as inactive. The table itself must not be null, which CanAct checks before
// calling.
bool IsSlotActive(const ComponentTable* table, int32_t slot) {
    const LogicComponent* component = ComponentTable::Get(table, slot);
    return component != nullptr && component->IsActive();
}

}  // namespace

bool CharacterBase::CanAct() const {
    const ComponentTable* table = componentTable;
    if (table == nullptr) return false;
    const auto* target = static_cast<const WorldEntity*>(GetCurrentTarget());
    const TableTargetRecord* record = ComponentTable::FindForTarget(table, target);
    // A ready record for the current target settles the answer before the counted part, the
    // blocking part or the agent is looked at. A record that is not ready refuses nothing; the
    // tests below then decide.
    if (record != nullptr && record->ready != 0) return true;
    const TableCountedPart& counted = table->countedPart;
    if (counted.present == 0 || counted.count == 0 || counted.ready == 0) return false;
    if (table->blockingPart.active != 0 || IsSlotActive(table, kSlot20)) return false;
    return agent != nullptr && agent->IsReady();
}

bool CharacterBase::HasActiveComponents(int32_t /*a*/, int32_t /*b*/) const {
    uint64_t mask[2] = {};
    if (componentTable != nullptr) ComponentTable::QueryMask(componentTable, mask);
    // The two arguments play no part. A character without a table can still answer true through
    // the last two tests.
    return (mask[0] | mask[1]) != 0 || IsLocalPlayerCharacter(this) || IsInOverrideState();
}

bool CharacterBase::IsLocalPlayerCharacter(const WorldEntity* entity) {
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    // Handles are compared, not addresses. The null test comes first so that a null entity is
    // never compared with an empty handle.
    return entity != nullptr && player != nullptr && player->character == EntityHandle::FromEntity(entity);
}

bool CharacterBase::IsBlocked() const {
    // Only the high byte counts: 0x0100 blocks and 0x00FF does not. The spawn sets the whole word
    // to 0.
    if ((spawnWord >> 8) != 0 || IsCarried()) return true;
    if (componentTable == nullptr) return false;
    const TablePart& mode = componentTable->blockingPart;
    // Both fields must be nonzero here, whereas CanAct is stopped by active alone.
    return mode.mode != 0 && mode.active != 0;
}

bool CharacterBase::CanTargetNow(int32_t a, int32_t b, int32_t c) const {
    if (IsInOverrideState() || componentTable == nullptr || componentTable->targetingPart == nullptr)
        return false;
    return componentTable->targetingPart->CanTargetNow(a, b, c);
}

bool CharacterBase::IsEquipModeThreeOrBusy() const {
    if (equipMode == kEquipModeThree) return true;
    // CastAny takes a non-const pointer, which is why const is dropped; the character is only read
    // afterwards.
    const Character* character = Character::CastAny(const_cast<CharacterBase*>(this));
    if (character == nullptr) return false;
    const EngineObject* link = character->GetPathLinkObject();
    // For a link of kind 0, one user gives false and two give true.
    return link != nullptr && link->kind == kSharedLinkKind && link->userSlots > 1;
}

Vec4* CharacterBase::GetSlot19Value(Vec4* out) const {
    *out = Vec4{};
    // The cast checks the type at run time, so an empty slot or a component of another class
    // leaves out at zero.
    const auto* component = dynamic_cast<const CharacterComponent19*>(
        ComponentTable::Get(componentTable, CharacterComponent19::kSlot));
    if (component != nullptr) component->GetValue(out);
    return out;
}

uint64_t CharacterBase::GetValuePartValue() const {
    if (componentTable == nullptr || componentTable->valuePart == nullptr) return 0;
    return componentTable->valuePart->GetValue();
}

bool CharacterBase::CallSlot5Component(int32_t a, int32_t b, int32_t c) {
    auto* component = dynamic_cast<CharacterComponent5*>(ComponentTable::Get(componentTable, kSlot5));
    // The request is made only when slot 5 holds the expected class; otherwise the answer is false
    // and nothing is asked.
    return component != nullptr && component->RequestAction(a, b, c);
}

void CharacterBase::RefreshCarrierCode() {
    // The bit is set whether or not a relation code can be read below, and this method does not
    // clear it.
    stateFlags |= kCarrierRefreshState;
    const Character* character = Character::CastAny(this);
    // An object that is not a Character gets 0, the same value the spawn sets, so no earlier code
    // lingers.
    carrierCode = character != nullptr ? character->GetRelationCode() : 0;
}

void CharacterBase::Reactivate() {
    // Repeats the notice without the root's activation, so an override of OnActivated must cope
    // with running more than once in a character's life.
    OnActivated();
}
