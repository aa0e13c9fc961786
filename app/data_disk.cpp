/*
 * Joins the typed data path to MDX.DAT, and shows a boxed prompt that only waits for ENTER,
 * without looking at the disk.
 */
#include "app/data_disk.h"

#include "screen/boxes.h"
#include "text/dos_path.h"

namespace talveron {

std::string dataFilePath(const App& app) {
  return dataFileName(app.dataPath, "MDX.DAT");
}

void askDataDisk(App& app, DiskPromptColours colours) {
  Kit& kit = app.kit;
  if (colours == DiskPromptColours::kGreyOnBlue) kit.use(Role::kNotice);
  constexpr std::string_view kPrompt = " Insert data disk - press enter  ";
  drawTextBox(kit, 15, 23, kPrompt);
  answerAfter(kit, 16, 24, kPrompt);
  kit.waitForEnter();
  // Runs for kCurrent too, so the caller's role does not outlast the prompt.
  kit.use(Role::kNormal);
}

}  // namespace talveron
