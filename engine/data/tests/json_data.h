#pragma once

// Tests read JSON records as the start-up data loader reads a file: one reader, keys hashed
// as the test's data names them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"

// The last text loaded stays readable until the next load or the reader's end.
class JsonData {
public:
    using KeyHash = uint64_t (*)(const char* text, size_t length);
    static uint64_t NameKey(const char* text, size_t length) { return HashName64(text, length); }
    // A key written as "0x..." is the number itself; any other is hashed.
    static uint64_t HexOrNameKey(const char* text, size_t length) {
        const std::string name(text, length);
        if (name.rfind("0x", 0) == 0) return std::strtoull(name.c_str(), nullptr, 16);
        return HashName64(text, length);
    }

    explicit JsonData(KeyHash keyHash = &NameKey) {
        StartupDataService::Construct(&service_);
        StartupDataService::SetKeyHash(&service_, keyHash);
    }
    JsonData(const char* name, std::string_view json, KeyHash keyHash = &NameKey) : JsonData(keyHash) {
        Load(json, name);
    }
    ~JsonData() { Clear(); }
    JsonData(const JsonData&) = delete;
    JsonData& operator=(const JsonData&) = delete;

    // Null when the text does not load (the loader logs why).
    const PropertyTree* Load(std::string_view json, const char* name = "test.json",
                             uint32_t maxTextLength = 8192, uint32_t maxDepth = 64) {
        Clear();
        const StartupDataLoadParams params = {nullptr,       name,     json.data(), json.size(),
                                              maxTextLength, maxDepth, {},          false};
        data_ = StartupDataService::Load(&service_, params);
        return Root();
    }
    const PropertyTree* Root() const { return data_ != nullptr ? &data_->root : nullptr; }
    StartupData* Data() const { return data_; }
    StartupDataService* Service() { return &service_; }
    void Clear() {
        if (data_ != nullptr) StartupDataService::Release(data_);
        data_ = nullptr;
    }

private:
    StartupDataService service_{};
    StartupData* data_ = nullptr;
};
