#pragma once

namespace vorn
{

// A service reached through one static instance pointer: the constructor stores
// it, the destructor clears it. Callers treat a null instance as an absent service.
template <class T>
class aSingleton
{
public:
    // The downcast happens here, on a finished object, not in the constructor,
    // where the object is not yet a T.
    static T* GetInstance() { return static_cast<T*>(s_instance); }

protected:
    aSingleton() { s_instance = this; }
    ~aSingleton()
    {
        if (s_instance == this)
            s_instance = nullptr;
    }
    aSingleton(const aSingleton&) = delete;
    aSingleton& operator=(const aSingleton&) = delete;

private:
    static inline aSingleton* s_instance = nullptr;
};

} // namespace vorn
