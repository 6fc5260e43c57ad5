// A unit's record buffer: its bytes and their count, grown in place where the allocator can (a
// large block is moved by remapping its pages, not copied), so that a long input line never
// needs room for two copies of itself. Used through the unit block by every record routine.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace omnidir {

class record_buffer {
  public:
    record_buffer() = default;
    ~record_buffer() { std::free(bytes_); }
    record_buffer(const record_buffer& other) { assign_bytes(other.bytes_, other.size_); }
    record_buffer(record_buffer&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    record_buffer& operator=(const record_buffer& other) {
        if (this != &other) {
            record_buffer copy(other);
            swap(copy);
        }
        return *this;
    }
    record_buffer& operator=(record_buffer&& other) noexcept {
        record_buffer taken(std::move(other));
        swap(taken);
        return *this;
    }

    char* data() { return bytes_; }
    const char* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    char& operator[](std::size_t i) { return bytes_[i]; }
    const char& operator[](std::size_t i) const { return bytes_[i]; }
    char* begin() { return bytes_; }
    char* end() { return bytes_ + size_; }

    // Enlarges the buffer to `size` bytes and leaves the new ones unwritten: false, with the buffer
    // unchanged, when the memory cannot be had. Never shrinks.
    bool grow_unfilled(std::size_t size) noexcept {
        if (size <= size_)
            return true;
        void* moved = std::realloc(bytes_, size);
        if (moved == nullptr)
            return false;
        bytes_ = static_cast<char*>(moved);
        size_ = size;
        return true;
    }
    // Enlarges the buffer to `size` bytes, the new ones set to `fill`; std::bad_alloc when the
    // memory cannot be had. Never shrinks.
    void resize(std::size_t size, char fill) {
        const std::size_t old = size_;
        if (!grow_unfilled(size))
            throw std::bad_alloc();
        if (size > old)
            std::memset(bytes_ + old, fill, size - old);
    }
    // `size` bytes, each set to `fill`; std::bad_alloc when the memory cannot be had.
    void assign(std::size_t size, char fill) {
        record_buffer fresh;
        fresh.resize(size, fill);
        swap(fresh);
    }

  private:
    void swap(record_buffer& other) noexcept {
        std::swap(bytes_, other.bytes_);
        std::swap(size_, other.size_);
    }
    void assign_bytes(const char* from, std::size_t size) {
        if (size == 0)
            return;
        bytes_ = static_cast<char*>(std::malloc(size));
        if (bytes_ == nullptr)
            throw std::bad_alloc();
        std::memcpy(bytes_, from, size);
        size_ = size;
    }

    char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace omnidir
