#pragma once

// A JSON-RPC method whose callable produces its result as JSON text: each call parses the
// text into a fresh document and hands that on as the reply.

#include <rapidjson/document.h>

#include "engine/script/method_registry.h"

class JsonProducerHandler : public RpcMethod {
public:
    using Producer = const char* (*)();
    static constexpr size_t kPoolChunkBytes = 64 * 1024;
    static constexpr size_t kStackBytes = 1024;
    static constexpr size_t kParsePoolBytes = 1024;

    JsonProducerHandler(Producer producer, const char* methodName);

    // The request's parameters are not read. A producer that gives no text or text that is
    // not JSON is refused with an internal error, never passed on as a result.
    bool Invoke(const rapidjson::Value& request, rapidjson::Document& reply) override;
    const char* GetName() const override { return name; }
    rapidjson::Document* GetDescription() override { return &document; }

    Producer callable;
    const char* name;
    rapidjson::MemoryPoolAllocator<> pool;
    rapidjson::Document document;
};
