#pragma once
// Parameter maps: a rollout of the command panel bound to a parameter block. The map makes
// its dialog from the block description's template, binds the controls its parameters
// declare for its map ID (ParamUIDesc: spinners with their edit fields, check boxes, combo
// boxes whose item index is the value) and keeps both in step:
//
// - Block to controls: at creation and on Invalidate (and on every time change while the
//   rollouts are open, through ClassDesc2), each bound control shows its parameter's value
//   at the current time, shown values passing through the parameter's ParamDimension
//   (Convert). Spinners show key brackets when the parameter has a key at that time.
// - Controls to block: a person's change of a bound control is written with
//   IParamBlock2::SetValue at the current time (UnConvert'ed), so that accessors, undo and
//   notifications run, inside one undo step named by the parameter's display name (a drag
//   of a spinner is one step from button down to button up). Ranges become spinner limits.
//   A control bound to an empty table writes nothing. A set that throws (an index outside
//   the block is a fault, and so is any exception from the parameter's accessor) cancels
//   its step, or the drag's, and the exception passes on: no step is accepted for it.
//
// Every message of the dialog is passed to the map's user dialog procedure (when it has
// one) before the map's own handling, so that the procedure sees a choice before the
// parameter changes. The procedure is owned by the map from SetUserDlgProc on and released
// with DeleteThis when it is replaced or the map is destroyed. A procedure attached to a
// map whose dialog exists receives WM_INITDIALOG then. The dialog's GWLP_USERDATA holds the
// map from its WM_INITDIALOG on.

#include "host/paramblock/param_block.h"
#include "host/windows/rollup.h"
#include "host/windows/window.h"

#include <memory>
#include <vector>

class Interface;
class IParamMap2;
class ParamMapBlockWatch;

class ParamMap2UserDlgProc {
 public:
  virtual ~ParamMap2UserDlgProc() = default;
  virtual INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual void DeleteThis() = 0;
  virtual void SetThing(ReferenceTarget* m) { (void)m; }
  virtual void Update(TimeValue t, Interval& valid, IParamMap2* pmap) {
    (void)valid;
    (void)pmap;
    Update(t);
  }
  virtual void Update(TimeValue t) { (void)t; }
  virtual void SetParamBlock(IParamBlock2* pb) { (void)pb; }
};

class IParamMap2 {
 public:
  IParamMap2(const IParamMap2&) = delete;
  IParamMap2& operator=(const IParamMap2&) = delete;

  IParamBlock2* GetParamBlock() const { return block_; }
  ParamBlockDesc2* GetDesc() const { return desc_; }
  MapID GetMapID() const { return mapID_; }
  HWND GetHWnd() const { return IsWindow(hwnd_) ? hwnd_ : nullptr; }
  IRollupWindow* GetIRollup() const { return rollup_; }

  // Shows the block's value of parameter `id` (every bound parameter for -1) in its
  // control, then lets the user procedure update.
  void Invalidate(ParamID id = -1, int tabIndex = -1);
  void SetUserDlgProc(ParamMap2UserDlgProc* proc);
  ParamMap2UserDlgProc* GetUserDlgProc() const { return proc_; }
  // Binds the map to another block of the same description and shows its values.
  void SetParamBlock(IParamBlock2* block);
  // Enables or disables the control of a bound parameter.
  void Enable(ParamID id, BOOL enable);

 private:
  friend IParamMap2* CreateCPParamMap2(MapID, IParamBlock2*, Interface*, HINSTANCE, int, const wchar_t*, int,
                                       ParamMap2UserDlgProc*);
  friend void DestroyCPParamMap2(IParamMap2*);
  friend INT_PTR ParamMapDialogProc(HWND, UINT, WPARAM, LPARAM);
  friend class ParamMapBlockWatch;
  IParamMap2(MapID map, IParamBlock2* block, HINSTANCE module, IRollupWindow* rollup);
  ~IParamMap2();

  bool Bound(const ParamDef& d) const;
  void SetupControls();
  void ShowAll();
  void Show(const ParamDef& d);
  void Write(const ParamDef& d, HWND control);
  bool OwnStep() const;
  void BeginStep();
  void EndStep(const ParamDef& d, bool accept);
  INT_PTR Dispatch(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

  MapID mapID_;
  IParamBlock2* block_;  // null once the block is deleted
  ParamBlockDesc2* desc_;
  std::unique_ptr<ParamMapBlockWatch> watch_;
  HINSTANCE module_;
  IRollupWindow* rollup_;
  HWND hwnd_ = nullptr;
  ParamMap2UserDlgProc* proc_ = nullptr;
  bool dragHold_ = false;  // a spinner drag's undo step is open
};

// A map in the command panel: its dialog (template `templateID` of `module`) becomes a
// panel of the command panel's rollup window. Null when the block is null or the template
// is unknown; the procedure is then released.
IParamMap2* CreateCPParamMap2(MapID map, IParamBlock2* block, Interface* ip, HINSTANCE module, int templateID,
                              const wchar_t* title, int flags, ParamMap2UserDlgProc* proc = nullptr);
// Destroys the dialog (its procedures get WM_DESTROY), the panel and the map, and releases
// the user procedure. Null is ignored.
void DestroyCPParamMap2(IParamMap2* map);
// The live map of `block` with that map ID; null when there is none.
IParamMap2* FindParamMap(IParamBlock2* block, MapID map);
// The live maps of a description.
std::vector<IParamMap2*> ParamMapsOf(const ParamBlockDesc2* desc);
// ParamBlockDesc2::SetUserDlgProc hands the procedure to the live map of that map ID too.
void ParamMapsProcChanged(ParamBlockDesc2* desc, MapID map, ParamMap2UserDlgProc* proc);
// Makes every open map show its values again whenever the scene time changes (registered
// with the core interface again on every call, so a reset of the interface is survived).
void FollowTimeInParamMaps();
