#pragma once
// EvaluationError: a scene object that cannot give its result at a time.
//
// Object evaluation (Object::Eval, INode::EvalWorldState) and the shape calls made on what
// it gives throw it where an object really fails, such as a modifier that cannot work on
// what its stack hands it. A result without an object (no base, an empty node) is no
// failure and throws nothing. Callers that treat a node that cannot be evaluated as one
// that gives nothing catch this type only: a table index fault (TabIndexError), running out
// of memory and every other exception are faults and pass on.

#include <stdexcept>
#include <string>

class EvaluationError : public std::runtime_error {
 public:
  explicit EvaluationError(const std::string& what) : std::runtime_error(what) {}
};
