/*
 * Works out how many worker processes a run gets by starting from the job limit and lowering it by
 * frame count, memory and, with `sized`, the amount of work. Arithmetic that would overflow sticks
 * at kMost, so a huge run never looks small.
 */
#include "app/frames_workers.h"

#include <algorithm>
#include <limits>

namespace tressor {

namespace {

constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();

// a * b, or kMost when that overflows.
uint64_t Times(uint64_t a, uint64_t b) { return b != 0 && a > kMost / b ? kMost : a * b; }
uint64_t Plus(uint64_t a, uint64_t b) { return a > kMost - b ? kMost : a + b; }

}  // namespace

unsigned FramesWorkers(const FramesWork& work, unsigned jobs, bool sized) {
  const long long frames = std::max(work.viewFrames, work.fileFrames);
  uint64_t most = std::min<uint64_t>(jobs, static_cast<uint64_t>(std::max(frames, 1LL)));
  // Frames of 50 MB under a limit of 350 MB give 350 / 100 = 3 workers.
  if (work.frameBytes != 0) most = std::min(most, work.memoryLimit / Times(work.frameBytes, kFramesInShare));
  if (sized) {
    const uint64_t total = Plus(Times(static_cast<uint64_t>(std::max(work.viewFrames, 0LL)), work.frameKnots),
                                Times(static_cast<uint64_t>(std::max(work.fileFrames, 0LL)), Plus(work.frameKnots, kFileWork)));
    // Ten written frames of 100000 knots: 10 * 120000 / 240000 = 5 by work, but 10 / 4 = 2 by
    // frames, so two.
    most = std::min({most, total / kLeastWorkerWork, static_cast<uint64_t>(std::max(frames, 0LL) / kLeastWorkerFrames)});
  }
  return most < 2 ? 1 : static_cast<unsigned>(most);
}

uint64_t KnotsOf(const BuildResult& result) {
  uint64_t knots = 0;
  for (const ObjectResult& o : result.objects) {
    if (o.shape == nullptr) continue;
    for (int i = 0; i < o.shape->SplineCount(); ++i)
      if (const Spline3D* s = o.shape->GetSpline(i)) knots += static_cast<uint64_t>(s->KnotCount());
  }
  return knots;
}

}  // namespace tressor
