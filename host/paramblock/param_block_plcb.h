#pragma once
// ParamBlock2PLCB: a post-load callback that makes sure a loaded object holds a current
// block of a description at a reference. Blocks written by older versions of a block are
// brought to the current one: the values of parameters whose IDs still exist are kept.
// Blocks of this host are always current, so for them the callback changes nothing.

#include <vector>

#include "host/core/chunk_io.h"
#include "host/paramblock/param_block.h"

struct ParamVersionDesc {
  int version;
  std::vector<ParamDef> params;  // the parameters of that version
};

class ParamBlock2PLCB : public PostLoadCallback {
 public:
  ParamBlock2PLCB(std::vector<ParamVersionDesc> versions, ParamBlockDesc2* desc, ReferenceMaker* owner, int refNo)
      : versions_(std::move(versions)), desc_(desc), owner_(owner), refNo_(refNo) {}
  void proc(ILoad* iload) override;
  bool Converted() const { return converted_; }

 private:
  std::vector<ParamVersionDesc> versions_;
  ParamBlockDesc2* desc_;
  ReferenceMaker* owner_;
  int refNo_;
  bool converted_ = false;
};
