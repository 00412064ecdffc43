#pragma once

#include "KesColor.h"
#include "KesSceneEntity.h"
#include "KesString.h"

#include <cstdint>
#include <vector>

namespace Kestrune {

class Bone;
class SceneLabel;
class SceneLine;
class SkeletonAnimation;

/// A tree of bones loaded from a skeleton file, with named animations loaded from animation
/// files. Every frame (`Update`) the current animation writes new bone matrices; a scene mesh
/// bound to the skeleton re-poses its vertices from them.
///
/// The bones hang below an invisible entity, the bones root, a child of the skeleton, together
/// with one line from each bone to its parent; showing the root (`bonesVisible`) draws them.
///
/// Skeleton file (little-endian): a bone count, then per bone its name (4-byte length and that
/// many bytes, below 1024), a has-parent flag (exactly 1 means true) and, with it, the parent's
/// index, then position, scale and rotation (w, x, y, z), rest position, rest scale and rest
/// rotation as 32-bit floats. Animation file: the duration in seconds (float), a track count,
/// then per track the bone index and a curve count, per curve its type (BoneTrack::CURVE_*) and
/// a point count, per point two floats a, b giving the control point (x = b, y = a).
class Skeleton : public SceneEntity {
public:
	/// An empty skeleton.
	Skeleton();
	/// `loadSkeleton(fileName)`.
	explicit Skeleton(const String &fileName);
	/// Deletes the animations, the bones, the bone lines, the bones root and the labels.
	/// @warning Delete skeletons with animations before the core: their tweens reach the tween
	/// manager through the core services.
	virtual ~Skeleton();

	/// Appends the file's bones. A bone whose parent index is out of range, or whose parent link
	/// would close a loop of bones, becomes a root bone (a child of the bones root). A file that
	/// cannot be opened, that ends early, or whose counts or name lengths do not fit it logs one
	/// line and adds nothing.
	/// @return true when the file was loaded.
	bool loadSkeleton(const String &fileName);

	/// Appends a bone made in code, as loadSkeleton appends a loaded one: its current position,
	/// rotation and scale become its loaded pose, and it hangs below parent (a bone of this
	/// skeleton) or, with a null parent, below the bones root. Set the bone's rest matrix (the
	/// inverse of its bind pose) before or after.
	/// @param bone Owned from now on; null is ignored.
	/// @return false when parent is not one of this skeleton's bones or would make a loop: the
	/// bone is then a root bone.
	bool addBone(Bone *bone, Bone *parent);
	/// Writes the bones as a skeleton file that loadSkeleton reads back to the same tree, poses
	/// and rest matrices. Rest scale is written as 1 (rest matrices carry no scale). A file that
	/// cannot be written logs one line.
	/// @return true when the whole file was written.
	bool saveSkeleton(const String &fileName) const;

	/// `Update` on every track of the current animation.
	void Update() override;

	unsigned int getNumBones() const { return static_cast<unsigned int>(bones.size()); }
	/// The bone at index in file order; null when index is out of range.
	Bone *getBone(int index) const;
	/// The first bone with exactly that name, or null.
	Bone *getBoneByName(const String &name) const;

	/// Loads an animation file and appends it under name. A track naming a bone the skeleton
	/// does not have is kept but animates nothing; a curve of a type outside 0 to 9 is dropped. A
	/// file that cannot be opened, ends early, or whose counts do not fit it, or whose duration
	/// is not a finite number, logs one line and adds nothing.
	/// @return true when the file was loaded.
	bool addAnimation(const String &name, const String &fileName);
	/// Appends an animation made in code, whose tracks name bones of this skeleton.
	/// @param animation Owned from now on; null is ignored.
	void addAnimation(SkeletonAnimation *animation);
	/// Writes the named animation as an animation file for this skeleton: each track's bone by
	/// its index here (-1 for a track without a bone of this skeleton), and each curve's control
	/// points. Handles are not written: loaded curves have their handles on their points. An
	/// unknown name or a file that cannot be written logs one line.
	/// @return true when the whole file was written.
	bool saveAnimation(const String &name, const String &fileName) const;
	/// The first animation with exactly that name, or null. Owned by the skeleton.
	SkeletonAnimation *getAnimation(const String &name) const;
	unsigned int getNumAnimations() const { return static_cast<unsigned int>(animations.size()); }
	/// Makes the named animation current and plays it; once false repeats it. Playing the current
	/// animation again with once false changes nothing; with once true it starts again from the
	/// beginning. The previous animation's tweens are paused. An unknown name changes nothing.
	void playAnimation(const String &name, bool once);
	/// As `playAnimation`, by position in the animation list; an index out of range is ignored.
	void playAnimationByIndex(int index, bool once);
	/// Null until an animation is played. Owned by the skeleton.
	SkeletonAnimation *getCurrentAnimation() const { return currentAnimation; }

	/// A label with its name on every bone, and one reading "Skeleton" on the skeleton.
	/// @param size Pixel size of the text. @param scale Scene units per label pixel.
	void enableBoneLabels(const String &fontName, double size, double scale, Color color);
	/// Shows or hides the bone markers and lines (the bones root).
	void bonesVisible(bool visible);
	/// Owned; null until a skeleton file has been loaded.
	SceneEntity *getBonesRoot() const { return bonesEntity; }

protected:
	/// Hangs bone below parent (null: below the bones root) and gives it a line to its parent;
	/// parentIndex is the parent's index in bones.
	/// False when parent is refused (a loop): the bone is then a root bone.
	bool linkBone(Bone *bone, Bone *parent, int32_t parentIndex);
	/// The index of bone in file order, or -1.
	int32_t indexOfBone(const Bone *bone) const;
	/// Plays anim (owned by the skeleton) under the rules of `playAnimation`.
	void playAnimationObject(SkeletonAnimation *anim, bool once);

	/// Owned; a child of the skeleton, parent of the root bones and the bone lines. Invisible.
	SceneEntity *bonesEntity;
	/// Owned, in file order.
	std::vector<Bone *> bones;
	/// Owned: one line per bone with a parent, children of the bones root.
	std::vector<SceneLine *> boneLines;
	/// Owned.
	std::vector<SkeletonAnimation *> animations;
	/// One of the animations, or null.
	SkeletonAnimation *currentAnimation;
	/// Owned; null until enableBoneLabels.
	SceneLabel *skeletonLabel;
};

} // namespace Kestrune
