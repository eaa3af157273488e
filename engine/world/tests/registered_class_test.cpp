/*
 * Checks how classes file their descriptors in the type registry and how a cast uses the result.
 * Asking a class for its descriptor files it on the first call, along with its parent. Once the
 * registry is built, each object is given the type record of its class, and the cast follows that
 * record to decide whether the object belongs to the wanted class or to one beneath it.
 */
#include "engine/world/registered_class.h"

#include <gtest/gtest.h>

#include "engine/core/name_hash.h"

namespace {

// A root, a class beneath it and one beside it; the child files its parent first.
class FacedRoot : public WorldEntity {
public:
    static ClassDescriptor* Descriptor() {
        return FiledDescriptor<FacedRoot>({HashTypeName("FacedRoot"), kWorldEntityTypeHash, nullptr, 7});
    }
};

class FacedChild : public FacedRoot {
public:
    // Naming FacedRoot as the second template argument is what links the two classes, so that
    // filing the child also files the root.
    static ClassDescriptor* Descriptor() {
        return FiledDescriptor<FacedChild, FacedRoot>(
            {HashTypeName("FacedChild"), HashTypeName("FacedRoot"), nullptr, 0});
    }
};

class FacedOther : public WorldEntity {
public:
    static ClassDescriptor* Descriptor() {
        return FiledDescriptor<FacedOther>({HashTypeName("FacedOther"), kWorldEntityTypeHash, nullptr, 0});
    }
};

TEST(RegisteredClass, TheDescriptorIsFiledOnceUnderItsFilingWithItsParentFiledFirst) {
    WorldEntity::Descriptor();
    ClassDescriptor* child = FacedChild::Descriptor();
    EXPECT_EQ(FacedChild::Descriptor(), child) << "one descriptor, filed on the first call";
    // The lookup by hash comes before this test calls FacedRoot::Descriptor() itself, so the root
    // has to be there through the child's filing.
    ClassDescriptor* root = TypeRegistry::Find(HashTypeName("FacedRoot"));
    ASSERT_NE(root, nullptr) << "asking for the child filed its parent";
    EXPECT_EQ(root, FacedRoot::Descriptor());
    EXPECT_EQ(TypeRegistry::Find(HashTypeName("FacedChild")), child);
    EXPECT_EQ(child->parentHash, HashTypeName("FacedRoot"));
    EXPECT_EQ(root->registrationWord, 7u);
    EXPECT_TRUE(child->registered);
}

TEST(RegisteredClass, TheCastAnswersObjectsOfTheClassAndItsChildrenOnly) {
    FacedRoot::Descriptor();
    FacedChild::Descriptor();
    FacedOther::Descriptor();
    // Build runs once all three classes are filed, and the records are fetched only after it.
    TypeRegistry::Build();
    FacedRoot root;
    root.typeRecord = TypeRegistry::RecordOf(FacedRoot::Descriptor());
    FacedChild child;
    child.typeRecord = TypeRegistry::RecordOf(FacedChild::Descriptor());
    FacedOther other;
    other.typeRecord = TypeRegistry::RecordOf(FacedOther::Descriptor());
    WorldEntity untyped;
    // Without a type record the cast has nothing to go by and must answer null, just as it does
    // for a null entity.
    untyped.typeRecord = nullptr;

    // Casting to WorldEntity first hides the static type, so the answer has to come from the
    // object's type record.
    EXPECT_EQ(CastByClass<FacedRoot>(static_cast<WorldEntity*>(&root), FacedRoot::Descriptor()), &root);
    EXPECT_EQ(CastByClass<FacedRoot>(static_cast<WorldEntity*>(&child), FacedRoot::Descriptor()), &child);
    EXPECT_EQ(CastByClass<FacedChild>(static_cast<WorldEntity*>(&root), FacedChild::Descriptor()), nullptr);
    EXPECT_EQ(CastByClass<FacedRoot>(static_cast<WorldEntity*>(&other), FacedRoot::Descriptor()), nullptr);
    EXPECT_EQ(CastByClass<FacedRoot>(&untyped, FacedRoot::Descriptor()), nullptr);
    EXPECT_EQ(CastByClass<FacedRoot>(static_cast<WorldEntity*>(nullptr), FacedRoot::Descriptor()), nullptr);
}

}  // namespace
