#pragma once
// Base of the serializable model classes: run-time class information that
// lets the object archive write a class by name and create it again on load.

#include <cstdint>
#include <string>
#include <string_view>

class CArchive;
class CObject;

// Describes one serializable class: its name as written into files, the
// schema number written with it, and how to create an empty instance.
struct CRuntimeClass {
    const char* className;
    uint16_t schema;
    // A versionable class accepts any stored schema and reads the fields of
    // that schema; the others treat a different stored schema as an error.
    bool versionable;
    CObject* (*createObject)();

    // The registered class of this name, or null.
    static const CRuntimeClass* FromName(std::string_view name);
    // Registers a class; called by ZELK_IMPLEMENT_SERIAL at static construction.
    static void Register(const CRuntimeClass* cls);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return nullptr; }
    virtual void Serialize(CArchive& ar) { (void)ar; }

    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass() == cls; }
};

namespace zelk_detail {
struct ClassRegistrar {
    explicit ClassRegistrar(const CRuntimeClass* cls) { CRuntimeClass::Register(cls); }
};
}  // namespace zelk_detail

// In the class body: declares the class information and the factory.
#define ZELK_DECLARE_SERIAL(cls)                                                \
public:                                                                          \
    static const CRuntimeClass classInfo;                                        \
    static CObject* CreateObject();                                              \
    const CRuntimeClass* GetRuntimeClass() const override { return &classInfo; }

// In the source file: defines and registers the class information.
#define ZELK_IMPLEMENT_SERIAL(cls, schemaNumber, isVersionable)                 \
    CObject* cls::CreateObject() { return new cls; }                             \
    const CRuntimeClass cls::classInfo{#cls, (schemaNumber), (isVersionable),    \
                                       &cls::CreateObject};                      \
    static ::zelk_detail::ClassRegistrar s_registrar_##cls(&cls::classInfo);
