#pragma once
// SVG transform lists: the "transform" attribute.

#include <string_view>

#include "app/svg/path_data.h"

namespace tressor::svg {

// Reads a list of matrix(a b c d e f), translate(tx [ty]), scale(sx [sy]), rotate(deg [cx cy]),
// skewX(deg) and skewY(deg), separated by white space or commas, into one map that applies
// the rightmost first, as SVG does. Empty text and "none" are the identity. Angles that are
// multiples of 90 degrees give exact matrices. On an error, returns false with the offset and
// what was expected.
bool ParseTransformList(std::string_view text, Affine& out, PathError* error);

}  // namespace tressor::svg
