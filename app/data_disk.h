// The data disk: where the data file of the typed data path lives, and the prompt that asks for
// the disk before a card function reads or writes it.
#pragma once

#include <string>

#include "app/app.h"

namespace talveron {

enum class DiskPromptColours { kCurrent, kGreyOnBlue };

// The name of the data file on the host.
std::string dataFilePath(const App& app);

// " Insert data disk - press enter " in its box, until ENTER.
void askDataDisk(App& app, DiskPromptColours colours);

}  // namespace talveron
