#include "app/studio/view.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <numbers>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/export/number_format.h"
#include "app/export/output_buffer.h"
#include "host/base/numeric.h"
#include "host/base/worker_pool.h"
#include "host/base/utf8.h"
#include "host/geometry/box3.h"
#include "host/geometry/matrix3.h"
#include "host/graphics/graphics_window.h"
#include "host/graphics/viewport.h"
#include "host/interface/core_interface.h"
#include "host/interface/node_drawing.h"
#include "host/scene/node.h"

namespace tressor::studio {

using json = nlohmann::json;

namespace {

constexpr int kMaxSide = 8192;
constexpr double kMinZoom = 1e-6, kMaxZoom = 1e6;
constexpr double kMaxPan = 1e7;        // pixels
constexpr double kMaxScreen = 1e7;     // pixels, for the points of clicks
constexpr double kMaxPitch = 89.0;     // the orbit stops short of the poles
constexpr float kFill = 0.9f;          // zoom extents fills this much of the smaller side
constexpr float kLoneRadius = 10.0f;   // the half size shown around a single point or nothing
constexpr float kOrbitDistance = 3.0f; // the perspective eye's distance, in extent radii
constexpr float kSamePixel = 0.5f;     // polyline points closer than this on the screen are one

Interface& Core() { return *GetCOREInterface(); }

// ---------------------------------------------------------------------------------------------
// The request's fields

[[noreturn]] void Wrong(const char* name, const char* what) {
  throw std::invalid_argument(std::string("field \"") + name + "\" must be " + what);
}

// A number given as a JSON number or as the text of one (query parameters are text).
std::optional<double> NumberField(const json& fields, const char* name) {
  const auto it = fields.find(name);
  if (it == fields.end() || it->is_null()) return std::nullopt;
  double v = 0.0;
  if (it->is_number()) {
    v = it->get<double>();
  } else if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, v);
    if (s.empty() || ec != std::errc() || ptr != end) Wrong(name, "a number");
  } else {
    Wrong(name, "a number");
  }
  if (!std::isfinite(v)) Wrong(name, "a finite number");
  return v;
}

double InRange(const json& fields, const char* name, double fallback, double lo, double hi, const char* what) {
  const double v = NumberField(fields, name).value_or(fallback);
  if (v < lo || v > hi) Wrong(name, what);
  return v;
}

int Side(const json& fields, const char* name, int fallback) {
  const double v = InRange(fields, name, fallback, 1, kMaxSide, "a whole number of pixels from 1 to 8192");
  if (v != std::floor(v)) Wrong(name, "a whole number of pixels from 1 to 8192");
  return static_cast<int>(v);
}

// ---------------------------------------------------------------------------------------------
// What the nodes draw

// The box of the finite points of d.
Box3 Extents(const Drawn& d) {
  constexpr float kMax = std::numeric_limits<float>::max();
  float x0 = kMax, y0 = kMax, z0 = kMax, x1 = -kMax, y1 = -kMax, z1 = -kMax;
  bool any = false;
  for (const Point3& p : d.points) {
    if (!(std::fabs(p.x) <= kMax && std::fabs(p.y) <= kMax && std::fabs(p.z) <= kMax)) continue;
    any = true;
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
  }
  Box3 box;
  if (any) box = Box3(Point3(x0, y0, z0), Point3(x1, y1, z1));
  return box;
}

}  // namespace

// Every node of the scene drawn as the viewport shows it, in world space (the same from
// every view), into one store of points: the extents of every finite point drawn, and,
// when the points are kept, each node's primitives.
struct SceneDrawing final : DrawnSink {
  struct Primitive {
    Drawn::Kind kind = Drawn::Marker;
    bool closed = false;
    int markerType = 0;
    Color color;
    size_t first = 0, count = 0;  // its points in `points`
  };
  struct Node {
    INode* node = nullptr;
    size_t first = 0, count = 0;  // its primitives in `primitives`
  };

  bool keepPoints = true;
  Box3 extents;
  std::vector<Point3> points;
  std::vector<Primitive> primitives;
  std::vector<Node> nodes;

  void Take(const Drawn& d) override {
    extents += Extents(d);
    if (!keepPoints) return;
    primitives.push_back(Primitive{d.kind, d.closed, d.markerType, d.color, points.size(), d.points.size()});
    points.insert(points.end(), d.points.begin(), d.points.end());
  }

  // Draws the scene afresh, into the storage of the last drawing.
  void Draw(bool keep) {
    keepPoints = keep;
    extents.Init();
    points.clear();
    primitives.clear();
    nodes.clear();
    Interface& ip = Core();
    ViewExp vpt(&ip.GetScene());
    GraphicsWindow& gw = *vpt.getGW();
    gw.setSink(this);
    // By handle: drawing may move nodes (an object that follows its path), never add or delete.
    std::vector<uint32_t> handles;
    for (int i = 0; i < ip.GetScene().NodeCount(); ++i) handles.push_back(ip.GetScene().GetNode(i)->GetHandle());
    for (uint32_t h : handles) {
      INode* n = ip.GetINodeByHandle(h);
      if (n == nullptr) continue;
      const size_t first = primitives.size();
      DrawNode(*n, ip.GetTime(), vpt);
      nodes.push_back(Node{n, first, primitives.size() - first});
    }
    gw.setSink(nullptr);
  }
};

ViewMemo::ViewMemo() : drawing_(std::make_unique<SceneDrawing>()) {}
ViewMemo::~ViewMemo() = default;

namespace {

// The extents kept in `memo` for the scene's present state, else those of the scene drawn
// now (kept there for the next call).
Box3 SceneExtents(ViewMemo* memo) {
  if (memo != nullptr && memo->Known()) return *memo->Known();
  SceneDrawing local;
  SceneDrawing& drawing = memo != nullptr ? memo->Drawing() : local;
  drawing.Draw(false);
  if (memo != nullptr) memo->Keep(drawing.extents);
  return drawing.extents;
}

// ---------------------------------------------------------------------------------------------
// The camera of a view

struct Basis {
  Point3 x, y, z;  // the view's right, up and toward-the-eye directions in the world
};

Basis BasisOf(const ViewRequest& view) {
  if (view.view == "front") return {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  if (view.view == "left") return {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
  if (view.view == "persp") {
    // Yaw 0 and pitch 0 look as the front view does; positive yaw turns the eye
    // counter-clockwise about world Z, positive pitch raises it.
    const double yaw = view.yaw * std::numbers::pi / 180.0;
    const double pitch = std::clamp(view.pitch, -kMaxPitch, kMaxPitch) * std::numbers::pi / 180.0;
    const Point3 toEye(static_cast<float>(std::sin(yaw) * std::cos(pitch)),
                       static_cast<float>(-std::cos(yaw) * std::cos(pitch)), static_cast<float>(std::sin(pitch)));
    const Point3 right = CrossProd(Point3::ZAxis, toEye).Normalize();
    return {right, CrossProd(toEye, right), toEye};
  }
  return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}

// The world-to-view transform of a view with the basis b whose origin is at `eye`.
Matrix3 WorldToView(const Basis& b, const Point3& eye) {
  Matrix3 m(Point3(b.x.x, b.y.x, b.z.x), Point3(b.x.y, b.y.y, b.z.y), Point3(b.x.z, b.y.z, b.z.z), Point3());
  m.SetTrans(Point3(-DotProd(eye, b.x), -DotProd(eye, b.y), -DotProd(eye, b.z)));
  return m;
}

struct Camera {
  Matrix3 worldToView;
  bool perspective = false;
  float scale = 1.0f;  // the zoom (pixels per unit) or the focal length (pixels)
  int width = 0, height = 0;
};

// Zoom extents of the drawn scene, then the request's zoom and pan on top.
Camera CameraFor(const ViewRequest& view, const Box3& extents) {
  const Basis b = BasisOf(view);
  Point3 centre;
  float radius = kLoneRadius;
  if (!extents.IsEmpty()) {
    centre = extents.Center();
    radius = (extents.pmax - extents.pmin).Length() * 0.5f;
  }
  if (!(radius > 0.0f)) radius = kLoneRadius;
  const float side = static_cast<float>(std::min(view.width, view.height));
  Camera c;
  c.width = view.width;
  c.height = view.height;
  const float panX = static_cast<float>(view.panX), panY = static_cast<float>(view.panY);
  if (view.view == "persp") {
    // Every point of the extents lies within `radius` of the centre, off the line of sight
    // and along it, so at a depth of at least 2 radii: it lands within a quarter of the
    // focal length of the screen's centre.
    c.perspective = true;
    c.scale = kFill * side * static_cast<float>(view.zoom);
    const float distance = kOrbitDistance * radius;
    // Pan moves the eye across the view, by whole pixels at the centre's depth.
    const float perPixel = distance / c.scale;
    const Point3 eye = centre + b.z * distance - b.x * (panX * perPixel) + b.y * (panY * perPixel);
    c.worldToView = WorldToView(b, eye);
    return c;
  }
  float ex = 0.0f, ey = 0.0f;
  if (!extents.IsEmpty()) {
    for (int k = 0; k < 8; ++k) {
      const Point3 corner((k & 1) ? extents.pmax.x : extents.pmin.x, (k & 2) ? extents.pmax.y : extents.pmin.y,
                          (k & 4) ? extents.pmax.z : extents.pmin.z);
      ex = std::max(ex, std::fabs(DotProd(corner - centre, b.x)));
      ey = std::max(ey, std::fabs(DotProd(corner - centre, b.y)));
    }
  }
  // A scene flat in the view (or a single point) is shown at the size of its other extent.
  const float least = std::max(ex, ey) > 0.0f ? 1e-3f * std::max(ex, ey) : kLoneRadius;
  ex = std::max(ex, least);
  ey = std::max(ey, least);
  const float fit = std::min(0.5f * kFill * view.width / ex, 0.5f * kFill * view.height / ey);
  c.scale = fit * static_cast<float>(view.zoom);
  c.worldToView = WorldToView(b, centre);
  c.worldToView.SetTrans(c.worldToView.GetTrans() + Point3(panX / c.scale, -panY / c.scale, 0.0f));
  return c;
}

void Apply(const Camera& c, GraphicsWindow& gw) {
  if (c.perspective) gw.setPerspectiveView(c.worldToView, c.scale, c.width, c.height);
  else gw.setView(c.worldToView, c.scale, c.width, c.height);
}

// The page's projection, a 4 x 4 matrix for row vectors: [x y z 1] x M = [X Y Z W] (see
// ViewDocument).
using Matrix4 = std::array<std::array<double, 4>, 4>;

Matrix4 ScreenMatrix(const Camera& c) {
  const Matrix3& w = c.worldToView;
  Matrix4 view{};
  for (int i = 0; i < 4; ++i) {
    const Point3 r = w.GetRow(i);
    view[i] = {r.x, r.y, r.z, i == 3 ? 1.0 : 0.0};
  }
  const double s = c.scale, cx = 0.5 * c.width, cy = 0.5 * c.height;
  Matrix4 screen{};
  if (c.perspective) {
    screen[0] = {s, 0, 0, 0};
    screen[1] = {0, -s, 0, 0};
    screen[2] = {-cx, -cy, 0, -1};
    screen[3] = {0, 0, 1, 0};
  } else {
    screen[0] = {s, 0, 0, 0};
    screen[1] = {0, -s, 0, 0};
    screen[2] = {0, 0, 1, 0};
    screen[3] = {cx, cy, 0, 1};
  }
  Matrix4 m{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) m[i][j] += view[i][k] * screen[k][j];
  return m;
}

// The interface's viewport set to a view for as long as this lives, then put back as it
// was: the verbs the studio carries out afterwards see the viewport as scripts do.
class ViewportInView {
 public:
  explicit ViewportInView(const Camera& c)
      : vpt_(*Core().GetActiveViewExp()),
        gw_(*vpt_.getGW()),
        worldToView_(gw_.getWorldToView()),
        perspective_(gw_.isPerspective()),
        zoom_(gw_.getZoom()),
        focal_(gw_.getFocal()),
        width_(gw_.getWidth()),
        height_(gw_.getHeight()),
        hit_(vpt_.GetClosestHit() != nullptr ? vpt_.GetClosestHit()->GetHandle() : 0) {
    Apply(c, gw_);
  }
  ~ViewportInView() {
    if (perspective_) gw_.setPerspectiveView(worldToView_, focal_, width_, height_);
    else gw_.setView(worldToView_, zoom_, width_, height_);
    vpt_.SetClosestHit(hit_ != 0 ? Core().GetINodeByHandle(hit_) : nullptr);
  }
  ViewportInView(const ViewportInView&) = delete;
  ViewportInView& operator=(const ViewportInView&) = delete;

 private:
  ViewExp& vpt_;
  GraphicsWindow& gw_;
  Matrix3 worldToView_;
  bool perspective_;
  float zoom_, focal_;
  int width_, height_;
  uint32_t hit_;  // the closest hit's handle: a node may go meanwhile
};

IPoint2 ScreenPoint(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kMaxScreen || std::fabs(y) > kMaxScreen)
    throw std::invalid_argument("a screen point must be two finite numbers of pixels");
  return IPoint2{TruncToInt(std::floor(x + 0.5)), TruncToInt(std::floor(y + 0.5))};
}

std::string NameOf(const INode& n) { return Utf8FromWide(n.GetName().str()); }

// What a click at s hits: with the pick mode's filter while one is active.
struct Under {
  INode* node = nullptr;  // the closest node drawn there
  bool pickMode = false;
  bool pickable = false;  // the pick mode's filter takes `node`
};

Under NodeUnder(const ViewRequest& view, IPoint2 s, ViewMemo* memo) {
  const Camera c = CameraFor(view, SceneExtents(memo));
  ViewportInView in(c);
  Interface& ip = Core();
  Under u;
  PickModeCallback* mode = ip.GetPickMode();
  u.pickMode = mode != nullptr;
  if (mode != nullptr) {
    // The host picks the closest node its filter takes; where there is none, the node under
    // the cursor is shown as one that may not be picked.
    if (INode* n = ip.PickNode(nullptr, s, mode->GetFilter())) {
      u.node = n;
      u.pickable = true;
      return u;
    }
    if (ip.GetPickMode() != mode) u.pickMode = false;  // a filter may end the mode
  }
  u.node = ip.PickNode(nullptr, s, nullptr);
  return u;
}

std::string Hex(const Color& c) {
  static const char* digits = "0123456789abcdef";
  std::string s = "#";
  for (float v : {c.r, c.g, c.b}) {
    const int b = static_cast<int>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

const char* KindName(Drawn::Kind k) {
  switch (k) {
    case Drawn::Marker: return "marker";
    case Drawn::Segments: return "segments";
    case Drawn::Polyline: return "polyline";
    case Drawn::Mesh: return "mesh";
  }
  return "marker";
}

// The document's text, written as it goes: the points of 10^4 copies are millions of
// numbers, too many for a tree of JSON values.
class DocumentWriter {
 public:
  explicit DocumentWriter(OutputBuffer& out) : out_(out) {}
  // A number at float precision, as the result writers write it: the shortest decimal that
  // reads back as the same float (non-finite: 0).
  void Number(double v) {
    float f = static_cast<float>(v);
    if (!std::isfinite(f)) f = 0.0f;
    char* at = out_.Reserve(kFloatRoom);
    out_.Commit(FormatFloat(at, f));
  }
  // The three coordinates of a point, after a comma unless it is the first.
  void Point(const Point3& p, bool first) {
    float v[3] = {p.x, p.y, p.z};
    for (float& f : v)
      if (!std::isfinite(f)) f = 0.0f;
    char* at = out_.Reserve(3 * (kFloatRoom + 2) + 1);
    if (!first) *at++ = ',';
    out_.Commit(FormatFloats(at, v, 3, ","));
  }
  // A string, escaped as JSON (text that is not UTF-8 is replaced).
  void String(const std::string& s) { Raw(json(s).dump(-1, ' ', false, json::error_handler_t::replace)); }
  void Raw(std::string_view s) { out_.Write(s); }
  void Key(std::string_view key) {
    out_.Put('"');
    out_.Write(key);
    out_.Write("\":");
  }
  void Bool(bool b) { Raw(b ? "true" : "false"); }
  void Int(int i) {
    char* at = out_.Reserve(kMaxIntChars);
    out_.Commit(FormatInt(at, i));
  }

 private:
  OutputBuffer& out_;
};

// The points of a polyline the view tells apart: each point that lands within kSamePixel
// of the last one kept is left out, except the last point, which is always kept (so a
// polyline keeps its ends, and a closed one its closing edge). Other primitives keep every
// point.
void WritePoints(DocumentWriter& w, const SceneDrawing::Primitive& d, const Point3* points, const GraphicsWindow& view) {
  w.Raw("[");
  if (d.kind != Drawn::Polyline) {
    for (size_t i = 0; i < d.count; ++i) w.Point(points[i], i == 0);
    w.Raw("]");
    return;
  }
  Point2 last{};
  bool any = false;
  for (size_t i = 0; i < d.count; ++i) {
    const Point2 s = view.worldToScreenF(points[i]);
    const float dx = s.x - last.x, dy = s.y - last.y;
    const bool far = !any || dx * dx + dy * dy >= kSamePixel * kSamePixel;
    if (far || i + 1 == d.count) {
      w.Point(points[i], !any);
      any = true;
      last = s;
    }
  }
  w.Raw("]");
}

void WritePrimitive(DocumentWriter& w, const SceneDrawing& drawing, const SceneDrawing::Primitive& d,
                    const GraphicsWindow& view) {
  w.Raw("{\"kind\":\"");
  w.Raw(KindName(d.kind));
  w.Raw("\",\"closed\":");
  w.Bool(d.closed);
  w.Raw(",\"color\":\"");
  w.Raw(Hex(d.color));
  w.Raw("\"");
  if (d.kind == Drawn::Marker) {
    w.Raw(",");
    w.Key("marker");
    w.Int(d.markerType);
  }
  w.Raw(",");
  w.Key("points");
  WritePoints(w, d, drawing.points.data() + d.first, view);
  w.Raw("}");
}

// The nodes of the document, cut into runs of primitives that are written on the worker
// threads: entry by entry, one per primitive and one for each node that drew nothing. What the
// entries say of the nodes (name, selection) is read on the calling thread first, so that
// the workers touch no host object.
class NodesText {
 public:
  explicit NodesText(const SceneDrawing& drawing) : drawing_(drawing) {
    for (size_t i = 0; i < drawing.nodes.size(); ++i) {
      const SceneDrawing::Node& n = drawing.nodes[i];
      std::string head;
      {
        OutputBuffer out(head);
        DocumentWriter w(out);
        w.Raw(i == 0 ? "{" : ",{");
        w.Key("name");
        w.String(NameOf(*n.node));
        w.Raw(",");
        w.Key("selected");
        w.Bool(n.node->Selected());
        w.Raw(",");
        w.Key("primitives");
        w.Raw("[");
      }
      heads_.push_back(std::move(head));
      if (n.count == 0) entries_.push_back(Entry{i, 0, true, true, false});
      for (size_t k = 0; k < n.count; ++k) entries_.push_back(Entry{i, n.first + k, k == 0, k + 1 == n.count, true});
    }
  }

  void Write(OutputBuffer& out, const GraphicsWindow& projection) const {
    if (entries_.empty()) return;
    // Runs of entries of about the same count of points drawn, which is what a primitive
    // costs, a few for each thread; each written into its own text, the texts then in order.
    const size_t runs = std::min(entries_.size(), size_t{4} * WorkerThreads());
    std::vector<size_t> starts{0};
    const double perRun = static_cast<double>(drawing_.points.size() + entries_.size()) / static_cast<double>(runs);
    double weight = 0.0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (weight >= perRun * static_cast<double>(starts.size())) starts.push_back(i);
      weight += 1.0 + static_cast<double>(Points(entries_[i]));
    }
    starts.push_back(entries_.size());
    std::vector<std::string> texts(starts.size() - 1);
    ParallelFor(texts.size(), 1, [&](size_t begin, size_t end) {
      for (size_t run = begin; run < end; ++run) {
        OutputBuffer to(texts[run], size_t{1} << 16);
        DocumentWriter w(to);
        for (size_t i = starts[run]; i < starts[run + 1]; ++i) WriteEntry(w, entries_[i], projection);
        to.Flush();
      }
    });
    for (const std::string& text : texts) out.WriteAssembled(text);
  }

 private:
  struct Entry {
    size_t node = 0, primitive = 0;
    bool first = false, last = false;  // of its node's primitives
    bool drew = false;                 // false: the one entry of a node that drew nothing
  };
  size_t Points(const Entry& e) const { return e.drew ? drawing_.primitives[e.primitive].count : 0; }

  void WriteEntry(DocumentWriter& w, const Entry& e, const GraphicsWindow& projection) const {
    if (e.first) w.Raw(heads_[e.node]);
    if (e.drew) {
      if (!e.first) w.Raw(",");
      WritePrimitive(w, drawing_, drawing_.primitives[e.primitive], projection);
    }
    if (e.last) w.Raw("]}");
  }

  const SceneDrawing& drawing_;
  std::vector<std::string> heads_;  // each node's text up to its primitives
  std::vector<Entry> entries_;
};

}  // namespace

ViewRequest ParseViewRequest(const json& fields) {
  if (!fields.is_null() && !fields.is_object()) throw std::invalid_argument("a view is an object of fields");
  const json& f = fields.is_null() ? json::object() : fields;
  ViewRequest v;
  if (const auto it = f.find("view"); it != f.end() && !it->is_null()) {
    if (!it->is_string()) Wrong("view", "one of top, front, left, persp");
    v.view = it->get<std::string>();
    if (v.view != "top" && v.view != "front" && v.view != "left" && v.view != "persp")
      Wrong("view", "one of top, front, left, persp");
  }
  v.width = Side(f, "width", v.width);
  v.height = Side(f, "height", v.height);
  v.yaw = NumberField(f, "yaw").value_or(v.yaw);
  v.pitch = NumberField(f, "pitch").value_or(v.pitch);
  v.zoom = InRange(f, "zoom", v.zoom, kMinZoom, kMaxZoom, "a zoom from 1e-6 to 1e6");
  v.panX = InRange(f, "panX", v.panX, -kMaxPan, kMaxPan, "a pan within 1e7 pixels");
  v.panY = InRange(f, "panY", v.panY, -kMaxPan, kMaxPan, "a pan within 1e7 pixels");
  return v;
}

std::string ViewDocumentText(const ViewRequest& view, ViewMemo* memo) {
  SceneDrawing local;
  SceneDrawing& scene = memo != nullptr ? memo->Drawing() : local;
  scene.Draw(true);
  // A view of the same scene panned, zoomed or turned has the extents of the last one.
  const Box3 extents = memo != nullptr && memo->Known() ? *memo->Known() : scene.extents;
  if (memo != nullptr) memo->Keep(extents);
  const Camera c = CameraFor(view, extents);
  GraphicsWindow projection;
  Apply(c, projection);
  std::string text;
  OutputBuffer out(text);
  DocumentWriter w(out);
  w.Raw("{");
  w.Key("view");
  w.String(view.view);
  w.Raw(",");
  w.Key("width");
  w.Int(view.width);
  w.Raw(",");
  w.Key("height");
  w.Int(view.height);
  w.Raw(",");
  w.Key("projection");
  w.String(c.perspective ? "perspective" : "orthographic");
  w.Raw(",");
  w.Key("matrix");
  w.Raw("[");
  const Matrix4 m = ScreenMatrix(c);
  for (size_t i = 0; i < m.size(); ++i) {
    w.Raw(i == 0 ? "[" : ",[");
    for (size_t j = 0; j < m[i].size(); ++j) {
      if (j > 0) w.Raw(",");
      w.Number(m[i][j]);
    }
    w.Raw("]");
  }
  w.Raw("],");
  w.Key("nodes");
  w.Raw("[");
  NodesText(scene).Write(out, projection);
  w.Raw("]}");
  out.Flush();
  return text;
}

json ViewDocument(const ViewRequest& view) { return json::parse(ViewDocumentText(view)); }

std::optional<json> ClickVerb(const ViewRequest& view, double x, double y, ViewMemo* memo) {
  const Under u = NodeUnder(view, ScreenPoint(x, y), memo);
  if (u.pickMode) {
    if (u.node == nullptr || !u.pickable) return std::nullopt;
    return json{{"do", "pick"}, {"node", NameOf(*u.node)}};
  }
  Interface& ip = Core();
  if (u.node != nullptr) {
    if (ip.GetSelNodeCount() == 1 && ip.GetSelNode(0) == u.node) return std::nullopt;  // selected already
    return json{{"do", "select"}, {"node", NameOf(*u.node)}};
  }
  if (ip.GetSelNodeCount() == 0) return std::nullopt;
  return json{{"do", "deselect"}};
}

json HoverDocument(const ViewRequest& view, double x, double y, ViewMemo* memo) {
  const Under u = NodeUnder(view, ScreenPoint(x, y), memo);
  return {{"node", u.node != nullptr ? json(NameOf(*u.node)) : json(nullptr)}, {"pickable", u.pickable}};
}

Point3 ConstructionPoint(const ViewRequest& view, double x, double y, ViewMemo* memo) {
  IPoint2 s = ScreenPoint(x, y);
  const Camera c = CameraFor(view, SceneExtents(memo));
  ViewportInView in(c);
  // The plane z = 0 of these: the world XY plane, XZ for the front view, YZ for the left.
  Matrix3 plane;
  if (view.view == "front") plane = Matrix3(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3());
  if (view.view == "left") plane = Matrix3(Point3(0, 1, 0), Point3(0, 0, 1), Point3(1, 0, 0), Point3());
  return Core().GetActiveViewExp()->SnapPoint(s, s, &plane);
}

}  // namespace tressor::studio
