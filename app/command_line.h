#pragma once
// What the command line gives, checked at the edge: times, frames and output names.
//
// Times are ticks (4800 a second) held in a TimeValue (int); its two ends stand for
// infinity, so a time of the command line lies in kFirstTick .. kLastTick.

#include <optional>
#include <string>

#include "app/commands.h"
#include "host/base/time.h"

namespace tressor {

inline constexpr long long kFirstTick = static_cast<long long>(TIME_NegInfinity) + 1;
inline constexpr long long kLastTick = static_cast<long long>(TIME_PosInfinity) - 1;

// The tick of `frame` at `frameRate` frames a second, rounded to the nearest; nullopt when
// the tick falls outside kFirstTick .. kLastTick, when either number is not finite (or the
// rate not positive), and for frames beyond 2^53, where whole frames can no longer be
// counted one by one.
std::optional<TimeValue> FrameTicks(double frame, double frameRate);

// "tressor: OPTION VALUE: outside the range of times: at RATE frames a second a frame lies
// in A .. B", for a frame that FrameTicks refused.
std::string FrameOutOfRange(const char* option, double frame, double frameRate);

// The format of an output: `given` when given, else from the name's extension (.json, .svg
// or .obj, in any case); standard output ("-") and a device, FIFO or socket that is there
// are JSON. nullopt for any other name.
std::optional<OutputFormat> FormatForOutput(const std::string& path, const std::optional<OutputFormat>& given);

// "tressor: PATH: the output's name ends in none of .json, .svg, .obj", for a name that
// FormatForOutput refused, with a hint at --format where the command has it.
std::string UnknownOutputFormat(const std::string& path, bool formatOption);

}  // namespace tressor
