/*
 * Names the 16-bit chunk ids that the 3DS readers compare with each header's id field; the L3DS
 * walk looks each one up only inside a particular parent chunk, so an id is met only where that
 * parent expects it.
 */
#pragma once

#include <cstdint>

// Chunk ids of the 3DS file format that our readers and writer use.
namespace Chunk3dsId {
constexpr std::uint16_t kVersion = 0x0002;
// The two float colour ids hold three floats, and the two byte ids hold three bytes that L3DS
// scales into 0..1 by dividing by 255.
constexpr std::uint16_t kColorFloat = 0x0010;
constexpr std::uint16_t kColorByte = 0x0011;
constexpr std::uint16_t kColorByteGamma = 0x0012;
constexpr std::uint16_t kColorFloatGamma = 0x0013;
// Signed 16-bit hundredths, so 50 reads as 0.5; the float form holds the value itself.
constexpr std::uint16_t kPercentInt = 0x0030;
constexpr std::uint16_t kPercentFloat = 0x0031;
constexpr std::uint16_t kMasterScale = 0x0100;
constexpr std::uint16_t kEditor = 0x3D3D;
constexpr std::uint16_t kMeshVersion = 0x3D3E;
constexpr std::uint16_t kNamedObject = 0x4000;
constexpr std::uint16_t kTriangleMesh = 0x4100;
constexpr std::uint16_t kVertexList = 0x4110;
// Face materials and smoothing groups are read as sub-chunks of this one, after its face records.
constexpr std::uint16_t kFaceList = 0x4120;
constexpr std::uint16_t kFaceMaterials = 0x4130;
constexpr std::uint16_t kMappingList = 0x4140;
constexpr std::uint16_t kSmoothGroups = 0x4150;
constexpr std::uint16_t kLocalMatrix = 0x4160;
constexpr std::uint16_t kLight = 0x4600;
constexpr std::uint16_t kSpotLight = 0x4610;
constexpr std::uint16_t kLightAttenuate = 0x4625;
// L3DS accepts a buffer only when this is its very first chunk.
constexpr std::uint16_t kPrimary = 0x4D4D;
constexpr std::uint16_t kMaterialName = 0xA000;
constexpr std::uint16_t kAmbient = 0xA010;
constexpr std::uint16_t kDiffuse = 0xA020;
constexpr std::uint16_t kSpecular = 0xA030;
constexpr std::uint16_t kShininess = 0xA040;
constexpr std::uint16_t kTransparency = 0xA050;
constexpr std::uint16_t kWireShading = 0xA085;
constexpr std::uint16_t kShading = 0xA100;
constexpr std::uint16_t kTextureMap = 0xA200;
constexpr std::uint16_t kSpecularMap = 0xA204;
constexpr std::uint16_t kOpacityMap = 0xA210;
constexpr std::uint16_t kReflectionMap = 0xA220;
constexpr std::uint16_t kBumpMap = 0xA230;
constexpr std::uint16_t kMapFileName = 0xA300;
constexpr std::uint16_t kTextureMap2 = 0xA33A;
constexpr std::uint16_t kMapUScale = 0xA354;
constexpr std::uint16_t kMapVScale = 0xA356;
constexpr std::uint16_t kMapUOffset = 0xA358;
constexpr std::uint16_t kMapVOffset = 0xA35A;
constexpr std::uint16_t kMapAngle = 0xA35C;
constexpr std::uint16_t kMaterial = 0xAFFF;
constexpr std::uint16_t kKeyframer = 0xB000;
constexpr std::uint16_t kObjectNode = 0xB002;
constexpr std::uint16_t kNodeHeader = 0xB010;
} // namespace Chunk3dsId
