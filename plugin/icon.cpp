#include "plugin/icon.h"

const std::array<std::vector<Point3>, 2>& IconOutlines() {
  static const std::array<std::vector<Point3>, 2> outlines = {
      // T: the bar, then the stem.
      std::vector<Point3>{{-53.1f, 65.2f, 0}, {-3.0f, 65.2f, 0}, {-3.0f, 52.0f, 0}, {-21.0f, 52.0f, 0},
                          {-21.0f, -1.1f, 0}, {-35.0f, -1.1f, 0}, {-35.0f, 52.0f, 0}, {-53.1f, 52.0f, 0}},
      // R: stem, bowl and leg in one outline.
      std::vector<Point3>{{3.0f, -1.1f, 0},  {3.0f, 65.2f, 0},  {38.0f, 65.2f, 0}, {48.0f, 61.0f, 0},
                          {53.1f, 50.0f, 0}, {51.0f, 39.0f, 0}, {42.0f, 31.5f, 0}, {53.1f, -1.1f, 0},
                          {38.5f, -1.1f, 0}, {28.0f, 29.0f, 0}, {17.0f, 29.0f, 0}, {17.0f, -1.1f, 0}},
  };
  return outlines;
}
