#pragma once
// The frame that carries a copy from its source's space onto its path point.

#include <optional>

struct ZR_Spline;

// Orientation types.
enum OrientationType : int {
  ORIENT_NONE = 0,    // moved onto the path, never turned
  ORIENT_Z_ONLY = 1,  // turned about Z by the heading of the tangent's XY projection
  ORIENT_FULL = 2,    // local X onto the tangent: heading about Z, then pitch about the turned Y
};

// Fills r.placement from r.point and r.tangent (normalised here, in place). `heading`
// carries the last heading of a non-vertical tangent from record to record: a nearly
// vertical tangent keeps it. `roll` turns about the tangent; the stage passes 0.
void Frame(ZR_Spline& r, int orientationType, float& heading, float roll);

// Frame in two steps, for records framed in order but placed on any thread: the first
// normalises r.tangent and answers the heading of r's frame, carrying it on in `heading`;
// the second fills r.placement with that heading.
float CarriedHeading(ZR_Spline& r, int orientationType, float& heading);
// CarriedHeading split once more, for the part that needs no record before r (any thread):
// normalises r.tangent and answers the heading r's own tangent gives, or nothing when r
// keeps the carried one. CarriedHeading(r, type, heading) is
// `heading = TangentHeading(r, type).value_or(heading)`.
std::optional<float> TangentHeading(ZR_Spline& r, int orientationType);
void FrameWithHeading(ZR_Spline& r, int orientationType, float h, float roll);
