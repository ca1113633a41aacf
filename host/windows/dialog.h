#pragma once
// Dialogs made from templates: a dialog window with a control for each row of its template
// (host/windows/dialog_template.h), the standard controls of host/windows/controls.h and the
// custom ones of host/windows/custom_controls.h. Dialog creation sits above the controls it
// makes, so that the window model below knows none of them.

#include <memory>

#include "host/windows/dialog_template.h"
#include "host/windows/window.h"

// The window of a template registered for `module` (host/windows/dialog_template.h), with
// its controls made from the template's rows, as a child of `parent`. The dialog procedure
// (may be null) gets WM_INITDIALOG with `initParam` before this returns. Null when the
// template is unknown.
HWND CreateDialogParamW(HINSTANCE module, int templateID, HWND parent, DLGPROC proc, LPARAM initParam);
// The same without WM_INITDIALOG, for a caller that sends it once it has noted the dialog.
HWND CreateDialogWindow(HINSTANCE module, int templateID, HWND parent, DLGPROC proc);

// The control window for one template row.
std::unique_ptr<HostWindow> MakeControl(const DialogControlTemplate& t);
