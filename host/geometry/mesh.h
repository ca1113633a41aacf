#pragma once
// Mesh: a triangle mesh of shared vertices.

#include <vector>

#include "host/geometry/box3.h"
#include "host/geometry/matrix3.h"
#include "host/geometry/point3.h"

// A triangle: three indexes into Mesh::verts, counter-clockwise seen from the front.
struct Face {
  int v[3] = {0, 0, 0};
};

class Mesh {
 public:
  std::vector<Point3> verts;
  std::vector<Face> faces;

  int getNumVerts() const { return static_cast<int>(verts.size()); }
  int getNumFaces() const { return static_cast<int>(faces.size()); }
  // Box of every vertex under tm (identity when null); empty for a mesh without vertices.
  Box3 getBoundingBox(const Matrix3* tm = nullptr) const;
};
