#pragma once

#include "KesColor.h"
#include "KesMatrix4.h"
#include "KesSceneEntity.h"
#include "KesString.h"

#include <vector>

namespace Kestrune {

class Mesh;
class SceneLabel;

/// One bone of a skeleton: its animated local matrix, its rest and loaded poses, and its place in
/// the bone tree. Drawn as a small box marker (without depth test) when its skeleton shows its
/// bones. Bones are owned by their skeleton.
///
/// The bone tree never has a cycle: `setParentBone` refuses a parent that would close one, so
/// every walk up the parents ends at a root bone.
class Bone : public SceneEntity {
public:
	explicit Bone(const String &boneName);
	/// Deletes the marker mesh and the bone label; child bones are left to the skeleton.
	virtual ~Bone();

	/// Draws the 0.2-unit box marker, untextured.
	void Render() override;

	const String &getName() const { return boneName; }

	/// Not owned (the skeleton owns every bone); null makes this a root bone. A bone that would
	/// become its own ancestor (this bone itself, or a bone below it) is refused and the parent
	/// stays as it was.
	/// @return false when the parent was refused.
	bool setParentBone(Bone *bone);
	Bone *getParentBone() const { return parentBone; }
	/// True when bone is this bone's parent, or its parent's parent, and so on.
	bool hasAncestor(const Bone *bone) const;

	/// Appends to the child bones (not owned).
	void addChildBone(Bone *bone);
	unsigned int getNumChildBones() const { return static_cast<unsigned int>(childBones.size()); }
	/// The child bone at index; an index past the end gives the last child; null without
	/// children.
	Bone *getChildBone(unsigned int index) const;

	/// The animated local matrix.
	void setBoneMatrix(const Matrix4 &matrix) { boneMatrix = matrix; }
	/// The local rest pose.
	void setRestMatrix(const Matrix4 &matrix) { restMatrix = matrix; }
	/// The local pose as loaded.
	void setBaseMatrix(const Matrix4 &matrix) { baseMatrix = matrix; }
	Matrix4 getRestMatrix() const { return restMatrix; }

	/// The animated matrix in skeleton space: boneMatrix · the parent's, up to the root bone.
	Matrix4 getBoneMatrix() const;
	/// Same as `getBoneMatrix`: the matrix that poses skinned vertices.
	Matrix4 getFinalMatrix() const;
	/// restMatrix · the parent's full rest matrix, up to the root bone.
	Matrix4 getFullRestMatrix() const;
	/// baseMatrix · the parent's full base matrix, up to the root bone.
	Matrix4 getFullBaseMatrix() const;
	/// The parent's full rest matrix; the identity for a root bone.
	Matrix4 getParentRestMatrix() const;

	/// Shows the bone's name beside it: a camera-facing label without depth test, in that
	/// colour, added as a child. A second call replaces the first label.
	/// @param size Pixel size of the text. @param scale Scene units per label pixel.
	void enableBoneLabel(const String &fontName, double size, double scale, Color color);

	/// Index of the parent bone in the skeleton file; −1 for a root bone.
	int parentBoneId;
	Matrix4 boneMatrix;
	Matrix4 restMatrix;
	Matrix4 baseMatrix;
	/// Not owned.
	std::vector<Bone *> childBones;
	String boneName;
	/// Not owned.
	Bone *parentBone;

protected:
	/// Owned: the box marker.
	Mesh *boneMesh;
	/// Owned; null until enableBoneLabel.
	SceneLabel *boneLabel;
};

} // namespace Kestrune
