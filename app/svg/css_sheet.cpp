/*
 * Reads style sheets and style attributes into declarations, and finds those that apply to an
 * element. Add strips comments, walks the text rule by rule and hands each plain rule to AddRule,
 * which stores its declarations once and makes one entry for each usable selector. Every entry is
 * filed under a single key: id, first class, type or none. Matching collects candidates by the
 * element's own keys, checks them in full and sorts them into cascade order, so it need not test
 * every rule. ParseDeclarations also serves text that has no selectors.
 */
#include "app/svg/css_sheet.h"

#include <algorithm>

namespace tressor::svg {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Returns a view into the same characters, so it is valid as long as they are; text that is all
// white space gives an empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The text without its comments ("/* ... */"; one left open runs to the end).
std::string WithoutComments(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      out += ' ';
      i = end + 2;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// A name in a selector: letters, digits, "-", "_" and any non-ASCII byte.
bool IsNameChar(char c) {
  // Plain char may be signed, which would make the bytes of non-ASCII text negative and fail the
  // comparison with 0x80.
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || u >= 0x80;
}

std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return l;
}

// The end of the block opened at `open` (the index of its "{"), or npos when it is not closed.
size_t BlockEnd(std::string_view s, size_t open) {
  // Counts nesting, so inner blocks are passed over: in "{a{b}c}" the result from index 0 is 6,
  // not 4.
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    if (s[i] == '{') ++depth;
    else if (s[i] == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<Declaration> ParseDeclarations(std::string_view text) {
  std::vector<Declaration> out;
  size_t i = 0;
  // With "<=" the piece after a final ";" is visited too; it is empty and dropped. The last piece
  // sets i to size + 1, which ends the loop.
  while (i <= text.size()) {
    size_t end = text.find(';', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(i, end - i);
    i = end + 1;
    const size_t colon = item.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(item.substr(0, colon));
    std::string_view value = Trim(item.substr(colon + 1));
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameChar)) continue;
    Declaration d;
    // The last "!" counts if "important" follows it, in any case and with spaces allowed: "red !
    // IMPORTANT" gives "red" and the flag. Otherwise the "!" stays part of the value.
    const size_t bang = value.rfind('!');
    if (bang != std::string_view::npos && Lower(Trim(value.substr(bang + 1))) == "important") {
      d.important = true;
      value = Trim(value.substr(0, bang));
    }
    // Tested after the mark is removed, so that "fill: !important" is dropped as well.
    if (value.empty()) continue;
    d.property = Lower(name);
    d.value = std::string(value);
    out.push_back(std::move(d));
  }
  return out;
}

// The views below point into the local text, so whatever is kept must be copied into strings, as
// AddRule and ParseDeclarations do.
void StyleSheet::Add(std::string_view css) {
  const std::string text = WithoutComments(css);
  const std::string_view s = text;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (IsSpace(s[i]) || s[i] == '}' || s[i] == ';')) ++i;
    if (i >= s.size()) break;
    const size_t open = s.find('{', i);
    if (s[i] == '@') {
      // An at-rule: to its ";" or past its block, whichever comes first.
      const size_t semi = s.find(';', i);
      // A ";" ahead of any "{" ends a statement such as @import. Otherwise the rule has a block,
      // and everything up to its matching "}" is skipped.
      if (semi != std::string_view::npos && (open == std::string_view::npos || semi < open)) {
        i = semi + 1;
        continue;
      }
      if (open == std::string_view::npos) break;
      const size_t close = BlockEnd(s, open);
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    if (open == std::string_view::npos) break;
    const size_t close = BlockEnd(s, open);
    // An unclosed block runs to the end of the text; its declarations are still used before the
    // loop stops.
    const std::string_view block = s.substr(open + 1, (close == std::string_view::npos ? s.size() : close) - open - 1);
    // A block holding another block is not a rule of declarations.
    if (block.find('{') == std::string_view::npos) AddRule(s.substr(i, open - i), block);
    if (close == std::string_view::npos) break;
    i = close + 1;
  }
}

void StyleSheet::AddRule(std::string_view selectors, std::string_view block) {
  std::vector<Declaration> declarations = ParseDeclarations(block);
  if (declarations.empty()) return;
  // The place the block will take if it is stored at the end; nothing else may be added to blocks_
  // in between.
  const size_t index = blocks_.size();
  bool used = false;
  size_t start = 0;
  while (start <= selectors.size()) {
    size_t comma = selectors.find(',', start);
    if (comma == std::string_view::npos) comma = selectors.size();
    const std::string_view text = Trim(selectors.substr(start, comma - start));
    start = comma + 1;
    if (text.empty()) continue;
    Selector sel;
    bool ok = true;
    size_t i = 0;
    // "*" leaves the type empty, which matches any element, and adds nothing to the specificity.
    if (text[0] == '*') {
      i = 1;
    } else if (IsNameChar(text[0])) {
      while (i < text.size() && IsNameChar(text[i])) ++i;
      sel.type = std::string(text.substr(0, i));
      sel.specificity += 1;
    }
    while (ok && i < text.size()) {
      // Each round reads one mark and the name after it. "path.outline#star" adds up to 1 + 1024 +
      // 1048576 = 1049601. In "g path" the space is no valid mark, so that selector is dropped.
      const char kind = text[i++];
      const size_t from = i;
      while (i < text.size() && IsNameChar(text[i])) ++i;
      const std::string name(text.substr(from, i - from));
      if (name.empty() || (kind != '.' && kind != '#')) ok = false;
      else if (kind == '.') sel.classes.push_back(name), sel.specificity += 1 << 10;
      else if (sel.id.empty() || sel.id == name) sel.id = name, sel.specificity += 1 << 20;
      else ok = false;  // two ids: matches nothing
    }
    if (!ok) continue;
    // The index doubles as the rule's order; it keeps growing from one sheet to the next, so later
    // sheets sort after earlier ones at equal specificity.
    const size_t rule = rules_.size();
    rules_.push_back({sel, index, rule});
    // One list per rule is enough: an element lacking this id, first class or type could not match
    // anyway, and Matching checks the rest.
    if (!sel.id.empty()) byId_[sel.id].push_back(rule);
    else if (!sel.classes.empty()) byClass_[sel.classes[0]].push_back(rule);
    else if (!sel.type.empty()) byType_[sel.type].push_back(rule);
    else any_.push_back(rule);
    used = true;
  }
  if (used) blocks_.push_back(std::move(declarations));
}

// Appends to out without clearing it. The pointers refer to declarations owned by this sheet and
// must not outlive it.
void StyleSheet::Matching(std::string_view type, std::string_view id, std::string_view classes,
                          std::vector<const Declaration*>& out) const {
  if (rules_.empty()) return;
  std::vector<std::string_view> own;
  for (size_t i = 0; i < classes.size();) {
    while (i < classes.size() && IsSpace(classes[i])) ++i;
    const size_t from = i;
    while (i < classes.size() && !IsSpace(classes[i])) ++i;
    if (i > from) own.push_back(classes.substr(from, i - from));
  }
  std::sort(own.begin(), own.end());
  // A class written twice would otherwise gather its rules twice. The sorted order also serves the
  // binary search below.
  own.erase(std::unique(own.begin(), own.end()), own.end());
  const auto hasClass = [&](const std::string& c) { return std::binary_search(own.begin(), own.end(), std::string_view(c)); };

  std::vector<size_t> candidates;
  const auto gather = [&](const std::unordered_map<std::string, std::vector<size_t>>& index, std::string_view key) {
    const auto it = index.find(std::string(key));
    if (it != index.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
  };
  if (!id.empty()) gather(byId_, id);
  for (std::string_view c : own) gather(byClass_, c);
  gather(byType_, type);
  candidates.insert(candidates.end(), any_.begin(), any_.end());

  std::vector<const Rule*> matched;
  for (size_t r : candidates) {
    const Selector& s = rules_[r].selector;
    if (!s.type.empty() && s.type != type) continue;
    if (!s.id.empty() && s.id != id) continue;
    if (!std::all_of(s.classes.begin(), s.classes.end(), hasClass)) continue;
    matched.push_back(&rules_[r]);
  }
  // Candidates come grouped by list, not in sheet order, so equal specificities are settled by the
  // order, which is unique to each rule.
  std::sort(matched.begin(), matched.end(), [](const Rule* a, const Rule* b) {
    return a->selector.specificity != b->selector.specificity ? a->selector.specificity < b->selector.specificity
                                                              : a->order < b->order;
  });
  // The important flag plays no part in this order and is left to the caller. A block matched
  // through two selectors of its list is appended once for each.
  for (const Rule* r : matched)
    for (const Declaration& d : blocks_[r->declarations]) out.push_back(&d);
}

}  // namespace tressor::svg
