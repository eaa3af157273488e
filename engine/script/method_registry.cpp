/*
 * Keeps method registrations in an intrusive linked list, in the order they were filed, and finds
 * them by comparing names. The records belong to their callers and are linked rather than copied,
 * so a record must stay alive while it is filed. A handler either comes ready-made from the caller
 * or is built by its factory on the first Construct. The registry's mutex guards the list and the
 * handler fields.
 */
#include "engine/script/method_registry.h"

#include <cstring>

#include "engine/memory/memory.h"

namespace {

// Filled from static initialisers, so plain constant-initialised pointers.
RpcMethodRegistration* g_first = nullptr;
RpcMethodRegistration* g_last = nullptr;

// The caller holds the registry's lock_. Names are compared exactly, including case.
RpcMethodRegistration* FindLocked(const char* name) {
    for (RpcMethodRegistration* r = g_first; r != nullptr; r = r->next) {
        if (std::strcmp(r->name, name) == 0) return r;
    }
    return nullptr;
}

void AddText(rapidjson::Document* document, const char* key, const char* text) {
    auto& allocator = document->GetAllocator();
    rapidjson::Value value;
    // The text is copied into the document, so callers may pass temporary strings. The key is only
    // referenced and must outlive the document, which the literals in DescribeMethod do.
    value.SetString(text != nullptr ? text : "", allocator);
    document->AddMember(rapidjson::StringRef(key), value, allocator);
}

}  // namespace

void RpcMethod::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

RpcMethodRegistry* RpcMethodRegistry::Instance() {
    static RpcMethodRegistry registry;
    return &registry;
}

namespace {

// Both ways of adding end here with lock_ held. Exactly one of factory and handler is non-null,
// and DestroyHandlers later tells registry-built handlers from the caller's by that.
bool FileLocked(RpcMethodRegistration* registration, RpcMethodFactory factory, RpcMethod* handler) {
    if (FindLocked(registration->name) != nullptr) return false;
    registration->factory = factory;
    registration->next = nullptr;
    registration->handler = handler;
    registration->heap = nullptr;
    if (g_last != nullptr) {
        g_last->next = registration;
    } else {
        g_first = registration;
    }
    g_last = registration;
    return true;
}

}  // namespace

bool RpcMethodRegistry::AddFactory(RpcMethodRegistration* registration, RpcMethodFactory factory) {
    if (registration == nullptr || registration->name == nullptr || factory == nullptr) return false;
    RpcMethodRegistry* registry = Instance();
    std::lock_guard hold(registry->lock_);
    return FileLocked(registration, factory, nullptr);
}

bool RpcMethodRegistry::AddHandler(RpcMethodRegistration* registration, RpcMethod* handler) {
    if (registration == nullptr || registration->name == nullptr || handler == nullptr) return false;
    RpcMethodRegistry* registry = Instance();
    std::lock_guard hold(registry->lock_);
    return FileLocked(registration, nullptr, handler);
}

bool RpcMethodRegistry::Remove(RpcMethodRegistration* registration) {
    RpcMethodRegistry* registry = Instance();
    std::lock_guard hold(registry->lock_);
    RpcMethodRegistration* previous = nullptr;
    for (RpcMethodRegistration* r = g_first; r != nullptr; previous = r, r = r->next) {
        if (r != registration) continue;
        (previous != nullptr ? previous->next : g_first) = r->next;
        // Removing the tail moves g_last back, or to null when the list becomes empty; otherwise
        // the next record filed would be linked behind one no longer in the list.
        if (g_last == r) g_last = previous;
        r->next = nullptr;
        return true;
    }
    return false;
}

void RpcMethodRegistry::DescribeMethod(const char* name, const char* resultText, const char* parameterText,
                                       const char* noteText, rapidjson::Document* description) {
    if (description == nullptr) return;
    if (!description->IsObject()) description->SetObject();
    AddText(description, "name", name);
    AddText(description, "result", resultText);
    AddText(description, "params", parameterText);
    AddText(description, "note", noteText);
}

RpcMethod* RpcMethodRegistry::Construct(const char* name) {
    if (name == nullptr) return nullptr;
    RpcMethodRegistry* registry = Instance();
    std::lock_guard hold(registry->lock_);
    RpcMethodRegistration* registration = FindLocked(name);
    if (registration == nullptr) return nullptr;
    // The factory runs with lock_ held, so it must not call back into the registry: the mutex is
    // not recursive. If it returns null, handler stays null and the next Construct tries again.
    if (registration->handler == nullptr && registration->factory != nullptr) {
        registration->heap = HeapScope::Current();
        registration->handler = registration->factory();
    }
    return registration->handler;
}

// The pointers are the records' own names, not copies, so they last only as long as those records
// do.
std::vector<const char*> RpcMethodRegistry::Names() {
    RpcMethodRegistry* registry = Instance();
    std::lock_guard hold(registry->lock_);
    std::vector<const char*> names;
    for (const RpcMethodRegistration* r = g_first; r != nullptr; r = r->next) names.push_back(r->name);
    return names;
}

void RpcMethodRegistry::DestroyHandlers() {
    RpcMethodRegistry* registry = Instance();
    std::lock_guard hold(registry->lock_);
    for (RpcMethodRegistration* r = g_first; r != nullptr; r = r->next) {
        if (r->handler == nullptr || r->factory == nullptr) continue;
        // The block must go back to the heap that was current when the factory ran, which may
        // differ from the caller's. Pointers that Construct returned earlier are dead after this,
        // and the next Construct builds a new handler.
        HeapScope::Push(r->heap);
        delete r->handler;
        HeapScope::Pop();
        r->handler = nullptr;
        r->heap = nullptr;
    }
}
