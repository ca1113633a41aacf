// ShapeObject::GetRenderMesh: the shape as a tube mesh, from its render settings.

#include "host/geometry/mesh.h"
#include "host/geometry/tube_mesh.h"
#include "host/scene/object.h"

Mesh* ShapeObject::GetRenderMesh(TimeValue t, INode*, View&, bool& needDelete) {
  auto* mesh = new Mesh();
  PolyShape lines;
  MakePolyShape(t, lines, -2);
  BuildTubeMesh(lines, render.thickness * 0.5f, render.sides, *mesh);
  needDelete = true;
  return mesh;
}
