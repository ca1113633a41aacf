/*
 * Turns frame numbers into ticks and output names into formats, and words the refusals. Both
 * conversions print nothing and answer nullopt, so the caller pairs each with its message function
 * and chooses the exit status. Only the choice of format looks at the file system.
 */
#include "app/command_line.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

namespace tressor {

std::optional<TimeValue> FrameTicks(double frame, double frameRate) {
  constexpr double kCountable = 9007199254740992.0;  // 2^53
  if (!std::isfinite(frame) || !std::isfinite(frameRate) || !(frameRate > 0.0) || std::fabs(frame) > kCountable)
    return std::nullopt;
  // Frame 10 at 30 frames a second gives 10 * 4800 / 30 = 1600. A tiny rate can make this
  // infinite, so the range test must come before the cast, which is undefined for values the
  // integer cannot hold.
  const double ticks = std::round(frame * kTicksPerSecond / frameRate);
  if (!(ticks >= static_cast<double>(kFirstTick) && ticks <= static_cast<double>(kLastTick))) return std::nullopt;
  return static_cast<TimeValue>(ticks);
}

std::string FrameOutOfRange(const char* option, double frame, double frameRate) {
  const double last = std::floor(static_cast<double>(kLastTick) * frameRate / kTicksPerSecond);
  return fmt::format("tressor: {} {}: outside the range of times: at {} frames a second a frame lies in {} .. {}",
                     option, frame, frameRate, 0.0 - last, last);  // 0 - x: no "-0"
}

std::optional<OutputFormat> FormatForOutput(const std::string& path, const std::optional<OutputFormat>& given) {
  if (given) return given;
  if (path == "-") return OutputFormat::Json;
  // A device, FIFO or socket that is there is written in place like standard output, and
  // its name says nothing of a format.
  struct stat st {};
  // A name that does not exist yet fails stat and goes by its extension.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return OutputFormat::Json;
  // A file named just ".svg" has an empty extension, hence nullopt.
  std::string ext = std::filesystem::path(path).extension().string();
  // tolower is undefined for negative char values other than EOF, hence the unsigned char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".json") return OutputFormat::Json;
  if (ext == ".svg") return OutputFormat::Svg;
  if (ext == ".obj") return OutputFormat::Obj;
  return std::nullopt;
}

std::string UnknownOutputFormat(const std::string& path, bool formatOption) {
  return fmt::format("tressor: {}: the output's name ends in none of .json, .svg, .obj{}", path,
                     formatOption ? " (give --format to write it anyway)" : "");
}

}  // namespace tressor
