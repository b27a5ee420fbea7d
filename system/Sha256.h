#pragma once
// SHA-256, for telling whether a file is still the one a change was computed
// from, and for checking what a quarantine saved.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class Sha256 {
public:
    Sha256() noexcept;
    void Add(std::span<const std::uint8_t> bytes) noexcept;
    std::array<std::uint8_t, 32> Finish() noexcept;

    // The digest of the bytes as 64 lower-case hexadecimal digits.
    static std::string Hex(std::span<const std::uint8_t> bytes);

private:
    void Block(const std::uint8_t* block) noexcept;
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};
