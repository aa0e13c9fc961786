/*
 * Runs systemFailure over a table of device kinds, operations and errno values, with the expected
 * codes written as plain numbers so that a changed constant fails here too.
 */
#include "recovery/device_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace talveron {
namespace {

TEST(SystemErrors, MapToTheirCodes) {
  // ENOENT stands here for three kinds because each answers differently: 53 for a file, 24 for a
  // printer, 0 for a modem.
  const struct {
    DeviceKind kind;
    const char* operation;
    int error;
    int code;
  } cases[] = {
      {DeviceKind::kFile, "open", ENOENT, 53},    {DeviceKind::kFile, "open", ENAMETOOLONG, 64},
      {DeviceKind::kFile, "open", EISDIR, 64},    {DeviceKind::kFile, "open", ENOTDIR, 64},
      {DeviceKind::kFile, "write", ENOSPC, 61},   {DeviceKind::kFile, "write", EDQUOT, 61},
      {DeviceKind::kFile, "open", EMFILE, 67},    {DeviceKind::kFile, "open", EACCES, 70},
      {DeviceKind::kFile, "open", EROFS, 70},     {DeviceKind::kFile, "read", EIO, 57},
      {DeviceKind::kFile, "open", ENXIO, 71},     {DeviceKind::kFile, "open", EBADF, 0},
      {DeviceKind::kPrinter, "open", ENOENT, 24}, {DeviceKind::kPrinter, "write", ENOSPC, 27},
      {DeviceKind::kPrinter, "write", EIO, 25},   {DeviceKind::kModem, "open", ENOENT, 0},
      {DeviceKind::kModem, "open", EACCES, 25},
  };
  for (const auto& c : cases) {
    // One target serves all rows, since the mapping never looks at it.
    EXPECT_EQ(systemFailure(c.kind, c.operation, "f", c.error).code, c.code)
        << c.operation << " " << c.error;
  }
}

}  // namespace
}  // namespace talveron
