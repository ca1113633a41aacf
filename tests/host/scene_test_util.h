#pragma once
// Helpers shared by the scene tests.

#include <vector>

#include "host/core/reference.h"
#include "host/scene/object.h"
#include "host_test_util.h"

namespace scenetest {

// Within float noise of transforms built from a few rotations and translations.
inline ::testing::AssertionResult Near(const Point3& a, const Point3& b) { return hosttest::Near(a, b, 1e-5f); }

// A new spline shape of one straight segment from a to b.
inline SplineShape* Line(const Point3& a, const Point3& b) {
  auto* s = new SplineShape();
  Spline3D* sp = s->shape.NewSpline();
  sp->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, a, a, a));
  sp->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, b, b, b));
  s->shape.UpdateSels();
  return s;
}

// A reference maker that holds one reference, as a parameter block holds a node, records
// every message it hears and answers with a chosen result. Being a target too, it can itself
// be referenced to see how far a message travels.
struct Heard {
  RefMessage message;
  PartID part;
  ReferenceTarget* target;
};

class Recorder : public ReferenceTarget {
 public:
  explicit Recorder(ReferenceTarget* t = nullptr, RefResult answer = REF_SUCCEED) : answer_(answer) {
    if (t != nullptr) ReplaceReference(0, t);
  }

  ReferenceTarget* Ref() const { return ref_; }
  int Count(RefMessage m) const {
    int n = 0;
    for (const Heard& h : heard)
      if (h.message == m) ++n;
    return n;
  }

  int NumRefs() override { return 1; }
  ReferenceTarget* GetReference(int i) override { return i == 0 ? ref_ : nullptr; }
  RefResult NotifyRefChanged(const Interval&, ReferenceTarget* target, PartID& part, RefMessage message,
                             bool) override {
    heard.push_back({message, part, target});
    return answer_;
  }

  std::vector<Heard> heard;

 protected:
  void SetReference(int i, ReferenceTarget* t) override {
    if (i == 0) ref_ = t;
  }

 private:
  RefResult answer_;
  ReferenceTarget* ref_ = nullptr;
};

}  // namespace scenetest
