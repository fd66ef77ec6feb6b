#pragma once
// Run-time class information: a class's name, size, base and (for classes that
// can be created by name) its factory.

class CObject;

struct CRuntimeClass {
    const char* className;
    int objectSize;
    CObject* (*createObject)();  // null: not creatable by name
    const CRuntimeClass* baseClass;

    bool IsDerivedFrom(const CRuntimeClass* other) const {
        for (const CRuntimeClass* c = this; c; c = c->baseClass)
            if (c == other) return true;
        return false;
    }
    CObject* CreateObject() const { return createObject ? createObject() : nullptr; }
};

class CObject {
public:
    virtual ~CObject() = default;
    static const CRuntimeClass classCObject;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    bool IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }
};
