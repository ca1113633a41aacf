#pragma once
// The scene `tressor demo` builds: a star flowing into a circle along an S-curve, swelling
// gently on the way.

namespace tressor {

inline constexpr const char* kDemoScene = R"json({
  "format": "tressor-scene", "version": 1,
  "nodes": [
    { "name": "Star", "shape": { "splines": [ { "closed": true, "knots": [
        { "point": [0, 24, 0] }, { "point": [7, 9.6, 0] }, { "point": [22.8, 7.4, 0] },
        { "point": [11.4, -3.7, 0] }, { "point": [14.1, -19.4, 0] }, { "point": [0, -12, 0] },
        { "point": [-14.1, -19.4, 0] }, { "point": [-11.4, -3.7, 0] }, { "point": [-22.8, 7.4, 0] },
        { "point": [-7, 9.6, 0] } ] } ] } },
    { "name": "Circle", "transform": { "position": [300, 0, 0] }, "shape": { "splines": [ { "closed": true, "knots": [
        { "point": [0, 16, 0], "in": [-8.84, 16, 0], "out": [8.84, 16, 0], "type": "bezier" },
        { "point": [16, 0, 0], "in": [16, 8.84, 0], "out": [16, -8.84, 0], "type": "bezier" },
        { "point": [0, -16, 0], "in": [8.84, -16, 0], "out": [-8.84, -16, 0], "type": "bezier" },
        { "point": [-16, 0, 0], "in": [-16, -8.84, 0], "out": [-16, 8.84, 0], "type": "bezier" } ] } ] } },
    { "name": "Curve", "shape": { "splines": [ { "closed": false, "knots": [
        { "point": [0, 0, 0], "out": [110, 140, 0] },
        { "point": [300, 0, 0], "in": [190, -140, 0] } ] } ] } }
  ],
  "tressors": [
    { "name": "Tressor01",
      "sources": ["Star", "Circle"],
      "path": "Curve",
      "params": { "Density": 400, "Curvature": 1.0, "Amplitude": 100,
                  "Modulation_On": true, "Modulation_Amplitude": 4, "Modulation_Frequency": 2,
                  "Phase": 0, "Limit_Start": 0, "Limit_End": 100 },
      "nodeSettings": [ { "shape_axis": 0, "PivotType": 0 }, { "shape_axis": 0, "PivotType": 0 } ] }
  ]
})json";

}  // namespace tressor
