/*
 * Joins the typed data path and MDX.DAT into a file name, and prompts for the disk, handing the
 * kit back in its normal colours.
 */
#include "app/data_disk.h"

#include "io/data_path.h"
#include "screen/boxes.h"

namespace talveron {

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

}  // namespace talveron
