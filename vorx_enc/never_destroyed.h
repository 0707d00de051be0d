#ifndef VORX_ENC_NEVER_DESTROYED_H
#define VORX_ENC_NEVER_DESTROYED_H

#include <new>
#include <utility>

namespace vorx {

// A process-wide object that is built on first use and never destroyed: no
// static destructor of the library runs at exit or at a DLL's detach, when
// the threads that use it may still run or may already be gone. It lives in
// static storage, so it is no leak to a memory checker either.
template <typename T>
class NeverDestroyed {
public:
    template <typename... Args>
    explicit NeverDestroyed(Args&&... args) {
        new (storage_) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace vorx

#endif
