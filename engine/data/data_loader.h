#pragma once

// Property trees keyed by 64-bit name hashes, with typed getters whose defaults are written
// at the call, and the start-up data loader (service 24) that builds one from a JSON text.
// The engine knows no name hash of its own: the game hands the loader its hash routine.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Allocator;

constexpr int32_t kStartupDataServiceId = 24;

using KeyHashFunction = uint64_t (*)(const char* text, size_t length);

enum class PropertyKind : uint8_t { kNone, kBool, kInt, kFloat, kText, kTree, kList };

class PropertyTree;

struct PropertyValue {
    uint64_t key = 0;  // the member name's hash; the index for list items
    PropertyKind kind = PropertyKind::kNone;
    bool boolValue = false;
    int64_t intValue = 0;
    double floatValue = 0.0;
    std::string text;
    PropertyTree* tree = nullptr;  // kTree and kList
};

// A JSON object (members found by key hash) or array (items found by index). A later member
// with the same key replaces the earlier one.
class PropertyTree {
public:
    PropertyTree() = default;
    ~PropertyTree();
    PropertyTree(const PropertyTree&) = delete;
    PropertyTree& operator=(const PropertyTree&) = delete;

    bool IsList() const { return isList_; }
    size_t Count() const { return values_.size(); }
    const PropertyValue* Find(uint64_t key) const;
    // The position of the member (or, in a list, the item) with that key; -1 when none.
    int32_t IndexOf(uint64_t key) const;
    const PropertyValue* At(size_t index) const;

    bool GetBool(uint64_t key, bool fallback) const;
    // Integers only: a fractional or out-of-range number gives the fallback.
    int64_t GetInt(uint64_t key, int64_t fallback) const;
    // Any number.
    double GetFloat(uint64_t key, double fallback) const;
    const char* GetText(uint64_t key, const char* fallback) const;
    // The nested object or array, or null.
    const PropertyTree* GetTree(uint64_t key) const;

    // Two flag bytes the engine keeps beside a record's values (its marks, not its contents):
    // a character's end marks its configuration record through a read-only view of it.
    void SetFlagBits(uint8_t first, uint8_t second) const {
        flagBytes_[0].fetch_or(first, std::memory_order_relaxed);
        flagBytes_[1].fetch_or(second, std::memory_order_relaxed);
    }
    uint8_t GetFlagByte(int32_t i) const { return flagBytes_[i].load(std::memory_order_relaxed); }

private:
    friend class PropertyTreeBuilder;
    friend struct VariantWriter;
    bool isList_ = false;
    std::vector<PropertyValue> values_;  // objects: sorted by key
    mutable std::atomic<uint8_t> flagBytes_[2] = {};
};

// What the game hands the loader with a start-up data text.
struct StartupDataLoadParams {
    const int32_t* heapId;  // the result object's heap; the default heap when none is registered
    const char* path;       // for the log line of a failed parse
    const char* buffer;     // the text; it ends at the first NUL or at bufferSize
    size_t bufferSize;
    uint32_t maxTextLength;  // longer text values are a parse error
    uint32_t maxDepth;       // deeper nesting is a parse error
    uint32_t options[5];     // kept as given, with `strict`
    bool strict;
};

// The loader's result: the tree of the whole document (its root must be an object).
struct StartupData {
    PropertyTree root;
    char path[256];
    uint32_t options[5];
    bool strict;
    Allocator* allocator;
    uint64_t textBytes;  // the length of the text it was built from
};

// Service 24's total: bytes of start-up data texts whose trees are held now.
int64_t StartupDataBytesHeld();

// Service 24: the start-up data loader.
struct StartupDataService {
    KeyHashFunction keyHash;
    int32_t loadCount;
    int32_t failureCount;

    static StartupDataService* Construct(void* block);
    static void SetKeyHash(StartupDataService* service, KeyHashFunction hash);
    // Parses the text into a new StartupData, or null (logged on channel 1) when the text is
    // not valid JSON, its root is no object, a limit is passed or no key hash was given.
    static StartupData* Load(StartupDataService* service, const StartupDataLoadParams& params);
    static void Release(StartupData* data);
};
