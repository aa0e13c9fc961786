// The data file operations every card function uses: the insert-data-disk prompt, opening the
// data file on channel 1, reading and writing card lines, the end test, closing, and the append
// that ends a card-entry run.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cardfile/app.h"
#include "io/append_file.h"
#include "io/input_file.h"

namespace talveron {

enum class CardFileMode {
  kRead,            // reading only
  kReadForRewrite,  // reading a file that will be written again: locked for the menu choice
  kAppend,
};
enum class DiskPromptColours { kCurrent, kGreyOnBlue };

// The name of the data file on the host.
std::string dataFilePath(const App& app);

void askDataDisk(App& app, DiskPromptColours colours);
void openCardFile(App& app, CardFileMode mode);
bool endOfCardFile(App& app);
void readCard(App& app, int slot);
void readCardName(App& app, int slot);
void readCardRest(App& app, int slot);
void writeCard(App& app, const CardRecord& card);
void closeAllChannels(App& app);

// What an append writes first so that the cards it adds are read as themselves: the missing
// fields of a last card that the data leaves unfinished (empty texts and zeros), or nothing.
// Reads the data up to its end (the first Ctrl+Z or the end of the file), card lines the fast way.
std::string lastCardCompletion(InputFile& data);

// Opens the data file at `path` for adding cards: created (0600) when missing, locked for the
// rest of the choice, and set to complete first a last card that the data leaves unfinished.
std::unique_ptr<AppendFile> openForAdding(MenuChoice& choice, const std::string& path);

// Adds the cards to the data file at `path` as one all-or-nothing append under the lock.
// `whileLocked`, when given, runs once the file is open and locked and before anything is
// written, with the file's name as opened.
void appendCards(MenuChoice& choice, const std::string& path, std::span<const CardRecord> cards,
                 const std::function<void(const std::string& file)>& whileLocked = nullptr);

// Appends the slots before the first end marker (or all 50) to the data file.
void appendNewCards(App& app);

}  // namespace talveron
