#pragma once
// Reading a scene file: UTF-8 JSON, "format": "tressor-scene", "version": 1.
//
//   { "format": "tressor-scene", "version": 1,
//     "unitScale": 1.0, "frameRate": 30, "time": 0,
//     "nodes": [ { "name": "Star",
//                  "transform": { "position": [x,y,z], "rotation": [x,y,z], "scale": [x,y,z] },
//                  "pivotOffset": [x,y,z],
//                  "shape": { "splines": [ { "closed": true,
//                      "knots": [ { "point": [..], "in": [..], "out": [..], "type": "bezier" } ] } ] } },
//                { "name": "Logo", "svg": { "file": "logo.svg", "id": "outline", "scale": 1.0 } },
//                { "name": "Box", "mesh": {}, "style": { "fill": "none", "stroke": "#1f2d4d" } } ],
//     "tressors": [ { "name": "Tressor01", "transform": { ... }, "matchKnots": false,
//                     "sources": ["Star", "Logo"], "path": "Curve",
//                     "params": { "Density": 20, "Curvature": { "keys": [[0, 1.0], [4800, 3.0]] } },
//                     "nodeSettings": [ { "SizeX": 150, "shape_axis": 0 }, {} ] } ] }
//
// - Times are ticks (4800 a second); rotation is Euler XYZ in degrees; everything defaults
//   to identity or zero; unitScale is what the host answers for the system unit scale.
// - A node has exactly one of "shape", "svg" (its paths, or the element with that id;
//   y-down SVG units become y-up scene units, times scale) or "mesh" (not a shape).
// - Knot "in" and "out" are absolute handle positions, the point when left out; "type" is
//   auto, corner, bezier or bezierCorner (bezierCorner when a handle is given, else corner).
// - "params" and "nodeSettings" use the names of the parameter block's table. A value is a
//   number, a boolean, three numbers for a Point3, or, for an animatable parameter only,
//   {"keys": [[tick, value], ...]}, with "unit": "frame" (of the scene's frame rate) or
//   "second" for key times in frames or seconds instead (any number, taken to the nearest
//   tick; "tick", the default, takes whole ticks). nodeSettings[k] holds per-node
//   parameters of source k.
// - "matchKnots": true prepares the Tressor's sources for clean in-betweens before the build
//   (app/match_knots.h).
// - "style" on a node or a Tressor: the presentation artwork gives sources that have none of
//   their own (app/scene_art.h): "fill" and "stroke" (a CSS colour or "none"), "stroke-width"
//   (a number, 0 .. 1e30, in the picture's units), "opacity", "fill-opacity" and
//   "stroke-opacity" (numbers in 0 .. 1). A node's values go over its Tressor's.
// - Parameter values follow the rules of app/param_values.h: within the parameter's range,
//   and a whole number that picks a choice (Orientation_Type, path_axis, Modulation_Type,
//   PivotType, PivotPosition) one of its choices.
// Every fault is an InputError naming the JSON pointer where it stands: unknown or repeated
// keys, wrong types, unknown or repeated node names, unknown parameters (with the names that
// come close), values outside a parameter's range or choices (with the range); text that is
// not JSON names the byte offset, and nesting deeper than 64 levels is refused while parsing
// (app/json_parse.h). Reading takes time and memory linear in the size of the text.

#include <string>
#include <string_view>

#include "app/input_error.h"
#include "app/scene_desc.h"

namespace tressor {

// Throws InputError.
SceneDesc ReadSceneJson(std::string_view text, const std::string& file);

}  // namespace tressor
