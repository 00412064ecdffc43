#pragma once

#include "KesColor.h"
#include "KesEventDispatcher.h"
#include "KesMatrix4.h"
#include "KesQuaternion.h"
#include "KesRectangle.h"
#include "KesString.h"
#include "KesVector3.h"

#include <vector>

namespace Kestrune {

class Renderer;

/// One free name/value property of an entity, copied by value.
class EntityProp {
public:
	EntityProp() {}
	EntityProp(const String &name, const String &value) : propName(name), propValue(value) {}

	String propName;
	String propValue;
};

/// The node of every scene graph: a local transform, a colour and render switches, an ordered
/// list of children, an identifier, tags and free properties. An entity is an event dispatcher;
/// subclasses announce their input events through it.
///
/// Matrices are row-vector matrices (p' = p · M, translation in elements 12-14). The local
/// matrix is Scale · Rotation · Translation, built lazily; the world matrix is
/// local · parent world. Angles are degrees.
class Entity : public EventDispatcher {
public:
	Entity();
	/// Deletes every child when `ownsChildren` is set; otherwise the children survive and keep
	/// pointing at this entity. Never unlinks this entity from its parent: the owner calls
	/// `removeChild` first.
	virtual ~Entity();

	Entity(const Entity &) = delete;
	Entity &operator=(const Entity &) = delete;

	/// Draws the entity's own geometry; nothing here.
	virtual void Render() {}
	/// Per-frame logic; nothing here. Called by `doUpdates` before any matrix of the frame is
	/// built. An Update may add children to its parent and remove (or delete) itself.
	virtual void Update() {}
	/// The render traversal of this entity and its subtree.
	virtual void transformAndRender();
	/// A new entity of this class with this entity's settings (see `applyClone`). The caller
	/// owns the result.
	virtual Entity *Clone(bool deepClone, bool ignoreEditorOnly);
	/// Copies this entity's settings into clone (not owned). With deepClone, clones of the
	/// children (skipping editor-only ones when ignoreEditorOnly) are added to clone.
	virtual void applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly);
	/// Appends newChild (not owned unless `ownsChildren`), sets its parent to this and hands it
	/// this entity's renderer. newChild must not be null (asserted in debug builds). No check
	/// against duplicates or an existing parent.
	virtual void addEntity(Entity *newChild);
	/// The translation part of the local matrix.
	virtual Matrix4 buildPositionMatrix();
	/// Extra transform applied before the children are drawn; nothing here.
	virtual void adjustMatrixForChildren() {}

	// Tree

	/// Same as `addEntity`.
	void addChild(Entity *newChild);
	/// Removes the pointer from the children, keeping the others' order. The removed entity is
	/// not deleted and keeps its parent link. Safe to call from an `Update` during `doUpdates`.
	void removeChild(Entity *entityToRemove);
	/// Not owned.
	void setParentEntity(Entity *entity) { parentEntity = entity; }
	Entity *getParentEntity() const { return parentEntity; }
	unsigned int getNumChildren() const { return static_cast<unsigned int>(children.size()); }
	/// Null when index is not below the child count.
	Entity *getChildAtIndex(unsigned int index) const;
	/// Sets the renderer (not owned) on this entity and every descendant.
	void setRenderer(Renderer *renderer);

	// Lookup

	/// The first child (or, when recursive, descendant in pre-order) whose id equals id byte for
	/// byte; this entity's own id is never compared. Null when nothing matches.
	Entity *getEntityById(String id, bool recursive) const;
	/// Children (and, when recursive, all descendants) carrying tag, in pre-order.
	std::vector<Entity *> getEntitiesByTag(String tag, bool recursive) const;
	/// Appends; duplicates are kept.
	void addTag(String tag) { tags.push_back(tag); }
	bool hasTag(String tag) const;
	unsigned int getNumTags() const { return static_cast<unsigned int>(tags.size()); }
	/// Empty when index is out of range.
	String getTagAtIndex(unsigned int index) const;
	void clearTags() { tags.clear(); }
	/// Replaces the value of the first property of that name, or appends a new property.
	void setEntityProp(const String &propName, const String &propValue);
	/// The value of the first property of that name, or the text "null" when there is none.
	String getEntityProp(const String &propName) const;
	/// Not owned.
	void setUserData(void *data) { userData = data; }
	void *getUserData() const { return userData; }

	// Transform (every setter marks the matrix dirty)

	void setPosition(const Vector3 &newPosition);
	void setPosition(double x, double y, double z);
	void setPositionX(double x);
	void setPositionY(double y);
	void setPositionZ(double z);
	void Translate(const Vector3 &delta);
	void Translate(double x, double y, double z);
	void setScale(const Vector3 &newScale);
	void setScale(double x, double y, double z);
	void setScaleX(double x);
	void setScaleY(double y);
	void setScaleZ(double z);
	/// Multiplies the scale component-wise.
	void Scale(double x, double y, double z);
	/// Degrees. The quaternion follows the angles only through `checkTransformSetters`.
	void setPitch(double degrees);
	void setYaw(double degrees);
	void setRoll(double degrees);
	/// Adds degrees.
	void Pitch(double degrees);
	void Yaw(double degrees);
	void Roll(double degrees);
	/// Writes the rotation directly; it stays in force until one of the Euler angles changes.
	void setRotationQuat(double w, double x, double y, double z);

	Vector3 getPosition() const { return position; }
	Vector3 getScale() const { return scale; }
	double getPitch() const { return pitch; }
	double getYaw() const { return yaw; }
	double getRoll() const { return roll; }
	Quaternion getRotationQuat() const { return rotationQuat; }

	/// Turns the entity to face away from loc (its z axis points from loc to the entity).
	void lookAt(const Vector3 &loc, const Vector3 &upVector);
	/// `lookAt` the entity's world position.
	void lookAtEntity(Entity *entity, const Vector3 &upVector);
	/// Rebuilds the local matrix first; returns the rotation-only look-at matrix.
	Matrix4 getLookAtMatrix(const Vector3 &loc, const Vector3 &upVector);

	void dirtyMatrix(bool dirty) { matrixDirty = dirty; }
	/// Builds `transformMatrix` = S · R · T from the applied values and clears the dirty flag.
	void rebuildTransformMatrix();
	/// Picks up direct field changes, rebuilds when dirty, then does the same for the subtree.
	void updateEntityMatrix();
	/// Compares the public transform fields with the values the matrix was built from, copies
	/// what changed and marks the matrix dirty (rebuilding the quaternion when an angle changed).
	void checkTransformSetters();
	/// Recomputes `rotationQuat` from the applied angles; does not mark the matrix dirty.
	void rebuildRotation();

	Matrix4 &getTransformMatrix() { return transformMatrix; }
	/// Copies m into `transformMatrix` and nothing else; the next rebuild overwrites it.
	void setTransformByMatrixPure(const Matrix4 &m) { transformMatrix = m; }

	/// local · parent's concatenated matrix, up to the root.
	Matrix4 getConcatenatedMatrix();
	/// As `getConcatenatedMatrix`, stopping below relativeEntity (whose matrix is not
	/// included). Not owned.
	Matrix4 getConcatenatedMatrixRelativeTo(Entity *relativeEntity);
	/// The roll rotations alone, concatenated up to the root.
	Matrix4 getConcatenatedRollMatrix();

	// Combined values: plain walks of the parent chain, no matrices

	/// Own position plus the parents' (their rotation and scale are ignored).
	Vector3 getCombinedPosition() const;
	/// Own scale times the parents', component-wise.
	Vector3 getCompoundScale() const;
	double getCombinedPitch() const;
	double getCombinedYaw() const;
	double getCombinedRoll() const;
	/// Own colour times the parent's combined colour when the parent's `colorAffectsChildren`
	/// is set.
	Color getCombinedColor() const;

	// Colour and state

	void setColor(Color newColor) { color = newColor; }
	/// Components 0..1.
	void setColor(double r, double g, double b, double a) { color.setColor(r, g, b, a); }
	/// Components 0..255.
	void setColorInt(int r, int g, int b, int a) { color.setColorRGBA(r, g, b, a); }
	void setBlendingMode(int newBlendingMode) { blendingMode = newBlendingMode; }

	// Bounds

	void setBBoxRadius(double radius) { bBoxRadius = radius; }
	/// The larger of `bBoxRadius` and every child's compound radius.
	double getBBoxRadius() const;
	/// The larger of `bBoxRadius` + |position| and every child's compound radius.
	double getCompoundBBoxRadius() const;
	void recalculateBBox() {}
	Vector3 getChildCenter() const { return childCenter; }

	// Frame

	/// `Update` on this entity, then on the whole subtree in pre-order. An `Update` may append
	/// children to its parent, reorder them, and remove (or even delete) itself or its siblings:
	/// every child that was in the list when the walk began and still is gets its `Update` and
	/// its subtree's once, and children appended during the walk are updated in the same walk.
	void doUpdates();
	/// `transformAndRender` on each child in order.
	void renderChildren();

	bool ownsChildren;
	String typeName;
	bool billboardMode;
	bool billboardRoll;
	bool billboardIgnoreScale;
	bool alphaTest;
	bool backfaceCulled;
	bool renderWireframe;
	Color color;
	/// A disabled entity is neither rendered nor hit by input, and neither are its children.
	bool enabled;
	/// Controls the entity's own `Render` call (and its children's when
	/// `visibilityAffectsChildren`).
	bool visible;
	bool depthWrite;
	bool depthTest;
	/// Renderer blending mode code.
	int blendingMode;
	bool colorAffectsChildren;
	bool visibilityAffectsChildren;
	/// Rendering writes the depth buffer only.
	bool depthOnly;
	std::vector<EntityProp> entityProps;
	/// Bounding-box extents; set only by 3D subclasses.
	Vector3 bBox;
	/// Placed as if it had no parent.
	bool ignoreParentMatrix;
	bool enableScissor;
	/// Screen pixels, origin at the top left.
	Rectangle scissorBox;

	Vector3 position;
	Vector3 scale;
	double pitch; ///< Degrees about x.
	double yaw;   ///< Degrees about y.
	double roll;  ///< Degrees about z.

	bool editorOnly;
	String id;
	std::vector<String> tags;
	void *userData; ///< Not owned.

	/// Drawing order: later children are drawn over earlier ones. Owned only when
	/// `ownsChildren` is set. Code that adds, removes or reorders entries calls
	/// `childrenChanged()` so a running update walk notices.
	std::vector<Entity *> children;
	/// Bumps the children list's version (see `children`).
	void childrenChanged() { childListVersion++; }
	Vector3 childCenter;
	double bBoxRadius;

	/// The values the matrix was last built from.
	Vector3 appliedPosition;
	Vector3 appliedScale;
	double appliedPitch;
	double appliedYaw;
	double appliedRoll;

	Quaternion rotationQuat;
	bool matrixDirty;
	Matrix4 transformMatrix;
	Entity *parentEntity; ///< Not owned.
	Renderer *renderer;   ///< Not owned.

private:
	/// A scene's update walk does for its entity list what updateChildren does for children.
	friend class Scene;

	/// The child part of `doUpdates`: never touches a child after its `Update` unless the child
	/// is still in the list.
	void updateChildren();
	/// Whether the pointer is in `children` (compared only, never dereferenced).
	bool hasChild(const Entity *child) const;

	/// Changes with every change of `children`: lets the update walk skip membership checks
	/// while nothing changed.
	unsigned int childListVersion = 0;
};

} // namespace Kestrune
