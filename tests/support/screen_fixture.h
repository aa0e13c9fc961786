// Whole-screen expectations kept as small text files a person can read and diff: 25 rows of
// glyphs, then 25 rows of foreground and 25 of background colours (one hex digit a cell), then
// the cursor and the border. A mismatch writes the actual screen beside the build, ready to be
// copied over the fixture; TALVERON_UPDATE_SCREENS=1 rewrites the fixtures instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "screen/screen_model.h"

namespace talveron::testing {

std::string renderScreen(const ScreenModel& screen);

::testing::AssertionResult matchesScreen(const ScreenModel& screen, const std::string& name);

// One row's code page 437 bytes, for checks of a few cells.
std::string rowText(const ScreenModel& screen, int row);

// The text of a row from a column for a length.
std::string textAt(const ScreenModel& screen, int row, int column, int length);

}  // namespace talveron::testing
