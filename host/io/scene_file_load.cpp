// Loading the scene file (layout in host/io/scene_file.h): read and check everything aside,
// then swap the scene's nodes for the file's.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/core/broadcast.h"
#include "host/core/chunk_io.h"
#include "host/core/hold.h"
#include "host/interface/core_interface.h"
#include "host/io/scene_file.h"
#include "host/io/scene_file_chunks.h"
#include "host/paramblock/param_block.h"
#include "host/registry/plugin_registry.h"
#include "host/scene/derived_object.h"

namespace {

namespace ck = scene_chunk;

// Keeps the reader well inside what any scene needs; a count past it is a damaged file.
constexpr uint32_t kMaxNodeDepth = 100000;

// An ObjectPtr owns an object while the file is read, so a return on an error deletes it.
// Ownership is handed on with release(), once a node or a derived object refers to the object.
struct ObjectDeleter {
  void operator()(Object* o) const { delete o; }
};
using ObjectPtr = std::unique_ptr<Object, ObjectDeleter>;

// One parameter of a block as read: its elements, with node values as the file's handles.
struct LoadedParam {
  // Points into an object that a LoadedNode owns. Moving the node moves only its ObjectPtr, not
  // the object, so the pointer holds until Swap.
  IParamBlock2* block = nullptr;
  ParamID id = 0;
  std::vector<IParamBlock2::Element> elements;
  std::vector<uint32_t> nodeHandles;  // per element, node parameters only
  size_t offset = 0;
};

// One NODE chunk as read. parent stays a handle, 0 for the root, until Swap has made all nodes;
// offset is the start of the chunk, kept for the errors of CheckLinks.
struct LoadedNode {
  uint32_t handle = 0, parent = 0, place = 0;
  std::wstring name;
  uint32_t wireColor = 0;
  bool selected = false;
  Matrix3 tm;
  Point3 offsetPos;
  Quat offsetRot;
  Point3 offsetScale{1.0f, 1.0f, 1.0f};
  ObjectPtr object;
  size_t offset = 0;
};

struct LoadedScene {
  int32_t time = 0;
  double unitScale = 1.0, frameRate = 30.0;
  std::vector<LoadedNode> nodes;
  std::vector<LoadedParam> params;
  std::vector<uint32_t> selection;
  size_t selectionOffset = 0;
};

// Turns the chunks into a LoadedScene, one method per kind of chunk. A method is called with its
// chunk open and leaves closing it to the caller, but closes the chunks it opens inside. It
// returns false on failure with the error recorded, and the callers pass that straight up to Top.
class Reader {
 public:
  Reader(ILoad& in, LoadedScene& scene) : in_(in), scene_(scene) {}

  bool Top() {
    bool settings = false;
    IOResult r;
    while ((r = in_.OpenChunk()) == IO_OK) {
      // Just after OpenChunk the offset lies past the six-byte chunk header, so minus 6 is the
      // start of the chunk: the first one of a file gives 18 - 6 = 12.
      const size_t at = in_.Offset() - 6;
      switch (in_.CurChunkID()) {
        case ck::SETTINGS:
          if (!Settings()) return false;
          settings = true;
          break;
        case ck::NODE:
          if (!Node(at)) return false;
          break;
        case ck::SELECTION:
          if (!Selection(at)) return false;
          break;
        default:
          break;
      }
      if (!Close()) return false;
    }
    if (r == IO_ERROR) return FromStream();
    if (!settings) return Fail(in_.Offset(), "the file has no settings chunk");
    return true;
  }

  // Records where and why it failed and returns false, so callers can return its result.
  // CheckLinks reports through it too, which lets LoadSceneBytes take both kinds of error from the
  // reader.
  bool Fail(size_t at, std::string why) {
    offset_ = at;
    reason_ = std::move(why);
    return false;
  }
  size_t ErrorOffset() const { return offset_; }
  const std::string& ErrorReason() const { return reason_; }

 private:
  bool FromStream() { return Fail(in_.ErrorOffset(), in_.ErrorReason()); }
  // Goes past whatever is still unread in the chunk; the loops rely on this to skip chunks they do
  // not know.
  bool Close() { return in_.CloseChunk() == IO_OK || FromStream(); }
  template <class T>
  bool Get(T& v) { return in_.ReadValue(v) == IO_OK || FromStream(); }
  bool Get(Point3& p) { return Get(p.x) && Get(p.y) && Get(p.z); }
  bool Get(Matrix3& m) {
    for (int r = 0; r < 4; ++r) {
      Point3 row;
      if (!Get(row)) return false;
      m.SetRow(r, row);
    }
    return true;
  }
  // Opens the next chunk, which must be there.
  bool Open(const char* what) {
    const IOResult r = in_.OpenChunk();
    if (r == IO_OK) return true;
    if (r == IO_END) return Fail(in_.Offset(), std::string("missing ") + what);
    return FromStream();
  }

  bool Settings() {
    if (!Get(scene_.time) || !Get(scene_.unitScale) || !Get(scene_.frameRate)) return false;
    // The settings take 20 bytes, so once they are read the unit scale starts 16 bytes back and
    // the frame rate 8. NaN, infinity, zero and negative values are all refused.
    if (!(std::isfinite(scene_.unitScale) && scene_.unitScale > 0.0)) return Fail(in_.Offset() - 16, "the unit scale is not a positive number");
    if (!(std::isfinite(scene_.frameRate) && scene_.frameRate > 0.0)) return Fail(in_.Offset() - 8, "the frame rate is not a positive number");
    return true;
  }

  bool Node(size_t at) {
    LoadedNode n;
    n.offset = at;
    bool head = false;
    IOResult r;
    while ((r = in_.OpenChunk()) == IO_OK) {
      switch (in_.CurChunkID()) {
        case ck::NODE_HEAD: {
          uint8_t selected = 0;
          if (!Get(n.handle) || !Get(n.parent) || !Get(n.place)) return false;
          if (in_.ReadWString(n.name) != IO_OK) return FromStream();
          if (!Get(n.wireColor) || !Get(selected)) return false;
          // 0 is reserved: it means the root as a parent, and no node as a parameter value.
          if (n.handle == 0) return Fail(at, "a node has the handle 0");
          n.selected = selected != 0;
          head = true;
          break;
        }
        case ck::NODE_TM:
          if (!Get(n.tm)) return false;
          break;
        case ck::NODE_OFFSET:
          if (!Get(n.offsetPos) || !Get(n.offsetRot.x) || !Get(n.offsetRot.y) || !Get(n.offsetRot.z) ||
              !Get(n.offsetRot.w) || !Get(n.offsetScale))
            return false;
          break;
        case ck::OBJECT: {
          if (n.object) return Fail(in_.Offset() - 6, "a node has two objects");
          if (!Object(n.object)) return false;
          break;
        }
        default:
          break;
      }
      if (!Close()) return false;
    }
    if (r == IO_ERROR) return FromStream();
    if (!head) return Fail(at, "a node without its head chunk");
    scene_.nodes.push_back(std::move(n));
    return true;
  }

  bool Selection(size_t at) {
    uint32_t count = 0;
    if (!Get(count)) return false;
    scene_.selectionOffset = at;
    // The list grows with each handle read instead of being sized from count, so a count too large
    // for the data ends in a failed read, not in a huge allocation.
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t handle = 0;
      if (!Get(handle)) return false;
      scene_.selection.push_back(handle);
    }
    return true;
  }

  bool Class(SClass_ID& super, Class_ID& id) {
    if (!Open("the class of an object")) return false;
    if (in_.CurChunkID() != ck::OBJ_CLASS) return Fail(in_.Offset() - 6, "an object does not start with its class");
    uint32_t s = 0;
    if (!Get(s) || !Get(id.a) || !Get(id.b)) return false;
    super = s;
    return Close();
  }

  // Reads an OBJECT chunk's contents into a new object.
  bool Object(ObjectPtr& out) {
    const size_t at = in_.Offset() - 6;
    SClass_ID super = 0;
    Class_ID id;
    if (!Class(super, id)) return false;
    // The host's own kinds are told by class ID alone; super matters only for the registry lookup
    // below. out takes the new object before its parts are read, so a failure there still deletes
    // it.
    if (id == SPLINESHAPE_CLASS_ID) {
      auto* shape = new SplineShape();
      out.reset(shape);
      return ShapeParts(*shape, &shape->shape);
    }
    if (id == CIRCLESHAPE_CLASS_ID) {
      auto* circle = new CircleShape();
      out.reset(circle);
      return ShapeParts(*circle, nullptr);
    }
    if (id == MESHOBJECT_CLASS_ID) {
      auto* mesh = new MeshObject();
      out.reset(mesh);
      return Mesh(*mesh);
    }
    if (id == DERIVEDOBJECT_CLASS_ID) {
      auto* derived = new DerivedObject();
      out.reset(derived);
      return Derived(*derived);
    }
    ReferenceTarget* made = ThePluginRegistry().FindClass(super, id) != nullptr
                                ? ThePluginRegistry().Create(super, id, true)
                                : nullptr;
    // The cast gives null for an unknown class, a failed creation and a thing that is not an
    // Object, and deleting null does nothing, so one branch handles all three. The :: is needed
    // because the method Object hides the class here.
    auto* obj = dynamic_cast<::Object*>(made);
    if (obj == nullptr) {
      delete made;
      char buf[64];
      std::snprintf(buf, sizeof buf, "0x%X (0x%08X, 0x%08X)", super, id.a, id.b);
      return Fail(at, std::string("no loaded plug-in offers the object class ") + buf);
    }
    out.reset(obj);
    return PlugIn(*obj);
  }

  // The chunks of a spline shape or a circle.
  bool ShapeParts(ShapeObject& obj, BezierShape* shape) {
    IOResult r;
    while ((r = in_.OpenChunk()) == IO_OK) {
      switch (in_.CurChunkID()) {
        case ck::SHAPE:
          if (shape != nullptr && !Shape(*shape)) return false;
          break;
        case ck::CIRCLE: {
          float radius = 0.0f;
          if (!Get(radius)) return false;
          if (auto* circle = dynamic_cast<CircleShape*>(&obj)) circle->SetRadius(radius);
          break;
        }
        case ck::SHAPE_SETTINGS:
          if (!ShapeSettings(obj)) return false;
          break;
        default:
          break;
      }
      if (!Close()) return false;
    }
    return r != IO_ERROR || FromStream();
  }

  bool Shape(BezierShape& shape) {
    uint32_t splines = 0;
    if (!Get(splines)) return false;
    // The splines are gathered here and moved over only after the last knot, so a failed read
    // leaves shape as it was.
    BezierShape read;
    for (uint32_t i = 0; i < splines; ++i) {
      uint8_t closed = 0;
      uint32_t knots = 0;
      if (!Get(closed) || !Get(knots)) return false;
      const size_t at = in_.Offset();
      if (knots > 0x7FFFFFFF) return Fail(at - 4, "a spline with too many knots");
      Spline3D* s = read.NewSpline();
      for (uint32_t k = 0; k < knots; ++k) {
        int16_t ktype = 0, ltype = 0;
        Point3 p, in, out;
        const size_t knotAt = in_.Offset();
        if (!Get(ktype) || !Get(ltype) || !Get(p) || !Get(in) || !Get(out)) return false;
        if (ktype < KTYPE_AUTO || ktype > KTYPE_BEZIER_CORNER) return Fail(knotAt, "unknown knot type " + std::to_string(ktype));
        if (ltype != LTYPE_CURVE && ltype != LTYPE_LINE) return Fail(knotAt + 2, "unknown line type " + std::to_string(ltype));
        s->AddKnot(SplineKnot(ktype, ltype, p, in, out));
      }
      s->SetClosed(closed != 0 ? 1 : 0);
    }
    // The move below would replace the shape's interpolation settings with those of the new one.
    // Keeping them here, while ShapeSettings sets them on the inner shape as well, gives the same
    // result whichever of SHAPE and SHAPE_SETTINGS comes first.
    read.interp = shape.interp;
    shape = std::move(read);
    shape.UpdateSels();
    return true;
  }

  bool ShapeSettings(ShapeObject& obj) {
    int32_t steps = 0, sides = 0;
    uint8_t optimize = 0, adaptive = 0, renderable = 0, displayMesh = 0;
    float thickness = 0.0f;
    if (!Get(steps) || !Get(optimize) || !Get(adaptive) || !Get(thickness) || !Get(sides) || !Get(renderable) ||
        !Get(displayMesh))
      return false;
    // The fields take 4 + 1 + 1 + 4 + 4 + 1 + 1 = 16 bytes, so this offset is that of steps, the
    // first.
    if (steps < 0 || steps > 100) return Fail(in_.Offset() - 16, "interpolation steps outside 0 to 100");
    obj.interp = InterpSettings{steps, optimize != 0, adaptive != 0};
    obj.render = ShapeRenderSettings{thickness, sides, renderable != 0, displayMesh != 0};
    if (auto* spline = dynamic_cast<SplineShape*>(&obj)) spline->shape.interp = obj.interp;
    return true;
  }

  bool Mesh(MeshObject& mesh) {
    IOResult r;
    while ((r = in_.OpenChunk()) == IO_OK) {
      if (in_.CurChunkID() == ck::MESH) {
        uint32_t count = 0;
        if (!Get(count)) return false;
        std::vector<Point3> verts;
        for (uint32_t i = 0; i < count; ++i) {
          Point3 p;
          if (!Get(p)) return false;
          verts.push_back(p);
        }
        mesh.verts = std::move(verts);
      }
      if (!Close()) return false;
    }
    return r != IO_ERROR || FromStream();
  }

  bool Derived(DerivedObject& d) {
    IOResult r;
    while ((r = in_.OpenChunk()) == IO_OK) {
      const size_t at = in_.Offset() - 6;
      if (in_.CurChunkID() == ck::OBJECT) {
        if (d.GetObjRef() != nullptr) return Fail(at, "a derived object has two bases");
        ObjectPtr base;
        if (!Object(base)) return false;
        if (!d.SetObjRef(base.get())) return Fail(at, "the base of a derived object cannot be referenced");
        // The derived object holds the base now; without the release, base would delete it at the
        // end of this block.
        base.release();
      } else if (in_.CurChunkID() == ck::MODIFIER) {
        if (!Modifier(d, at)) return false;
      }
      if (!Close()) return false;
    }
    return r != IO_ERROR || FromStream();
  }

  bool Modifier(DerivedObject& d, size_t at) {
    SClass_ID super = 0;
    Class_ID id;
    if (!Class(super, id)) return false;
    if (id != XFORM_MODIFIER_CLASS_ID) return Fail(at, "unknown modifier class");
    if (!Open("the settings of a modifier")) return false;
    if (in_.CurChunkID() != ck::XFORM) return Fail(in_.Offset() - 6, "a modifier without its settings");
    uint8_t enabled = 1;
    Matrix3 tm;
    if (!Get(enabled) || !Get(tm)) return false;
    auto* mod = new XFormModifier(tm);
    if (enabled == 0) mod->DisableMod();
    if (!d.AddModifier(mod)) return Fail(at, "a modifier cannot be added to its object");
    return Close();
  }

  bool PlugIn(::Object& obj) {
    IOResult r;
    bool data = false;
    while ((r = in_.OpenChunk()) == IO_OK) {
      const size_t at = in_.Offset() - 6;
      if (in_.CurChunkID() == ck::OBJ_DATA) {
        if (obj.Load(&in_) != IO_OK) {
          // The stream's own error is the more exact one, but it is used only if there is a reason
          // and it lies in this chunk. With the chunk at 200, a stream error at 230 is reported as
          // such; if Load failed for a reason of its own, the general text is given at 200.
          const bool stream = !in_.ErrorReason().empty() && in_.ErrorOffset() >= at;
          return Fail(stream ? in_.ErrorOffset() : at,
                      stream ? in_.ErrorReason() : "the object's own data could not be read");
        }
        data = true;
      } else if (in_.CurChunkID() == ck::BLOCK) {
        if (!Block(obj, at)) return false;
      }
      if (!Close()) return false;
    }
    if (r == IO_ERROR) return FromStream();
    return data || Fail(in_.Offset(), "an object without its data");
  }

  bool Block(::Object& obj, size_t at) {
    if (!Open("the head of a parameter block")) return false;
    if (in_.CurChunkID() != ck::BLOCK_HEAD) return Fail(in_.Offset() - 6, "a parameter block without its head");
    int32_t ref = 0, id = 0;
    if (!Get(ref) || !Get(id) || !Close()) return false;
    // No block is made here: the object must already hold one with this ID at this reference
    // number. ref comes from the file, so its range is tested before GetReference is called.
    auto* block = ref >= 0 && ref < obj.NumRefs() ? dynamic_cast<IParamBlock2*>(obj.GetReference(ref)) : nullptr;
    if (block == nullptr || block->ID() != id)
      return Fail(at, "reference " + std::to_string(ref) + " of the object holds no parameter block " + std::to_string(id));
    IOResult r;
    while ((r = in_.OpenChunk()) == IO_OK) {
      if (in_.CurChunkID() == ck::PARAM && !Param(*block, in_.Offset() - 6)) return false;
      if (!Close()) return false;
    }
    return r != IO_ERROR || FromStream();
  }

  bool Value(int base, PB2Value& v, uint32_t* handle) {
    // These cases must match WriteValue in the saver, as the file does not mark single values. A
    // node goes to *handle instead of v, since the nodes do not exist yet; types without a case of
    // their own are read as i32.
    switch (base) {
      case TYPE_FLOAT: return Get(v.f);
      case TYPE_POINT3: return Get(v.p);
      case TYPE_INODE: return Get(*handle);
      default: {
        int32_t i = 0;
        if (!Get(i)) return false;
        v.i = i;
        return true;
      }
    }
  }

  bool Param(IParamBlock2& block, size_t at) {
    int32_t id = 0, type = 0;
    uint32_t count = 0;
    if (!Get(id) || !Get(type) || !Get(count)) return false;
    // For an ID not found, returning true with the values unread is enough: Close in Block goes
    // past them.
    const ParamDef* def = block.GetDesc()->GetParamDefByID(id);
    if (def == nullptr) return true;  // a parameter this block no longer has
    const std::string name = "parameter " + std::to_string(id);
    if (def->type != type) return Fail(at, name + " has type " + std::to_string(type) + ", expected " + std::to_string(def->type));
    if (!IsTabType(def->type) && count != 1) return Fail(at, name + " is not a table but has " + std::to_string(count) + " values");
    const int base = BaseType(def->type);
    LoadedParam p;
    p.block = &block;
    p.id = id;
    p.offset = at;
    for (uint32_t e = 0; e < count; ++e) {
      IParamBlock2::Element element;
      uint32_t handle = 0, keys = 0;
      if (!Value(base, element.value, &handle) || !Get(keys)) return false;
      const size_t keysAt = in_.Offset() - 4;
      // Refusing keys on node parameters also protects the loop below, which passes Value a null
      // handle that TYPE_INODE would write through.
      if (keys > 0 && (!def->Animatable() || base == TYPE_INODE))
        return Fail(keysAt, name + " is not animatable but has keys");
      for (uint32_t k = 0; k < keys; ++k) {
        AnimKey key;
        int32_t t = 0;
        if (!Get(t) || !Value(base, key.value, nullptr)) return false;
        key.time = t;
        // Times must rise strictly: after keys at 0 and 160, a third at 160 or at 80 is refused.
        if (!element.control.keys.empty() && element.control.keys.back().time >= t)
          return Fail(in_.Offset(), name + ": keys out of time order");
        element.control.keys.push_back(key);
      }
      p.elements.push_back(std::move(element));
      // Holds one handle per element for a node parameter and stays empty for other types, so Swap
      // finds nothing to resolve there.
      if (base == TYPE_INODE) p.nodeHandles.push_back(handle);
    }
    scene_.params.push_back(std::move(p));
    return true;
  }

  ILoad& in_;
  LoadedScene& scene_;
  size_t offset_ = 0;
  std::string reason_;
};

// Handles unique and known, parents known and no node its own ancestor, node values known.
bool CheckLinks(const LoadedScene& s, Reader& reader) {
  std::unordered_map<uint32_t, const LoadedNode*> byHandle;
  for (const LoadedNode& n : s.nodes)
    if (!byHandle.emplace(n.handle, &n).second) return reader.Fail(n.offset, "two nodes have the handle " + std::to_string(n.handle));
  for (const LoadedNode& n : s.nodes) {
    // Climbs from n towards the root. With 5 under 7 and 7 under 5, the climb from 5 is back at 5
    // after two steps and fails. A node 9 under 5 would never meet itself again, only circle
    // between 5 and 7; the depth limit ends that climb.
    const LoadedNode* up = &n;
    for (uint32_t depth = 0; up->parent != 0; ++depth) {
      auto it = byHandle.find(up->parent);
      if (it == byHandle.end()) return reader.Fail(up->offset, "the parent " + std::to_string(up->parent) + " of a node is not in the file");
      up = it->second;
      if (up == &n || depth > kMaxNodeDepth) return reader.Fail(n.offset, "a node is its own ancestor");
    }
  }
  // A parameter may hold 0 for no node. The selection below may not: no node has the handle 0, so
  // the lookup fails.
  for (const LoadedParam& p : s.params)
    for (uint32_t h : p.nodeHandles)
      if (h != 0 && byHandle.count(h) == 0)
        return reader.Fail(p.offset, "parameter " + std::to_string(p.id) + " names the node " + std::to_string(h) + ", which is not in the file");
  for (uint32_t h : s.selection)
    if (byHandle.count(h) == 0) return reader.Fail(s.selectionOffset, "the selection names the node " + std::to_string(h) + ", which is not in the file");
  return true;
}

// The node made for a handle of the file; CheckLinks made sure there is one.
INode* Made(const std::unordered_map<uint32_t, INode*>& made, uint32_t handle) {
  const auto it = made.find(handle);
  assert(it != made.end() && "every handle the file names was checked to be one of its nodes");
  return it != made.end() ? it->second : nullptr;
}

// Replaces the scene's nodes with the file's; nothing here can fail.
void Swap(LoadedScene& s, ILoad& in) {
  Interface& ip = *GetCOREInterface();
  Scene& scene = ip.GetScene();
  BroadcastNotification(NOTIFY_FILE_PRE_OPEN);
  scene.Clear();
  // Undo records belong to the old scene. SelectionRestore, for one, keeps handles, and the file's
  // nodes come with their saved handles, so an old record could select unrelated nodes that have
  // the same numbers.
  theHold.Reset();

  std::unordered_map<uint32_t, INode*> made;
  // All nodes are made before any is placed or named by a parameter, because a parent or a
  // parameter's node can come later in the file than what refers to it.
  for (LoadedNode& n : s.nodes) {
    INode* node = scene.CreateNodeWithHandle(n.handle, WStr(n.name), n.object.get());
    assert(node != nullptr && "handles were checked to be unique and the scene is empty");
    // The node refers to the object now, so the LoadedNode must not delete it when the LoadedScene
    // ends.
    n.object.release();
    made[n.handle] = node;
    node->SetWireColor(n.wireColor);
    node->SetObjOffsetPos(n.offsetPos);
    node->SetObjOffsetRot(n.offsetRot);
    node->SetObjOffsetScale(n.offsetScale);
  }
  // Each parent's children in their saved order.
  std::vector<const LoadedNode*> order;
  for (const LoadedNode& n : s.nodes) order.push_back(&n);
  // By place, then file order (the pointers run in file order).
  std::sort(order.begin(), order.end(), [](const LoadedNode* a, const LoadedNode* b) {
    return a->place != b->place ? a->place < b->place : a < b;
  });
  // The sort runs over all nodes at once, yet each parent gets its children by rising place:
  // siblings A, B, C with places 1, 0, 2 are placed as B, A, C. A child can come before its own
  // parent, which works because both nodes already exist.
  for (const LoadedNode* n : order) {
    [[maybe_unused]] const bool placed =
        scene.PlaceLoadedNode(Made(made, n->handle), n->parent != 0 ? Made(made, n->parent) : nullptr, n->tm);
    assert(placed && "parents were checked to be in the file and no node its own ancestor");
  }

  for (LoadedParam& p : s.params) {
    // Turns handles into nodes: {12, 0} gives the first element node 12 and the second a null
    // pointer. This must come before LoadElements, which gets the finished elements.
    for (size_t e = 0; e < p.nodeHandles.size(); ++e)
      p.elements[e].value.n = p.nodeHandles[e] != 0 ? Made(made, p.nodeHandles[e]) : nullptr;
    [[maybe_unused]] const bool loaded = p.block->LoadElements(p.id, p.elements);
    assert(loaded && "the parameter was checked to be the block's, a scalar with one element");
  }
  // Runs after the nodes are linked and the blocks filled, so a callback finds both in place; time
  // and selection are set only afterwards.
  in.RunPostLoadCallbacks();

  ip.SetSystemUnitScale(s.unitScale);
  ip.SetFrameRate(s.frameRate);
  ip.SetTime(s.time);
  scene.ClearNodeSelection();
  // false adds to the selection instead of replacing it, so going through the handles in file
  // order restores the selection order.
  for (uint32_t h : s.selection) scene.SelectNode(Made(made, h), false);
  BroadcastNotification(NOTIFY_FILE_POST_OPEN);
}

}  // namespace

bool LoadSceneBytes(std::string_view bytes, std::string* error) {
  auto fail = [&](size_t at, const std::string& why) {
    if (error) *error = "offset " + std::to_string(at) + ": " + why;
    return false;
  };
  if (!IsSceneFile(bytes)) return fail(0, "not a scene file of this host");
  // 8 bytes of magic and 4 of version make 12. A file of 10 bytes is reported at offset 8, where
  // its version should start.
  const size_t head = kSceneFileMagic.size() + sizeof(uint32_t);
  if (bytes.size() < head) return fail(kSceneFileMagic.size(), "the file ends before its version");
  uint32_t version = 0;
  std::memcpy(&version, bytes.data() + kSceneFileMagic.size(), sizeof version);
  if (version != kSceneFileVersion)
    return fail(kSceneFileMagic.size(), "scene file version " + std::to_string(version) + ", this host reads version " +
                                            std::to_string(kSceneFileVersion));

  // Owns the nodes' objects until Swap, so a failed read or check drops them here before the
  // scene's nodes are replaced.
  LoadedScene scene;
  // head is also passed as the base for offsets, so that errors count from the start of the file
  // and not from the first chunk.
  ILoad in(bytes.substr(head), head);
  Reader reader(in, scene);
  if (!reader.Top() || !CheckLinks(scene, reader)) return fail(reader.ErrorOffset(), reader.ErrorReason());
  Swap(scene, in);
  return true;
}
