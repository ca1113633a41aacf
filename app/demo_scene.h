#pragma once
// The scene `tressor demo` builds: examples/star_to_circle.json, embedded at build time (a
// star flowing into a circle along an S-curve, swelling gently on the way).

namespace tressor {

extern const char* const kDemoScene;

}  // namespace tressor
