// A stream a menu choice opens (a data file, a printer, the modem): closed by the code that opened
// it, each close a step under the recovery. One that is dropped without being closed, as when the
// user goes back, leaves its file as it was.
#pragma once

namespace talveron {

class Channel {
 public:
  virtual ~Channel() = default;
  virtual void close() = 0;
};

}  // namespace talveron
