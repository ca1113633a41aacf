// libFuzzer target for SVG path data. The bytes are read three ways:
//   1. as path data, plain and with y flipped: both must succeed or fail together, and a
//      failure must leave the output alone and point inside the data;
//   2. as the "d" of the only path of a document, through the importer, which must give
//      exactly the flipped splines of 1 (or fail, with the same message, where 1 failed or
//      drew nothing);
//   3. as a whole SVG document, for the XML, transform, length and shape readers.
// Every spline imported must have finite knots and matching selection sets.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/svg/path_data.h"
#include "app/svg/svg_import.h"
#include "host/geometry/bezier_shape.h"

namespace {

using tressor::svg::Affine;
using tressor::svg::ImportSvgText;
using tressor::svg::ParsePathData;
using tressor::svg::PathError;
using tressor::svg::SvgOptions;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "svg_path_fuzz: %s\n", what);
  std::abort();
}

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void CheckSpline(const Spline3D& s) {
  if (s.KnotCount() == 0) Fault("a spline without knots");
  for (int i = 0; i < s.KnotCount(); ++i) {
    const SplineKnot& k = s.KnotRef(i);
    if (!Finite(k.Knot()) || !Finite(k.InVec()) || !Finite(k.OutVec())) Fault("a knot that is not finite");
  }
}

void CheckShape(const BezierShape& shape) {
  if (shape.SplineCount() == 0) Fault("an import that succeeded without splines");
  const size_t n = static_cast<size_t>(shape.SplineCount());
  if (shape.vertSel.size() != n || shape.segSel.size() != n || shape.polySel.size() != n)
    Fault("selection sets that do not match the splines");
  for (int i = 0; i < shape.SplineCount(); ++i) CheckSpline(*shape.GetSpline(i));
}

// `d` as the d attribute of a path, escaped so that the attribute's value is `d` again.
std::string Wrap(std::string_view d) {
  std::string xml = "<svg><path d=\"";
  for (char c : d) {
    switch (c) {
      case '&': xml += "&amp;"; break;
      case '<': xml += "&lt;"; break;
      case '"': xml += "&quot;"; break;
      default: xml += c;
    }
  }
  xml += "\"/></svg>";
  return xml;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view d(reinterpret_cast<const char*>(data), size);

  // 1. Path data.
  std::vector<Spline3D> plain(1);  // a spline there before, which must survive a failure
  PathError e;
  const bool ok = ParsePathData(d, plain, &e);
  if (!ok && (plain.size() != 1 || e.offset > size || e.what.empty())) Fault("a failure that changed the output or points nowhere");
  std::vector<Spline3D> flipped;
  const Affine flip{1.0, 0.0, 0.0, -1.0, 0.0, 0.0};
  if (ParsePathData(d, flip, flipped, nullptr) != ok) Fault("flipping y changed success");
  if (ok) {
    if (flipped.size() + 1 != plain.size()) Fault("flipping y changed the spline count");
    for (const Spline3D& s : flipped) CheckSpline(s);
  }

  // 2. The same through the importer. A NUL cannot be in an attribute; pugixml turns line
  // ends and tabs in attributes into spaces, which path data reads alike, except that "\r\n"
  // becomes one character and moves error offsets.
  if (d.find('\0') == std::string_view::npos) {
    BezierShape shape;
    std::string error;
    const bool imported = ImportSvgText(Wrap(d), SvgOptions{}, shape, &error);
    if (ok && !flipped.empty()) {
      if (!imported) Fault("the importer failed where path data succeeded");
      CheckShape(shape);
      if (static_cast<size_t>(shape.SplineCount()) != flipped.size()) Fault("the importer gave another spline count");
      for (int i = 0; i < shape.SplineCount(); ++i)
        if (!(*shape.GetSpline(i) == flipped[static_cast<size_t>(i)])) Fault("the importer gave other splines");
    } else {
      if (imported) Fault("the importer succeeded where path data failed or drew nothing");
      if (!ok && d.find('\r') == std::string_view::npos &&
          error != "element <path> (line 1), d offset " + std::to_string(e.offset) + ": " + e.what)
        Fault("the importer reported a path data error differently");
    }
  }

  // 3. The bytes as a document, whole and by id.
  for (const char* id : {"", "a"}) {
    BezierShape shape;
    std::string error;
    SvgOptions options;
    options.id = id;
    if (ImportSvgText(d, options, shape, &error)) CheckShape(shape);
    else if (error.empty()) Fault("a failed import without a message");
  }
  return 0;
}
