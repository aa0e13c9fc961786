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

void openReportChannelOn(App& app, const std::string& device) {
  if (device == "SCRN:") {
    app.choice().channels().open(Channels::kReport,
                                 std::make_unique<ScreenReportChannel>(app.kit.screen()));
    return;
  }
  app.choice().channels().open(
      Channels::kReport,
      PrinterChannel::open(app.os, app.recovery, app.devices.printerFor(device)));
}

ReportChannel& reportChannel(App& app) {
  return app.choice().channels().get<ReportChannel>(Channels::kReport);
}

void writeFormFeedLine(TextTarget& channel) {
  writeLine(channel, "\f");
}

}  // namespace talveron
