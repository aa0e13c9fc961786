#include "cardfile/card_file.h"

#include "cardfile/card_line.h"
#include "cardfile/card_reader.h"
#include "screen/boxes.h"
#include "shell/data_path.h"
#include "shell/files.h"

namespace talveron {
namespace {

CardReader& reader(App& app) {
  return app.channels.get<CardReader>(Channels::kDataFile);
}

}  // namespace

std::string dataFilePath(const App& app) {
  return dataFileName(app.dataPath, "MDX.DAT");
}

void askDataDisk(App& app, DiskPromptColours colours) {
  Kit& kit = app.kit;
  if (colours == DiskPromptColours::kGreyOnBlue) kit.setColors(kWhite, kBlue);
  drawTextBox(kit, 15, 23, " Insert data disk - press enter  ");
  kit.waitForEnter();
  kit.setColors(kYellow, kBlack, kBlack);
}

void openCardFile(App& app, CardFileMode mode) {
  const std::string path = dataFilePath(app);
  switch (mode) {
    case CardFileMode::kRead:
      app.channels.open(Channels::kDataFile,
                        std::make_unique<CardReader>(InputFile::open(app.os, app.recovery, path)));
      break;
    case CardFileMode::kAppend:
      app.channels.open(Channels::kDataFile,
                        OutputFile::open(app.os, app.recovery, path, WriteMode::kAppend));
      break;
    case CardFileMode::kRewrite:
      app.channels.open(Channels::kDataFile,
                        OutputFile::open(app.os, app.recovery, path, WriteMode::kReplace));
      break;
  }
}

bool endOfCardFile(App& app) {
  return reader(app).atEnd();
}
void readCard(App& app, int slot) {
  reader(app).readCard(app.cards[slot]);
}
void readCardName(App& app, int slot) {
  reader(app).readName(app.cards[slot]);
}
void readCardRest(App& app, int slot) {
  reader(app).readRest(app.cards[slot]);
}

void writeCard(App& app, const CardRecord& card) {
  app.channels.get<OutputFile>(Channels::kDataFile).write(cardLine(card));
}

void closeAllChannels(App& app) {
  app.channels.closeAll();
}

void appendNewCards(App& app) {
  askDataDisk(app, DiskPromptColours::kGreyOnBlue);
  openCardFile(app, CardFileMode::kAppend);
  for (int slot = 1; slot <= kMaxCards; ++slot) {
    if (isEndMarker(app.cards[slot].name)) break;
    writeCard(app, app.cards[slot]);
  }
  closeAllChannels(app);
}

}  // namespace talveron
