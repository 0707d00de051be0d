#ifndef VORX_ENC_PLAIN_ALLOCATION_H
#define VORX_ENC_PLAIN_ALLOCATION_H

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

// Memory for the library's objects, straight from the C library. Nothing of
// the library may throw (see bounded_vector.h), and operator new cannot be
// asked without a throw: libstdc++'s non-throwing form calls the throwing
// one and catches what it throws, which is the very first throw that a
// thread without memory cannot survive.
namespace vorx {

// A new T, or null when there is no memory for it.
template <typename T, typename... Args>
T* makePlain(Args&&... args) {
    void* room = std::malloc(sizeof(T));
    return room == nullptr ? nullptr : new (room) T(std::forward<Args>(args)...);
}

template <typename T>
void destroyPlain(T* made) {
    if (made == nullptr) return;
    made->~T();
    std::free(made);
}

struct PlainDelete {
    template <typename T>
    void operator()(T* made) const {
        destroyPlain(made);
    }
};

// Owns what makePlain made.
template <typename T>
using PlainPtr = std::unique_ptr<T, PlainDelete>;

// Room for `count` values of a plain type, uninitialised, or null.
template <typename T>
T* allocatePlain(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) return nullptr;
    return static_cast<T*>(std::malloc(count * sizeof(T)));
}

struct FreePlain {
    void operator()(void* room) const { std::free(room); }
};

}  // namespace vorx

#endif
