// ShapeObject::GetRenderMesh: the shape as a tube mesh, from its render settings.

#include "host/mesh.h"
#include "host/object.h"
#include "host/tube_mesh.h"

Mesh* ShapeObject::GetRenderMesh(TimeValue t, INode*, View&, bool& needDelete) {
  auto* mesh = new Mesh();
  PolyShape lines;
  MakePolyShape(t, lines, -2);
  BuildTubeMesh(lines, render.thickness * 0.5f, render.sides, *mesh);
  needDelete = true;
  return mesh;
}
