// Appending to a data file, all or nothing. The bytes are kept until the close, then written in
// one step after the data: when any part of that step fails, the file is cut back to what it was
// before the message is shown, and after the recovery the whole append is written again. A file
// that is dropped without being closed is left as it was.
//
// The end of the data is the end of the file or a Ctrl+Z in its last 128 bytes, which is
// written over; a fresh line is started when the data does not end in one. A Ctrl+Z further from
// the end hides everything after it from every reader, so that append is done by a rewrite that
// puts the new bytes before the Ctrl+Z and keeps what follows it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "io/channel.h"
#include "io/menu_choice.h"

namespace talveron {

class AppendFile : public Channel {
 public:
  // Opens (or creates, 0600) the file and locks it for the rest of the menu choice, as one step.
  static std::unique_ptr<AppendFile> open(MenuChoice& choice, const std::string& path);
  ~AppendFile() override;

  void write(std::string_view bytes) { added_.append(bytes); }
  // Bytes that go before the first byte written, and only when something is written (what
  // completes a card that the data leaves unfinished).
  void setLeadIn(std::string bytes) { leadIn_ = std::move(bytes); }
  // Writes the append and makes it durable.
  void close() override;
  // The file's name as opened (a name typed at a NEW FILE NAME message included).
  const std::string& path() const { return path_; }

 private:
  AppendFile(MenuChoice& choice, std::string file);
  // Opens the file and learns where its data ends; throws the device error of a failure.
  void openAndMeasure(const std::string& name);
  void appendInPlace();
  void cutBack();
  void appendByRewrite();
  void release();
  std::string bytesToAdd() const;

  MenuChoice& choice_;
  Os& os_;
  std::string file_;  // the name the menu choice knows the file by
  std::string path_;
  int fd_ = -1;
  off_t length_ = 0;   // the file's length when it was measured
  off_t dataEnd_ = 0;  // where the appended bytes go
  std::string tail_;   // a near Ctrl+Z and what follows it, put back when a step fails
  bool farCtrlZ_ = false;
  bool lineEnd_ = false;  // a line end is written before the new bytes
  std::string leadIn_;
  std::string added_;
};

}  // namespace talveron
