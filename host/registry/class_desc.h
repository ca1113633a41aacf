#pragma once
// Class descriptors: what a plug-in library tells the host about each class it offers, and
// how the host creates its objects. ClassDesc2 adds parameter-block services: it keeps the
// block descriptions of its class and makes their blocks for a new object.

#include <vector>

#include "host/base/resources.h"
#include "host/core/reference.h"
#include "host/paramblock/param_desc.h"

class Interface;

// Block description flags.
inline constexpr uint16_t P_AUTO_CONSTRUCT = 0x0002;  // made with the object, as reference refNo
inline constexpr uint16_t P_VERSION = 0x0004;         // carries a version number
inline constexpr uint16_t P_AUTO_UI = 0x0020;         // rollouts made from the maps
inline constexpr uint16_t P_MULTIMAP = 0x0200;        // several maps

class ClassDesc {
 public:
  virtual ~ClassDesc() = default;
  virtual int IsPublic() = 0;
  // A new object of the class; `loading` is set when it is made to be filled from a file.
  virtual ReferenceTarget* Create(bool loading = false) = 0;
  virtual const wchar_t* ClassName() = 0;
  virtual const wchar_t* NonLocalizedClassName() { return ClassName(); }
  virtual SClass_ID SuperClassID() = 0;
  virtual Class_ID ClassID() = 0;
  virtual const wchar_t* Category() = 0;
  virtual const wchar_t* InternalName() { return nullptr; }
  virtual HINSTANCE HInstance() { return nullptr; }
};

class ClassDesc2 : public ClassDesc {
 public:
  void AddParamBlockDesc(ParamBlockDesc2* pbd);
  int NumParamBlockDescs() const { return static_cast<int>(pbDescs_.size()); }
  ParamBlockDesc2* GetParamBlockDesc(int i) const;
  ParamBlockDesc2* GetParamBlockDescByID(BlockID id) const;

  // Makes a block for every description flagged P_AUTO_CONSTRUCT and hands it to `owner`
  // as its reference refNo.
  void MakeAutoParamBlocks(ReferenceMaker* owner);

  // Opening the automatic rollouts of `obj`: for every block description flagged P_AUTO_UI
  // whose block `obj` holds (as its reference refNo), one parameter map per declared map,
  // in declared order, each a panel of the command panel made from the map's dialog
  // template of HInstance() and titled by its title string, with the procedure the map
  // has been given (SetUserDlgProc). Rollouts of another object still open are closed
  // first; opening them again for the same object changes nothing. While they are open
  // they follow time changes.
  virtual void BeginEditParams(Interface* ip, ReferenceMaker* obj, int flags, Animatable* prev);
  // Destroys the rollouts opened for `obj` (nothing for another object).
  virtual void EndEditParams(Interface* ip, ReferenceMaker* obj, int flags, Animatable* next);
  // Shows the value of parameter `id` (all for -1) of the open rollouts of `pbd` (of every
  // description for null) in its control.
  virtual void InvalidateUI(ParamBlockDesc2* pbd = nullptr, ParamID id = -1, int tabIndex = -1);

  // The object whose rollouts are open (null while none is).
  ReferenceMaker* EditedObject() const { return edited_; }
  // The parameter whose control was last asked to refresh.
  ParamID LastInvalidatedParam() const { return lastInvalidated_; }

 private:
  std::vector<ParamBlockDesc2*> pbDescs_;
  ReferenceMaker* edited_ = nullptr;
  ParamID lastInvalidated_ = -1;
};
