#pragma once

#include <map>
#include <string>

namespace vorn::Templates
{

// One registry per class family (the root derives from aObjFactory<Root>): type
// name -> {create, clone}. Registration is explicit (each layer has one function
// that registers its classes); the first registration of a name wins.
template <class Root>
class aObjFactory
{
public:
    using CreateFn = Root* (*)();
    using CloneFn = Root* (*)(const Root*);

    struct FactoryEntry
    {
        CreateFn create = nullptr;
        CloneFn clone = nullptr;
    };

    // Plain byte order: names match case-sensitively.
    using Registry = std::map<std::string, FactoryEntry>;

    static Registry& GetRegistry()
    {
        static Registry registry;
        return registry;
    }

    static bool IsRegistered(const std::string& name) { return GetRegistry().count(name) != 0; }

    // Null for a name that is not registered; the caller owns the object.
    static Root* Create(const std::string& name)
    {
        const auto it = GetRegistry().find(name);
        return it == GetRegistry().end() ? nullptr : it->second.create();
    }

    // A copy made by the class the source reports; null when that name is not
    // registered (or there is no source).
    static Root* Clone(const Root* source)
    {
        if (source == nullptr)
            return nullptr;
        const auto it = GetRegistry().find(source->GetTypeName());
        return it == GetRegistry().end() ? nullptr : it->second.clone(source);
    }

    // False (and the registry unchanged) when the name is already taken.
    template <class T>
    static bool RegisterClass()
    {
        return GetRegistry().emplace(T::ClassTypeName(), FactoryEntry{&T::CreateInstance, &T::CloneInstance}).second;
    }
};

} // namespace vorn::Templates

// The members every registered class of a family declares: its type name, the
// override that reports it, and the create and clone callbacks. The clone
// downcast is checked (std::bad_cast when the source is not of this class).
#define VORN_FACTORY_CLASS(Class, Root, Name)                                                                 \
public:                                                                                                      \
    static const std::string& ClassTypeName()                                                                \
    {                                                                                                        \
        static const std::string name(Name);                                                                 \
        return name;                                                                                         \
    }                                                                                                        \
    const std::string& GetTypeName() const override { return ClassTypeName(); }                            \
    static Root* CreateInstance() { return new Class(); }                                                    \
    static Root* CloneInstance(const Root* source) { return new Class(dynamic_cast<const Class&>(*source)); } \
    static bool RegisterInFactory() { return Root::template RegisterClass<Class>(); }

// The root of a family: its type name and the virtual GetTypeName that every
// member overrides. For a root whose own name is never registered (it may be
// abstract); objects of the root class then cannot be cloned.
#define VORN_FACTORY_ROOT(Root, Name)                                                                         \
public:                                                                                                      \
    static const std::string& ClassTypeName()                                                                \
    {                                                                                                        \
        static const std::string name(Name);                                                                 \
        return name;                                                                                         \
    }                                                                                                        \
    virtual const std::string& GetTypeName() const { return ClassTypeName(); }

// A root that is itself made by name: as above, plus its create and clone
// callbacks (the clone copies without a cast) and its registration.
#define VORN_FACTORY_ROOT_REGISTERED(Root, Name)                                                              \
    VORN_FACTORY_ROOT(Root, Name)                                                                             \
    static Root* CreateInstance() { return new Root(); }                                                     \
    static Root* CloneInstance(const Root* source) { return new Root(*source); }                             \
    static bool RegisterInFactory() { return Root::template RegisterClass<Root>(); }
