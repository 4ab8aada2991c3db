// Unsigned integers stored little-endian byte by byte, so that a record made
// of them has the file's byte layout in memory on any host. They convert
// implicitly to and from the plain integer.
#pragma once

#include <cstdint>

struct __attribute__((packed)) LeU16 {
  std::uint8_t Bytes[2] = {};

  constexpr LeU16() = default;
  constexpr LeU16(std::uint16_t value)  // NOLINT: implicit by design
      : Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)} {}
  constexpr operator std::uint16_t() const {
    return static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8));
  }
};

struct __attribute__((packed)) LeU32 {
  std::uint8_t Bytes[4] = {};

  constexpr LeU32() = default;
  constexpr LeU32(std::uint32_t value)  // NOLINT: implicit by design
      : Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)} {}
  constexpr operator std::uint32_t() const {
    return static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8) |
           (static_cast<std::uint32_t>(Bytes[2]) << 16) | (static_cast<std::uint32_t>(Bytes[3]) << 24);
  }
};

static_assert(sizeof(LeU16) == 2 && alignof(LeU16) == 1);
static_assert(sizeof(LeU32) == 4 && alignof(LeU32) == 1);
