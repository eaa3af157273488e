#pragma once

// The physics kit's shared objects and the collision filter it asks about pairs of bodies.
// The kit holds one filter, installed by the game at start-up; with none installed every pair
// collides. The filter is reached only through its operations, never called by game code.

#include <cstdint>

class BodyCollection;

// A query record of the kit: its second 32-bit word is the query's collision info.
struct CollisionQuery {
    uint32_t kind;
    uint32_t collisionInfo;
};

// The kit's base of reference-counted shared objects.
class RefCountedObject {
public:
    // The low 16 bits of the size-and-count word: the allocation size, or this for the class size.
    static constexpr uint32_t kClassSizeMarker = 0xffff;
    // What a new or copied object holds: the class size marker and one reference.
    static constexpr uint32_t kNewObjectWord = 0x1ffff;
    // Bits of a deleting destructor's flags.
    static constexpr uint32_t kDeleteFlag = 0x1;
    static constexpr uint32_t kKeepMemoryFlag = 0x4;

    RefCountedObject() = default;
    RefCountedObject(const RefCountedObject& other) : field(other.field) {}
    RefCountedObject& operator=(const RefCountedObject&) = delete;
    virtual ~RefCountedObject() = default;

    uint16_t AllocationSize() const { return static_cast<uint16_t>(sizeAndCount & 0xffff); }
    uint16_t ReferenceCount() const { return static_cast<uint16_t>(sizeAndCount >> 16); }

    // Destroys the object in place; with kDeleteFlag and without kKeepMemoryFlag its memory goes
    // back through the calling thread's memory router, by its allocation size (the class size
    // for the marker). The two plain kit classes of 32 and 24 bytes use A and B.
    static void DeletingDestructor(RefCountedObject* object, uint32_t flags, uint32_t classSize);
    static void DeletingDestructorA(RefCountedObject* object, uint32_t flags);
    static void DeletingDestructorB(RefCountedObject* object, uint32_t flags);
    static constexpr uint32_t kClassSizeA = 32;
    static constexpr uint32_t kClassSizeB = 24;

    uint64_t field = 0;
    uint32_t sizeAndCount = kNewObjectWord;
    uint8_t flag = 0;
};

// The kit's small 8-byte object: its deleting destructor follows the same flags.
struct SmallKitObject {
    uint64_t word;

    static void DeletingDestructor(SmallKitObject* object, uint32_t flags);
};

// What the kit's ray and shape queries ask of a filter.
class QueryCollisionFilter {
public:
    virtual ~QueryCollisionFilter() = default;
    virtual bool IsRayCastEnabled(const CollisionQuery* query, uint32_t bodyInfo) const = 0;
    virtual bool IsShapeCastEnabled(const CollisionQuery* query, uint32_t bodyInfo) const = 0;
};

// What the kit tells a filter about the collection it filters for.
class CollectionListener {
public:
    virtual ~CollectionListener() = default;
    virtual void OnCollectionAttached(const BodyCollection* collection) = 0;
    virtual void OnCollectionDetached(const BodyCollection* collection) = 0;
};

// The class record a kit object names itself by.
struct KitClassRecord {
    const char* name;
    uint32_t size;
};

struct KitClassRef {
    const void* object;
    const KitClassRecord* classRecord;
};

class CollisionFilter : public RefCountedObject, public QueryCollisionFilter, public CollectionListener {
public:
    // Whether two bodies with these collision infos may collide.
    virtual bool IsCollisionEnabled(const void* first, const void* second, uint32_t infoA,
                                    uint32_t infoB) const = 0;
    virtual bool IsCollisionEnabledWithBody(const void* first, const CollisionQuery* query,
                                            uint32_t bodyInfo) const = 0;
    // Keeps, in place and in order, the pair entries whose bodies may collide; returns how many.
    // A pair entry holds body A's index in the low 24 bits of its high word and body B's in the
    // low 24 bits of its low word.
    virtual int32_t FilterPairs(const BodyCollection* collection, uint64_t* pairs, int32_t count) const = 0;
    virtual KitClassRef* GetClassRef(KitClassRef* out) const = 0;
};

namespace CollisionPairs {
constexpr uint32_t kIndexMask = 0xffffff;
inline uint64_t Make(uint32_t indexA, uint32_t indexB) {
    return (uint64_t{indexA & kIndexMask} << 32) | (indexB & kIndexMask);
}
inline uint32_t IndexA(uint64_t pair) {
    return static_cast<uint32_t>(pair >> 32) & kIndexMask;
}
inline uint32_t IndexB(uint64_t pair) {
    return static_cast<uint32_t>(pair) & kIndexMask;
}
}  // namespace CollisionPairs

// The kit's installed filter: the game's, or null (every pair collides).
void InstallCollisionFilter(CollisionFilter* filter);
CollisionFilter* GetCollisionFilter();
