#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <utility>

namespace voxlet {

// A first-in, first-out buffer of at most N values whose room is part of the object, so adding
// and removing never allocates. It has the members a Boost.Asio channel asks of its buffer.
template <typename T, std::size_t N> class FixedRing {
public:
    FixedRing() = default;
    FixedRing(FixedRing&& other) noexcept { take_all(other); }
    FixedRing& operator=(FixedRing&& other) noexcept {
        if (this != &other) {
            clear();
            take_all(other);
        }
        return *this;
    }
    FixedRing(const FixedRing&) = delete;
    FixedRing& operator=(const FixedRing&) = delete;
    ~FixedRing() = default;

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }

    void push_back(T value) {
        if (m_size == N) {
            // The channel never holds more than the room it was made with.
            throw std::length_error("FixedRing is full");
        }
        m_slots[(m_first + m_size) % N].emplace(std::move(value));
        ++m_size;
    }
    T& front() { return *m_slots[m_first]; }
    void pop_front() {
        m_slots[m_first].reset();
        m_first = (m_first + 1) % N;
        --m_size;
    }
    void clear() {
        while (!empty()) {
            pop_front();
        }
    }

private:
    void take_all(FixedRing& other) {
        while (!other.empty()) {
            push_back(std::move(other.front()));
            other.pop_front();
        }
    }

    std::array<std::optional<T>, N> m_slots;
    std::size_t m_first = 0;
    std::size_t m_size = 0;
};

} // namespace voxlet
