#pragma once
// The base of everything the scene holds: animatables, reference makers and reference
// targets. Class identity lives here; references and notification build on these classes.

#include <cstdint>

#include "host/wstr.h"

struct Class_ID {
  uint32_t a = 0, b = 0;
  constexpr Class_ID() = default;
  constexpr Class_ID(uint32_t pa, uint32_t pb) : a(pa), b(pb) {}
  constexpr bool operator==(const Class_ID&) const = default;
  constexpr bool operator<(const Class_ID& o) const { return a != o.a ? a < o.a : b < o.b; }
};

using SClass_ID = uint32_t;
inline constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
inline constexpr SClass_ID SHAPE_CLASS_ID = 0x20;
inline constexpr SClass_ID REF_MAKER_CLASS_ID = 0x100;

class Animatable {
 public:
  Animatable() = default;
  Animatable(const Animatable&) = delete;
  Animatable& operator=(const Animatable&) = delete;
  virtual ~Animatable() = default;

  virtual Class_ID ClassID() const { return Class_ID(); }
  virtual SClass_ID SuperClassID() const { return 0; }
  virtual WStr ClassName() const { return WStr(L"Animatable"); }
};

class ReferenceMaker : public Animatable {
 public:
  SClass_ID SuperClassID() const override { return REF_MAKER_CLASS_ID; }
  WStr ClassName() const override { return WStr(L"ReferenceMaker"); }
};

class ReferenceTarget : public ReferenceMaker {};
