// Appending to a data file, all or nothing. The bytes are kept until the close (in memory while
// they are few, in a temporary file of their own past that: see StagedBytes), then written in
// one step after the data: when any part of that step fails, the file is cut back to the length
// it had when it was opened before the message is shown, and after the recovery the whole append
// is written again from that length, so a card is never written twice. Until all of it is on the
// disk, a Ctrl+Z stands in place of its first byte, so a reader that takes no lock sees the data
// end there: the file as it was, or with the whole append, never a part of it. A file that is
// dropped without being closed is left as it was; one that this append created is removed.
//
// The data is read once as the file is opened, through a scan that the caller gives (the card
// format is not known here): it tells what must go before the new bytes, and where it stops is
// the end of the data. A file holding a Ctrl+Z is never written in place: the append is a rewrite
// that puts the new bytes at the Ctrl+Z and keeps what follows it, or drops it when the Ctrl+Z
// is in the last 128 bytes (a mark at the end, written over). A fresh line is started when the
// data does not end in one.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/channel.h"
#include "io/input_file.h"
#include "io/menu_choice.h"
#include "io/staged_bytes.h"
#include "io/trusted_path.h"

namespace talveron {

class AppendFile : public Channel {
 public:
  // Reads the data from its start and returns the bytes that go before the first byte written
  // (what completes a card that the data leaves unfinished). It reads up to the end of the data,
  // the first Ctrl+Z or the end of the file; whatever it leaves unread, the append reads on.
  using DataScan = std::function<std::string(InputFile& data)>;

  // Opens (or creates, 0600) the file, locks it for the rest of the menu choice and scans it, as
  // one step. Without a scan nothing goes before the new bytes but a line end.
  static std::unique_ptr<AppendFile> open(MenuChoice& choice, const std::string& path,
                                          DataScan scan = {});
  ~AppendFile() override;

  void write(std::string_view bytes) { added_.append(bytes); }
  // Writes the append and makes it durable.
  void close() override;
  // The file's name as opened (a name typed at a NEW FILE NAME message included).
  const std::string& path() const { return path_; }

 private:
  AppendFile(MenuChoice& choice, std::string file, DataScan scan);
  // Opens the file under `name`, learning whether this open created it; throws the device error
  // of a failure.
  void openFile(const std::string& name);
  // Learns the file's length and where its data ends; the descriptor is fresh, at the start.
  void measure();
  // Makes the file under `name` ready for an append at its measured length: opened and measured
  // the first time, cut back to that length where an earlier attempt could not do it.
  void prepare(const std::string& name);
  // The append in place, as the one step the recovery runs again after a failure (with
  // prepare() before it, at the name the file goes by then).
  void appendInPlace();
  // Cuts the file back to its measured length; 0, or the errno of the failure.
  int cutBack();
  // Writes all of `bytes` at `at`; 0, or the errno of the failure.
  int writeAt(std::string_view bytes, off_t at);
  // Makes what was written durable; 0, or the errno of the failure.
  int flush();
  void appendByRewrite();
  void release();
  void removeCreated();
  // What goes before the bytes written: a line end and the scan's lead-in.
  std::string leadIn() const;
  [[noreturn]] void fail(std::string_view operation, int error);

  MenuChoice& choice_;
  Os& os_;
  std::string file_;  // the name the menu choice knows the file by
  DataScan scan_;
  std::string path_;
  int fd_ = -1;
  // The file this append created (at the name, or where a link at the name points), which goes
  // again if the append is given up.
  std::optional<ResolvedFile> createdFile_;
  bool done_ = false;       // the append is in the file, or there was nothing to add
  bool attempted_ = false;  // an append was written in place and may have left bytes
  std::string measured_;    // the name the measures below belong to
  off_t length_ = 0;        // the file's length when measured: the append point of a file
                            // without a Ctrl+Z, and what a failed append is cut back to
  off_t dataEnd_ = 0;       // the first Ctrl+Z, or the length
  bool lineEnd_ = false;    // a line end is written before the new bytes
  std::string leadIn_;
  StagedBytes added_;
};

}  // namespace talveron
