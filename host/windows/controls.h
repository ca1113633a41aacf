#pragma once
// The standard controls of dialogs: static text, push buttons, check boxes, combo boxes,
// edit fields and report-view list views, with the messages they answer.
//
// Changes made through messages never notify the dialog; only a person's actions do
// (host/windows/user_actions.h): a click sends WM_COMMAND BN_CLICKED, a combo choice CBN_SELCHANGE,
// typing EN_CHANGE, and a click on a list item WM_NOTIFY LVN_ITEMCHANGED for every item
// whose selection changes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/windows/window.h"

struct DialogControlTemplate;

// Buttons and check boxes.
inline constexpr UINT BM_GETCHECK = 0x0480;
inline constexpr UINT BM_SETCHECK = 0x0481;  // wParam: BST_CHECKED or BST_UNCHECKED
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;

BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// Combo boxes. Index results are CB_ERR for a missing item.
inline constexpr LRESULT CB_ERR = -1;
inline constexpr UINT CB_ADDSTRING = 0x0500;      // lParam: const wchar_t*; the new index
inline constexpr UINT CB_INSERTSTRING = 0x0501;   // wParam: index (-1: at the end)
inline constexpr UINT CB_DELETESTRING = 0x0502;   // wParam: index; the remaining count
inline constexpr UINT CB_RESETCONTENT = 0x0503;
inline constexpr UINT CB_SETCURSEL = 0x0504;      // wParam: index, -1 for none
inline constexpr UINT CB_GETCURSEL = 0x0505;
inline constexpr UINT CB_GETCOUNT = 0x0506;
inline constexpr UINT CB_GETLBTEXT = 0x0507;      // wParam: index, lParam: wchar_t* large enough
inline constexpr UINT CB_GETLBTEXTLEN = 0x0508;   // wParam: index

// List views (report view). Item and column records.
inline constexpr UINT LVM_SETBKCOLOR = 0x0700;             // lParam: COLORREF
inline constexpr UINT LVM_SETTEXTBKCOLOR = 0x0701;
inline constexpr UINT LVM_SETTEXTCOLOR = 0x0702;
inline constexpr UINT LVM_SETOUTLINECOLOR = 0x0703;
inline constexpr UINT LVM_GETBKCOLOR = 0x0704;
inline constexpr UINT LVM_GETTEXTCOLOR = 0x0705;
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = 0x0706;  // wParam: mask, lParam: style; the old style
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = 0x0707;
inline constexpr UINT LVM_GETVIEWRECT = 0x0708;            // lParam: RECT*
inline constexpr UINT LVM_INSERTCOLUMNW = 0x0710;          // wParam: index, lParam: const LVCOLUMNW*
inline constexpr UINT LVM_GETCOLUMNWIDTH = 0x0711;         // wParam: column
inline constexpr UINT LVM_SETCOLUMNWIDTH = 0x0712;         // wParam: column, lParam: width
inline constexpr UINT LVM_INSERTITEMW = 0x0720;            // lParam: const LVITEMW*; the new index or -1
inline constexpr UINT LVM_SETITEMW = 0x0721;               // lParam: const LVITEMW* (iItem names the item)
inline constexpr UINT LVM_SETITEMTEXTW = 0x0722;           // wParam: item, lParam: const LVITEMW* (pszText)
inline constexpr UINT LVM_GETITEMTEXTW = 0x0723;           // wParam: item, lParam: LVITEMW* (pszText, cchTextMax)
inline constexpr UINT LVM_DELETEITEM = 0x0724;             // wParam: item
inline constexpr UINT LVM_DELETEALLITEMS = 0x0725;
inline constexpr UINT LVM_GETITEMCOUNT = 0x0726;
inline constexpr UINT LVM_SETITEMSTATE = 0x0727;           // wParam: item (-1: all), lParam: const LVITEMW*
inline constexpr UINT LVM_GETITEMSTATE = 0x0728;           // wParam: item, lParam: mask
inline constexpr UINT LVM_GETNEXTITEM = 0x0729;            // wParam: start (-1: from the top), lParam: LVNI_*
inline constexpr UINT LVM_GETSELECTEDCOUNT = 0x072A;
inline constexpr UINT LVM_ENSUREVISIBLE = 0x072B;          // wParam: item
inline constexpr UINT LVM_GETITEMPOSITION = 0x072C;        // wParam: item, lParam: POINT*
inline constexpr UINT LVM_SCROLL = 0x072D;                 // wParam: dx, lParam: dy
inline constexpr UINT LVM_INSERTITEM = LVM_INSERTITEMW;
inline constexpr UINT LVM_SETITEM = LVM_SETITEMW;
inline constexpr UINT LVM_SETITEMTEXT = LVM_SETITEMTEXTW;
inline constexpr UINT LVM_INSERTCOLUMN = LVM_INSERTCOLUMNW;

inline constexpr UINT LVIF_TEXT = 0x01;
inline constexpr UINT LVIF_IMAGE = 0x02;
inline constexpr UINT LVIF_STATE = 0x04;
inline constexpr UINT LVIF_PARAM = 0x08;
inline constexpr UINT LVIS_FOCUSED = 0x01;
inline constexpr UINT LVIS_SELECTED = 0x02;
inline constexpr LPARAM LVNI_ALL = 0x00;
inline constexpr LPARAM LVNI_SELECTED = 0x02;
inline constexpr UINT LVCF_FMT = 0x01;
inline constexpr UINT LVCF_WIDTH = 0x02;
inline constexpr UINT LVCF_TEXT = 0x04;
inline constexpr UINT LVCF_SUBITEM = 0x08;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr LPARAM LVS_EX_SUBITEMIMAGES = 0x00002;
inline constexpr LPARAM LVS_EX_FULLROWSELECT = 0x00020;
inline constexpr LPARAM LVS_EX_DOUBLEBUFFER = 0x10000;

// WM_NOTIFY codes of list views.
inline constexpr UINT LVN_FIRST = 0xFE00;
inline constexpr UINT LVN_ITEMCHANGED = LVN_FIRST + 1;  // lParam: NMLISTVIEW*

struct LVCOLUMNW {
  UINT mask = 0;
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  const wchar_t* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
};

struct LVITEMW {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  wchar_t* pszText = nullptr;  // read only, except for LVM_GETITEMTEXTW
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
};

class ButtonWindow : public HostWindow {
 public:
  ButtonWindow(WindowKind kind, int id, std::wstring caption) : HostWindow(kind, id, std::move(caption)) {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Describe(ControlState& s) const override;
  // A person's click: a check box toggles first; then BN_CLICKED.
  void Click();
  bool checked = false;
};

class ComboBoxWindow : public HostWindow {
 public:
  ComboBoxWindow(int id, std::wstring caption) : HostWindow(WindowKind::ComboBox, id, std::move(caption)) {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Describe(ControlState& s) const override;
  // A person's choice: selects the item and sends CBN_SELCHANGE. False for a bad index.
  bool Choose(int index);
  std::vector<std::wstring> items;
  int selected = -1;
};

class EditWindow : public HostWindow {
 public:
  EditWindow(int id, std::wstring caption) : HostWindow(WindowKind::Edit, id, std::move(caption)) {}
  void Describe(ControlState& s) const override { s.text = text; }
  // A person's typing: the text is replaced and EN_CHANGE sent.
  void Type(std::wstring_view t);
};

class ListViewWindow : public HostWindow {
 public:
  struct Item {
    std::wstring text;
    UINT state = 0;
    LPARAM param = 0;
  };
  struct Column {
    std::wstring text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
  };
  static constexpr int kItemHeight = 16;

  ListViewWindow(int id, std::wstring caption) : HostWindow(WindowKind::ListView, id, std::move(caption)) {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Describe(ControlState& s) const override;
  // A person's click on item `index` (-1: on empty space): the item becomes the only
  // selected one. The dialog is told of every item whose state changed, deselections first.
  // False for an index outside the items.
  bool ClickItem(int index);

  std::vector<Item> items;
  std::vector<Column> columns;
  COLORREF bkColor = RGB(255, 255, 255), textBkColor = RGB(255, 255, 255), textColor = 0, outlineColor = 0;
  LPARAM extendedStyle = 0;
  RECT viewRect{0, 0, 160, 120};
  long scrollY = 0;

 private:
  // The steps of OnMessage, one per kind of message; nullopt for a message of another kind.
  std::optional<LRESULT> LookMessage(UINT msg, int index, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> ColumnMessage(UINT msg, int index, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> ItemMessage(UINT msg, int index, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> StateMessage(UINT msg, int index, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> ScrollMessage(UINT msg, int index, WPARAM wParam, LPARAM lParam);
  bool SetState(int index, UINT state, UINT mask);
  void NotifyChange(int index, UINT oldState, UINT newState);
};

class StaticWindow : public HostWindow {
 public:
  StaticWindow(int id, std::wstring caption) : HostWindow(WindowKind::Static, id, std::move(caption)) {}
  void Describe(ControlState& s) const override { s.text = text; }
};
