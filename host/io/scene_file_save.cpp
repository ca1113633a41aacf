// Saving the scene file (layout in host/io/scene_file.h).

#include <cassert>
#include <map>

#include "host/base/output_file.h"
#include "host/core/chunk_io.h"
#include "host/interface/core_interface.h"
#include "host/io/scene_file.h"
#include "host/io/scene_file_chunks.h"
#include "host/paramblock/param_block.h"
#include "host/registry/plugin_registry.h"
#include "host/scene/derived_object.h"

namespace {

namespace ck = scene_chunk;

// For error texts only: a character outside printable ASCII becomes '?', so "Tür" gives "T?r".
// Node names go into the file unchanged, through WriteWString.
std::string Narrow(const WStr& s) {
  std::string out;
  for (wchar_t c : s.str()) out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return out;
}

void WritePoint(ISave& s, const Point3& p) {
  s.WriteValue(p.x);
  s.WriteValue(p.y);
  s.WriteValue(p.z);
}

void WriteMatrix(ISave& s, const Matrix3& m) {
  for (int r = 0; r < 4; ++r) WritePoint(s, m.GetRow(r));
}

// Reader::Shape reads these fields back by position, so order and widths must agree. A knot takes
// 2 + 2 + 36 = 40 bytes; one spline of three knots makes a chunk body of 4 + 1 + 4 + 120 = 129.
void WriteShape(ISave& s, const BezierShape& shape) {
  s.BeginChunk(ck::SHAPE);
  s.WriteValue(static_cast<uint32_t>(shape.SplineCount()));
  for (int i = 0; i < shape.SplineCount(); ++i) {
    const Spline3D& sp = *shape.GetSpline(i);
    s.WriteValue(static_cast<uint8_t>(sp.Closed() ? 1 : 0));
    s.WriteValue(static_cast<uint32_t>(sp.KnotCount()));
    for (int k = 0; k < sp.KnotCount(); ++k) {
      const SplineKnot& knot = sp.KnotRef(k);
      s.WriteValue(static_cast<int16_t>(knot.Ktype()));
      s.WriteValue(static_cast<int16_t>(knot.Ltype()));
      WritePoint(s, knot.Knot());
      WritePoint(s, knot.InVec());
      WritePoint(s, knot.OutVec());
    }
  }
  s.EndChunk();
}

// Keep this at 16 bytes with steps first, or change ShapeSettings in the loader too: it finds the
// offset of steps by counting back.
void WriteShapeSettings(ISave& s, const ShapeObject& obj) {
  s.BeginChunk(ck::SHAPE_SETTINGS);
  s.WriteValue(static_cast<int32_t>(obj.interp.steps));
  s.WriteValue(static_cast<uint8_t>(obj.interp.optimize));
  s.WriteValue(static_cast<uint8_t>(obj.interp.adaptive));
  s.WriteValue(obj.render.thickness);
  s.WriteValue(static_cast<int32_t>(obj.render.sides));
  s.WriteValue(static_cast<uint8_t>(obj.render.renderable));
  s.WriteValue(static_cast<uint8_t>(obj.render.displayRenderMesh));
  s.EndChunk();
}

void WriteClass(ISave& s, const Animatable& a) {
  s.BeginChunk(ck::OBJ_CLASS);
  s.WriteValue(static_cast<uint32_t>(a.SuperClassID()));
  s.WriteValue(a.ClassID().a);
  s.WriteValue(a.ClassID().b);
  s.EndChunk();
}

// Writes the bare value without its type; the reader takes the type from the parameter's
// definition. A node is written as its handle, because pointers mean nothing in a file, and as 0
// when there is none.
void WriteValue(ISave& s, int baseType, const PB2Value& v) {
  switch (baseType) {
    case TYPE_FLOAT: s.WriteValue(v.f); break;
    case TYPE_POINT3: WritePoint(s, v.p); break;
    case TYPE_INODE:
      assert((v.n == nullptr || v.n->AsNode() != nullptr) && "a block holds nodes only");
      s.WriteValue(static_cast<uint32_t>(v.n != nullptr ? v.n->AsNode()->GetHandle() : 0));
      break;
    default: s.WriteValue(static_cast<int32_t>(v.i)); break;
  }
}

void WriteBlock(ISave& s, int ref, IParamBlock2& block) {
  s.BeginChunk(ck::BLOCK);
  s.BeginChunk(ck::BLOCK_HEAD);
  s.WriteValue(static_cast<int32_t>(ref));
  s.WriteValue(static_cast<int32_t>(block.ID()));
  s.EndChunk();
  for (const ParamDef& def : block.GetDesc()->params) {
    // A parameter without stored elements gets no chunk, so loading does not touch it and it keeps
    // what the block gives it.
    const auto* elements = block.StoredElements(def.id);
    if (elements == nullptr) continue;
    const int base = BaseType(def.type);
    s.BeginChunk(ck::PARAM);
    s.WriteValue(static_cast<int32_t>(def.id));
    // The full type, not base: the loader compares it with the definition's type, which also tells
    // a table from a single value.
    s.WriteValue(static_cast<int32_t>(def.type));
    s.WriteValue(static_cast<uint32_t>(elements->size()));
    for (const IParamBlock2::Element& e : *elements) {
      WriteValue(s, base, e.value);
      s.WriteValue(static_cast<uint32_t>(e.control.keys.size()));
      for (const AnimKey& key : e.control.keys) {
        s.WriteValue(static_cast<int32_t>(key.time));
        WriteValue(s, base, key.value);
      }
    }
    s.EndChunk();
  }
  s.EndChunk();
}

// Writes an object and what hangs below it, calling itself for the base of a derived object. On
// failure it returns false with the reason in error_; the stream may then be left with chunks
// open, so its bytes must not be used.
class Saver {
 public:
  explicit Saver(ISave& s) : s_(s) {}

  bool Object(::Object& obj) {
    s_.BeginChunk(ck::OBJECT);
    WriteClass(s_, obj);
    const Class_ID id = obj.ClassID();
    bool ok = true;
    if (id == SPLINESHAPE_CLASS_ID) {
      auto& shape = static_cast<SplineShape&>(obj);
      WriteShape(s_, shape.shape);
      WriteShapeSettings(s_, shape);
    } else if (id == CIRCLESHAPE_CLASS_ID) {
      auto& circle = static_cast<CircleShape&>(obj);
      s_.BeginChunk(ck::CIRCLE);
      s_.WriteValue(circle.GetRadius());
      s_.EndChunk();
      WriteShapeSettings(s_, circle);
    } else if (id == MESHOBJECT_CLASS_ID) {
      auto& mesh = static_cast<MeshObject&>(obj);
      s_.BeginChunk(ck::MESH);
      s_.WriteValue(static_cast<uint32_t>(mesh.verts.size()));
      for (const Point3& p : mesh.verts) WritePoint(s_, p);
      s_.EndChunk();
    } else if (id == DERIVEDOBJECT_CLASS_ID) {
      ok = Derived(static_cast<DerivedObject&>(obj));
    } else if (ThePluginRegistry().FindClass(obj.SuperClassID(), id) != nullptr) {
      ok = PlugIn(obj);
    } else {
      error_ = "cannot save an object of class " + Narrow(obj.ClassName());
      ok = false;
    }
    s_.EndChunk();
    return ok;
  }

  const std::string& Error() const { return error_; }

 private:
  bool Derived(DerivedObject& d) {
    if (d.GetObjRef() != nullptr && !Object(*d.GetObjRef())) return false;
    for (int i = 0; i < d.NumModifiers(); ++i) {
      Modifier* mod = d.GetModifier(i);
      if (mod == nullptr) continue;  // a slot whose modifier went
      // Empty slots are not written, so modifiers A, none, B are stored as A, B. Any class other
      // than XFormModifier fails the whole save.
      auto* xform = dynamic_cast<XFormModifier*>(mod);
      if (xform == nullptr) {
        error_ = "cannot save a modifier of class " + Narrow(mod->ClassName());
        return false;
      }
      s_.BeginChunk(ck::MODIFIER);
      WriteClass(s_, *mod);
      s_.BeginChunk(ck::XFORM);
      s_.WriteValue(static_cast<uint8_t>(mod->IsEnabled() ? 1 : 0));
      WriteMatrix(s_, xform->GetTM());
      s_.EndChunk();
      s_.EndChunk();
    }
    return true;
  }

  bool PlugIn(::Object& obj) {
    s_.BeginChunk(ck::OBJ_DATA);
    const IOResult r = obj.Save(&s_);
    // The object writes straight into the open chunk. If its Save fails, the chunk is not even
    // ended, as the save is given up.
    if (r != IO_OK || s_.EndChunk() != IO_OK) {
      error_ = "the " + Narrow(obj.ClassName()) + " object could not be saved";
      return false;
    }
    for (int i = 0; i < obj.NumRefs(); ++i) {
      auto* block = dynamic_cast<IParamBlock2*>(obj.GetReference(i));
      // Only blocks that this object owns are written; one it merely refers to is left out. i is
      // stored as the reference number, under which Reader::Block looks for the block again.
      if (block != nullptr && block->GetOwner() == &obj) WriteBlock(s_, i, *block);
    }
    return true;
  }

  ISave& s_;
  std::string error_;
};

// The place of each node among its parent's children.
std::map<const INode*, uint32_t> SiblingPlaces(const Scene& scene) {
  std::map<const INode*, uint32_t> places;
  auto note = [&](const INode* parent) {
    for (int i = 0; i < parent->NumberOfChildren(); ++i) places[parent->GetChildNode(i)] = static_cast<uint32_t>(i);
  };
  // The root's children come first, then those of each node. With A and B under the root and C
  // under A, the places are A 0, B 1, C 0.
  note(scene.GetRootNode());
  for (int i = 0; i < scene.NodeCount(); ++i) note(scene.GetNode(i));
  return places;
}

}  // namespace

// substr shortens to what is there, so input of fewer than 8 bytes, or none, compares unequal
// instead of reading past the end.
bool IsSceneFile(std::string_view bytes) { return bytes.substr(0, kSceneFileMagic.size()) == kSceneFileMagic; }

bool SaveSceneBytes(std::string& out, std::string* error) {
  Interface& ip = *GetCOREInterface();
  Scene& scene = ip.GetScene();
  ISave s;
  s.BeginChunk(ck::SETTINGS);
  s.WriteValue(static_cast<int32_t>(ip.GetTime()));
  s.WriteValue(ip.GetSystemUnitScale(3));
  s.WriteValue(ip.GetFrameRate());
  s.EndChunk();

  const auto places = SiblingPlaces(scene);
  Saver saver(s);
  for (int i = 0; i < scene.NodeCount(); ++i) {
    INode* node = scene.GetNode(i);
    s.BeginChunk(ck::NODE);
    s.BeginChunk(ck::NODE_HEAD);
    s.WriteValue(node->GetHandle());
    const INode* parent = node->GetParentNode();
    s.WriteValue(parent != nullptr ? parent->GetHandle() : 0u);
    // at throws for a node missing from the map, so each node of the scene must be a child of the
    // root or of another node.
    s.WriteValue(places.at(node));
    s.WriteWString(node->GetName().str());
    s.WriteValue(node->GetWireColor());
    s.WriteValue(static_cast<uint8_t>(node->Selected() ? 1 : 0));
    s.EndChunk();
    s.BeginChunk(ck::NODE_TM);
    // Relative to the parent, matching what the loader hands to PlaceLoadedNode along with that
    // parent.
    WriteMatrix(s, Scene::LocalTM(*node));
    s.EndChunk();
    s.BeginChunk(ck::NODE_OFFSET);
    WritePoint(s, node->GetObjOffsetPos());
    const Quat q = node->GetObjOffsetRot();
    s.WriteValue(q.x);
    s.WriteValue(q.y);
    s.WriteValue(q.z);
    s.WriteValue(q.w);
    WritePoint(s, node->GetObjOffsetScale());
    s.EndChunk();
    // A node without an object gets no OBJECT chunk and loads again without one.
    if (node->GetObjectRef() != nullptr && !saver.Object(*node->GetObjectRef())) {
      if (error) *error = "node \"" + Narrow(node->GetName()) + "\": " + saver.Error();
      return false;
    }
    s.EndChunk();
  }

  s.BeginChunk(ck::SELECTION);
  s.WriteValue(static_cast<uint32_t>(scene.GetSelNodeCount()));
  for (int i = 0; i < scene.GetSelNodeCount(); ++i) s.WriteValue(scene.GetSelNode(i)->GetHandle());
  s.EndChunk();

  // out is set only here, after the last step that can fail, so a refused save leaves it as it
  // was. Magic and version make the 12 bytes that LoadSceneBytes takes off before the first chunk.
  out.assign(kSceneFileMagic);
  const uint32_t version = kSceneFileVersion;
  out.append(reinterpret_cast<const char*>(&version), sizeof version);
  out += s.Bytes();
  return true;
}

bool SaveSceneFile(const std::string& path, std::string* error) {
  std::string bytes;
  // The && keeps the file at path untouched when the scene cannot be saved.
  return SaveSceneBytes(bytes, error) && WriteWholeFile(path, bytes, error);
}
