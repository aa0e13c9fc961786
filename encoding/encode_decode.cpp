#include "encoding/encode_decode.h"

#include <cmath>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_disk.h"
#include "cardfile/card_file.h"
#include "encoding/byte_map.h"
#include "encoding/card_file_check.h"
#include "io/blocked_signals.h"
#include "io/files.h"
#include "screen/boxes.h"
#include "text/dos_path.h"

namespace talveron {
namespace {

// What one direction reads, writes, shows and checks.
struct Direction {
  std::string_view source;
  std::string_view target;
  std::string_view progressTitle;
  std::string_view closingMessage;
  EntryRules password;  // encoding takes a typed value, decoding the whole line
  ByteShift (*shiftFor)(uint8_t p);
  bool refusesByte255;  // a data byte 255 encodes like 0 and would not come back
  bool checksResult;    // a wrong password gives bytes that are not a data file
  bool refusesSealed;   // a sealed card file would be written readable
};

constexpr Direction kEncode{
    .source = "MDX.DAT",
    .target = "MDX.ENC",
    .progressTitle = "*** Encoding ***",
    .closingMessage = "File has been ENCODED. Delete original file Y/N: ",
    .password = EntryRules::kTextValue,
    .shiftFor = encodeShift,
    .refusesByte255 = true,
    .checksResult = false,
    .refusesSealed = true,
};
constexpr Direction kDecode{
    .source = "MDX.ENC",
    .target = "MDX.DAT",
    .progressTitle = "*** Decoding ***",
    .closingMessage = "File has been DECODED. Delete Encoded file Y/N: ",
    .password = EntryRules::kWholeLine,
    .shiftFor = decodeShift,
    .refusesByte255 = false,
    .checksResult = true,
    .refusesSealed = false,
};

// The files are streamed in blocks of this size; memory does not grow with the file.
constexpr size_t kBlockSize = 1 << 20;

constexpr FrameText kMenuTexts[] = {
    {11, 33, "1 - Encode File"},
    {13, 33, "2 - Decode File"},
    {15, 33, "3 - Main Menu"},
};

void drawMenu(Kit& kit) {
  kit.clearScreen();
  kit.use(Role::kBorderedMenu);
  drawFrame(kit, 9, 26, 28, 17, kMenuTexts);
}

// A notice of two lines in a box across the middle of a cleared screen, with the bell.
void showNotice(Kit& kit, std::string_view first, std::string_view second) {
  drawNotice(kit, 8, 64, first, second);
}

bool isYes(Key key) {
  return key.isOneOf("Yy");
}

// The password screen, until a password that is not empty is typed; the shift is all that is
// kept of it, and the password is wiped as soon as the shift is taken.
ByteShift askPassword(Kit& kit, const Direction& direction) {
  SecretText password;
  for (;;) {
    kit.clearScreen();
    kit.use(Role::kNormal);
    kit.use(Role::kFrame);
    drawFrame(kit, 11, 5, 69, 13);
    kit.moveCursor(12, 7);
    kit.readSecret("Enter password: ", direction.password, password);
    if (!password.empty()) break;
    kit.beep();
    kit.use(Role::kNormal);
  }
  const ByteShift shift = direction.shiftFor(static_cast<uint8_t>(password.view()[0]));
  password.wipe();
  return shift;
}

// The title and the time of day while the file is streamed. It is drawn with the first block
// and again only when the time shown moves on: redrawing it for every byte would change nothing
// on the screen and cost far more than the byte map.
class ProgressScreen {
 public:
  ProgressScreen(Kit& kit, std::string_view title) : kit_(kit), title_(title) {}

  void show() {
    std::string clock = kit_.clockText();
    if (clock == shownClock_) return;
    kit_.clearScreen();
    kit_.moveCursor(12, 32);
    kit_.writeLine(title_);
    kit_.moveCursor(14, 36);
    kit_.writeLine(clock);
    shownClock_ = std::move(clock);
  }

 private:
  Kit& kit_;
  std::string_view title_;
  std::string shownClock_;
};

// Fills the block from the source; fewer bytes only at the end of the file.
size_t readFullBlock(InputFile& source, std::vector<char>& block) {
  size_t filled = 0;
  while (filled < block.size()) {
    const size_t got = source.readBlock(block.data() + filled, block.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

enum class Streamed { kWhole, kRefused, kNotCardFile };

// Writes every byte of the source to the target through the byte map, raw, with nothing added.
Streamed streamFile(Kit& kit, InputFile& source, Rewrite& target, const Direction& direction,
                    ByteShift shift) {
  ProgressScreen progress(kit, direction.progressTitle);
  CardFileCheck check;
  std::vector<char> block(kBlockSize);
  for (;;) {
    const size_t count = readFullBlock(source, block);
    if (count == 0) break;
    if (direction.refusesByte255 && std::memchr(block.data(), 255, count) != nullptr) {
      return Streamed::kRefused;
    }
    progress.show();
    shiftBytes(shift, block.data(), count);
    const std::string_view bytes(block.data(), count);
    // The check reads the block on a thread of its own while the block is written out.
    std::future<void> checking;
    if (direction.checksResult) {
      checking = withSignalsBlocked([&check, bytes] {
        return std::async(std::launch::async, [&check, bytes] { check.feed(bytes); });
      });
    }
    target.write(bytes);
    if (checking.valid()) checking.get();
    kit.tick();
  }
  return check.wellFormed() ? Streamed::kWhole : Streamed::kNotCardFile;
}

bool replaceAnyway(Kit& kit) {
  showNotice(kit, "The password looks wrong: the decoded file is not a card file.",
             "Replace MDX.DAT anyway (Y/N): ");
  return isYes(kit.waitKey());
}

void transformDataFile(App& app, const Direction& direction) {
  Kit& kit = app.kit;
  const ByteShift shift = askPassword(kit, direction);
  kit.use(Role::kNormal);
  askDataDisk(app, DiskPromptColours::kGreyOnBlue);

  const std::string sourcePath = dataFileName(app.dataPath, direction.source);
  // Both directions hold the data file for the whole choice: encoding may delete it, decoding
  // replaces it.
  app.choice().run(dataFilePath(app), [&](const std::string& name) { app.choice().lockFor(name); });
  // Under the lock the store has picked the card file as it is now: one sealed since the menu
  // let this choice start is refused here.
  if (direction.refusesSealed && app.store.form() == CardForm::kSealed) {
    refuseEncodingSealed(kit);
    return;
  }
  Streamed streamed = Streamed::kWhole;
  std::optional<bool> replace;  // the answer about a result that is no card file, once asked
  // The target is written again from the source whenever writing it fails.
  const bool written =
      rewriteFile(app.choice(), dataFileName(app.dataPath, direction.target), [&](Rewrite& target) {
        const std::unique_ptr<InputFile> source = InputFile::open(app.choice(), sourcePath);
        streamed = streamFile(kit, *source, target, direction, shift);
        source->close();
        if (streamed == Streamed::kRefused) return false;
        if (streamed == Streamed::kNotCardFile && !replace) replace = replaceAnyway(kit);
        return streamed == Streamed::kWhole || *replace;
      });
  // A refused or unwanted result is dropped: the old target stays and nothing else is left.
  if (streamed == Streamed::kRefused) {
    showNotice(kit, "The data file holds a byte 255 and cannot be encoded.",
               "Nothing was written. Press any key.");
    kit.waitKey();
    return;
  }
  if (!written) return;

  kit.clearScreen();
  kit.beep();
  kit.use(Role::kFrame);
  drawFrame(kit, 11, 14, 50, 13);
  kit.moveCursor(12, 16);
  kit.writeLine(direction.closingMessage);
  answerAfter(kit, 12, 16, direction.closingMessage);
  kit.use(Role::kNormal);
  if (isYes(kit.waitKey())) deleteFile(app.choice(), sourcePath);
}

}  // namespace

void refuseEncodingSealed(Kit& kit) {
  drawNotice(kit, 3, 74, "The card file is sealed (MDX.AGE): encoding would write its cards",
             "readable, so it is not done. Press any key.");
  kit.waitKey();
}

void encodeDataFile(App& app) {
  transformDataFile(app, kEncode);
}
void decodeDataFile(App& app) {
  transformDataFile(app, kDecode);
}

void encodeOrDecode(App& app) {
  Kit& kit = app.kit;
  for (;;) {
    drawMenu(kit);
    kit.moveCursor(19, 32);
    const float number = kit.readNumber("Enter selection:");
    if (number < 1 || number > 3) {
      kit.beep();
      continue;
    }
    // Halves go to the even number: 1.5 and 2.5 both give 2.
    switch (static_cast<int>(std::nearbyint(number))) {
      case 1:
        encodeDataFile(app);
        break;
      case 2:
        decodeDataFile(app);
        break;
      default:
        return;
    }
  }
}

}  // namespace talveron
