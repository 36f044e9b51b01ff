#pragma once

#include <utility>

namespace tarnwick {

// A Windows handle that is closed when the object goes. INVALID_HANDLE_VALUE, which CreateFileW returns on failure, is
// kept as no handle at all.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(void* handle);
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }

    void* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    void Reset() { Close(); }
    // Closes now; false when the close failed.
    bool Close();

private:
    void* handle_ = nullptr;
};

} // namespace tarnwick
