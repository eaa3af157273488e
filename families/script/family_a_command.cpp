/*
 * Fills command records and turns them into debug text. A record goes through Init first, then
 * through a setter that stores the kind with the fields it takes as arguments; SetPlayer fills the
 * player fields on their own. Setters leave other fields as they were, so a reused record still
 * carries what an earlier setter wrote. Describe picks its form from those fields, not from the
 * kind.
 */
#include "families/script/family_a_command.h"

#include "character/class/move_flag_name.h"
#include "engine/core/fixed_string.h"
#include "engine/core/log.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/world/keyed_object_registry.h"
#include "families/entity/family_a_entity.h"

namespace {

// Also resets the three object fields, so a new point does not keep an earlier object. A caller
// that names an object must store it after this call.
void SetPointFields(FamilyACommand* command, int32_t kind, const Vec4& position, int32_t mode, float scalar) {
    command->kind = kind;
    command->target = position;
    command->mode = mode;
    command->scalar = scalar;
    command->object = 0;
    command->objectId = FamilyACommand::kNoObjectId;
    command->objectFlag = 0;
}

}  // namespace

FamilyACommand* FamilyACommand::Init(FamilyACommand* command) {
    *command = FamilyACommand{};
    // A cleared record would read as a halt, since kHalt is 0, and would carry object id 0 and
    // player index 0; the -1 values mark them as unset.
    command->kind = kNoCommand;
    command->mode = 1;
    command->scalar = -1.0f;
    command->objectId = kNoObjectId;
    command->playerIndex = -1;
    return command;
}

const char* FamilyACommand::KindName(int32_t kind) {
    static const char* const kNames[] = {
        "halt", "node", "node (given)", "point", "relative", "point (alternate)", "value", "suspend"};
    // Both ends are checked because the kind indexes the table: 7 gives "suspend", 8 and -1 give
    // "none". A new kind needs a name here and a higher bound.
    return kind >= 0 && kind <= kSuspend ? kNames[kind] : "none";
}

namespace {

const char* NodeModeName(int32_t mode) {
    return mode == 1 ? "to node" : mode == 2 ? "along node" : "at node";
}

// A node's name in a debug line: the key it is filed under.
void AppendNodeName(FixedString* text, const NavGraph::Graph* graph, const RouteNode* node) {
    if (node == nullptr) {
        text->AppendFormat(" -");
        return;
    }
    text->AppendFormat(" %016llx", static_cast<unsigned long long>(NavGraph::KeyOf(graph, node)));
}

}  // namespace

void FamilyACommand::Describe(const FamilyACommand* command, FixedString* text) {
    // Only the low 16 bits are shown: a stamp of 0x12345 prints as [2345].
    text->AppendFormat("[%04x] %s", static_cast<unsigned>(command->stamp & 0xffff), KindName(command->kind));
    const NavGraph::Graph* graph = NavGraph::Global();
    const RouteNode* nodeA = NavGraph::ResolveNodeRef(graph, command->node);
    const RouteNode* nodeB = NavGraph::ResolveNodeRef(graph, command->endNode);
    // Nodes are tested before the value because SetNodeTarget stores a value too, and a node
    // command would otherwise print as a value.
    if (nodeA != nullptr) {
        AppendNodeName(text, graph, nodeA);
        AppendNodeName(text, graph, nodeB);
        text->AppendFormat(" %.2f %s\n", static_cast<double>(command->nodeValue),
                           NodeModeName(command->nodeMode));
        return;
    }
    // A value of 0 falls through to the point form, even for kValue.
    if (command->value != 0) {
        text->AppendFormat(" value %s %.2f\n", MoveFlagName(command->mode),
                           static_cast<double>(command->scalar));
        return;
    }
    text->AppendFormat(" (%.2f, %.2f, %.2f) %s %.2f\n", static_cast<double>(command->target.x),
                       static_cast<double>(command->target.y), static_cast<double>(command->target.z),
                       MoveFlagName(command->mode), static_cast<double>(command->scalar));
}

void FamilyACommand::SetKind(FamilyACommand* command, int32_t kind) {
    command->kind = kind;
}

void FamilyACommand::SetValue(FamilyACommand* command, int32_t kind, uint64_t value, int32_t mode,
                              float scalar) {
    command->kind = kind;
    command->value = value;
    command->mode = mode;
    command->scalar = scalar;
}

void FamilyACommand::SetPointTarget(FamilyACommand* command, int32_t kind, const Vec4& position, int32_t mode,
                                    float scalar) {
    SetPointFields(command, kind, position, mode, scalar);
}

void FamilyACommand::SetObjectTarget(FamilyACommand* command, int32_t kind, const Vec4& position,
                                     int32_t mode, float scalar, uint64_t object) {
    SetPointFields(command, kind, position, mode, scalar);
    command->object = object;
}

void FamilyACommand::SetKeyedObjectTarget(FamilyACommand* command, int32_t kind, const Vec4& position,
                                          int32_t mode, float scalar, KeyedObject* keyed, uint8_t flag) {
    SetPointFields(command, kind, position, mode, scalar);
    // A null keyed object gives object 0 and no id, yet the flag is stored as passed. The attached
    // pointer is kept as a plain integer, so the record does not own it.
    command->object = keyed != nullptr ? reinterpret_cast<uintptr_t>(keyed->attached) : 0;
    command->objectId = keyed != nullptr ? static_cast<int32_t>(ObjectId::Make(&keyed->object)) : kNoObjectId;
    command->objectFlag = flag;
}

// Unlike the point setters, this leaves the object fields alone.
void FamilyACommand::SetRelativeTarget(FamilyACommand* command, int32_t kind, const Vec4& value16,
                                       const EntityHandle& other, int32_t mode, float scalar) {
    command->kind = kind;
    command->target = value16;
    command->other = other;
    command->mode = mode;
    command->scalar = scalar;
}

void FamilyACommand::SetPlayer(FamilyACommand* command, const WorldEntity* controller, int32_t slot) {
    // A null controller empties the handle, but the slot is still stored.
    command->player = controller != nullptr ? controller->GetHandle() : EntityHandle{};
    command->playerIndex = slot;
}

void FamilyACommand::SetNodeTarget(const FamilyAEntity* entity, FamilyACommand* command, int32_t kind,
                                   uint64_t nodeObject, int32_t param, int32_t mode, uint64_t value) {
    command->value = value;
    command->kind = kind;
    const NavigationAgent* agent = entity->navAgent;
    if (agent == nullptr) {
        LogToChannel(1, "family A %s command: %s has no navigation agent", KindName(kind),
                     entity->GetNameText());
        // The kind was stored above and has to be taken back; the value stays written and the node
        // fields stay untouched.
        command->kind = kNoCommand;
        return;
    }
    NavGraph::Graph* graph = NavGraph::Global();
    const RouteNode* node = NavGraph::FindRouteNode(graph, nodeObject, 0);
    if (node == nullptr && nodeObject != 0) {
        LogToChannel(1, "family A %s command: %s names an unknown node", KindName(kind),
                     entity->GetNameText());
        command->kind = kNoCommand;
        return;
    }
    if (node == nullptr) {
        // Only a null node object arrives here without a node, as an unknown one has already
        // returned. A mode of 2 passed with it is stored as 0.
        node = NavigationAgent::CurrentNode(agent);
        mode = 0;
    }
    command->nodeParam = param;
    command->node = NavGraph::RefOf(graph, node);
    command->nodeMode = mode;
}
