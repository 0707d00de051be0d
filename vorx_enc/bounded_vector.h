#ifndef VORX_ENC_BOUNDED_VECTOR_H
#define VORX_ENC_BOUNDED_VECTOR_H

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace vorx {

// A vector whose room is taken once, by reserve(), which reports a failure
// instead of throwing; nothing else allocates, so nothing else can fail for
// memory. The library holds all its growing data in these: no code of it
// may throw, for the first throw on a thread makes the C++ runtime allocate
// its per-thread data, and a process that has none left then ends at once.
// (std::vector reports a failed reservation only by throwing.)
template <typename T>
class BoundedVector {
    static_assert(std::is_nothrow_move_constructible<T>::value, "elements move without throwing");
    static_assert(std::is_nothrow_default_constructible<T>::value, "elements are made without throwing");

public:
    BoundedVector() = default;
    ~BoundedVector() { release(); }
    BoundedVector(const BoundedVector&) = delete;
    BoundedVector& operator=(const BoundedVector&) = delete;
    BoundedVector(BoundedVector&& other) noexcept { swap(other); }
    BoundedVector& operator=(BoundedVector&& other) noexcept {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }

    // Room for `count` elements in all, the present ones kept; false, and
    // nothing changed, when there is no memory for it.
    [[nodiscard]] bool reserve(std::size_t count) noexcept {
        if (count <= capacity_) return true;
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) return false;
        // From the C library: see plain_allocation.h.
        T* room = static_cast<T*>(std::malloc(count * sizeof(T)));
        if (room == nullptr) return false;
        for (std::size_t i = 0; i < size_; ++i) {
            new (room + i) T(std::move(items_[i]));
            items_[i].~T();
        }
        std::free(items_);
        items_ = room;
        capacity_ = count;
        return true;
    }

    // False, and nothing added, when the room is used up.
    [[nodiscard]] bool push_back(T&& item) noexcept {
        if (size_ == capacity_) return false;
        new (items_ + size_) T(std::move(item));
        ++size_;
        return true;
    }
    // Copies of `count` items at the end; false, and nothing added, when
    // they do not all fit.
    [[nodiscard]] bool append(const T* from, std::size_t count) noexcept {
        static_assert(std::is_trivially_copyable<T>::value, "only plain values are copied in");
        if (count > capacity_ - size_) return false;
        for (std::size_t i = 0; i < count; ++i) new (items_ + size_ + i) T(from[i]);
        size_ += count;
        return true;
    }
    // Grows to `count` default elements, within the room; false beyond it.
    [[nodiscard]] bool resize(std::size_t count) noexcept {
        if (count > capacity_) return false;
        while (size_ > count) items_[--size_].~T();
        while (size_ < count) new (items_ + size_++) T();
        return true;
    }
    // Drops the first `count` elements, the rest moved to the front.
    void eraseFront(std::size_t count) noexcept {
        if (count > size_) count = size_;
        for (std::size_t i = count; i < size_; ++i) items_[i - count] = std::move(items_[i]);
        while (count-- > 0) items_[--size_].~T();
    }
    void pop_back() noexcept { items_[--size_].~T(); }
    void clear() noexcept {
        while (size_ > 0) pop_back();
    }
    void swap(BoundedVector& other) noexcept {
        std::swap(items_, other.items_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    T* data() noexcept { return items_; }
    const T* data() const noexcept { return items_; }
    T* begin() noexcept { return items_; }
    T* end() noexcept { return items_ + size_; }
    const T* begin() const noexcept { return items_; }
    const T* end() const noexcept { return items_ + size_; }
    T& operator[](std::size_t i) noexcept { return items_[i]; }
    const T& operator[](std::size_t i) const noexcept { return items_[i]; }
    T& back() noexcept { return items_[size_ - 1]; }
    const T& back() const noexcept { return items_[size_ - 1]; }

private:
    void release() noexcept {
        clear();
        std::free(items_);
        items_ = nullptr;
        capacity_ = 0;
    }

    T* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace vorx

#endif
