#include "printing/report_channel.h"

namespace talveron {
namespace {

// The report channel on the screen: the text goes to the cursor in the current colours and
// scrolls like any other screen text.
class ScreenReportChannel : public ReportChannel {
 public:
  explicit ScreenReportChannel(ScreenModel& screen) : screen_(screen) {}
  int column() const override { return screen_.column(); }
  int width() const override { return screen_.width(); }
  void put(uint8_t character) override { screen_.put(character); }
  void lineEnd() override { screen_.lineEnd(); }
  void close() override {}

 private:
  ScreenModel& screen_;
};

}  // namespace

std::unique_ptr<ReportChannel> openReportChannelOn(App& app, const std::string& device) {
  if (device == "SCRN:") return std::make_unique<ScreenReportChannel>(app.kit.screen());
  return PrinterChannel::open(app.choice(), app.devices.printerFor(device));
}

void writeFormFeedLine(TextTarget& channel) {
  writeLine(channel, "\f");
}

}  // namespace talveron
