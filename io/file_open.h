// How the program opens the files it keeps: never blocking, and only regular files, so a FIFO, a
// directory or a device under a data file's name is a bad file name instead of a hang.
#pragma once

#include <string>

#include "io/os.h"

namespace talveron {

// Opens a regular file (O_NONBLOCK and O_NOCTTY are added); -1 with errno set on failure, EISDIR
// or EINVAL for something that is not a regular file.
int openRegular(Os& os, const std::string& path, int flags, mode_t mode = 0);

// The file a path ends at once every symbolic link on its last part is followed, so a rewrite
// replaces the link's target and keeps the link. A dangling link gives the file it would name.
std::string followLinks(Os& os, const std::string& path);

// The directory a file is in, for flushing it after a rename ("." for a bare name).
std::string directoryOf(const std::string& path);

// Makes the directory's entries durable (after a rename, before a deletion); -1 with errno set.
int syncDirectory(Os& os, const std::string& directory);

// Throws the device error of a failed file call; errno is the system error.
[[noreturn]] void failFile(std::string_view operation, const std::string& target);

}  // namespace talveron
