#pragma once
// The Tressor's rollouts in the command panel, named by the first word of their titles.

#include <array>
#include <string>
#include <string_view>

#include "host/base/hwnd.h"

namespace tressor::replay {

inline constexpr std::array<std::string_view, 6> kRolloutWords = {"Shapes", "Path", "Distribution", "Transform",
                                                                   "Modulation", "About"};
inline constexpr int kShapesListID = 1001;

bool IsRolloutWord(std::string_view word);
// The first word of a panel's title.
std::string PanelWord(int panel);
// The command panel's panel whose title word is `word`; -1 when none is open.
int FindPanel(std::string_view word);
HWND PanelDialog(int panel);

}  // namespace tressor::replay
