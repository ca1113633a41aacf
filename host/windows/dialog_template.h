#pragma once
// Dialog templates: the dialogs of a library as data. A library hands its table to the host
// with its module handle, as it does its strings; CreateDialogParamW (host/windows/dialog.h) builds dialogs from it.
//
// Table text format (UTF-8), one record a line, fields separated by tabs. Empty lines and
// lines starting with '#' are skipped.
//
//   dialog <TAB> ID <TAB> title
//   ID <TAB> kind <TAB> caption [<TAB> flags]
//
// A `dialog` line starts a template; the control lines after it are its controls, in order.
// `kind` is a WindowKindName of a control (static, button, checkbox, combobox, edit,
// listview, custbutton, spinner, custedit). `flags` is empty or a comma-separated list of
// `disabled`, `hidden`, `checked`. In titles and captions, \n, \t and \\ stand for a line
// break, a tab and a backslash. IDs are 0..65535; control IDs are unique within a dialog and
// dialog IDs within a table.

#include <string>
#include <string_view>
#include <vector>

#include "host/base/resources.h"
#include "host/windows/window.h"

struct DialogControlTemplate {
  int id = 0;
  WindowKind kind = WindowKind::Static;
  std::wstring caption;
  bool disabled = false;
  bool hidden = false;
  bool checked = false;
};

struct DialogTemplate {
  int id = 0;
  std::wstring title;
  std::vector<DialogControlTemplate> controls;
};

// Parses a table; on a malformed line, `error` names the line and what is wrong and the
// result is empty.
std::vector<DialogTemplate> ParseDialogTemplates(std::string_view table, std::string* error = nullptr);

// Gives `module` the templates of `table`, replacing any it had. False (and `error` set),
// changing nothing, for a null module or a malformed table.
bool RegisterModuleDialogs(HINSTANCE module, std::string_view table, std::string* error = nullptr);

// The template `id` of `module`; null when there is none.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, int id);
