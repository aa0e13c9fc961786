#include "cardfile/card_file.h"

#include <vector>

#include "cardfile/card_line.h"
#include "cardfile/card_reader.h"
#include "io/data_path.h"
#include "io/files.h"
#include "screen/boxes.h"

namespace talveron {
namespace {

CardReader& reader(App& app) {
  return app.choice().channels().get<CardReader>(Channels::kDataFile);
}

}  // namespace

std::string dataFilePath(const App& app) {
  return dataFileName(app.dataPath, "MDX.DAT");
}

void askDataDisk(App& app, DiskPromptColours colours) {
  Kit& kit = app.kit;
  if (colours == DiskPromptColours::kGreyOnBlue) kit.use(Role::kNotice);
  drawTextBox(kit, 15, 23, " Insert data disk - press enter  ");
  kit.waitForEnter();
  kit.use(Role::kNormal);
}

void openCardFile(App& app, CardFileMode mode) {
  const std::string path = dataFilePath(app);
  switch (mode) {
    case CardFileMode::kRead:
    case CardFileMode::kReadForRewrite:
      app.choice().channels().open(
          Channels::kDataFile,
          std::make_unique<CardReader>(InputFile::open(
              app.choice(), path,
              mode == CardFileMode::kRead ? Locking::kNone : Locking::kForWriting)));
      break;
    case CardFileMode::kAppend:
      app.choice().channels().open(Channels::kDataFile, openForAdding(app.choice(), path));
      break;
  }
}

std::string lastCardCompletion(InputFile& data) {
  const int fields = CardReader(data).fieldsOfLastCard();
  if (fields == 8) return "";
  constexpr std::string_view kEmptyFields[] = {"\"\"", "\"\"", "\"\"", "\"\"",
                                               "\"\"", "\"\"", "0",    "0"};
  std::string completion;
  for (int field = fields; field < 8; ++field) {
    completion += kEmptyFields[field];
    completion += field < 7 ? "," : "\r\n";
  }
  return completion;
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
  app.choice().channels().get<AppendFile>(Channels::kDataFile).write(cardLine(card));
}

void closeAllChannels(App& app) {
  app.choice().channels().closeAll();
}

std::unique_ptr<AppendFile> openForAdding(MenuChoice& choice, const std::string& path) {
  return AppendFile::open(choice, path, lastCardCompletion);
}

void appendCards(MenuChoice& choice, const std::string& path, std::span<const CardRecord> cards,
                 const std::function<void(const std::string& file)>& whileLocked) {
  const std::unique_ptr<AppendFile> file = openForAdding(choice, path);
  if (whileLocked) whileLocked(file->path());
  for (const CardRecord& card : cards) file->write(cardLine(card));
  file->close();
}

void appendNewCards(App& app) {
  askDataDisk(app, DiskPromptColours::kGreyOnBlue);
  // Going back at a failure now would lose what was typed: the user is asked first.
  const bool typed = !isEndMarker(app.cards[1].name);
  const std::optional<MenuChoice::Stake> stake =
      typed ? std::optional<MenuChoice::Stake>(std::in_place, app.choice(), "the cards typed")
            : std::nullopt;
  std::vector<CardRecord> cards;
  for (int slot = 1; slot <= kMaxCards && !isEndMarker(app.cards[slot].name); ++slot) {
    cards.push_back(app.cards[slot]);
  }
  appendCards(app.choice(), dataFilePath(app), cards);
}

}  // namespace talveron
