#include "encoding/byte_map.h"

#include <cstring>

namespace talveron {
namespace {

// Sixteen bytes, added and compared lane by lane (GCC and Clang vector extensions).
using Lanes = uint8_t __attribute__((vector_size(16)));

}  // namespace

void shiftBytes(ByteShift shift, char* bytes, std::size_t count) {
  std::size_t i = 0;
  for (; i + sizeof(Lanes) <= count; i += sizeof(Lanes)) {
    Lanes lanes;
    std::memcpy(&lanes, bytes + i, sizeof lanes);
    // A comparison gives -1 in each lane where it holds: subtracting it adds the carry.
    lanes = lanes + shift.add - reinterpret_cast<Lanes>(lanes >= shift.carryFrom);
    std::memcpy(bytes + i, &lanes, sizeof lanes);
  }
  for (; i < count; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    bytes[i] = static_cast<char>(byte + shift.add + (byte >= shift.carryFrom ? 1 : 0));
  }
}

}  // namespace talveron
