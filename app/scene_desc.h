#pragma once
// A scene file as read: nodes and Tressor objects, checked but not yet built.
// The format is described in scene_reader.h.

#include <optional>
#include <string>
#include <vector>

#include "app/svg/css_sheet.h"
#include "host/base/time.h"
#include "host/geometry/point3.h"

namespace tressor {

struct KnotDesc {
  Point3 point, in, out;
  int type = 1;  // a host knot type
};

struct SplineDesc {
  bool closed = false;
  std::vector<KnotDesc> knots;
};

struct TransformDesc {
  Point3 position;
  Point3 rotation;  // Euler XYZ, degrees
  Point3 scale{1.0f, 1.0f, 1.0f};
};

struct NodeDesc {
  enum Kind { Shape, Svg, Mesh };
  std::string name;
  std::string pointer;  // where it stands in the file, for messages
  TransformDesc transform;
  Point3 pivotOffset;
  Kind kind = Shape;
  std::vector<SplineDesc> splines;
  std::string svgFile, svgId;
  float svgScale = 1.0f;
  // The scene's default presentation of the node's splines in artwork ("style"): fill,
  // stroke, stroke-width and the opacities, each checked to read (app/svg/svg_style.h).
  std::vector<svg::Declaration> style;
};

// One parameter value: a number, a boolean, three numbers, or keys [tick, value].
struct ParamValue {
  enum Kind { Number, Boolean, Point, Keys };
  Kind kind = Number;
  double number = 0.0;
  bool boolean = false;
  Point3 point;
  std::vector<std::pair<TimeValue, double>> keys;
};

struct ParamSetting {
  int id = 0;
  std::string name;
  std::string pointer;
  ParamValue value;
};

struct TressorDesc {
  std::string name;
  std::string pointer;
  TransformDesc transform;
  std::vector<std::string> sources;
  std::optional<std::string> path;
  std::vector<ParamSetting> params;
  std::vector<std::vector<ParamSetting>> nodeSettings;
  bool matchKnots = false;  // its sources prepared for clean in-betweens (app/match_knots.h)
  std::vector<svg::Declaration> style;  // the default presentation of its sources, under theirs
};

struct SceneDesc {
  double unitScale = 1.0;
  double frameRate = 30.0;
  TimeValue time = 0;
  std::vector<NodeDesc> nodes;
  std::vector<TressorDesc> tressors;
  std::string folder;  // of the scene file, for relative SVG paths
  bool artwork = false;  // also read the SVG sources' presentation, for artwork (app/scene_art.h)
};

}  // namespace tressor
