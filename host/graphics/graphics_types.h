#pragma once
// Small value types of the viewport: colours, materials, screen points and rectangles.
// Screen coordinates are pixels, x to the right and y downward from the top left corner.

struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  bool operator==(const Color&) const = default;
};

// Ambient, diffuse and specular colours. Drawn lines and markers take the diffuse colour.
struct Material {
  Color Ka, Kd, Ks;
};

// A screen position in whole pixels.
struct IPoint2 {
  int x = 0, y = 0;
  bool operator==(const IPoint2&) const = default;
};

// A screen position with a fraction, as projected geometry lands.
struct Point2 {
  float x = 0.0f, y = 0.0f;
};

// A screen rectangle; left/top and right/bottom are both inside it.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
