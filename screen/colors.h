// The colours of the screens by the part they paint, so drawing code names a role, not numbers.
// Each role also says what it does to the border: sets it, or leaves it as it is.
#pragma once

#include <cstddef>
#include <iterator>

#include "screen/screen_model.h"

namespace talveron {

enum class Role {
  kNormal,        // text on the plain screen, and the border back to black
  kFrame,         // frames, banners and question boxes; the border stays
  kNotice,        // the grey-on-blue notices and the speed menu; the border stays
  kTitle,         // the title screen, border included
  kBorderedMenu,  // the encode menu: plain colours inside the red border of the title colours
  kExit,          // the screen the program leaves behind
};

inline constexpr int kKeepBorder = -1;

struct RoleColors {
  Role role;
  int foreground;
  int background;
  int border;  // kKeepBorder where the role leaves the border as it is
};

// In the order of Role.
inline constexpr RoleColors kRoleColors[] = {
    {Role::kNormal, kYellow, kBlack, kBlack},     {Role::kFrame, kYellow, kRed, kKeepBorder},
    {Role::kNotice, kWhite, kBlue, kKeepBorder},  {Role::kTitle, kYellow, kRed, kRed},
    {Role::kBorderedMenu, kYellow, kBlack, kRed}, {Role::kExit, kBrightWhite, kBlack, kBlack},
};

constexpr const RoleColors& colorsOf(Role role) {
  return kRoleColors[static_cast<size_t>(role)];
}

static_assert(
    [] {
      for (size_t i = 0; i < std::size(kRoleColors); ++i) {
        if (static_cast<size_t>(kRoleColors[i].role) != i) return false;
      }
      return true;
    }(),
    "kRoleColors lists the roles in their order");

}  // namespace talveron
