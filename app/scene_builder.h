#pragma once
// Building the host scene from a scene file, as a person would in the host application:
// spline, SVG and mesh nodes; Tressor objects created through the class descriptor, their
// parameters, path, sources and per-node settings set through their parameter block.

#include <string>
#include <vector>

#include "app/export/build_result.h"
#include "app/scene_desc.h"

class INode;
class Tressor;

namespace tressor {

// Loads the plug-in library into the host's registry (once).
void LoadPlugin();

// Replaces the host's scene with the one described. Throws InputError (an SVG that cannot
// be read, names the SVG file). An SVG source holding elements that draw but are not
// imported (text, images ...) gets one line on standard error, once however many nodes
// import it: "tressor: FILE: warning: 3 <text> and 1 <image> elements are not imported"
// ("tressor: FILE: #ID: warning: ..." when the node imports the element with that id).
void BuildHostScene(const SceneDesc& scene);

// The Tressor objects of the host's scene, in node order.
std::vector<INode*> TressorNodes();

// Evaluates every Tressor at t (the scene's time moves to t) and gathers what it made, with
// the refusals and warnings of app/object_report.h; object N (in node order, which for a
// scene file is the order of its "tressors") is "/tressors/N" there. The result points into
// the objects: it is valid until the scene changes.
BuildResult EvaluateScene(TimeValue t);

// The node transform from a scene file's translation, Euler XYZ rotation and scale.
Matrix3 NodeTransform(const TransformDesc& t);

}  // namespace tressor
