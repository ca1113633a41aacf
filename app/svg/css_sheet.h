#pragma once
// CSS as SVG files carry it: the declarations of a `style` attribute, and the rules of
// `<style>` sheets with simple selectors.
//
// Declarations: "property: value" separated by ";", each with an optional "!important";
// property names are taken in lower case. A declaration without a colon or a name, or with
// an empty value, is dropped and the next one read.
//
// Sheets: rules "selectors { declarations }", comments anywhere. A selector is a compound
// of an optional type ("path", or "*") and any number of ".class" and "#id" parts
// ("path.outline", "#star", ".a.b"); a list of them is separated by commas. Selectors with
// anything else (descendant and child combinators, attribute selectors, pseudo-classes,
// escapes) never match; the others of the list still do. At-rules (@media, @import,
// @font-face ...) are skipped with their blocks. Bad CSS (unbalanced braces, a rule without a
// block, stray text) is read as far as it makes sense: at worst the rest of that sheet is
// lost, never the file. Reading is linear in the text.
//
// Cascade order of what matches an element: ascending specificity (ids, then classes, then
// types), then the order of the rules in the sheets.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tressor::svg {

struct Declaration {
  std::string property;  // lower case
  std::string value;     // trimmed, without "!important"
  bool important = false;
};

std::vector<Declaration> ParseDeclarations(std::string_view text);

class StyleSheet {
 public:
  // Adds the rules of one sheet, after those added before.
  void Add(std::string_view css);
  bool Empty() const { return rules_.empty(); }

  // The declarations of every rule matching an element of local name `type`, with `id` and
  // the white-space separated `classes`, in cascade order.
  void Matching(std::string_view type, std::string_view id, std::string_view classes,
                std::vector<const Declaration*>& out) const;

 private:
  struct Selector {
    std::string type;  // empty: any
    std::string id;    // empty: any
    std::vector<std::string> classes;
    int specificity = 0;
  };
  struct Rule {
    Selector selector;
    size_t declarations;  // index into blocks_
    size_t order;
  };
  void AddRule(std::string_view selectors, std::string_view block);

  std::vector<std::vector<Declaration>> blocks_;
  std::vector<Rule> rules_;
  // Rules by what an element must have to match them: its id, one of its classes, its type;
  // the rest match any element.
  std::unordered_map<std::string, std::vector<size_t>> byId_, byClass_, byType_;
  std::vector<size_t> any_;
};

}  // namespace tressor::svg
