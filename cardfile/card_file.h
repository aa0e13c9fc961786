// The data file operations every card function uses: the insert-data-disk prompt, opening the
// data file on channel 1, reading and writing card lines, the end test, closing, and the append
// that ends a card-entry run.
#pragma once

#include "shell/app.h"

namespace talveron {

enum class CardFileMode { kRead, kAppend, kRewrite };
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

// Appends the slots before the first end marker (or all 50) to the data file.
void appendNewCards(App& app);

}  // namespace talveron
