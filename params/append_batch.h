#pragma once
// TR_AppendBatch: while it lives, appends to the snapshot's node list synchronise only the
// elements they add; when it goes, every element is synchronised once. A caller appending
// many sources in a row (a scene being built) pays once for the table instead of once per
// append, and is left with the table one synchronisation per append would have left.

#include "params/param_reader.h"

class TR_AppendBatch {
 public:
  explicit TR_AppendBatch(TR_ParamReader& reader) : reader_(reader) { reader_.BeginAppendBatch(); }
  ~TR_AppendBatch() { reader_.EndAppendBatch(); }
  TR_AppendBatch(const TR_AppendBatch&) = delete;
  TR_AppendBatch& operator=(const TR_AppendBatch&) = delete;

 private:
  TR_ParamReader& reader_;
};
