#pragma once
// The frame groups both animation styles write: frame `at` of `frames` as the group
// "frame" + suffix, shown from at/frames to (at + 1)/frames of a loop of frames/frameRate
// seconds and hidden the rest of it (SMIL, visibility, discrete); the first frame is also the
// one a viewer without animation shows. The caller writes the frame's content and "</g>".

#include <string_view>

#include "app/export/output_buffer.h"

namespace tressor {

void WriteFrameGroupStart(OutputBuffer& out, long long at, long long frames, double frameRate,
                          std::string_view suffix);

}  // namespace tressor
