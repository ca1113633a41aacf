/*
 * Reads tab-separated dialog tables into templates and keeps them by module for later lookup. The
 * parser goes line by line, and each control row joins the dialog line read last. Registration
 * parses the whole table before it stores anything, so a malformed one leaves the module's earlier
 * templates in place. Lookups return pointers into the stored vectors, so such a pointer holds
 * only until the same module registers again.
 */
#include "host/windows/dialog_template.h"

#include <map>
#include <set>

#include "host/base/text_table.h"
#include "host/base/utf8.h"

namespace {

std::map<HINSTANCE, std::vector<DialogTemplate>>& Tables() {
  static std::map<HINSTANCE, std::vector<DialogTemplate>> tables;
  return tables;
}

// UTF-8 (host/base/utf8.h decodes it) to wide text, with \n, \t and \\ escapes.
std::wstring WideFromField(std::string_view s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    // A backslash that ends the field fails this test and is kept as an ordinary character.
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[i + 1];
      if (n == 'n' || n == 't') {
        out.push_back(n == 'n' ? L'\n' : L'\t');
        i += 2;
        continue;
      }
      ++i;  // any other escaped character stands for itself
    }
    const Utf8Char ch = DecodeUtf8(s, i);
    out.push_back(static_cast<wchar_t>(ch.cp));
    i += ch.length;
  }
  return out;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    size_t tab = line.find('\t');
    // Without a further tab, substr takes the whole rest, so there is at least one field and the
    // parser can read f[0] unchecked. Two tabs in a row give an empty field between them.
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return fields;
}

bool ParseID(std::string_view s, int& id) {
  // Five digits keep the sum at 99999 or less, so `id` cannot overflow before the range test:
  // 70000 fails at the end, 000001 fails here for its length. `id` may be changed even when the
  // result is false.
  if (s.empty() || s.size() > 5) return false;
  id = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    id = id * 10 + (c - '0');
  }
  return id <= 65535;
}

// An empty field sets nothing and succeeds. A trailing comma is accepted because the loop ends on
// the empty rest, but "disabled,,hidden" fails on the empty name in the middle.
bool ParseFlags(std::string_view s, DialogControlTemplate& c) {
  while (!s.empty()) {
    size_t comma = s.find(',');
    std::string_view flag = s.substr(0, comma);
    if (flag == "disabled") c.disabled = true;
    else if (flag == "hidden") c.hidden = true;
    else if (flag == "checked") c.checked = true;
    else return false;
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return true;
}

bool IsControlKind(WindowKind k) { return k != WindowKind::Main && k != WindowKind::Panel && k != WindowKind::Dialog; }

}  // namespace

std::vector<DialogTemplate> ParseDialogTemplates(std::string_view table, std::string* error) {
  std::vector<DialogTemplate> out;
  std::set<int> dialogIDs, controlIDs;
  size_t lineNo = 0;
  // Drops the templates read so far. The line number is captured by reference, so the message
  // names the line being read at the time of the failure.
  auto fail = [&](const std::string& what) {
    if (error) *error = "dialog table line " + std::to_string(lineNo) + ": " + what;
    return std::vector<DialogTemplate>();
  };
  TableLines lines(table);
  std::string_view line;
  while (lines.Next(line, lineNo)) {
    std::vector<std::string_view> f = SplitTabs(line);
    if (f[0] == "dialog") {
      DialogTemplate d;
      if (f.size() != 3 || !ParseID(f[1], d.id)) return fail("expected dialog, an ID (0..65535) and a title");
      if (!dialogIDs.insert(d.id).second) return fail("dialog " + std::to_string(d.id) + " is defined twice");
      d.title = WideFromField(f[2]);
      out.push_back(std::move(d));
      // Another dialog may use the same control IDs again.
      controlIDs.clear();
      continue;
    }
    if (out.empty()) return fail("a control before the first dialog line");
    DialogControlTemplate c;
    if (f.size() < 3 || f.size() > 4 || !ParseID(f[0], c.id))
      return fail("expected a control ID (0..65535), a kind, a caption and optional flags");
    std::optional<WindowKind> kind = WindowKindFromName(f[1]);
    if (!kind || !IsControlKind(*kind)) return fail("unknown control kind \"" + std::string(f[1]) + "\"");
    c.kind = *kind;
    if (!controlIDs.insert(c.id).second) return fail("control " + std::to_string(c.id) + " appears twice in its dialog");
    c.caption = WideFromField(f[2]);
    if (f.size() == 4 && !ParseFlags(f[3], c)) return fail("unknown flag in \"" + std::string(f[3]) + "\"");
    out.back().controls.push_back(std::move(c));
  }
  return out;
}

bool RegisterModuleDialogs(HINSTANCE module, std::string_view table, std::string* error) {
  if (module == nullptr) {
    if (error) *error = "no module";
    return false;
  }
  std::string parseError;
  std::vector<DialogTemplate> dialogs = ParseDialogTemplates(table, &parseError);
  // The message decides, not the result: a table without records is valid and also gives an empty
  // list.
  if (!parseError.empty()) {
    if (error) *error = parseError;
    return false;
  }
  Tables()[module] = std::move(dialogs);
  return true;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, int id) {
  auto it = Tables().find(module);
  if (it == Tables().end()) return nullptr;
  for (const DialogTemplate& d : it->second)
    if (d.id == id) return &d;
  return nullptr;
}
