/*
 * Answers the messages of buttons, combo boxes and list views from plain members and leaves the
 * rest to HostWindow. Messages read or set the state silently, while Click, Choose, Type and
 * ClickItem act as a person would: they change the state and then notify the parent. Describe
 * copies what a control shows into a ControlState. Handlers run inside the notification, so the
 * new state is stored before it is sent.
 */
#include "host/windows/controls.h"

#include <algorithm>
#include <cassert>
#include <optional>


namespace {

// The sign is tested before the cast, since -1 as a size_t would be a huge number. An insertion
// passes size() + 1 as the count, which admits the position after the last item.
bool Valid(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

std::wstring TextOf(LPARAM p) { return p != 0 ? std::wstring(reinterpret_cast<const wchar_t*>(p)) : std::wstring(); }

}  // namespace

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND h = GetDlgItem(dialog, id);
  // FALSE means that the dialog has no such control; what the control does with the message is not
  // reported.
  if (h == nullptr) return FALSE;
  SendMessage(h, BM_SETCHECK, check);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendMessage(GetDlgItem(dialog, id), BM_GETCHECK));
}

LRESULT ButtonWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK:
      return checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      // There are two states only: any value other than BST_CHECKED, BST_INDETERMINATE included,
      // clears the check.
      checked = wParam == BST_CHECKED;
      return 0;
    default:
      return HostWindow::OnMessage(msg, wParam, lParam);
  }
}

void ButtonWindow::Describe(ControlState& s) const {
  s.text = text;
  // A plain button keeps a `checked` value too if it is sent one, but only a check box reports it.
  if (Kind() == WindowKind::CheckBox) s.checked = checked;
}

void ButtonWindow::Click() {
  // Flipped before the parent is told, so a BN_CLICKED handler reads the new value.
  if (Kind() == WindowKind::CheckBox) checked = !checked;
  NotifyParent(BN_CLICKED);
}

LRESULT ComboBoxWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // wParam is unsigned; the casts bring back the -1 that some messages use.
  const int index = static_cast<int>(static_cast<intptr_t>(wParam));
  switch (msg) {
    case CB_ADDSTRING:
      items.push_back(TextOf(lParam));
      return static_cast<LRESULT>(items.size() - 1);
    case CB_INSERTSTRING: {
      // -1 appends. Otherwise 0 up to the number of items is accepted, the last of these also
      // appending.
      if (index != -1 && !Valid(index, items.size() + 1)) return CB_ERR;
      size_t at = index == -1 ? items.size() : static_cast<size_t>(index);
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), TextOf(lParam));
      // The selection stays on its item: with item 2 selected, an insertion at 1 or 2 makes it 3,
      // and one at 3 leaves it. With nothing selected, -1 is below every position and stays.
      if (selected >= static_cast<int>(at)) ++selected;
      return static_cast<LRESULT>(at);
    }
    case CB_DELETESTRING:
      if (!Valid(index, items.size())) return CB_ERR;
      items.erase(items.begin() + index);
      // Deleting the selected item leaves nothing selected. With item 3 selected, deleting item 1
      // makes it 2.
      if (selected == index) selected = -1;
      else if (selected > index) --selected;
      return static_cast<LRESULT>(items.size());
    case CB_RESETCONTENT:
      items.clear();
      selected = -1;
      return 0;
    case CB_SETCURSEL:
      // An index outside the list clears the selection and gives CB_ERR. Sending -1 to clear it
      // therefore returns CB_ERR as well, although it worked.
      selected = Valid(index, items.size()) ? index : -1;
      return selected == -1 ? CB_ERR : selected;
    case CB_GETCURSEL:
      return selected;
    case CB_GETCOUNT:
      return static_cast<LRESULT>(items.size());
    case CB_GETLBTEXT: {
      // The message carries no buffer size: the caller provides room for the length from
      // CB_GETLBTEXTLEN plus one for the closing zero.
      if (!Valid(index, items.size()) || lParam == 0) return CB_ERR;
      const std::wstring& t = items[static_cast<size_t>(index)];
      auto* out = reinterpret_cast<wchar_t*>(lParam);
      std::copy(t.begin(), t.end(), out);
      out[t.size()] = 0;
      return static_cast<LRESULT>(t.size());
    }
    case CB_GETLBTEXTLEN:
      return Valid(index, items.size()) ? static_cast<LRESULT>(items[static_cast<size_t>(index)].size()) : CB_ERR;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      // The text of a combo box is its selected item.
      assert(selected < static_cast<int>(items.size()) && "the selection names an item or none");
      // Refreshed at each request, so the item messages need not keep `text` in step with the
      // selection.
      text = selected >= 0 ? items[static_cast<size_t>(selected)] : std::wstring();
      return HostWindow::OnMessage(msg, wParam, lParam);
    }
    default:
      return HostWindow::OnMessage(msg, wParam, lParam);
  }
}

void ComboBoxWindow::Describe(ControlState& s) const {
  s.items = items;
  s.selected = selected;
}

// Unlike CB_SETCURSEL, a bad index leaves the selection alone. CBN_SELCHANGE is sent even when the
// item was selected already.
bool ComboBoxWindow::Choose(int index) {
  if (!Valid(index, items.size())) return false;
  selected = index;
  NotifyParent(CBN_SELCHANGE);
  return true;
}

// Replaces the whole text rather than adding to it, and stores it first so that an EN_CHANGE
// handler reads the new one.
void EditWindow::Type(std::wstring_view t) {
  text = t;
  NotifyParent(EN_CHANGE);
}

// A message goes to the step that handles its kind; a message of no kind goes to the window.
LRESULT ListViewWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const int index = static_cast<int>(static_cast<intptr_t>(wParam));
  // The test is whether a step returned a result, not what it is: an answer of 0 or FALSE also
  // ends the search, and only nullopt passes the message on.
  for (auto step : {&ListViewWindow::LookMessage, &ListViewWindow::ColumnMessage, &ListViewWindow::ItemMessage,
                    &ListViewWindow::StateMessage, &ListViewWindow::ScrollMessage})
    if (std::optional<LRESULT> result = (this->*step)(msg, index, wParam, lParam)) return *result;
  return HostWindow::OnMessage(msg, wParam, lParam);
}

// Colours, extended styles and the view rectangle.
std::optional<LRESULT> ListViewWindow::LookMessage(UINT msg, int, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case LVM_SETBKCOLOR: bkColor = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_SETTEXTBKCOLOR: textBkColor = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_SETTEXTCOLOR: textColor = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_SETOUTLINECOLOR: outlineColor = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_GETBKCOLOR: return bkColor;
    case LVM_GETTEXTCOLOR: return textColor;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      LPARAM old = extendedStyle;
      // A mask of 0 stands for all bits. Otherwise bits outside the mask are kept: style 0x21 with
      // mask 0x20 and value 0 becomes 0x01.
      LPARAM mask = wParam == 0 ? ~LPARAM(0) : static_cast<LPARAM>(wParam);
      extendedStyle = (extendedStyle & ~mask) | (lParam & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return extendedStyle;
    case LVM_GETVIEWRECT:
      if (lParam == 0) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = viewRect;
      return TRUE;
    default:
      return std::nullopt;
  }
}

// The report view's columns.
std::optional<LRESULT> ListViewWindow::ColumnMessage(UINT msg, int index, WPARAM, LPARAM lParam) {
  switch (msg) {
    case LVM_INSERTCOLUMNW: {
      const auto* c = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (c == nullptr || index < 0) return -1;
      Column col;
      // Only the fields named in the mask are read, as the caller may leave the others unset;
      // those keep the defaults of Column.
      if (c->mask & LVCF_TEXT) col.text = c->pszText ? c->pszText : L"";
      if (c->mask & LVCF_WIDTH) col.width = c->cx;
      if (c->mask & LVCF_FMT) col.fmt = c->fmt;
      // An index past the end appends: with 3 columns, index 10 inserts at 3, and the returned
      // position tells the caller so.
      size_t at = std::min(static_cast<size_t>(index), columns.size());
      columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at), col);
      return static_cast<LRESULT>(at);
    }
    case LVM_GETCOLUMNWIDTH: return Valid(index, columns.size()) ? columns[static_cast<size_t>(index)].width : 0;
    case LVM_SETCOLUMNWIDTH:
      if (!Valid(index, columns.size())) return FALSE;
      columns[static_cast<size_t>(index)].width = static_cast<int>(lParam);
      return TRUE;
    default:
      return std::nullopt;
  }
}

// Items: inserting, setting, reading and deleting them.
std::optional<LRESULT> ListViewWindow::ItemMessage(UINT msg, int index, WPARAM, LPARAM lParam) {
  switch (msg) {
    case LVM_INSERTITEMW: {
      const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      // An item holds a single text, that of column 0, so other subitems are refused here and in
      // the two messages that set text.
      if (it == nullptr || it->iItem < 0 || it->iSubItem != 0) return -1;
      Item item;
      if (it->mask & LVIF_TEXT) item.text = it->pszText ? it->pszText : L"";
      // Bits outside stateMask are dropped, as the caller has not vouched for them.
      if (it->mask & LVIF_STATE) item.state = it->state & it->stateMask;
      if (it->mask & LVIF_PARAM) item.param = it->lParam;
      size_t at = std::min(static_cast<size_t>(it->iItem), items.size());
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
      return static_cast<LRESULT>(at);
    }
    case LVM_SETITEMW: {
      const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      if (it == nullptr || !Valid(it->iItem, items.size()) || it->iSubItem != 0) return FALSE;
      Item& item = items[static_cast<size_t>(it->iItem)];
      if (it->mask & LVIF_TEXT) item.text = it->pszText ? it->pszText : L"";
      if (it->mask & LVIF_PARAM) item.param = it->lParam;
      if (it->mask & LVIF_STATE) SetState(it->iItem, it->state, it->stateMask);
      return TRUE;
    }
    // The item is named by wParam here, not by iItem as in LVM_SETITEMW, and the mask is not
    // consulted.
    case LVM_SETITEMTEXTW: {
      const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      if (it == nullptr || !Valid(index, items.size()) || it->iSubItem != 0) return FALSE;
      items[static_cast<size_t>(index)].text = it->pszText ? it->pszText : L"";
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* it = reinterpret_cast<LVITEMW*>(lParam);
      if (it == nullptr || it->pszText == nullptr || it->cchTextMax <= 0) return 0;
      // Ended before the index is checked, so a bad index leaves an empty string and not the
      // buffer's old contents.
      it->pszText[0] = 0;
      if (!Valid(index, items.size())) return 0;
      const std::wstring& t = items[static_cast<size_t>(index)].text;
      // One place is kept for the closing zero: a buffer of 4 takes 3 characters of a text of 5,
      // and 3 is returned.
      int n = std::min(static_cast<int>(t.size()), it->cchTextMax - 1);
      std::copy_n(t.begin(), n, it->pszText);
      it->pszText[n] = 0;
      return n;
    }
    case LVM_DELETEITEM:
      if (!Valid(index, items.size())) return FALSE;
      items.erase(items.begin() + index);
      return TRUE;
    case LVM_DELETEALLITEMS:
      items.clear();
      // An empty list has nothing to scroll, so items added later are shown from the top.
      scrollY = 0;
      return TRUE;
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(items.size());
    default:
      return std::nullopt;
  }
}

// Item states: selection and focus, and finding items by state.
std::optional<LRESULT> ListViewWindow::StateMessage(UINT msg, int index, WPARAM, LPARAM lParam) {
  switch (msg) {
    case LVM_SETITEMSTATE: {
      const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      if (it == nullptr) return FALSE;
      // -1 addresses every item and succeeds even when the list is empty.
      if (index == -1) {
        for (size_t i = 0; i < items.size(); ++i) SetState(static_cast<int>(i), it->state, it->stateMask);
        return TRUE;
      }
      return SetState(index, it->state, it->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
      return Valid(index, items.size()) ? static_cast<LRESULT>(items[static_cast<size_t>(index)].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM: {
      // The search starts after the index given, so -1 begins at item 0. Passing each result back
      // in visits the matches in order until -1 is returned.
      for (int i = std::max(index + 1, 0); i < static_cast<int>(items.size()); ++i)
        if (lParam == LVNI_ALL || (items[static_cast<size_t>(i)].state & static_cast<UINT>(lParam)) != 0) return i;
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(items.begin(), items.end(), [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; });
    default:
      return std::nullopt;
  }
}

// Scrolling: the scroll position and where items are within it.
std::optional<LRESULT> ListViewWindow::ScrollMessage(UINT msg, int index, WPARAM, LPARAM lParam) {
  switch (msg) {
    case LVM_ENSUREVISIBLE: {
      if (!Valid(index, items.size())) return FALSE;
      // Scrolls no further than needed. If items were 20 high and the view 100, item 7 would span
      // 140 to 160 and move scrollY from 0 to 60; an item already in full view moves nothing.
      const long top = index * kItemHeight, height = viewRect.bottom - viewRect.top;
      if (top < scrollY) scrollY = top;
      else if (top + kItemHeight > scrollY + height) scrollY = top + kItemHeight - height;
      return TRUE;
    }
    case LVM_GETITEMPOSITION: {
      if (!Valid(index, items.size()) || lParam == 0) return FALSE;
      auto* p = reinterpret_cast<POINT*>(lParam);
      p->x = 0;
      // Relative to the top of the view, so an item scrolled out above it has a negative y.
      p->y = index * kItemHeight - scrollY;
      return TRUE;
    }
    case LVM_SCROLL: {
      const long height = viewRect.bottom - viewRect.top;
      // The floor of 0 keeps the bounds of the clamp in order when the items are shorter than the
      // view. 10 items of height 20 in a view of 120 would give 80.
      const long maxScroll = std::max(0L, static_cast<long>(items.size()) * kItemHeight - height);
      // lParam is a distance to move by, not a position; the horizontal distance in wParam is
      // ignored.
      scrollY = std::clamp(scrollY + static_cast<long>(lParam), 0L, maxScroll);
      return TRUE;
    }
    default:
      return std::nullopt;
  }
}

bool ListViewWindow::SetState(int index, UINT state, UINT mask) {
  if (!Valid(index, items.size())) return false;
  UINT& s = items[static_cast<size_t>(index)].state;
  // Bits outside the mask stay: 3 with mask 2 and state 0 becomes 1. The parent is not told; only
  // ClickItem does that.
  s = (s & ~mask) | (state & mask);
  return true;
}

void ListViewWindow::Describe(ControlState& s) const {
  std::vector<std::wstring> texts;
  int first = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    texts.push_back(items[i].text);
    // Several items may be selected, but the description has room for one: the first, or -1 for
    // none.
    if (first < 0 && (items[i].state & LVIS_SELECTED)) first = static_cast<int>(i);
  }
  s.items = std::move(texts);
  s.selected = first;
}

void ListViewWindow::NotifyChange(int index, UINT oldState, UINT newState) {
  NMLISTVIEW nm;
  nm.hdr.hwndFrom = Handle();
  nm.hdr.idFrom = static_cast<UINT_PTR>(ID());
  nm.hdr.code = LVN_ITEMCHANGED;
  nm.iItem = index;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = LVIF_STATE;
  // SendMessage returns after the parent has handled the message, so `nm` can live on the stack.
  // The handler may change the items or destroy this window before then.
  SendMessage(Parent(), WM_NOTIFY, static_cast<WPARAM>(ID()), reinterpret_cast<LPARAM>(&nm));
}

// Selects one item alone, or none for -1, as a click beside the items would. The others are
// deselected first, each with its own notification, and then the item is selected. False is
// returned only for an index outside the list, not when nothing changed.
bool ListViewWindow::ClickItem(int index) {
  if (index != -1 && !Valid(index, items.size())) return false;
  // The handlers may change the items meanwhile: every step looks at them again.
  const HWND self = Handle();
  for (size_t i = 0; i < items.size(); ++i) {
    if (static_cast<int>(i) == index) continue;
    UINT old = items[i].state;
    if (!(old & LVIS_SELECTED)) continue;
    items[i].state = old & ~(LVIS_SELECTED | LVIS_FOCUSED);
    NotifyChange(static_cast<int>(i), old, items[i].state);
    // A handler may have destroyed this window. The handle is kept in a local and `this` is only
    // compared, so the test reads no member of an object that may be gone.
    if (WindowFromHandle(self) != this) return true;
  }
  // Checked a second time, because a handler may have removed items since the first check.
  if (index >= 0 && Valid(index, items.size())) {
    UINT old = items[static_cast<size_t>(index)].state;
    // An item that is selected already stays as it is and sends no second notification.
    if ((old & LVIS_SELECTED) == 0) {
      items[static_cast<size_t>(index)].state = old | LVIS_SELECTED | LVIS_FOCUSED;
      NotifyChange(index, old, items[static_cast<size_t>(index)].state);
    }
  }
  return true;
}
