/*
 * Turns the errno of a failed step into the DeviceError the recovery acts on: files go through an
 * errno table, while for printers and modems the operation counts too.
 */
#include "recovery/device_error.h"

#include <cerrno>

namespace talveron {

int fileErrorCode(int systemError) {
  switch (systemError) {
    case ENOENT:
      return kFileNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case ENOTDIR:
    case EILSEQ:
      return kBadFileName;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case EIO:
      return kDeviceIoError;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDiskNotReady;
    // An errno without a case, such as EBADF, gives 0, a code for which recoveryMessage finds
    // nothing.
    default:
      return 0;
  }
}

DeviceError systemFailure(DeviceKind kind, std::string_view operation, std::string_view target,
                          int systemError) {
  DeviceError error{0, std::string(operation), std::string(target), systemError, ""};
  switch (kind) {
    case DeviceKind::kFile:
      error.code = fileErrorCode(systemError);
      break;
    case DeviceKind::kPrinter:
      // A failed open is a timeout whatever the errno, so ENOENT gives 24 here but 53 for a file.
      // In other operations only ENOSPC is told apart, as out of paper.
      if (operation == "open") {
        error.code = kDeviceTimeout;
      } else {
        error.code = systemError == ENOSPC ? kOutOfPaper : kDeviceFault;
      }
      break;
    case DeviceKind::kModem:
      // A port that is not there ends the program; any other trouble is a device fault.
      error.code = (operation == "open" &&
                    (systemError == ENOENT || systemError == ENODEV || systemError == ENXIO))
                       ? 0
                       : kDeviceFault;
      break;
  }
  return error;
}

}  // namespace talveron
