#pragma once
// TR_RolloutProc: what every rollout procedure does, written once. A rollout derives from it,
// says which registry slot its dialog takes and where its panel sits (RolloutTraits), and
// overrides only the parts it has:
//
// - a message is taken only with an owner, and only WM_INITDIALOG while the dialog's user
//   data is still zero;
// - WM_INITDIALOG places the panel, then publishes the dialog: the snapshot is given the
//   owner's parameter block when the traits say so and names the dialog in the slot; then
//   Opened runs;
// - WM_DESTROY clears the slot when it still names this dialog, then Closed runs;
// - WM_COMMAND goes to Command, WM_NOTIFY to Notify, CC_SPINNER_CHANGE to SpinnerChange,
//   with the control ID and the notification code unpacked;
// - every message answers FALSE, except WM_INITDIALOG, which answers the traits' initAnswer.
//
// The parts run only with an owner, so `owner_` is never null inside them.

#include "host/windows/param_map.h"

class ISpinnerControl;
class TR_ParamReader;
class TR_RolloutOwner;

// Where a rollout's panel sits when its dialog opens.
enum class RolloutPanelRule {
  Open,               // hidden while the object is being created, else open
  Closed,             // hidden while the object is being created, else closed
  OpenWhileCreating,  // always shown; open while the object is being created, else closed
};

// The snapshot's entry that names a rollout's open dialog.
using RolloutSlot = HWND TR_ParamReader::*;

struct RolloutTraits {
  RolloutSlot slot;
  bool storeBlock;         // publishing also hands the snapshot the owner's parameter block
  RolloutPanelRule panel;
  BOOL initAnswer = TRUE;  // what WM_INITDIALOG answers
};

class TR_RolloutProc : public ParamMap2UserDlgProc {
 public:
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) final;
  void DeleteThis() final { delete this; }

 protected:
  TR_RolloutProc(TR_RolloutOwner* owner, const RolloutTraits& traits) : owner_(owner), traits_(traits) {}

  // The panel is placed and the dialog published; `snap` is the snapshot it was published
  // in, null when there is none.
  virtual void Opened(HWND dialog, TR_ParamReader* snap);
  // The dialog's slot is cleared; `forgotten` says whether it still named this dialog.
  virtual void Closed(HWND dialog, bool forgotten);
  virtual void Command(HWND dialog, int id, unsigned code);
  virtual void Notify(HWND dialog, const NMHDR* hdr);
  virtual void SpinnerChange(HWND dialog, int id, const ISpinnerControl* spinner);

  TR_RolloutOwner* const owner_;

 private:
  const RolloutTraits traits_;
};
