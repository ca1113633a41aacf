/*
 * Gives the scene file's chunks the numbers that the saver writes and the loader compares against,
 * so a changed value makes files saved before it read differently.
 */
#pragma once
// Chunk IDs of the scene file (layout in host/io/scene_file.h).

#include <cstdint>

namespace scene_chunk {

inline constexpr uint16_t SETTINGS = 0x0001;
inline constexpr uint16_t NODE = 0x0010;
inline constexpr uint16_t NODE_HEAD = 0x0011;
inline constexpr uint16_t NODE_TM = 0x0012;
inline constexpr uint16_t NODE_OFFSET = 0x0013;
inline constexpr uint16_t SELECTION = 0x0020;

// An OBJECT nests: the base of a derived object is an OBJECT chunk inside the outer one.
inline constexpr uint16_t OBJECT = 0x0100;
inline constexpr uint16_t OBJ_CLASS = 0x0101;
inline constexpr uint16_t OBJ_DATA = 0x0102;
inline constexpr uint16_t SHAPE = 0x0110;
inline constexpr uint16_t SHAPE_SETTINGS = 0x0111;
inline constexpr uint16_t CIRCLE = 0x0112;
inline constexpr uint16_t MESH = 0x0113;
inline constexpr uint16_t MODIFIER = 0x0120;
inline constexpr uint16_t XFORM = 0x0121;

inline constexpr uint16_t BLOCK = 0x0200;
inline constexpr uint16_t BLOCK_HEAD = 0x0201;
inline constexpr uint16_t PARAM = 0x0202;

}  // namespace scene_chunk
