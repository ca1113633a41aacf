/*
 * Turns a registered template into live windows: the template is looked up by module and ID, a
 * dialog window is adopted under the parent, and each row then becomes a control adopted under
 * that dialog, in row order. CreateDialogParamW sends WM_INITDIALOG only after this, so the
 * procedure finds its controls in place. AdoptWindow takes each window as a unique_ptr, and the
 * code goes on with handles.
 */
#include "host/windows/dialog.h"

#include <cassert>
#include <memory>
#include <string>
#include <utility>

#include "host/windows/controls.h"
#include "host/windows/custom_controls.h"

namespace {

// A dialog: its messages go to its dialog procedure.
class DialogWindow : public HostWindow {
 public:
  DialogWindow(int id, std::wstring title, DLGPROC proc) : HostWindow(WindowKind::Dialog, id, std::move(title)), proc_(proc) {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // The procedure may destroy this dialog: nothing of `this` is used after the call.
    DLGPROC proc = proc_;
    HWND self = Handle();
    if (proc == nullptr) return HostWindow::OnMessage(msg, wParam, lParam);
    return proc(self, msg, wParam, lParam);
  }

 private:
  DLGPROC proc_;
};

}  // namespace

std::unique_ptr<HostWindow> MakeControl(const DialogControlTemplate& t) {
  std::unique_ptr<HostWindow> w;
  switch (t.kind) {
    case WindowKind::Button:
    case WindowKind::CheckBox: {
      auto b = std::make_unique<ButtonWindow>(t.kind, t.id, t.caption);
      // Only a check box takes the flag: a Button row marked `checked` still starts as false.
      b->checked = t.checked && t.kind == WindowKind::CheckBox;
      w = std::move(b);
      break;
    }
    case WindowKind::ComboBox: w = std::make_unique<ComboBoxWindow>(t.id, t.caption); break;
    case WindowKind::Edit: w = std::make_unique<EditWindow>(t.id, t.caption); break;
    case WindowKind::ListView: w = std::make_unique<ListViewWindow>(t.id, t.caption); break;
    case WindowKind::CustButton: {
      auto b = std::make_unique<CustButtonWindow>(t.id, t.caption);
      b->checked = t.checked;
      w = std::move(b);
      break;
    }
    case WindowKind::Spinner: w = std::make_unique<SpinnerWindow>(t.id); break;
    case WindowKind::CustEdit: w = std::make_unique<CustEditWindow>(t.id, t.caption); break;
    // Static and the kinds without a case of their own end here, so the result is never null.
    default: w = std::make_unique<StaticWindow>(t.id, t.caption); break;
  }
  // The spinner's constructor takes no caption, so its row's text arrives only here.
  w->caption = t.caption;
  return w;
}

HWND CreateDialogParamW(HINSTANCE module, int templateID, HWND parent, DLGPROC proc, LPARAM initParam) {
  HWND dialog = CreateDialogWindow(module, templateID, parent, proc);
  SendMessage(dialog, WM_INITDIALOG, 0, initParam);
  // The procedure may have destroyed the dialog during WM_INITDIALOG, so the handle is tested
  // again.
  return IsWindow(dialog) ? dialog : nullptr;
}

HWND CreateDialogWindow(HINSTANCE module, int templateID, HWND parent, DLGPROC proc) {
  const DialogTemplate* t = FindDialogTemplate(module, templateID);
  if (t == nullptr) return nullptr;
  HWND dialog = AdoptWindow(std::make_unique<DialogWindow>(templateID, t->title, proc), parent);
  for (const DialogControlTemplate& c : t->controls) {
    HWND h = AdoptWindow(MakeControl(c), dialog);
    // Ownership has moved away, so the control is reached through its handle.
    HostWindow* w = WindowFromHandle(h);
    assert(w != nullptr && "a control window was adopted just now");
    w->enabled = !c.disabled;
    w->visible = !c.hidden;
  }
  return dialog;
}
