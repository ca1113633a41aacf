/*
 * Tests a node by evaluating it, so each call can cost an evaluation.
 */
#include "ui/node_usable.h"

#include "host/scene/evaluation_error.h"
#include "host/scene/node.h"

bool IsNodeUsable(INode* node) {
  if (node == nullptr) return false;
  try {
    return node->EvalWorldState(0).obj != nullptr;
  } catch (const EvaluationError&) {
    return false;
  }
}
