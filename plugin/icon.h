#pragma once
// The object's icon: the letters T and R as two closed outlines in icon units
// (x from -53.1 to 53.1, y from -1.1 to 65.2, z 0). It is drawn at iconSize / 3.

#include <array>
#include <vector>

#include "host/geometry/point3.h"

const std::array<std::vector<Point3>, 2>& IconOutlines();
