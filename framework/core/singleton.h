// Singleton: the framework's managers are one object each, reached through
// the static instance of their Singleton base. The object registers itself
// while it is built; Destroy deletes it and forgets it.
#pragma once

#include <cstdlib>

// What the framework tick sees of a singleton: the per-tick update.
class SingletonBase {
public:
    virtual ~SingletonBase() {}
    // Per-tick work; nothing by default.
    virtual void Update() {}
};

template <class T>
class Singleton : public SingletonBase {
public:
    // The framework tick's update-list entry: an idle entry is skipped.
    struct SingletonUpdate {
        bool idle;
        SingletonBase* singleton;
    };

    // Null until the object is built and after Destroy.
    static inline T* m_instance = nullptr;

    // Deletes the object once; a second call does nothing. The instance is
    // cleared first, so code run by the destructor no longer reaches it.
    static void Destroy()
    {
        T* object = m_instance;
        if (!object)
            return;
        m_instance = nullptr;
        delete object;
    }

protected:
    // The pointer to the whole object is only stored here, never used before
    // the object is complete; the sanitizer's check of the downcast would
    // look at a T that is still being built.
    __attribute__((no_sanitize("vptr"))) Singleton() { m_instance = static_cast<T*>(this); }
    // Destructors leave the instance alone; Destroy clears it.
    ~Singleton() override {}
};

// Makes the singleton unless it exists (an existing one is reused) and, when
// it made it, has its Destroy run at process exit.
template <class T>
T* CreateSingleton()
{
    if (!Singleton<T>::m_instance) {
        new T();
        std::atexit(&Singleton<T>::Destroy);
    }
    return Singleton<T>::m_instance;
}
