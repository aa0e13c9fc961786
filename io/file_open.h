// Small steps every file operation shares: the directory a file is in, writing a whole block,
// flushing a directory, and turning a failed call into the device error of the step.
#pragma once

#include <string>
#include <string_view>

#include "io/os.h"

namespace talveron {

// The directory a file is in, for flushing it after a rename ("." for a bare name).
std::string directoryOf(const std::string& path);

// The last part of a path: the file's own name.
std::string baseName(const std::string& path);

// A directory as a path with no empty or "." parts, so that "./", "" and "a//b/" name the
// directories "." and "a/b" name: two names of one directory written differently compare equal.
std::string normalDirectory(std::string_view directory);

// Writes all of `bytes` at `offset` of the file `fd`, a short write continued where it stopped;
// -1 with errno set when a write fails.
int writeAllAt(Os& os, int fd, std::string_view bytes, off_t offset);

// Makes the directory's entries durable (after a rename, before a deletion); -1 with errno set.
int syncDirectory(Os& os, const std::string& directory);

// Throws the device error of a failed file call. `systemError` is the errno of the call that
// failed, taken right after it, before any clean-up can change it.
[[noreturn]] void failFile(std::string_view operation, const std::string& target, int systemError);

}  // namespace talveron
