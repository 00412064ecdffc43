#pragma once

// Skeleton and animation files for the bone tests, built byte by byte (little-endian) so a test
// can also write broken ones: counts larger than the file, long names, files cut short.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace KesTest {

/// Little-endian bytes appended one field at a time.
class LittleEndianBytes {
public:
	LittleEndianBytes &u32(uint32_t v) {
		for (int i = 0; i < 4; i++)
			bytes.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
		return *this;
	}
	LittleEndianBytes &i32(int32_t v) {
		uint32_t u;
		std::memcpy(&u, &v, sizeof(u));
		return u32(u);
	}
	LittleEndianBytes &f32(float v) {
		uint32_t u;
		std::memcpy(&u, &v, sizeof(u));
		return u32(u);
	}
	/// A 4-byte length and the bytes.
	LittleEndianBytes &str(const std::string &s) {
		u32(static_cast<uint32_t>(s.size()));
		bytes.insert(bytes.end(), s.begin(), s.end());
		return *this;
	}
	LittleEndianBytes &append(const LittleEndianBytes &more) {
		bytes.insert(bytes.end(), more.bytes.begin(), more.bytes.end());
		return *this;
	}

	std::vector<uint8_t> bytes;
};

/// One bone record. Rotations are (w, x, y, z).
struct BoneRecord {
	std::string name;
	bool hasParent = false;
	int32_t parent = 0;
	float position[3] = {0, 0, 0};
	float scale[3] = {1, 1, 1};
	float rotation[4] = {1, 0, 0, 0};
	float restPosition[3] = {0, 0, 0};
	float restScale[3] = {1, 1, 1};
	float restRotation[4] = {1, 0, 0, 0};

	BoneRecord &withParent(int32_t index) {
		hasParent = true;
		parent = index;
		return *this;
	}
	BoneRecord &at(float x, float y, float z) {
		position[0] = x;
		position[1] = y;
		position[2] = z;
		return *this;
	}
	BoneRecord &turned(float w, float x, float y, float z) {
		rotation[0] = w;
		rotation[1] = x;
		rotation[2] = y;
		rotation[3] = z;
		return *this;
	}
	BoneRecord &restingAt(float x, float y, float z) {
		restPosition[0] = x;
		restPosition[1] = y;
		restPosition[2] = z;
		return *this;
	}
};

inline LittleEndianBytes boneRecordBytes(const BoneRecord &bone) {
	LittleEndianBytes out;
	out.str(bone.name).i32(bone.hasParent ? 1 : 0);
	if (bone.hasParent)
		out.i32(bone.parent);
	for (float v : bone.position) out.f32(v);
	for (float v : bone.scale) out.f32(v);
	for (float v : bone.rotation) out.f32(v);
	for (float v : bone.restPosition) out.f32(v);
	for (float v : bone.restScale) out.f32(v);
	for (float v : bone.restRotation) out.f32(v);
	return out;
}

/// A whole skeleton file: the bone count, then the records.
inline LittleEndianBytes skeletonFile(const std::vector<BoneRecord> &bones) {
	LittleEndianBytes out;
	out.u32(static_cast<uint32_t>(bones.size()));
	for (const BoneRecord &bone : bones)
		out.append(boneRecordBytes(bone));
	return out;
}

/// One curve: its type and its (time, value) points, stored as value then time.
struct CurveRecord {
	int32_t type;
	std::vector<std::pair<float, float>> points;
};

/// One track: the bone index and its curves.
struct TrackRecord {
	int32_t bone;
	std::vector<CurveRecord> curves;
};

inline LittleEndianBytes curveRecordBytes(const CurveRecord &curve) {
	LittleEndianBytes out;
	out.i32(curve.type).u32(static_cast<uint32_t>(curve.points.size()));
	for (const auto &point : curve.points)
		out.f32(point.second).f32(point.first);
	return out;
}

/// A whole animation file: duration, track count, then the tracks.
inline LittleEndianBytes animationFile(float duration, const std::vector<TrackRecord> &tracks) {
	LittleEndianBytes out;
	out.f32(duration).u32(static_cast<uint32_t>(tracks.size()));
	for (const TrackRecord &track : tracks) {
		out.i32(track.bone).u32(static_cast<uint32_t>(track.curves.size()));
		for (const CurveRecord &curve : track.curves)
			out.append(curveRecordBytes(curve));
	}
	return out;
}

} // namespace KesTest
