// CBaseObject — the reference count every kit object carries (views, bitmaps, menu entries, fonts), and
// the release pool that keeps objects released during an event alive until that event has returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace velto
{

/// Reference-counted kit object: made with one reference, destroyed when the last one is forgotten.
/// Kit objects live on the thread that opens, idles and closes their editor; the count itself is atomic,
/// because bitmaps are shared through a process-wide cache by editors that hosts create on several threads.
/// [control]
class CBaseObject
{
public:
    CBaseObject() = default;
    virtual ~CBaseObject() = default;
    CBaseObject(const CBaseObject&) : CBaseObject() {}
    CBaseObject& operator=(const CBaseObject&) { return *this; }

    void remember() { references_.fetch_add(1, std::memory_order_relaxed); }
    /// Drops one reference; the object goes with the last one, or at the end of the running event when
    /// that event holds it (see ReleasePool).
    void forget();
    int32_t getNbReference() const { return references_.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> references_{1};
};

/// While a scope is open on this thread, releases that would destroy an object are held back and done when
/// the outermost scope closes: a view removed or a menu emptied from inside its own callback stays valid
/// until the event that runs that callback has returned. [control]
class ReleasePool
{
public:
    ReleasePool();
    ~ReleasePool();
    ReleasePool(const ReleasePool&) = delete;
    ReleasePool& operator=(const ReleasePool&) = delete;

    /// True while a scope is open on this thread.
    static bool active();

private:
    friend class CBaseObject;
    static void hold(CBaseObject* object);
};

/// Owning pointer to a kit object: holds one reference.
template <typename T> class SharedPointer
{
public:
    SharedPointer() = default;
    /// Takes a new reference on object.
    explicit SharedPointer(T* object) : object_(object)
    {
        if (object_)
            object_->remember();
    }
    SharedPointer(const SharedPointer& other) : SharedPointer(other.object_) {}
    SharedPointer(SharedPointer&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    SharedPointer& operator=(SharedPointer other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~SharedPointer()
    {
        if (object_)
            object_->forget();
    }

    /// Wraps an object whose first reference the caller hands over.
    static SharedPointer adopt(T* object)
    {
        SharedPointer pointer;
        pointer.object_ = object;
        return pointer;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

/// Makes a kit object held by the returned pointer alone.
template <typename T, typename... Args> SharedPointer<T> makeOwned(Args&&... args)
{
    return SharedPointer<T>::adopt(new T(std::forward<Args>(args)...));
}

} // namespace velto
