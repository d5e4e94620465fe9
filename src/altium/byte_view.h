// Little-endian field reads out of a record payload held as a slice of a
// stream buffer. Every read is bounds-checked in 64-bit arithmetic and reads
// as 0 when the field would run past the end, so a decoder that forgets a
// length check still cannot read outside its payload.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace velk::altium {

// True when `size` bytes starting at `offset` lie inside a text of `length`
// bytes; no arithmetic can overflow (offsets and sizes are at most 2^33).
inline bool fits(uint64_t offset, uint64_t size, uint64_t length) {
  return offset <= length && size <= length - offset;
}

template <typename T>
struct UnsignedOfSize;
template <>
struct UnsignedOfSize<uint8_t> {
  using type = uint8_t;
};
template <>
struct UnsignedOfSize<uint16_t> {
  using type = uint16_t;
};
template <>
struct UnsignedOfSize<uint32_t> {
  using type = uint32_t;
};
template <>
struct UnsignedOfSize<int32_t> {
  using type = uint32_t;
};
template <>
struct UnsignedOfSize<double> {
  using type = uint64_t;
};

// The little-endian value of type T at `offset`; T{} when it does not fit.
template <typename T>
T read_le(std::string_view bytes, uint64_t offset) {
  using U = typename UnsignedOfSize<T>::type;
  static_assert(sizeof(U) == sizeof(T));
  if (!fits(offset, sizeof(T), bytes.size())) return T{};
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, bytes.data() + offset, sizeof(T));
  U bits = 0;
  for (size_t i = sizeof(T); i-- > 0;) {
    bits = static_cast<U>((static_cast<uint64_t>(bits) << 8) | raw[i]);
  }
  T value;
  std::memcpy(&value, &bits, sizeof(T));
  return value;
}

inline uint8_t read_u8(std::string_view b, uint64_t off) {
  return read_le<uint8_t>(b, off);
}
inline uint16_t read_u16(std::string_view b, uint64_t off) {
  return read_le<uint16_t>(b, off);
}
inline uint32_t read_u32(std::string_view b, uint64_t off) {
  return read_le<uint32_t>(b, off);
}
inline int32_t read_i32(std::string_view b, uint64_t off) {
  return read_le<int32_t>(b, off);
}
inline double read_f64(std::string_view b, uint64_t off) {
  return read_le<double>(b, off);
}

}  // namespace velk::altium
