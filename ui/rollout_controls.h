#pragma once
// The IDs of the per-node controls of the Shapes and Transform dialogs
// (resources/dialogs.tsv): the controls that show the selected node's settings and write
// them through the per-node setting writer. Named once here, because the rollouts, the
// writer and the refreshes of the node list all name them.

// Shapes rollout.
inline constexpr int kShapeAxisCombo = 1090;
inline constexpr int kReverseCheck = 1091;
inline constexpr int kDisableCheck = 1148;

// Transform rollout: the spinners ...
inline constexpr int kSizeXSpinner = 1070;
inline constexpr int kSizeYSpinner = 1073;
inline constexpr int kSizeZSpinner = 1076;
inline constexpr int kOffsetXSpinner = 1019;
inline constexpr int kOffsetYSpinner = 1022;
inline constexpr int kOffsetZSpinner = 1025;
inline constexpr int kRotationXSpinner = 1029;
inline constexpr int kRotationYSpinner = 1032;
inline constexpr int kRotationZSpinner = 1035;
inline constexpr int kPivotVertexSpinner = 1145;
// ... the nine pivot alignment buttons, 1080 to 1088 in the order of PivotPosition 0 to 8,
// the size lock and the pivot type.
inline constexpr int kFirstAlignmentButton = 1080;
inline constexpr int kLastAlignmentButton = 1088;
inline constexpr int kLockScaleButton = 1131;
inline constexpr int kPivotTypeCombo = 1152;
