// A fixed ring of values, for event queues that must not allocate as they fill.
#pragma once

#include <array>
#include <cstddef>

namespace platform {

// A push onto a full ring is refused.
template <typename T, std::size_t N> class Ring {
  public:
    bool push(const T& v) {
        if (count_ == N) return false;
        items_[(head_ + count_) % N] = v;
        ++count_;
        return true;
    }
    bool pop(T& v) {
        if (count_ == 0) return false;
        v = items_[head_];
        head_ = (head_ + 1) % N;
        --count_;
        return true;
    }
    bool peek(T& v) const {
        if (count_ == 0) return false;
        v = items_[head_];
        return true;
    }
    T* back() { return count_ == 0 ? nullptr : &items_[(head_ + count_ - 1) % N]; }
    std::size_t size() const { return count_; }
    bool full() const { return count_ == N; }
    T& at(std::size_t i) { return items_[(head_ + i) % N]; }
    const T& at(std::size_t i) const { return items_[(head_ + i) % N]; }
    void clear() { head_ = count_ = 0; }

  private:
    std::array<T, N> items_{};
    std::size_t head_ = 0, count_ = 0;
};

} // namespace platform
