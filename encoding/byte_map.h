// The byte shift between MDX.DAT and MDX.ENC. Every byte is moved up (encoding) or down
// (decoding) by the code of the password's first character, modulo 255, not 256: an encoded byte
// is never 0, and a data byte 255 encodes like a data byte 0. Files encoded by any program that
// follows this rule decode alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talveron {

// E: the encoded byte of data byte `c`, for the shift `p` (1 to 255). Its values run from 1 to 255.
constexpr uint8_t encodeByte(uint8_t c, uint8_t p) {
  const int sum = c + p;
  return static_cast<uint8_t>(sum <= 255 ? sum : sum - 255);
}

// D: the data byte of encoded byte `e`, for the shift `p`. Its values run from 0 to 254, and
// decodeByte(encodeByte(c, p), p) == c for every c from 0 to 254.
constexpr uint8_t decodeByte(uint8_t e, uint8_t p) {
  const int difference = e - p;
  return static_cast<uint8_t>(difference >= 0 ? difference : difference + 255);
}

// Both maps are a shift with one wrap point: add `add` to the byte, and one more from the byte
// `carryFrom` upward, all modulo 256. Encoding adds p, and one more from 256 - p up, which is E;
// decoding adds 255 - p, and one more from p up, which is D. Written this way a block is mapped
// sixteen bytes at a time.
struct ByteShift {
  uint8_t add;
  uint8_t carryFrom;
};

constexpr ByteShift encodeShift(uint8_t p) {
  return {p, static_cast<uint8_t>(256 - p)};
}
constexpr ByteShift decodeShift(uint8_t p) {
  return {static_cast<uint8_t>(255 - p), p};
}

// Maps every byte of a block in place.
void shiftBytes(ByteShift shift, char* bytes, std::size_t count);

}  // namespace talveron
