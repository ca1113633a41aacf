#pragma once
// Shapes in a graphics window: drawing a polyline shape and hit testing a Bezier shape.

#include "host/geometry/bezier_shape.h"
#include "host/geometry/poly_shape.h"
#include "host/graphics/graphics_window.h"

// Draws each line as a polyline (closed lines closed), first making ma[0] the window's
// material when ma is given and numMat > 0; the damaged area and the flags are not used.
void RenderShape(const PolyShape& shape, GraphicsWindow* gw, Material* ma, const Rect* damage, int compFlags,
                 int numMat);

// Hit tests the splines, interpolated with the shape's settings, against `hr` (null: the
// window's own region) in pick mode; the window's render limits and region are restored
// afterwards, and its hit code and distance are left as the splines set them. True when
// a spline is hit; with abortOnHit the splines after the first hit are not tested. The
// material plays no part in picking.
bool SelectShape(const BezierShape& shape, GraphicsWindow* gw, Material* ma, const HitRegion* hr,
                 bool abortOnHit = false);
