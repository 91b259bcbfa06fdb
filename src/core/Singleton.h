#pragma once

#include <cassert>

// Base of the process-wide managers: one instance per class, registered by its constructor.
template <typename T>
class cSingleton
{
public:
    cSingleton()
    {
        assert(!ms_Singleton);
        ms_Singleton = this;
    }

    ~cSingleton()
    {
        assert(ms_Singleton);
        ms_Singleton = nullptr;
    }

    cSingleton(const cSingleton&) = delete;
    cSingleton& operator=(const cSingleton&) = delete;

    static T& GetSingleton()
    {
        assert(ms_Singleton);
        return *static_cast<T*>(ms_Singleton);
    }

    static T* GetSingletonPtr() { return static_cast<T*>(ms_Singleton); }

protected:
    // Kept as the base: the derived object is not built yet when the base registers it, so the
    // downcast waits until the instance is asked for.
    static inline cSingleton* ms_Singleton = nullptr;
};
