#pragma once

// Bound functions: script-callable objects that wrap an ordinary game function and check and
// convert their arguments themselves. A binding names its parameter kinds; Invoke refuses a
// call with fewer values than parameters (more are ignored), converts the parameters from the
// last to the first, reports the first required object that converts to null and then calls
// nothing, and otherwise calls the function and writes its result in the native encoding.

#include <cstdint>
#include <cstring>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/script/script_binding.h"
#include "script/script_arg_readers.h"

struct Transform;

namespace BoundArg {

constexpr bool kRequired = true;
constexpr bool kNullable = false;

// An object of the object table (or an entity by id).
template <bool Required>
struct ObjectA {
    using Type = void*;
    static constexpr bool kMustResolve = Required;
    static Type Convert(ScriptBindingErrorContext* context, int32_t index, const uint64_t* value) {
        return ScriptBinding::ToObject(context, index, value);
    }
};

// A value object (a transform or a vector box).
template <bool Required>
struct ObjectB {
    using Type = void*;
    static constexpr bool kMustResolve = Required;
    static Type Convert(ScriptBindingErrorContext* context, int32_t index, const uint64_t* value) {
        return ScriptBinding::ToObjectB(context, index, value);
    }
};

// A character by name or id; one that resolves to nothing is reported by the reader.
template <bool Required>
struct CharacterArg {
    using Type = WorldEntity*;
    static constexpr bool kMustResolve = Required;
    static Type Convert(ScriptBindingErrorContext* context, int32_t index, const uint64_t* value) {
        return ScriptArgs::ReadCharacterAt(context, index, value);
    }
};

struct Int32 {
    using Type = int32_t;
    static constexpr bool kMustResolve = false;
    static Type Convert(ScriptBindingErrorContext*, int32_t, const uint64_t* value) {
        return static_cast<int32_t>(static_cast<uint32_t>(*value));
    }
};

struct Float {
    using Type = float;
    static constexpr bool kMustResolve = false;
    static Type Convert(ScriptBindingErrorContext*, int32_t, const uint64_t* value) {
        const uint32_t bits = static_cast<uint32_t>(*value);
        float result;
        std::memcpy(&result, &bits, sizeof(result));
        return result;
    }
};

struct Bool {
    using Type = bool;
    static constexpr bool kMustResolve = false;
    static Type Convert(ScriptBindingErrorContext*, int32_t, const uint64_t* value) {
        return static_cast<uint8_t>(*value) != 0;
    }
};

struct Word {
    using Type = uint64_t;
    static constexpr bool kMustResolve = false;
    static Type Convert(ScriptBindingErrorContext*, int32_t, const uint64_t* value) { return *value; }
};

}  // namespace BoundArg

namespace BoundMessages {
constexpr const char* kCountMismatch = "binding 0x%llx takes %d values, %d were passed";
constexpr const char* kNullArgument = "a required object is null";
}  // namespace BoundMessages

class ScriptBoundFunctionBase {
public:
    explicit ScriptBoundFunctionBase(uint64_t errorWord) : errorWord_(errorWord) {}
    virtual ~ScriptBoundFunctionBase() = default;

    // True when the function was called; `out` is written whenever the count was enough.
    virtual bool Invoke(const uint64_t* values, int32_t count, uint64_t* out) = 0;
    virtual bool IsBound() const = 0;
    uint64_t ErrorWord() const { return errorWord_; }

private:
    uint64_t errorWord_;  // the binding's identity in every report
};

template <typename Result, typename... Params>
class ScriptBoundFunction : public ScriptBoundFunctionBase {
public:
    using Function = Result (*)(typename Params::Type...);

    ScriptBoundFunction(uint64_t errorWord, Function function) : ScriptBoundFunctionBase(errorWord) {
        if (function != nullptr) callable_ = function;
    }

    static bool Invoke(ScriptBoundFunction* binding, const uint64_t* values, int32_t count, uint64_t* out) {
        return binding->Invoke(values, count, out);
    }

    bool IsBound() const override { return static_cast<bool>(callable_); }

    bool Invoke(const uint64_t* values, int32_t count, uint64_t* out) override {
        ScriptCallScope scope{};
        ScriptCallScope::Begin(&scope);
        ScriptBindingErrorContext context{ErrorWord(), 0};
        constexpr int32_t kParameters = static_cast<int32_t>(sizeof...(Params));
        if (count < kParameters) {
            ScriptBinding::ReportError(&context, BoundMessages::kCountMismatch,
                                       static_cast<unsigned long long>(ErrorWord()), kParameters, count);
            ScriptCallScope::End(&scope);
            return false;
        }
        std::tuple<typename Params::Type...> arguments{};
        ConvertLastFirst(&context, values, &arguments, std::index_sequence_for<Params...>{});
        if (context.failed != 0) {
            *out = 0;
            ScriptCallScope::End(&scope);
            return false;
        }
        if (!callable_) ThrowBadFunctionCall();
        *out = Call(&arguments);
        ScriptCallScope::End(&scope);
        return true;
    }

private:
    using Arguments = std::tuple<typename Params::Type...>;

    template <size_t... I>
    // A binding of no parameters converts nothing: its arguments go unused.
    static void ConvertLastFirst([[maybe_unused]] ScriptBindingErrorContext* context,
                                 [[maybe_unused]] const uint64_t* values,
                                 [[maybe_unused]] Arguments* arguments, std::index_sequence<I...>) {
        constexpr size_t kLast = sizeof...(Params) - 1;
        (ConvertAt<kLast - I>(context, values, arguments), ...);
    }

    template <size_t K>
    static void ConvertAt(ScriptBindingErrorContext* context, const uint64_t* values, Arguments* arguments) {
        using Param = std::tuple_element_t<K, std::tuple<Params...>>;
        const int32_t index = static_cast<int32_t>(K);
        std::get<K>(*arguments) = Param::Convert(context, index, &values[K]);
        if constexpr (Param::kMustResolve) {
            if (std::get<K>(*arguments) == nullptr && context->failed == 0)
                ScriptBinding::ReportNullArgument(context, index, BoundMessages::kNullArgument);
        }
    }

    uint64_t Call(Arguments* arguments) {
        if constexpr (std::is_void_v<Result>) {
            std::apply(callable_, *arguments);
            return 0;
        } else {
            return Encode(std::apply(callable_, *arguments));
        }
    }

    static uint64_t Encode(bool value) { return value ? 1 : 0; }
    static uint64_t Encode(int32_t value) { return static_cast<uint32_t>(value); }
    static uint64_t Encode(uint32_t value) { return value; }
    static uint64_t Encode(uint16_t value) { return value; }
    static uint64_t Encode(uint64_t value) { return value; }
    static uint64_t Encode(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    std::function<Result(typename Params::Type...)> callable_;
};

// The game functions bound in this unit.
namespace BoundFunctions {

// The entity filed under the key among the pooled entities (filter 7), as its address.
uint64_t FindEntityByKey(uint64_t key);

// The character's task controller's current value; 0 for an entity that is no character.
void GetTaskControllerValue(uint64_t* out, WorldEntity* entity);

// Task requests of mode 1 on the character's controller, without a record or with the value
// as a key record (tag 7); nothing for an entity that is no character.
void RequestTask9148(WorldEntity* entity);
void RequestTask9148WithValue(WorldEntity* entity, uint64_t value);
void RequestTask841AWithValue(WorldEntity* entity, uint64_t value);
void RequestTask102EWithValue(WorldEntity* entity, uint64_t value);

// The point of `kind` nearest to the transform's world position within the search radius;
// 0xffff for none, or without a transform.
uint16_t FindNearestPointIndex(const Transform* transform, int32_t kind);

// B unless the entity is a character with a use target; then a new transform result: A moved
// to B's world position and turned by `blend` of the way from A's rotation to the one facing
// the target from there (null when the result cannot be allocated).
const Transform* AimTransformAtUseTarget(WorldEntity* entity, const Transform* a, const Transform* b,
                                         float blend);

// Whether the character holds an item of its own whose definition carries flag bit 30.
bool HoldsOwnFlaggedItem(WorldEntity* entity);

void ClearInt(int32_t* out);

// The record of the point the character uses; null for none, or for an entity that is no
// character.
void GetPointUseRecord(const void** out, WorldEntity* entity);

// The two tests of the character's motion state (false without one). For an entity that is no
// character the second asks its carrier object instead: true while that is in a mode whose
// record has flag bit 2 or 3.
bool TestCharacterComponentA(WorldEntity* entity);
bool TestCharacterComponentB(WorldEntity* entity);

}  // namespace BoundFunctions
