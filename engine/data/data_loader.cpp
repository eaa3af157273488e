#include "engine/data/data_loader.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/log.h"
#include "engine/memory/memory.h"

PropertyTree::~PropertyTree() {
    for (PropertyValue& value : values_) delete value.tree;
}

const PropertyValue* PropertyTree::Find(uint64_t key) const {
    if (isList_) return key < values_.size() ? &values_[key] : nullptr;
    auto it = std::lower_bound(values_.begin(), values_.end(), key,
                               [](const PropertyValue& value, uint64_t k) { return value.key < k; });
    return it != values_.end() && it->key == key ? &*it : nullptr;
}

int32_t PropertyTree::IndexOf(uint64_t key) const {
    const PropertyValue* value = Find(key);
    return value != nullptr ? static_cast<int32_t>(value - values_.data()) : -1;
}

const PropertyValue* PropertyTree::At(size_t index) const {
    return index < values_.size() ? &values_[index] : nullptr;
}

bool PropertyTree::GetBool(uint64_t key, bool fallback) const {
    const PropertyValue* value = Find(key);
    return value != nullptr && value->kind == PropertyKind::kBool ? value->boolValue : fallback;
}

int64_t PropertyTree::GetInt(uint64_t key, int64_t fallback) const {
    const PropertyValue* value = Find(key);
    return value != nullptr && value->kind == PropertyKind::kInt ? value->intValue : fallback;
}

double PropertyTree::GetFloat(uint64_t key, double fallback) const {
    const PropertyValue* value = Find(key);
    if (value == nullptr) return fallback;
    if (value->kind == PropertyKind::kFloat) return value->floatValue;
    if (value->kind == PropertyKind::kInt) return static_cast<double>(value->intValue);
    return fallback;
}

const char* PropertyTree::GetText(uint64_t key, const char* fallback) const {
    const PropertyValue* value = Find(key);
    return value != nullptr && value->kind == PropertyKind::kText ? value->text.c_str() : fallback;
}

const PropertyTree* PropertyTree::GetTree(uint64_t key) const {
    const PropertyValue* value = Find(key);
    bool nested =
        value != nullptr && (value->kind == PropertyKind::kTree || value->kind == PropertyKind::kList);
    return nested ? value->tree : nullptr;
}

// Turns a parsed document into property trees; stops at the first value past a limit.
class PropertyTreeBuilder {
public:
    PropertyTreeBuilder(KeyHashFunction hash, const StartupDataLoadParams& params)
        : hash_(hash), params_(params) {}

    bool BuildObject(const rapidjson::Value& object, PropertyTree* tree, uint32_t depth) {
        if (depth > params_.maxDepth) return Fail("nesting too deep");
        for (const auto& member : object.GetObject()) {
            PropertyValue value;
            value.key = hash_(member.name.GetString(), member.name.GetStringLength());
            if (!BuildValue(member.value, &value, depth)) return Drop(&value);
            if (Place(tree, std::move(value))) ReportDuplicate(member.name.GetString());
        }
        return true;
    }

    bool BuildList(const rapidjson::Value& array, PropertyTree* tree, uint32_t depth) {
        if (depth > params_.maxDepth) return Fail("nesting too deep");
        tree->isList_ = true;
        for (const auto& item : array.GetArray()) {
            PropertyValue value;
            value.key = tree->values_.size();
            if (!BuildValue(item, &value, depth)) return Drop(&value);
            tree->values_.push_back(std::move(value));
        }
        return true;
    }

    const char* Error() const { return error_; }

private:
    // A value that failed is not yet in any tree: its own nested tree goes with it.
    static bool Drop(PropertyValue* value) {
        delete value->tree;
        value->tree = nullptr;
        return false;
    }

    // True when the key was there already: the later value replaces the earlier one.
    static bool Place(PropertyTree* tree, PropertyValue&& value) {
        auto& values = tree->values_;
        auto it = std::lower_bound(values.begin(), values.end(), value.key,
                                   [](const PropertyValue& v, uint64_t k) { return v.key < k; });
        if (it != values.end() && it->key == value.key) {
            delete it->tree;
            *it = std::move(value);
            return true;
        }
        values.insert(it, std::move(value));
        return false;
    }

    void ReportDuplicate(const char* name) const {
        LogToChannel(1,
                     "start-up data %s: \"%s\" is given more than once in one object; the last one is used",
                     params_.path != nullptr ? params_.path : "(unnamed)", name);
    }

    bool BuildValue(const rapidjson::Value& json, PropertyValue* value, uint32_t depth) {
        if (json.IsBool()) {
            value->kind = PropertyKind::kBool;
            value->boolValue = json.GetBool();
        } else if (json.IsInt64()) {
            value->kind = PropertyKind::kInt;
            value->intValue = json.GetInt64();
        } else if (json.IsNumber()) {
            value->kind = PropertyKind::kFloat;
            value->floatValue = json.GetDouble();
        } else if (json.IsString()) {
            if (json.GetStringLength() > params_.maxTextLength) return Fail("text too long");
            value->kind = PropertyKind::kText;
            value->text.assign(json.GetString(), json.GetStringLength());
        } else if (json.IsObject() || json.IsArray()) {
            value->kind = json.IsObject() ? PropertyKind::kTree : PropertyKind::kList;
            value->tree = new PropertyTree();
            return json.IsObject() ? BuildObject(json, value->tree, depth + 1)
                                   : BuildList(json, value->tree, depth + 1);
        }
        return true;  // null stays kNone: present, but every typed getter gives its fallback
    }

    bool Fail(const char* error) {
        error_ = error;
        return false;
    }

    KeyHashFunction hash_;
    const StartupDataLoadParams& params_;
    const char* error_ = "";
};

StartupDataService* StartupDataService::Construct(void* block) {
    return new (block) StartupDataService{nullptr, 0, 0};
}

void StartupDataService::SetKeyHash(StartupDataService* service, KeyHashFunction hash) {
    service->keyHash = hash;
}

namespace {

std::atomic<int64_t> g_bytesHeld{0};

StartupData* Refuse(StartupDataService* service, const char* path, const char* reason) {
    ++service->failureCount;
    LogToChannel(1, "start-up data %s not loaded: %s", path != nullptr ? path : "(unnamed)", reason);
    return nullptr;
}

StartupData* NewStartupData(const int32_t* heapId) {
    Allocator* allocator = heapId != nullptr ? HeapRegistry::Get(heapId) : nullptr;
    if (allocator == nullptr) allocator = GetDefaultAllocator();
    void* block = allocator->Alloc(sizeof(StartupData), alignof(StartupData));
    if (block == nullptr) return nullptr;
    StartupData* data = new (block) StartupData();
    data->allocator = allocator;
    return data;
}

}  // namespace

int64_t StartupDataBytesHeld() {
    return g_bytesHeld.load();
}

StartupData* StartupDataService::Load(StartupDataService* service, const StartupDataLoadParams& params) {
    if (service->keyHash == nullptr) return Refuse(service, params.path, "no key hash");
    if (params.buffer == nullptr) return Refuse(service, params.path, "no text");
    size_t length = strnlen(params.buffer, params.bufferSize);
    rapidjson::Document document;
    // Iterative parsing: a deeply nested text must not exhaust the stack before the depth check.
    document.Parse<rapidjson::kParseIterativeFlag>(params.buffer, length);
    if (document.HasParseError())
        return Refuse(service, params.path, rapidjson::GetParseError_En(document.GetParseError()));
    if (!document.IsObject()) return Refuse(service, params.path, "the root is not an object");
    StartupData* data = NewStartupData(params.heapId);
    if (data == nullptr) return Refuse(service, params.path, "out of memory");
    PropertyTreeBuilder builder(service->keyHash, params);
    if (!builder.BuildObject(document, &data->root, 0)) {
        const char* error = builder.Error();
        Release(data);
        return Refuse(service, params.path, error);
    }
    std::snprintf(data->path, sizeof(data->path), "%s", params.path != nullptr ? params.path : "");
    std::memcpy(data->options, params.options, sizeof(data->options));
    data->strict = params.strict;
    data->textBytes = length;
    g_bytesHeld += static_cast<int64_t>(length);
    ++service->loadCount;
    return data;
}

void StartupDataService::Release(StartupData* data) {
    if (data == nullptr) return;
    g_bytesHeld -= static_cast<int64_t>(data->textBytes);
    Allocator* allocator = data->allocator;
    data->~StartupData();
    allocator->Free(data, sizeof(StartupData), alignof(StartupData));
}
