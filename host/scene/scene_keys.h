#pragma once
// The animation keys of a scene, found through the references of its nodes.

#include <optional>

#include "host/base/time.h"

class Scene;

// The time of the latest key of any animated parameter that a node of the scene reaches
// through its references (its object, the object's blocks, the nodes those blocks hold and
// so on); nullopt when nothing is animated.
std::optional<TimeValue> LastKeyTime(Scene& scene);
