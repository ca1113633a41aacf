#pragma once
// What the program tells a person about a built Tressor besides its output: that the build
// was refused for the memory budget, or why it made no copy and which sources gave nothing.
// Both are read off the object's public state after its evaluation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/export/build_result.h"
#include "host/base/time.h"

class Tressor;

namespace tressor {

// The refusal of the object's last build, at `where` (its "/tressors/N"), or nothing.
std::optional<Remark> BuildRefusal(const Tressor& obj, const std::string& where);

// Warnings on the object's last build at t: one per source that is not a shape or has no
// spline (at "WHERE/sources/K", K its place in the source list), one for a path node that
// gives no path, and one "no copies: WHY; HOW TO FIX" when the output is empty for another
// reason than Flow_Off. None after a refused build.
std::vector<Remark> BuildWarnings(Tressor& obj, const std::string& where, TimeValue t);

// "1.5 GiB", "512 MiB", "800 bytes".
std::string ByteText(uint64_t bytes);

// Prints every refusal and warning of the result as "tressor: FILE: WHERE: WHAT" on
// standard error ("warning: " before a warning's text), each line once however many times
// `seen` met it (pass the same set across the frames of a run). True when an object was
// refused: the command then fails with status 2 and writes nothing.
bool ReportBuild(const BuildResult& result, const std::string& file, std::vector<Remark>* seen = nullptr);

// Prints the refusal of every Tressor of the scene whose last build was refused, as
// ReportBuild does, for a command that has no BuildResult (a replay); true when there was one.
bool ReportRefusedObjects(const std::string& file);

}  // namespace tressor
