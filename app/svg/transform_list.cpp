/*
 * Turns the text of a transform attribute into one affine map. ParseTransformList walks the text
 * with a single index that the detail scanners move on, looks up each name in kOps for its
 * argument counts, builds that transform's matrix and folds it into a running product. The result
 * reaches out only on success; a failure goes through Fail, which records the place and the
 * reason.
 */
#include "app/svg/transform_list.h"

#include "app/svg/number.h"

namespace tressor::svg {

namespace {

using detail::CosSinDeg;
using detail::NumberStatus;

struct Op {
  std::string_view name;
  int minArgs, maxArgs, altArgs;  // accepted counts: minArgs, maxArgs (and altArgs if >= 0)
};

constexpr Op kOps[] = {
    {"matrix", 6, 6, -1}, {"translate", 1, 2, -1}, {"scale", 1, 2, -1},
    {"rotate", 1, 3, 1},  {"skewX", 1, 1, -1},     {"skewY", 1, 1, -1},
};

bool Fail(PathError* error, size_t at, const char* what) {
  if (error) {
    error->offset = at;
    error->what = what;
  }
  return false;
}

}  // namespace

bool ParseTransformList(std::string_view s, Affine& out, PathError* error) {
  size_t i = 0;
  detail::SkipWsp(s, i);
  size_t end = s.size();
  while (end > i && detail::IsWsp(s[end - 1])) --end;
  if (s.substr(i, end - i) == "none") {
    out = Affine{};
    return true;
  }
  Affine m;
  while (i < s.size()) {
    const size_t nameAt = i;
    while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z'))) ++i;
    const std::string_view name = s.substr(nameAt, i - nameAt);
    const Op* op = nullptr;
    for (const Op& o : kOps)
      if (o.name == name) op = &o;
    if (!op) return Fail(error, nameAt, "expected a transform (matrix, translate, scale, rotate, skewX or skewY)");
    detail::SkipWsp(s, i);
    if (i >= s.size() || s[i] != '(') return Fail(error, i, "expected '('");
    ++i;
    detail::SkipWsp(s, i);
    double v[6] = {0, 0, 0, 0, 0, 0};
    int n = 0;
    while (n < op->maxArgs && i < s.size() && s[i] != ')') {
      if (n > 0) detail::SkipCommaWsp(s, i);
      switch (detail::ScanNumber(s, i, v[n])) {
        case NumberStatus::kOk: break;
        case NumberStatus::kRange: return Fail(error, i, "number out of range");
        case NumberStatus::kNone: return Fail(error, i, "expected a number");
      }
      ++n;
      detail::SkipWsp(s, i);
    }
    const bool countOk = n == op->minArgs || n == op->maxArgs || n == op->altArgs;
    // In rotate(30 5) n is 2, which is neither 1 nor 3, so a number is missing. In translate(1 2
    // 3) the loop stops at n = 2 and the leftover 3 is reported as a missing ')'.
    if (!countOk && n < op->maxArgs) return Fail(error, i, "expected a number");
    if (i >= s.size() || s[i] != ')') return Fail(error, i, "expected ')'");
    ++i;

    Affine t;
    if (name == "matrix") {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate") {
      t.e = v[0];
      t.f = n == 2 ? v[1] : 0.0;
    } else if (name == "scale") {
      t.a = v[0];
      t.d = n == 2 ? v[1] : v[0];
    } else if (name == "rotate") {
      double c, sn;
      CosSinDeg(v[0], c, sn);
      // About (cx, cy): translate(cx cy) rotate(a) translate(-cx -cy).
      const double cx = v[1], cy = v[2];
      // For rotate(90 10 0), c = 0 and sn = 1 give e = 10 and f = -10, so (10, 0) stays put. With
      // the angle alone cx and cy are 0, and so are both offsets.
      t = {c, sn, -sn, c, cx - c * cx + sn * cy, cy - sn * cx - c * cy};
    } else {
      double c, sn;
      CosSinDeg(v[0], c, sn);
      // The tangent sn / c has no value here; the exact test works because multiples of 90 degrees
      // give an exact cosine.
      if (c == 0.0) return Fail(error, nameAt, "expected a skew angle other than 90 degrees");
      (name == "skewX" ? t.c : t.b) = sn / c;
    }
    // So translate(10) scale(2) takes x = 1 to 2 and then to 12.
    m = t.Then(m);  // the later transform applies first
    const bool comma = detail::SkipCommaWsp(s, i);
    // A comma must be followed by another transform, while trailing white space may end the list.
    if (comma && i == s.size()) return Fail(error, i, "expected a transform (matrix, translate, scale, rotate, skewX or skewY)");
  }
  out = m;
  return true;
}

}  // namespace tressor::svg
