#pragma once
// Command modes: what a viewport click means at the moment (selecting, creating an object,
// moving ...). The interface has exactly one current mode at a time; see
// Interface::SetCommandMode.

// Mode IDs.
inline constexpr int CID_OBJSELECT = 1;    // the default: clicks select nodes
inline constexpr int CID_OBJMOVE = 2;
inline constexpr int CID_OBJCREATE = 600;  // a new object is being created
inline constexpr int CID_STDPICK = 700;    // a pick mode is active

class CommandMode {
 public:
  virtual ~CommandMode() = default;
  virtual int ID() const = 0;
  // Called when the mode becomes current and when it stops being current.
  virtual void EnterMode() {}
  virtual void ExitMode() {}
};

// A mode that is nothing but its ID.
class BasicCommandMode : public CommandMode {
 public:
  explicit BasicCommandMode(int id) : id_(id) {}
  int ID() const override { return id_; }

 private:
  int id_;
};
