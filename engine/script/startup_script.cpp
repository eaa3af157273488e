/*
 * Turns the "script" list of the start-up data into native calls and makes them frame by frame.
 * Load parses the items into a vector and swaps it in with fresh counts; RunFrame picks the calls
 * of the given frame, boxes their points, calls each native by hash, releases the value objects
 * and logs what was reported. One mutex guards the calls and the counts, and Describe builds the
 * run summary's line from the same state.
 */
#include "engine/script/startup_script.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/run_summary.h"
#include "engine/data/data_loader.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"
#include "engine/world/transform.h"
#include "engine/world/world_build.h"

namespace {

struct ScriptState {
    std::mutex mutex;
    std::vector<StartupScript::Call> calls;
    StartupScript::Counts counts;
};

ScriptState& State() {
    static ScriptState state;
    return state;
}

uint64_t Key(const char* name) {
    return HashName64(name, std::strlen(name));
}

// Packs one plain value into 64 bits. An integer -1 becomes all ones, while a fraction fills only
// the low 32 bits: 0.5 passes as 0x3F000000. Lists and trees are refused here.
bool ReadArgument(const PropertyValue& item, uint64_t* out) {
    switch (item.kind) {
        case PropertyKind::kInt:
            *out = static_cast<uint64_t>(item.intValue);
            return true;
        case PropertyKind::kBool:
            *out = item.boolValue ? 1 : 0;
            return true;
        case PropertyKind::kFloat:
            *out = std::bit_cast<uint32_t>(static_cast<float>(item.floatValue));
            return true;
        case PropertyKind::kText:
            *out = WorldBuild::ParseKeyText(item.text.c_str());
            return true;
        default:
            return false;
    }
}

// A list of three numbers, as a point.
bool ReadPoint(const PropertyValue& item, uint32_t index, StartupScript::Call::Point* out) {
    // The kind is tested before the tree is touched. Integers and fractions may mix, as in [1,
    // 2.5, 3]; a bad third number returns false with the first two already written, so the caller
    // must drop the point.
    if (item.kind != PropertyKind::kList || item.tree->Count() != 3) return false;
    out->index = index;
    for (size_t i = 0; i < 3; ++i) {
        const PropertyValue* number = item.tree->At(i);
        if (number->kind == PropertyKind::kInt) {
            out->position[i] = static_cast<float>(number->intValue);
        } else if (number->kind == PropertyKind::kFloat) {
            out->position[i] = static_cast<float>(number->floatValue);
        } else {
            return false;
        }
    }
    return true;
}

// The point's transform as a value object the script side holds; 0 when memory ran out.
uint64_t BoxPoint(const StartupScript::Call::Point& point) {
    void* box = ScriptValues::AllocateBox(sizeof(Transform));
    if (box == nullptr) return 0;
    auto* transform = new (box) Transform;
    Transform::InitIdentity(transform);
    transform->position = Vec4{point.position[0], point.position[1], point.position[2], 1.0f};
    // Once adopted, the box belongs to the store and goes back through Release; until then it has
    // to be freed here.
    if (!ScriptValues::Adopt(box, ScriptValueKind::Box, sizeof(Transform))) {
        ScriptValues::FreeBox(box, sizeof(Transform));
        return 0;
    }
    return reinterpret_cast<uintptr_t>(box);
}

// One item of the list; false (with the reason) when it is no call.
bool ReadCall(const PropertyValue* item, StartupScript::Call* call, const char** why) {
    const PropertyTree* tree = item != nullptr && item->kind == PropertyKind::kTree ? item->tree : nullptr;
    if (tree == nullptr) {
        *why = "it is no object";
        return false;
    }
    // A missing frame reads as -1 and so fails the same check as a negative one.
    call->frame = tree->GetInt(Key("frame"), -1);
    call->native = WorldBuild::ParseKeyText(tree->GetText(Key("native"), ""));
    if (call->frame < 0 || call->native == 0) {
        *why = "it names no frame of 0 or more and no native";
        return false;
    }
    const PropertyValue* arguments = tree->Find(Key("arguments"));
    // A call without an argument list is valid and passes no values.
    if (arguments == nullptr) return true;
    if (arguments->kind != PropertyKind::kList ||
        arguments->tree->Count() > static_cast<size_t>(kMaxDeclaredScriptArgs)) {
        *why = "its arguments are not a list of at most 10";
        return false;
    }
    for (size_t i = 0; i < arguments->tree->Count(); ++i) {
        // A point still pushes this 0 into arguments as a placeholder, so later arguments keep
        // their positions. In [7, [1, 2, 3], 9] the point has index 1 and the 9 stays at index 2;
        // RunFrame puts the box into the placeholder.
        uint64_t value = 0;
        StartupScript::Call::Point point{};
        if (ReadPoint(*arguments->tree->At(i), static_cast<uint32_t>(i), &point)) {
            call->points.push_back(point);
        } else if (!ReadArgument(*arguments->tree->At(i), &value)) {
            *why = "an argument is no number, flag, text or point of three numbers";
            return false;
        }
        call->arguments.push_back(value);
    }
    return true;
}

// Says nothing for a run without a script.
std::string Describe() {
    const StartupScript::Counts counts = StartupScript::Read();
    // A loaded script whose frames have not come up yet still gets its line, with 0 calls.
    if (counts.made == 0 && StartupScript::Calls().empty()) return "";
    return std::to_string(NameRegistry::NodeCount()) + " filed; the script made " +
           std::to_string(counts.made) + " calls (" + std::to_string(counts.unknown) +
           " of unknown natives), " + std::to_string(counts.reported) + " script errors reported";
}

const RunSummary::Registration kNativeSummary{"natives", &Describe};

}  // namespace

namespace StartupScript {

int32_t Load(const PropertyTree& root) {
    // Parsing and logging fill this local list before the lock is taken, and the old script stays
    // in force until the swap below. With no "script" entry it stays empty, which clears the old
    // script.
    std::vector<Call> calls;
    const PropertyValue* list = root.Find(Key("script"));
    if (list != nullptr && list->kind != PropertyKind::kList) {
        LogToChannel(1, "start-up script: \"script\" is not a list; no native is called");
    } else if (list != nullptr) {
        for (size_t i = 0; i < list->tree->Count(); ++i) {
            Call call{};
            const char* why = "";
            if (ReadCall(list->tree->At(i), &call, &why)) {
                calls.push_back(std::move(call));
            } else {
                LogToChannel(1, "start-up script: call %zu is left out: %s", i, why);
            }
        }
    }
    ScriptState& state = State();
    std::lock_guard hold(state.mutex);
    state.calls = std::move(calls);
    state.counts = StartupScript::Counts{};
    return static_cast<int32_t>(state.calls.size());
}

const std::vector<Call>& Calls() {
    // Hands out the live vector without taking the mutex, so a later Load or Reset changes what
    // the caller sees.
    return State().calls;
}

void RunFrame(int64_t frame) {
    ScriptState& state = State();
    // Held while the natives run. The mutex is not recursive, so a native called from here must
    // not come back into Load, Read, RunFrame or Reset.
    std::lock_guard hold(state.mutex);
    for (const Call& call : state.calls) {
        if (call.frame != frame) continue;
        ScriptCallContext context{};
        uint64_t slot = 0;
        context.result = &slot;
        // The boxes go into a copy, so the stored call keeps its placeholders and running the same
        // frame again boxes the points anew.
        std::vector<uint64_t> arguments = call.arguments;
        for (const Call::Point& point : call.points) arguments[point.index] = BoxPoint(point);
        const bool found = CallScriptNative(call.native, &slot, arguments.size(),
                                            arguments.empty() ? nullptr : arguments.data(),
                                            ScriptCallContext::ToValue(&context));
        // No script outlives the call to hold these, so the values the native handed over are
        // released here, followed by the point boxes. A point whose box could not be made has 0
        // and is skipped.
        for (const ScriptAdoptedValue& value : context.adopted) ScriptValues::Release(value.object);
        for (const Call::Point& point : call.points)
            if (arguments[point.index] != 0)
                ScriptValues::Release(
                    reinterpret_cast<void*>(static_cast<uintptr_t>(arguments[point.index])));
        // Unknown natives count as made as well, so unknown is a part of made and not an addition
        // to it.
        ++state.counts.made;
        if (!found) ++state.counts.unknown;
        state.counts.reported += context.reports.size();
        for (const ScriptReport& report : context.reports)
            LogToChannel(1, "start-up script: native 0x%016llx reported: %s",
                         static_cast<unsigned long long>(call.native), report.message.c_str());
    }
}

Counts Read() {
    ScriptState& state = State();
    std::lock_guard hold(state.mutex);
    return state.counts;
}

void Reset() {
    ScriptState& state = State();
    std::lock_guard hold(state.mutex);
    state.calls.clear();
    state.counts = Counts{};
}

}  // namespace StartupScript
