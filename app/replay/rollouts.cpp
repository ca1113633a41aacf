/*
 * Finds command panel rollouts by going through the open panels from the first and comparing the
 * first word of each title.
 */
#include "app/replay/rollouts.h"

#include <algorithm>

#include "host/base/utf8.h"
#include "host/windows/rollup.h"

namespace tressor::replay {

bool IsRolloutWord(std::string_view word) {
  return std::find(kRolloutWords.begin(), kRolloutWords.end(), word) != kRolloutWords.end();
}

std::string PanelWord(int panel) {
  const std::string title = Utf8FromWide(GetCommandPanelRollup()->GetPanelTitle(panel));
  // Without a space, find gives npos and the whole title is the word.
  return title.substr(0, title.find(' '));
}

int FindPanel(std::string_view word) {
  IRollupWindow* rollup = GetCommandPanelRollup();
  for (int i = 0; i < rollup->GetNumPanels(); ++i)
    if (PanelWord(i) == word) return i;
  return -1;
}

HWND PanelDialog(int panel) { return GetCommandPanelRollup()->GetPanelDlg(panel); }

}  // namespace tressor::replay
