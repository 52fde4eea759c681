#pragma once

#include "engine/graphics/resources/aResource.h"

#include <cstddef>
#include <memory>
#include <type_traits>

namespace vorn
{

// A resource kept by an object beyond one call: a pointer that also holds a
// share of the object's ownership when the object is owned by shared pointers
// (as everything the resource manager hands out is), so deleting its group
// cannot free it under its holder. An object owned otherwise (a member, a
// local) is pointed at as before: its owner keeps it.
//
// It reads like the plain pointer it replaces (T* converts both ways), so a
// holder only changes the type of its member.
template <class T>
class aResHold
{
public:
    aResHold() = default;
    aResHold(std::nullptr_t) {}
    aResHold(T* const resource) : m_held(PShare(resource)) {}

    aResHold& operator=(T* const resource)
    {
        // The new share first: the old one may be the last of the same object.
        std::shared_ptr<T> held = PShare(resource);
        m_held.swap(held);
        return *this;
    }
    aResHold& operator=(std::nullptr_t)
    {
        m_held.reset();
        return *this;
    }

    T* get() const { return m_held.get(); }
    operator T*() const { return m_held.get(); }
    T* operator->() const { return m_held.get(); }
    T& operator*() const { return *m_held; }

private:
    static std::shared_ptr<T> PShare(T* const resource)
    {
        if (resource == nullptr)
            return nullptr;
        static_assert(std::is_base_of<aResource, std::remove_const_t<T>>::value, "aResHold holds resources");
        const aResource* const base = resource;
        std::shared_ptr<const aResource> owner = base->weak_from_this().lock();
        // Aliasing: the owner's count, the pointer as given. Without an owner
        // the empty count keeps nothing alive, as the plain pointer did.
        return owner ? std::shared_ptr<T>(owner, resource) : std::shared_ptr<T>(std::shared_ptr<T>(), resource);
    }

    std::shared_ptr<T> m_held;
};

} // namespace vorn
