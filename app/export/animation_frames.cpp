/*
 * Opens one frame's group with its starting visibility and, in a loop of several frames, adds the
 * discrete timeline that switches it.
 */
#include "app/export/animation_frames.h"

#include <cassert>

#include "app/export/writer_text.h"

namespace tressor {

void WriteFrameGroupStart(OutputBuffer& out, long long at, long long frames, double frameRate,
                          std::string_view suffix) {
  assert(at >= 0 && at < frames && frameRate > 0);
  out.Write("<g id=\"frame");
  out.Write(suffix);
  out.Write(at == 0 ? "\" visibility=\"visible\">\n" : "\" visibility=\"hidden\">\n");
  if (frames <= 1) return;
  const double n = static_cast<double>(frames), begin = static_cast<double>(at) / n,
               end = static_cast<double>(at + 1) / n;
  out.Write("<animate attributeName=\"visibility\" calcMode=\"discrete\" repeatCount=\"indefinite\" dur=\"");
  exporttext::WriteDouble(out, n / frameRate);
  // With 4 frames at 2 per second the loop lasts 2s: frame 0 switches at 0.25, frame 1 at 0.25 and
  // 0.5, frame 3 at 0.75. The end frames need one switch because the loop's restart makes the
  // other.
  out.Write(at == 0 ? "s\" values=\"visible;hidden\" keyTimes=\"0;"
            : at + 1 == frames ? "s\" values=\"hidden;visible\" keyTimes=\"0;"
                               : "s\" values=\"hidden;visible;hidden\" keyTimes=\"0;");
  exporttext::WriteDouble(out, at == 0 ? end : begin);
  if (at != 0 && at + 1 != frames) {
    out.Put(';');
    exporttext::WriteDouble(out, end);
  }
  out.Write("\"/>\n");
}

}  // namespace tressor
