/*
 * Loads a bone hierarchy from a binary file into Bone entities. The bones are linked under a
 * hidden holder entity, with a coloured line from each bone to its parent. The skeleton also reads
 * and writes animations whose bone tracks hold Bezier curves. Files are read and checked before
 * anything is added, so a failed load adds no bones or animations. A bone is known by its index in
 * bones, which is also what the files store for parents and tracks; Update advances only the
 * current animation.
 */
#include "KesSkeleton.h"

#include "BinaryFile.h"
#include "KesBezierCurve.h"
#include "KesBone.h"
#include "KesBoneTrack.h"
#include "KesLogger.h"
#include "KesOSBasics.h"
#include "KesQuaternion.h"
#include "KesSceneLabel.h"
#include "KesSceneLine.h"
#include "KesSkeletonAnimation.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace Kestrune {

namespace {

/// The smallest bone record: an empty name, the has-parent flag and 20 floats.
const uint64_t kMinBoneRecordSize = 4 + 4 + 20 * 4;
/// The smallest track record (bone index, curve count), curve record (type, point count) and
/// the size of one point.
const uint64_t kMinTrackRecordSize = 8;
const uint64_t kMinCurveRecordSize = 8;
const uint64_t kPointSize = 8;

/// One bone record of a skeleton file.
struct BoneRecord {
	String name;
	// Stays -1 unless the record's has-parent flag is exactly 1. The stored index may be out of
	// range or may point to a later record.
	int32_t parent = -1;
	float position[3];
	float scale[3];
	float rotation[4]; ///< w, x, y, z
	float restPosition[3];
	float restScale[3];
	float restRotation[4]; ///< w, x, y, z
};

void readFloats(BinaryFileReader &in, float *values, int count) {
	for (int i = 0; i < count; i++)
		values[i] = in.f32();
}

/// False when the file failed; the reader keeps the cause.
bool readBoneRecord(BinaryFileReader &in, BoneRecord *record) {
	// The values read after a failure are not checked one by one; in.ok() at the end decides.
	record->name = in.string();
	if (in.i32() == 1)
		record->parent = in.i32();
	readFloats(in, record->position, 3);
	readFloats(in, record->scale, 3);
	readFloats(in, record->rotation, 4);
	readFloats(in, record->restPosition, 3);
	readFloats(in, record->restScale, 3);
	readFloats(in, record->restRotation, 4);
	return in.ok();
}

/// A curve filled from a file in one pass: the points are appended and the arc-length distances
/// computed once at the end, not after every point (which would make a long curve cost the
/// square of its length).
class LoadedCurve : public BezierCurve {
public:
	/// The same point as addControlPoint2d: both handles on the point.
	void appendPoint2d(double x, double y) {
		controlPoints.push_back(new BezierPoint(x, y, 0.0, x, y, 0.0, x, y, 0.0));
		// A placeholder distance for each point keeps the two lists the same length until finish
		// runs.
		distances.push_back(0.0);
	}
	// Must run once after the last append and before the curve is sampled.
	void finish() {
		recalculateDistances();
		buffersDirty = true;
	}
};

/// The bone's position, rotation and scale become its base and bone matrices.
void takeLoadedPose(Bone *bone) {
	bone->checkTransformSetters();
	bone->rebuildTransformMatrix();
	bone->setBaseMatrix(bone->getTransformMatrix());
	bone->setBoneMatrix(bone->getTransformMatrix());
}

/// A channel of a bone line's colour.
double randomChannel() {
	return (rand() % 2147483647) / 2147483647.0;
}

} // namespace

Skeleton::Skeleton() : bonesEntity(nullptr), currentAnimation(nullptr), skeletonLabel(nullptr) {}

Skeleton::Skeleton(const String &fileName) : Skeleton() {
	loadSkeleton(fileName);
}

Skeleton::~Skeleton() {
	// Cleared because the animation it points to is deleted next.
	currentAnimation = nullptr;
	for (SkeletonAnimation *animation : animations)
		delete animation;
	for (SceneLine *line : boneLines)
		delete line;
	for (Bone *bone : bones)
		delete bone;
	if (bonesEntity) {
		removeChild(bonesEntity);
		delete bonesEntity;
	}
	if (skeletonLabel) {
		removeChild(skeletonLabel);
		delete skeletonLabel;
	}
}

bool Skeleton::loadSkeleton(const String &fileName) {
	OSFILE *file = OSBasics::open(fileName, "rb");
	if (!file) {
		Logger::error("%s: %s", fileName.c_str(), OSBasics::openError(fileName).c_str());
		return false;
	}

	// Every record is read before any bone is made, so a bad file adds nothing.
	BinaryFileReader in(file);
	std::vector<BoneRecord> records;
	const uint32_t count = in.u32();
	// The count is checked against the file using the smallest bone record, so a huge count in a
	// short file fails before the loop runs.
	if (in.fits(count, kMinBoneRecordSize, "the bone count exceeds the file")) {
		for (uint32_t i = 0; i < count; i++) {
			BoneRecord record;
			// A failed record ends the loop, and in.ok() below then rejects the whole file.
			if (!readBoneRecord(in, &record))
				break;
			records.push_back(record);
		}
	}
	OSBasics::close(file);
	if (!in.ok()) {
		Logger::error("%s: unreadable skeleton file (%s)", fileName.c_str(), in.failure());
		return false;
	}

	// Parent indexes in a file count from that file's first bone, so they are offset by the bones
	// already present. With 4 bones loaded, a record whose parent is 0 links to bones[4].
	const size_t first = bones.size();
	// Every bone is made before any is linked, because a record may name a parent that comes later
	// in the file.
	for (const BoneRecord &record : records) {
		Bone *bone = new Bone(record.name);
		bone->parentBoneId = record.parent;
		bone->setPosition(record.position[0], record.position[1], record.position[2]);
		bone->setRotationQuat(record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]);
		bone->setScale(record.scale[0], record.scale[1], record.scale[2]);
		takeLoadedPose(bone);

		Quaternion restRotation(record.restRotation[0], record.restRotation[1], record.restRotation[2],
			record.restRotation[3]);
		Matrix4 rest = restRotation.createMatrix();
		rest.setPosition(record.restPosition[0], record.restPosition[1], record.restPosition[2]);
		bone->setRestMatrix(rest);
		bones.push_back(bone);
	}

	for (size_t i = 0; i < records.size(); i++) {
		const int32_t parentIndex = records[i].parent;
		Bone *parent = nullptr;
		if (parentIndex >= 0 && static_cast<size_t>(parentIndex) < records.size())
			parent = bones[first + static_cast<size_t>(parentIndex)];
		// A parent out of range, or one that would close a loop of bones, makes a root bone.
		linkBone(bones[first + i], parent, parent ? static_cast<int32_t>(first + static_cast<size_t>(parentIndex)) : -1);
	}
	return true;
}

// Root bones hang under bonesEntity, which is made on first use and hidden until bonesVisible. A
// child hangs under its parent both as a child bone and as an entity, and gets a line to the
// parent. Returns false only when a parent was given and setParentBone refused it; the bone is
// then made a root.
bool Skeleton::linkBone(Bone *bone, Bone *parent, int32_t parentIndex) {
	if (!bonesEntity) {
		bonesEntity = new SceneEntity();
		bonesEntity->visible = false;
		addChild(bonesEntity);
	}
	if (!parent || !bone->setParentBone(parent)) {
		bone->parentBoneId = -1;
		bonesEntity->addChild(bone);
		return !parent;
	}
	bone->parentBoneId = parentIndex;
	parent->addChildBone(bone);
	parent->addChild(bone);

	SceneLine *line = new SceneLine(bone, parent);
	// With depth testing off, the line shows through the mesh.
	line->depthTest = false;
	const double r = randomChannel();
	const double g = randomChannel();
	const double b = randomChannel();
	line->setColor(r, g, b, 1.0);
	bonesEntity->addChild(line);
	boneLines.push_back(line);
	return true;
}

int32_t Skeleton::indexOfBone(const Bone *bone) const {
	for (size_t i = 0; i < bones.size(); i++) {
		if (bones[i] == bone)
			return static_cast<int32_t>(i);
	}
	return -1;
}

// The parent is looked up before the bone is appended, so a bone that names itself as parent gets
// no index and becomes a root. The bone stays in bones even when false is returned, which means
// its parent was unknown or refused.
bool Skeleton::addBone(Bone *bone, Bone *parent) {
	if (!bone)
		return false;
	takeLoadedPose(bone);
	const int32_t parentIndex = indexOfBone(parent);
	bones.push_back(bone);
	// A parent from elsewhere makes a root bone, as an out-of-range index does in a file.
	const bool known = !parent || parentIndex >= 0;
	return linkBone(bone, known ? parent : nullptr, parentIndex) && known;
}

// Bones are written in vector order, so indexes survive a save and a reload. A bone whose parent
// is not in bones is written as a root. Only the rest matrix's position and rotation are written,
// and the rest scale is written as 1, 1, 1.
bool Skeleton::saveSkeleton(const String &fileName) const {
	OSFILE *file = OSBasics::open(fileName, "wb");
	if (!file) {
		Logger::error("%s: cannot be opened for writing the skeleton", fileName.c_str());
		return false;
	}
	BinaryFileWriter out(file);
	auto floats = [&out](std::initializer_list<double> values) {
		for (double value : values)
			out.f32(static_cast<float>(value));
	};
	out.u32(static_cast<uint32_t>(bones.size()));
	for (const Bone *bone : bones) {
		out.string(bone->getName());
		const int32_t parent = indexOfBone(bone->getParentBone());
		out.i32(parent >= 0 ? 1 : 0);
		if (parent >= 0)
			out.i32(parent);
		const Vector3 position = bone->getPosition();
		const Vector3 scale = bone->getScale();
		const Quaternion rotation = bone->getRotationQuat();
		const Matrix4 rest = bone->getRestMatrix();
		const Vector3 restPosition = rest.getPosition();
		Quaternion restRotation;
		restRotation.createFromMatrix(rest);
		floats({position.x, position.y, position.z, scale.x, scale.y, scale.z});
		floats({rotation.w, rotation.x, rotation.y, rotation.z});
		floats({restPosition.x, restPosition.y, restPosition.z, 1.0, 1.0, 1.0});
		floats({restRotation.w, restRotation.x, restRotation.y, restRotation.z});
	}
	const bool written = out.ok();
	OSBasics::close(file);
	if (!written)
		Logger::error("%s: the skeleton cannot be written whole", fileName.c_str());
	return written;
}

void Skeleton::addAnimation(SkeletonAnimation *animation) {
	if (animation)
		animations.push_back(animation);
}

bool Skeleton::saveAnimation(const String &name, const String &fileName) const {
	const SkeletonAnimation *animation = getAnimation(name);
	if (!animation) {
		Logger::error("%s: not written: the skeleton has no animation \"%s\"", fileName.c_str(),
			name.c_str());
		return false;
	}
	OSFILE *file = OSBasics::open(fileName, "wb");
	if (!file) {
		Logger::error("%s: cannot be opened for writing the animation", fileName.c_str());
		return false;
	}
	BinaryFileWriter out(file);
	out.f32(static_cast<float>(animation->getDuration()));
	out.u32(animation->getNumBoneTracks());
	for (unsigned int t = 0; t < animation->getNumBoneTracks(); t++) {
		const BoneTrack *track = animation->getBoneTrack(t);
		// A track whose bone is not in the skeleton is written as -1, which getBone turns back
		// into a track with no bone.
		out.i32(indexOfBone(track->getBone()));
		uint32_t curveCount = 0;
		for (BezierCurve *curve : track->curves)
			curveCount += curve ? 1 : 0;
		// The count covers only the curves that are present, and each one is written with its type
		// index.
		out.u32(curveCount);
		for (int type = 0; type < BoneTrack::NUM_CURVES; type++) {
			BezierCurve *curve = track->curves[type];
			if (!curve)
				continue;
			out.i32(type);
			out.u32(curve->getNumControlPoints());
			for (unsigned int p = 0; p < curve->getNumControlPoints(); p++) {
				const Vector3 point = curve->getControlPoint(p)->point;
				// Each point is written y first, then x. addAnimation reads them as a and b and
				// appends (b, a), which restores x and y.
				out.f32(static_cast<float>(point.y));
				out.f32(static_cast<float>(point.x));
			}
		}
	}
	const bool written = out.ok();
	OSBasics::close(file);
	if (!written)
		Logger::error("%s: the animation cannot be written whole", fileName.c_str());
	return written;
}

bool Skeleton::addAnimation(const String &name, const String &fileName) {
	OSFILE *file = OSBasics::open(fileName, "rb");
	if (!file) {
		Logger::error("%s: %s", fileName.c_str(), OSBasics::openError(fileName).c_str());
		return false;
	}

	BinaryFileReader in(file);
	SkeletonAnimation *animation = nullptr;
	const float duration = in.f32();
	const uint32_t trackCount = in.u32();
	// A NaN or infinite duration fails the reader, so no track is read and the animation is not
	// kept.
	if (in.ok() && !std::isfinite(duration))
		in.fail("the duration is not a finite number");
	// The animation is made only after the track count passes the size check against the file.
	if (in.fits(trackCount, kMinTrackRecordSize, "the track count exceeds the file"))
		animation = new SkeletonAnimation(name, duration);
	// Reading stops at the first failure. Whatever was built by then is deleted at the end, not
	// kept in part.
	for (uint32_t t = 0; animation && t < trackCount && in.ok(); t++) {
		const int32_t boneIndex = in.i32();
		const uint32_t curveCount = in.u32();
		if (!in.fits(curveCount, kMinCurveRecordSize, "a curve count exceeds the file"))
			break;
		// A bone the skeleton does not have gives a track that animates nothing.
		BoneTrack *track = new BoneTrack(getBone(boneIndex), duration);
		animation->addBoneTrack(track);
		for (uint32_t c = 0; c < curveCount; c++) {
			const int32_t curveType = in.i32();
			const uint32_t pointCount = in.u32();
			if (!in.fits(pointCount, kPointSize, "a point count exceeds the file"))
				break;
			LoadedCurve *curve = new LoadedCurve();
			for (uint32_t p = 0; p < pointCount && in.ok(); p++) {
				const float a = in.f32();
				const float b = in.f32();
				curve->appendPoint2d(b, a);
			}
			// A curve that was cut short is freed here, because no track holds it yet.
			if (!in.ok()) {
				delete curve;
				break;
			}
			curve->finish();
			// A type outside 0 to 9 drops the curve.
			track->setCurve(curveType, curve);
		}
	}
	OSBasics::close(file);

	if (!in.ok()) {
		delete animation;
		Logger::error("%s: unreadable animation file (%s)", fileName.c_str(), in.failure());
		return false;
	}
	animations.push_back(animation);
	return true;
}

void Skeleton::Update() {
	if (currentAnimation)
		currentAnimation->Update();
}

Bone *Skeleton::getBone(int index) const {
	if (index < 0 || static_cast<size_t>(index) >= bones.size())
		return nullptr;
	return bones[static_cast<size_t>(index)];
}

Bone *Skeleton::getBoneByName(const String &name) const {
	for (Bone *bone : bones) {
		if (bone->getName() == name)
			return bone;
	}
	return nullptr;
}

SkeletonAnimation *Skeleton::getAnimation(const String &name) const {
	for (SkeletonAnimation *animation : animations) {
		if (animation->getName() == name)
			return animation;
	}
	return nullptr;
}

// If the animation is already current, nothing happens unless once is set, which restarts it.
// Otherwise the current animation is stopped before the new one plays.
void Skeleton::playAnimationObject(SkeletonAnimation *animation, bool once) {
	if (!animation)
		return;
	if (animation == currentAnimation && !once)
		return;
	if (currentAnimation)
		currentAnimation->Stop();
	currentAnimation = animation;
	currentAnimation->Play(once);
}

void Skeleton::playAnimation(const String &name, bool once) {
	playAnimationObject(getAnimation(name), once);
}

void Skeleton::playAnimationByIndex(int index, bool once) {
	if (index < 0 || static_cast<size_t>(index) >= animations.size())
		return;
	playAnimationObject(animations[static_cast<size_t>(index)], once);
}

// Any earlier label is replaced, not added to. The size is truncated to an int for the label.
void Skeleton::enableBoneLabels(const String &fontName, double size, double scale, Color color) {
	for (Bone *bone : bones)
		bone->enableBoneLabel(fontName, size, scale, color);
	if (skeletonLabel) {
		removeChild(skeletonLabel);
		delete skeletonLabel;
	}
	skeletonLabel = new SceneLabel(fontName, "Skeleton", static_cast<int>(size), scale, 0, false);
	skeletonLabel->setColor(color);
	skeletonLabel->billboardMode = true;
	skeletonLabel->depthTest = false;
	addChild(skeletonLabel);
}

void Skeleton::bonesVisible(bool visible) {
	if (bonesEntity)
		bonesEntity->visible = visible;
}

} // namespace Kestrune
