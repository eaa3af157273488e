#pragma once

// The JSON-RPC method registry: the game hands it one factory per method from its static
// initialisers; the registry builds each handler once, on first use, owns it and lists the
// method names. Requests and replies are RapidJSON values.

#include <cstddef>
#include <mutex>
#include <vector>

#include <rapidjson/document.h>

class Allocator;

// What the registry knows of a method's handler.
class RpcMethod {
public:
    virtual ~RpcMethod() = default;
    // Runs the method on the request object; the reply's root holds the result (true) or an
    // error member (false, the request was refused).
    virtual bool Invoke(const rapidjson::Value& request, rapidjson::Document& reply) = 0;
    virtual const char* GetName() const = 0;
    virtual rapidjson::Document* GetDescription() = 0;

    // Handlers live in the heap that was current when their factory ran; the registry makes
    // that heap current again before it destroys one.
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}
};

// Builds a handler from the current heap; null when the allocation fails.
using RpcMethodFactory = RpcMethod* (*)();

// A static record per method: the name it is called by and, once added, its factory.
struct RpcMethodRegistration {
    const char* name;
    RpcMethodFactory factory;
    RpcMethodRegistration* next;
    RpcMethod* handler;  // built on first use, owned by the registry
    Allocator* heap;     // the heap the handler was built in
};

class RpcMethodRegistry {
public:
    static RpcMethodRegistry* Instance();

    // Files the record with its factory; safe before main. False for a null record, name or
    // factory, or when another record already has the name (the first one stays).
    static bool AddFactory(RpcMethodRegistration* registration, RpcMethodFactory factory);

    // Files the record with a handler the caller has built and keeps; the registry never
    // destroys it. False as for AddFactory, or for a null handler.
    static bool AddHandler(RpcMethodRegistration* registration, RpcMethod* handler);

    // Takes the record out again (its handler stays the caller's); false when it is not filed.
    static bool Remove(RpcMethodRegistration* registration);

    // Fills a handler's description document with the method's texts.
    static void DescribeMethod(const char* name, const char* resultText, const char* parameterText,
                               const char* noteText, rapidjson::Document* description);

    // The handler of the named method, built through its factory the first time; null for a
    // name no factory was added under, or when the factory failed (it is asked again later).
    static RpcMethod* Construct(const char* name);

    // The names of every added method, in the order they were added.
    static std::vector<const char*> Names();

    // Destroys every handler its factory built so far; the factories stay.
    static void DestroyHandlers();

    // Shared by the handlers' description documents; never owned by a handler.
    rapidjson::MemoryPoolAllocator<> descriptionAllocator;

private:
    std::mutex lock_;
};
