#include "app/svg/path_data.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "app/svg/number.h"

namespace tressor::svg {

namespace {

constexpr double kPi = std::numbers::pi;
using detail::CosSinDeg;

// Equal up to the rounding that relative moves accumulate.
bool SamePoint(double ax, double ay, double bx, double by) {
  auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); };
  return same(ax, bx) && same(ay, by);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PathBuilder

bool PathBuilder::Map(double x, double y, double& ox, double& oy) const {
  ox = map_.X(x, y);
  oy = map_.Y(x, y);
  const double limit = FLT_MAX;
  return std::fabs(ox) <= limit && std::fabs(oy) <= limit;  // false for NaN too
}

bool PathBuilder::Begin() {
  if (open_) return true;
  double mx, my;
  if (!Map(curX_, curY_, mx, my)) return false;
  knots_.clear();
  knots_.push_back(Knot{mx, my, mx, my, mx, my});
  open_ = true;
  drawn_ = false;
  startX_ = curX_;
  startY_ = curY_;
  return true;
}

void PathBuilder::MoveTo(double x, double y) {
  Flush(false);
  startX_ = curX_ = x;
  startY_ = curY_ = y;
}

bool PathBuilder::LineTo(double x, double y) {
  double mx, my;
  if (!Begin() || !Map(x, y, mx, my)) return false;
  Knot& last = knots_.back();
  last.lineOut = true;
  last.outx = last.px;
  last.outy = last.py;
  knots_.push_back(Knot{mx, my, mx, my, mx, my});
  curX_ = x;
  curY_ = y;
  drawn_ = true;
  return true;
}

bool PathBuilder::CubicTo(double x1, double y1, double x2, double y2, double x, double y) {
  double m1x, m1y, m2x, m2y, mx, my;
  if (!Begin() || !Map(x1, y1, m1x, m1y) || !Map(x2, y2, m2x, m2y) || !Map(x, y, mx, my)) return false;
  Knot& last = knots_.back();
  last.curveOut = true;
  last.outx = m1x;
  last.outy = m1y;
  Knot k{mx, my, m2x, m2y, mx, my};
  k.curveIn = true;
  knots_.push_back(k);
  curX_ = x;
  curY_ = y;
  drawn_ = true;
  return true;
}

bool PathBuilder::QuadTo(double x1, double y1, double x, double y) {
  const double x0 = curX_, y0 = curY_;
  return CubicTo(x0 + 2.0 / 3.0 * (x1 - x0), y0 + 2.0 / 3.0 * (y1 - y0), x + 2.0 / 3.0 * (x1 - x),
                 y + 2.0 / 3.0 * (y1 - y), x, y);
}

bool PathBuilder::ArcTo(double rx, double ry, double angleDeg, bool largeArc, bool sweep, double x, double y) {
  const double x1 = curX_, y1 = curY_;
  if (x1 == x && y1 == y) return true;  // an arc to its own start is left out
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0.0 || ry == 0.0) return LineTo(x, y);

  double cphi, sphi;
  CosSinDeg(angleDeg, cphi, sphi);
  // Half the chord in the ellipse's own axes, then in units of the radii (a, b): working in
  // those units keeps every step finite for radii far larger or smaller than the chord.
  const double dx2 = (x1 - x) / 2.0, dy2 = (y1 - y) / 2.0;
  const double x1p = cphi * dx2 + sphi * dy2;
  const double y1p = -sphi * dx2 + cphi * dy2;
  double a = x1p / rx, b = y1p / ry;
  double s = std::hypot(a, b);  // infinite when a or b is, or when both are near DBL_MAX
  bool grow = false;            // the radii must grow until the chord fits
  if (!std::isfinite(s)) {
    // Radii tiny against the chord: only their ratio matters, as they are scaled up anyway
    // (the grown radii, rx * s, come out the same whatever the radii were divided by).
    grow = true;
    const double m = std::max(rx, ry);
    rx /= m;
    ry /= m;
    if (rx == 0.0 || ry == 0.0) return LineTo(x, y);
    a = x1p / rx;
    b = y1p / ry;
    s = std::hypot(a, b);
    if (!std::isfinite(s)) return LineTo(x, y);
  }
  if (!(s > 0.0)) return LineTo(x, y);  // a chord below double precision against the radii
  double root = 0.0;                    // sqrt(1 - s^2): the centre's distance from the chord
  if (s >= 1.0) grow = true;
  if (grow) {
    // Radii too small: scaled until the chord is a diameter, the centre on its midpoint.
    rx *= s;
    ry *= s;
  } else {
    root = std::sqrt((1.0 - s) * (1.0 + s));
  }
  const double ua = a / s, ub = b / s;  // unit direction of the half chord
  const double sign = (largeArc == sweep) ? -1.0 : 1.0;
  // Centre in the ellipse's axes, in radius units (cxr = cx' / rx, cyr = cy' / ry).
  const double cxr = sign * root * ub, cyr = -sign * root * ua;
  const double cxp = cxr * rx, cyp = cyr * ry;
  const double cx = cphi * cxp - sphi * cyp + (x1 + x) / 2.0;
  const double cy = sphi * cxp + cphi * cyp + (y1 + y) / 2.0;

  // Start and end directions on the unit circle (s scales a and b when the radii grew).
  const double scale = grow ? s : 1.0;
  const double ux = a / scale - cxr, uy = b / scale - cyr;
  const double vx = -a / scale - cxr, vy = -b / scale - cyr;
  const double theta1 = std::atan2(uy, ux);
  double dtheta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (!sweep && dtheta > 0.0) dtheta -= 2.0 * kPi;
  else if (sweep && dtheta < 0.0) dtheta += 2.0 * kPi;
  if (dtheta == 0.0 && largeArc) dtheta = sweep ? 2.0 * kPi : -2.0 * kPi;

  const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(dtheta) / (kPi / 2.0) - 1e-9)), 1, 4);
  const double delta = dtheta / n;
  const double k = 4.0 / 3.0 * std::tan(delta / 4.0);
  auto point = [&](double t, double& px, double& py) {
    const double ct = std::cos(t), st = std::sin(t);
    px = cx + rx * cphi * ct - ry * sphi * st;
    py = cy + rx * sphi * ct + ry * cphi * st;
  };
  auto tangent = [&](double t, double& tx, double& ty) {  // derivative of point(t)
    const double ct = std::cos(t), st = std::sin(t);
    tx = -rx * cphi * st - ry * sphi * ct;
    ty = -rx * sphi * st + ry * cphi * ct;
  };
  double p0x = x1, p0y = y1;
  for (int i = 0; i < n; ++i) {
    const double t0 = theta1 + i * delta, t1 = theta1 + (i + 1) * delta;
    double p3x = x, p3y = y;
    if (i + 1 < n) point(t1, p3x, p3y);
    double d0x, d0y, d1x, d1y;
    tangent(t0, d0x, d0y);
    tangent(t1, d1x, d1y);
    if (!CubicTo(p0x + k * d0x, p0y + k * d0y, p3x - k * d1x, p3y - k * d1y, p3x, p3y)) return false;
    p0x = p3x;
    p0y = p3y;
  }
  curX_ = x;  // exactly the end point given
  curY_ = y;
  return true;
}

void PathBuilder::Close() {
  if (open_) {
    if (knots_.size() >= 2 && SamePoint(curX_, curY_, startX_, startY_)) {
      const Knot last = knots_.back();
      knots_.pop_back();
      Knot& first = knots_.front();
      first.curveIn = last.curveIn;
      first.inx = last.curveIn ? last.inx : first.px;
      first.iny = last.curveIn ? last.iny : first.py;
    } else {
      Knot& last = knots_.back();
      last.lineOut = true;
      last.outx = last.px;
      last.outy = last.py;
    }
    Flush(true);
  }
  curX_ = startX_;
  curY_ = startY_;
}

void PathBuilder::Finish() { Flush(false); }

void PathBuilder::Flush(bool closed) {
  if (open_ && drawn_) {
    Spline3D s;
    s.Reserve(static_cast<int>(knots_.size()));
    auto p = [](double x, double y) { return Point3(static_cast<float>(x), static_cast<float>(y), 0.0f); };
    for (const Knot& k : knots_) {
      s.AddKnot(SplineKnot((k.curveIn || k.curveOut) ? KTYPE_BEZIER_CORNER : KTYPE_CORNER,
                           k.lineOut ? LTYPE_LINE : LTYPE_CURVE, p(k.px, k.py), p(k.inx, k.iny), p(k.outx, k.outy)));
    }
    s.SetClosed(closed ? 1 : 0);
    out_.push_back(std::move(s));
  }
  knots_.clear();
  open_ = false;
  drawn_ = false;
}

// ---------------------------------------------------------------------------------------------
// Path data

namespace {

using detail::IsWsp;
using detail::NumberStatus;

bool IsCommand(char c) {
  switch (c) {
    case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v': case 'C': case 'c':
    case 'S': case 's': case 'Q': case 'q': case 'T': case 't': case 'A': case 'a': case 'Z': case 'z':
      return true;
    default:
      return false;
  }
}

class PathParser {
 public:
  PathParser(std::string_view d, PathBuilder& b, PathError* error) : d_(d), b_(b), error_(error) {}

  bool Run() {
    detail::SkipWsp(d_, i_);
    if (i_ == d_.size()) return true;
    if (d_[i_] != 'M' && d_[i_] != 'm') return Fail(i_, "expected a moveto command (M or m)");
    while (i_ < d_.size()) {
      const char c = d_[i_++];
      if (!Command(c)) return false;
      detail::SkipWsp(d_, i_);
      if (i_ < d_.size() && !IsCommand(d_[i_])) return Fail(i_, "expected a command");
    }
    b_.Finish();
    return true;
  }

 private:
  bool Fail(size_t at, const char* what) {
    if (error_) {
      error_->offset = at;
      error_->what = what;
    }
    return false;
  }

  bool Number(double& v) {
    switch (detail::ScanNumber(d_, i_, v)) {
      case NumberStatus::kOk: return true;
      case NumberStatus::kRange: return Fail(i_, "number out of range");
      case NumberStatus::kNone: break;
    }
    return Fail(i_, "expected a number");
  }
  // A number after a separator (white space, or one comma with white space around it).
  bool Next(double& v) {
    detail::SkipCommaWsp(d_, i_);
    return Number(v);
  }
  bool Flag(bool& f) {
    detail::SkipCommaWsp(d_, i_);
    if (i_ < d_.size() && (d_[i_] == '0' || d_[i_] == '1')) {
      f = d_[i_++] == '1';
      return true;
    }
    return Fail(i_, "expected a flag (0 or 1)");
  }

  // One command and its implicit repeats; `i_` is just past the letter.
  bool Command(char c) {
    const bool rel = c >= 'a';
    const char op = static_cast<char>(rel ? c - ('a' - 'A') : c);
    if (op == 'Z') {
      b_.Close();
      prev_ = 'Z';
      return true;
    }
    char cur = op;
    detail::SkipWsp(d_, i_);
    for (;;) {
      const size_t at = i_;
      if (!Arguments(cur, rel, at)) return false;
      prev_ = cur;
      if (cur == 'M') cur = 'L';  // pairs after a moveto are line-tos
      const bool comma = detail::SkipCommaWsp(d_, i_);
      if (i_ < d_.size() && detail::StartsNumber(d_[i_])) continue;
      if (comma) return Fail(i_, "expected a number");
      return true;
    }
  }

  bool OutOfRange(size_t at) { return Fail(at, "coordinate out of range"); }

  // One set of arguments of command `op` (upper case) starting at `at`, and its drawing.
  bool Arguments(char op, bool rel, size_t at) {
    const double ox = rel ? b_.CurrentX() : 0.0, oy = rel ? b_.CurrentY() : 0.0;
    const double cx = b_.CurrentX(), cy = b_.CurrentY();
    double v[7];
    switch (op) {
      case 'M':
        if (!Number(v[0]) || !Next(v[1])) return false;
        b_.MoveTo(ox + v[0], oy + v[1]);
        return true;
      case 'L':
        if (!Number(v[0]) || !Next(v[1])) return false;
        return b_.LineTo(ox + v[0], oy + v[1]) || OutOfRange(at);
      case 'H':
        if (!Number(v[0])) return false;
        return b_.LineTo(ox + v[0], cy) || OutOfRange(at);
      case 'V':
        if (!Number(v[0])) return false;
        return b_.LineTo(cx, oy + v[0]) || OutOfRange(at);
      case 'C':
        if (!Number(v[0]) || !Next(v[1]) || !Next(v[2]) || !Next(v[3]) || !Next(v[4]) || !Next(v[5])) return false;
        lastCtrlX_ = ox + v[2];
        lastCtrlY_ = oy + v[3];
        return b_.CubicTo(ox + v[0], oy + v[1], lastCtrlX_, lastCtrlY_, ox + v[4], oy + v[5]) || OutOfRange(at);
      case 'S': {
        if (!Number(v[0]) || !Next(v[1]) || !Next(v[2]) || !Next(v[3])) return false;
        double x1 = cx, y1 = cy;
        if (prev_ == 'C' || prev_ == 'S') {
          x1 = 2.0 * cx - lastCtrlX_;
          y1 = 2.0 * cy - lastCtrlY_;
        }
        lastCtrlX_ = ox + v[0];
        lastCtrlY_ = oy + v[1];
        return b_.CubicTo(x1, y1, lastCtrlX_, lastCtrlY_, ox + v[2], oy + v[3]) || OutOfRange(at);
      }
      case 'Q':
        if (!Number(v[0]) || !Next(v[1]) || !Next(v[2]) || !Next(v[3])) return false;
        lastCtrlX_ = ox + v[0];
        lastCtrlY_ = oy + v[1];
        return b_.QuadTo(lastCtrlX_, lastCtrlY_, ox + v[2], oy + v[3]) || OutOfRange(at);
      case 'T': {
        if (!Number(v[0]) || !Next(v[1])) return false;
        double x1 = cx, y1 = cy;
        if (prev_ == 'Q' || prev_ == 'T') {
          x1 = 2.0 * cx - lastCtrlX_;
          y1 = 2.0 * cy - lastCtrlY_;
        }
        lastCtrlX_ = x1;
        lastCtrlY_ = y1;
        return b_.QuadTo(x1, y1, ox + v[0], oy + v[1]) || OutOfRange(at);
      }
      case 'A': {
        bool large = false, sweep = false;
        if (!Number(v[0]) || !Next(v[1]) || !Next(v[2]) || !Flag(large) || !Flag(sweep) || !Next(v[3]) || !Next(v[4]))
          return false;
        return b_.ArcTo(v[0], v[1], v[2], large, sweep, ox + v[3], oy + v[4]) || OutOfRange(at);
      }
      default:
        return Fail(at, "expected a command");
    }
  }

  std::string_view d_;
  size_t i_ = 0;
  PathBuilder& b_;
  PathError* error_;
  char prev_ = 0;  // the previous command (upper case), for smooth reflections
  double lastCtrlX_ = 0.0, lastCtrlY_ = 0.0;  // its last control point (cubic or quadratic)
};

}  // namespace

bool ParsePathData(std::string_view d, const Affine& map, std::vector<Spline3D>& out, PathError* error) {
  const size_t before = out.size();
  PathBuilder builder(out, map);
  if (PathParser(d, builder, error).Run()) return true;
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
  return false;
}

bool ParsePathData(std::string_view d, std::vector<Spline3D>& out, PathError* error) {
  return ParsePathData(d, Affine{}, out, error);
}

}  // namespace tressor::svg
