/*
 * Files engine objects in a process-wide map from key to pointer. The map does not own the
 * objects: Remove and Reset drop pointers and destroy nothing.
 */
#include "engine/world/keyed_object_registry.h"

#include <map>
#include <mutex>

namespace {

struct KeyedObjects {
    std::mutex lock;
    std::map<uint64_t, KeyedObject*> objects;
};

KeyedObjects& Objects() {
    // Built on first use, so objects can be filed even while other static objects are still being
    // initialised.
    static KeyedObjects objects;
    return objects;
}

}  // namespace

namespace KeyedObjectRegistry {

void File(KeyedObject* object) {
    KeyedObjects& objects = Objects();
    std::lock_guard<std::mutex> hold(objects.lock);
    // A second object with the same key replaces the first.
    objects.objects[object->key] = object;
}

void Remove(uint64_t key) {
    KeyedObjects& objects = Objects();
    std::lock_guard<std::mutex> hold(objects.lock);
    objects.objects.erase(key);
}

KeyedObject* Find(uint64_t key) {
    KeyedObjects& objects = Objects();
    std::lock_guard<std::mutex> hold(objects.lock);
    const auto found = objects.objects.find(key);
    return found != objects.objects.end() ? found->second : nullptr;
}

void Reset() {
    KeyedObjects& objects = Objects();
    std::lock_guard<std::mutex> hold(objects.lock);
    objects.objects.clear();
}

}  // namespace KeyedObjectRegistry
