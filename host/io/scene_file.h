#pragma once
// The host's scene file: the whole scene of the core interface saved and loaded again.
//
// Layout (little-endian):
//   8 bytes  magic "TRSCENE\x1A"
//   u32      format version (kSceneFileVersion)
//   chunks (host/core/chunk_io.h), in this order:
//     SETTINGS   i32 time, f64 unit scale, f64 frame rate
//     NODE ...   one per node, in the scene's creation order:
//       NODE_HEAD    u32 handle, u32 parent handle (0: the root), u32 place among the
//                    parent's children, string name, u32 wire colour, u8 selected
//       NODE_TM      12 f32: the transform relative to the parent, rows X Y Z T
//       NODE_OFFSET  3 f32 position, 4 f32 rotation (x y z w), 3 f32 scale
//       OBJECT       the node's object, when it has one (see below)
//     SELECTION  u32 count, then the handles of the selected nodes in selection order
//
//   OBJECT: OBJ_CLASS (u32 super class, u32 class a, u32 class b), then by class:
//     spline shape  SHAPE (the splines) and SHAPE_SETTINGS
//     circle        f32 radius in CIRCLE, and SHAPE_SETTINGS
//     box mesh      u32 count and 3 f32 per vertex in MESH
//     derived       OBJECT (the base, optional), then MODIFIER per modifier: OBJ_CLASS of
//                   an XForm and XFORM (u8 enabled, 12 f32 matrix)
//     a plug-in class (created through the class registry): OBJ_DATA holding what the
//                   object's own Save wrote, then BLOCK per parameter block it owns:
//       BLOCK_HEAD   i32 reference number, i32 block ID
//       PARAM ...    i32 parameter ID, i32 type, u32 element count, then per element its
//                    value (f32 | i32 | 3 f32 | u32 node handle, 0 for none), u32 key count
//                    and per key i32 time and a value of the same form
//   SHAPE: u32 spline count; per spline u8 closed, u32 knot count, and per knot i16 knot
//   type, i16 line type, 9 f32 (point, in, out). SHAPE_SETTINGS: i32 steps, u8 optimize,
//   u8 adaptive, f32 thickness, i32 sides, u8 renderable, u8 display render mesh.
//
// Loading reads and checks the whole file and makes every object aside before the scene is
// touched: a file that fails leaves the scene as it was. Then it tells NOTIFY_FILE_PRE_OPEN,
// replaces the scene's nodes with the file's (handles as saved), forgets the undo history,
// fills the blocks (node references as handles of the file), runs the post-load callbacks,
// sets time, unit scale, frame rate and selection, and tells NOTIFY_FILE_POST_OPEN. Unknown
// chunks are skipped; a parameter ID the block no longer has is skipped; everything else
// that does not fit is an error "offset N: reason", N the byte offset in the file.
//
// Saving refuses an object it cannot write again (a class of none of these kinds) rather
// than dropping it. SaveSceneFile writes through an OutputFile (host/base/output_file.h): the
// target is replaced atomically, or written in place when it is a device or FIFO.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t kSceneFileVersion = 1;
inline constexpr std::string_view kSceneFileMagic{"TRSCENE\x1A", 8};

// True when `bytes` start like a scene file of this host.
bool IsSceneFile(std::string_view bytes);

bool SaveSceneBytes(std::string& out, std::string* error);
bool SaveSceneFile(const std::string& path, std::string* error);

bool LoadSceneBytes(std::string_view bytes, std::string* error);
