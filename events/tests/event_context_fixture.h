#pragma once

// What tests of event contexts share: entities made at a place with a script id and owned by
// the fixture, and readers of a context's role ids and key values. `Default` is the entity
// class a test makes when it names none.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "events/event_context.h"

template <typename Default>
class EventContextFixture : public ::testing::Test {
protected:
    template <typename T = Default>
    T* Make(float x, uint64_t id) {
        auto owned = std::make_unique<T>();
        T* made = owned.get();
        made->transform.position = {x, 0.0f, 0.0f, 1.0f};
        made->scriptId = id;
        entities_.push_back(std::move(owned));
        return made;
    }

    static std::vector<uint64_t> RoleIds(const EventContext* context) {
        std::vector<uint64_t> ids;
        for (int32_t role = 0; role < kEventRoleCount; ++role) {
            uint64_t id = 0;
            ids.push_back(*EventContext::GetRoleEntityId(context, &id, role));
        }
        return ids;
    }

    static uint64_t ValueOf(EventContext* context, uint64_t key) {
        TypedValue value;
        return LockedKeyVector::TryGetValue(&context->values, &key, &value) ? value.GetKey() : 0;
    }

    ScopedAssertThrow assertThrow_;
    std::vector<std::unique_ptr<WorldEntity>> entities_;
};
