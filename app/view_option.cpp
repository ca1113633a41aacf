/*
 * Reads the value of --view as a word or a box and attaches that reading to the command line as a
 * check. AddViewOption's validator calls ParseFraming and hands its reason to CLI11 as the error
 * text. The validator discards the parsed Framing and the option stores only the string, so code
 * that needs the framing has to parse the text again.
 */
#include "app/view_option.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tressor {

namespace {

std::string Lower(std::string_view text) {
  std::string s(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which bytes of non-ASCII text can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The whole of `text` as a finite number.
std::optional<double> Number(const std::string& text) {
  // strtod would skip leading white space, so " 1" is refused here. The end test below refuses
  // trailing characters as in "1x", and the isfinite test refuses "inf", "nan" and overflow such
  // as "1e999".
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  char* end = nullptr;
  const double x = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

}  // namespace

std::optional<Framing> ParseFraming(std::string_view text, std::string* why) {
  const std::string word = Lower(text);
  if (word == "union") return Framing{FrameView::Union, {}};
  if (word == "each") return Framing{FrameView::Each, {}};
  const auto refuse = [&](const std::string& what) -> std::optional<Framing> {
    if (why) *why = what;
    return std::nullopt;
  };
  if (text.find(',') == std::string_view::npos)
    return refuse("union, each or a box X0,Y0,X1,Y1 in world units, not \"" + std::string(text) + "\"");
  // Starting with one field makes n commas give n + 1 fields, empty ones included: "0,0,,5" has
  // four, and its empty third is then refused as X1.
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == ',') fields.emplace_back();
    else fields.back().push_back(c);
  }
  if (fields.size() != 4)
    return refuse("a box is four numbers X0,Y0,X1,Y1, not " + std::to_string(fields.size()));
  const char* names[4] = {"X0", "Y0", "X1", "Y1"};
  double v[4];
  for (int i = 0; i < 4; ++i) {
    const std::optional<double> x = Number(fields[static_cast<size_t>(i)]);
    if (!x) return refuse(std::string("the box's ") + names[i] + " \"" + fields[static_cast<size_t>(i)] + "\" is not a finite number");
    // The drawing's points are floats: a box beyond them frames nothing a viewer can show.
    if (std::fabs(*x) > FLT_MAX)
      return refuse(std::string("the box's ") + names[i] + " " + fields[static_cast<size_t>(i)] +
                    " lies outside the drawing's coordinates (-3.4e38 .. 3.4e38)");
    v[i] = *x;
  }
  // Equal edges are refused too, so an accepted box has a width and a height above zero.
  if (!(v[0] < v[2])) return refuse("the box is empty or reversed: X1 must be greater than X0");
  if (!(v[1] < v[3])) return refuse("the box is empty or reversed: Y1 must be greater than Y0");
  return Framing{FrameView::Box, ViewBounds{v[0], v[1], v[2], v[3]}};
}

// The option keeps a reference to `text`, which must outlive the parsing of the command; the
// validator runs after this function returns and so captures `each` by value.
void AddViewOption(CLI::App& command, std::string& text, bool each) {
  command
      .add_option("--view", text,
                  each ? "pictures: union (every frame framed alike, the default), each (each frame its own) or a box "
                         "X0,Y0,X1,Y1 in world units (scene x, y up)"
                       : "the picture's view: union (around every frame's drawing, the default) or a box X0,Y0,X1,Y1 in "
                         "world units (scene x, y up)")
      ->check(CLI::Validator(
          [each](std::string& value) -> std::string {
            std::string why;
            const std::optional<Framing> f = ParseFraming(value, &why);
            if (!f) return why;
            // ParseFraming accepts "each" for any command, so the restriction to commands that
            // take it is made here.
            if (!each && f->view == FrameView::Each) return "each: one picture has one view; give union or a box";
            return {};
          },
          each ? "union|each|X0,Y0,X1,Y1" : "union|X0,Y0,X1,Y1", "view"));
}

}  // namespace tressor
