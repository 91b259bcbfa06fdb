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
        ms_Singleton = static_cast<T*>(this);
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
        return *ms_Singleton;
    }

    static T* GetSingletonPtr() { return ms_Singleton; }

protected:
    static inline T* ms_Singleton = nullptr;
};
