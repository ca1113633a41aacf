#include "params/param_reader.h"

#include "host/object.h"
#include "params/notify_mgr.h"

void ClearNodeShape(ZR_node_shape& record) {
  if (record.owned && record.shape != nullptr) delete record.shape;
  delete record.watcher;
  record = ZR_node_shape();
}

TR_ParamReader::TR_ParamReader(Tressor* ownerObject, IParamBlock2* block, TimeValue t)
    : pblock(block), owner(ownerObject) {
  Refresh(t);
  pathCentre = Point3();
  evaluating = false;
}

TR_ParamReader::~TR_ParamReader() {
  for (int i = nodes.Count() - 1; i >= 0; --i) {
    ClearNodeShape(nodes[i].source);
    nodes.Delete(i, 1);
  }
  ClearNodeShape(current.path);
}

void TR_ParamReader::Refresh(TimeValue t) {
  current.time = t;
  time = t;
  validity.SetInstant(t);
  previous = current;
  previousNodes = nodes;
  if (pblock == nullptr) return;
  // Reading the block's values follows here once the object carries a parameter block.
}
