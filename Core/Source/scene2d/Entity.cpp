/*
 * A scene-graph node that turns its own position, scale and Euler angles into a cached local
 * transform matrix, rebuilt only when a setter or a change since the last applied values marks it
 * dirty. Frame work runs in two passes: doUpdates runs Update here and then walks the children in
 * a way that tolerates tree changes; transformAndRender sets renderer state, draws and recurses,
 * restoring state on the way out. The renderer pointer, color, visibility and scissor state pass
 * down the tree, while concatenated matrices and combined values recurse up through parentEntity.
 * Cloning copies settings and, when deep, the children too.
 */
#include "KesEntity.h"

#include "KesAssert.h"
#include "KesRenderer.h"
#include "MathPrivate.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Kestrune {

Entity::Entity()
	: ownsChildren(false),
	  billboardMode(false),
	  billboardRoll(false),
	  billboardIgnoreScale(false),
	  alphaTest(false),
	  backfaceCulled(true),
	  renderWireframe(false),
	  color(1.0, 1.0, 1.0, 1.0),
	  enabled(true),
	  visible(true),
	  depthWrite(true),
	  depthTest(true),
	  blendingMode(0),
	  colorAffectsChildren(true),
	  visibilityAffectsChildren(true),
	  depthOnly(false),
	  ignoreParentMatrix(false),
	  enableScissor(false),
	  scale(1.0, 1.0, 1.0),
	  pitch(0.0),
	  yaw(0.0),
	  roll(0.0),
	  editorOnly(false),
	  userData(nullptr),
	  bBoxRadius(0.0),
	  appliedPitch(0.0),
	  appliedYaw(0.0),
	  appliedRoll(0.0),
	  matrixDirty(true),
	  parentEntity(nullptr),
	  renderer(nullptr) {}

// Children are deleted only when ownsChildren is set; otherwise the child pointers are left to
// whoever created them.
Entity::~Entity() {
	if (ownsChildren) {
		// Take the list first: a child's destructor may still reach its parent.
		std::vector<Entity *> owned;
		// Swapping empties children before any delete, so a child reaching back to this entity
		// finds an empty list rather than pointers being freed.
		owned.swap(children);
		for (Entity *child : owned)
			delete child;
	}
}

// Tree

void Entity::addChild(Entity *newChild) {
	addEntity(newChild);
}

// The child takes this entity's renderer, passed on to its descendants by setRenderer, and records
// this entity as parent. Adding the same pointer twice lists it twice. childrenChanged runs after
// the push, when the list already holds the child.
void Entity::addEntity(Entity *newChild) {
	KES_ASSERT(newChild);
	newChild->setRenderer(renderer);
	newChild->setParentEntity(this);
	children.push_back(newChild);
	childrenChanged();
}

// Only the first occurrence is removed. The child is neither deleted nor detached from its parent
// pointer. A pointer not in the list is ignored without calling childrenChanged.
void Entity::removeChild(Entity *entityToRemove) {
	auto it = std::find(children.begin(), children.end(), entityToRemove);
	if (it != children.end()) {
		children.erase(it);
		childrenChanged();
	}
}

// An out-of-range index gives nullptr.
Entity *Entity::getChildAtIndex(unsigned int index) const {
	if (index >= children.size())
		return nullptr;
	return children[index];
}

void Entity::setRenderer(Renderer *newRenderer) {
	renderer = newRenderer;
	for (size_t i = 0; i < children.size(); i++)
		children[i]->setRenderer(newRenderer);
}

// Lookup

Entity *Entity::getEntityById(String searchId, bool recursive) const {
	// The search is depth-first and checks each child before descending into it, so the first
	// match in pre-order wins. This entity's own id is never compared.
	for (size_t i = 0; i < children.size(); i++) {
		Entity *child = children[i];
		if (child->id == searchId)
			return child;
		if (recursive) {
			Entity *found = child->getEntityById(searchId, true);
			if (found)
				return found;
		}
	}
	return nullptr;
}

std::vector<Entity *> Entity::getEntitiesByTag(String tag, bool recursive) const {
	std::vector<Entity *> result;
	// Results are in pre-order: each matching child comes before the matches in its subtree. This
	// entity itself is never tested.
	for (size_t i = 0; i < children.size(); i++) {
		Entity *child = children[i];
		if (child->hasTag(tag))
			result.push_back(child);
		if (recursive) {
			std::vector<Entity *> below = child->getEntitiesByTag(tag, true);
			result.insert(result.end(), below.begin(), below.end());
		}
	}
	return result;
}

bool Entity::hasTag(String tag) const {
	return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

String Entity::getTagAtIndex(unsigned int index) const {
	// An out-of-range index gives an empty String.
	if (index >= tags.size())
		return String();
	return tags[index];
}

void Entity::setEntityProp(const String &propName, const String &propValue) {
	// Prop names stay unique: an existing name is overwritten in place, and a new one is appended.
	for (EntityProp &prop : entityProps) {
		if (prop.propName == propName) {
			prop.propValue = propValue;
			return;
		}
	}
	entityProps.push_back(EntityProp(propName, propValue));
}

String Entity::getEntityProp(const String &propName) const {
	for (const EntityProp &prop : entityProps) {
		if (prop.propName == propName)
			return prop.propValue;
	}
	// An absent name yields the text "null", so a stored value "null" cannot be told apart from a
	// missing prop.
	return String("null");
}

// Transform setters

void Entity::setPosition(const Vector3 &newPosition) {
	position = newPosition;
	// Each transform setter only records the value and sets matrixDirty. The matrix itself is
	// rebuilt lazily by updateEntityMatrix or one of the concatenated-matrix getters.
	matrixDirty = true;
}

void Entity::setPosition(double x, double y, double z) {
	position.set(x, y, z);
	matrixDirty = true;
}

void Entity::setPositionX(double x) {
	position.x = x;
	matrixDirty = true;
}

void Entity::setPositionY(double y) {
	position.y = y;
	matrixDirty = true;
}

void Entity::setPositionZ(double z) {
	position.z = z;
	matrixDirty = true;
}

void Entity::Translate(const Vector3 &delta) {
	position += delta;
	matrixDirty = true;
}

void Entity::Translate(double x, double y, double z) {
	Translate(Vector3(x, y, z));
}

void Entity::setScale(const Vector3 &newScale) {
	scale = newScale;
	matrixDirty = true;
}

void Entity::setScale(double x, double y, double z) {
	scale.set(x, y, z);
	matrixDirty = true;
}

void Entity::setScaleX(double x) {
	scale.x = x;
	matrixDirty = true;
}

void Entity::setScaleY(double y) {
	scale.y = y;
	matrixDirty = true;
}

void Entity::setScaleZ(double z) {
	scale.z = z;
	matrixDirty = true;
}

void Entity::Scale(double x, double y, double z) {
	// Multiplies the current scale per axis. For example, a scale of (2,1,1) after Scale(0.5,3,1)
	// becomes (1,3,1).
	scale.x *= x;
	scale.y *= y;
	scale.z *= z;
	matrixDirty = true;
}

void Entity::setPitch(double degrees) {
	pitch = degrees;
	matrixDirty = true;
}

void Entity::setYaw(double degrees) {
	yaw = degrees;
	matrixDirty = true;
}

void Entity::setRoll(double degrees) {
	roll = degrees;
	matrixDirty = true;
}

void Entity::Pitch(double degrees) {
	// Relative rotations accumulate in degrees without wrapping.
	pitch += degrees;
	matrixDirty = true;
}

void Entity::Yaw(double degrees) {
	yaw += degrees;
	matrixDirty = true;
}

void Entity::Roll(double degrees) {
	roll += degrees;
	matrixDirty = true;
}

void Entity::setRotationQuat(double w, double x, double y, double z) {
	// The quaternion is written directly. The next change to pitch, yaw or roll makes
	// checkTransformSetters rebuild it from the angles, replacing this value.
	rotationQuat.set(w, x, y, z);
	matrixDirty = true;
}

// Matrices

void Entity::rebuildRotation() {
	// Each applied angle is scaled by kDegreesToRadiansRounded and halved, since the quaternion is
	// built from half-angles. With all three angles at 0 the result is w=1, x=y=z=0.
	double hp = appliedPitch * kDegreesToRadiansRounded / 2.0;
	double hy = appliedYaw * kDegreesToRadiansRounded / 2.0;
	double hr = appliedRoll * kDegreesToRadiansRounded / 2.0;
	double sp = std::sin(hp), cp = std::cos(hp);
	double sy = std::sin(hy), cy = std::cos(hy);
	double sr = std::sin(hr), cr = std::cos(hr);
	rotationQuat.w = cy * cr * cp - sy * sr * sp;
	rotationQuat.x = sy * sr * cp + cy * cr * sp;
	rotationQuat.y = sy * cr * cp + cy * sr * sp;
	rotationQuat.z = cy * sr * cp - sy * cr * sp;
}

void Entity::checkTransformSetters() {
	// Compares the live values with those last applied, so direct writes that bypass the setters
	// are still picked up. The quaternion is rebuilt only when an angle actually changed, so one
	// set by lookAt or setRotationQuat survives while the angles stay put.
	if (position != appliedPosition) {
		appliedPosition = position;
		matrixDirty = true;
	}
	if (scale != appliedScale) {
		appliedScale = scale;
		matrixDirty = true;
	}
	if (pitch != appliedPitch || yaw != appliedYaw || roll != appliedRoll) {
		appliedPitch = pitch;
		appliedYaw = yaw;
		appliedRoll = roll;
		rebuildRotation();
		matrixDirty = true;
	}
}

Matrix4 Entity::buildPositionMatrix() {
	Matrix4 posMatrix;
	posMatrix.setPosition(position.x, position.y, position.z);
	return posMatrix;
}

void Entity::rebuildTransformMatrix() {
	Matrix4 rotation;
	// In billboard mode the rotation stays a default-constructed Matrix4 instead of the
	// quaternion's matrix. The renderer's billboard calls in transformAndRender supply the facing
	// instead.
	if (!billboardMode)
		rotation = rotationQuat.createMatrix();
	const Matrix4 posMatrix = buildPositionMatrix();

	// (scale · rotation) · position. When the position matrix is a plain translation, as the
	// engine's own are, that product is the rotation's rows scaled, over the translation row.
	Matrix4 translation;
	translation.setPosition(posMatrix.getPosition());
	// Tests whether the position matrix is a pure translation by comparing it with one built from
	// its own position row. For example, scale (2,3,1) multiplies rotation row 0 by 2, row 1 by 3
	// and row 2 by 1, then copies the position row. Any other position matrix takes the full
	// product below.
	if (posMatrix == translation) {
		const double factors[3] = {scale.x, scale.y, scale.z};
		for (int row = 0; row < 3; row++) {
			for (int column = 0; column < 4; column++)
				transformMatrix.m[row][column] = factors[row] * rotation.m[row][column];
		}
		for (int column = 0; column < 4; column++)
			transformMatrix.m[3][column] = posMatrix.m[3][column];
	} else {
		Matrix4 scaleMatrix;
		scaleMatrix.m[0][0] *= scale.x;
		scaleMatrix.m[1][1] *= scale.y;
		scaleMatrix.m[2][2] *= scale.z;
		transformMatrix = (scaleMatrix * rotation) * posMatrix;
	}
	matrixDirty = false;
}

// Refreshes the local matrices of the whole subtree from the top down. Each transformMatrix is
// relative to the parent; only the concatenated getters combine them.
void Entity::updateEntityMatrix() {
	checkTransformSetters();
	if (matrixDirty)
		rebuildTransformMatrix();
	for (size_t i = 0; i < children.size(); i++)
		children[i]->updateEntityMatrix();
}

Matrix4 Entity::getConcatenatedMatrix() {
	checkTransformSetters();
	if (matrixDirty)
		rebuildTransformMatrix();
	// Row-vector order: the local matrix is multiplied by the parent's concatenated matrix,
	// recursing to the root. For example, a child at (1,0,0) under an unrotated, unscaled parent
	// at (5,0,0) ends up at (6,0,0).
	if (parentEntity)
		return transformMatrix * parentEntity->getConcatenatedMatrix();
	return transformMatrix;
}

Matrix4 Entity::getConcatenatedMatrixRelativeTo(Entity *relativeEntity) {
	checkTransformSetters();
	if (matrixDirty)
		rebuildTransformMatrix();
	// The chain stops below relativeEntity, giving a matrix into that entity's local space. If
	// relativeEntity is not an ancestor, the result is the full concatenated matrix.
	if (parentEntity && parentEntity != relativeEntity)
		return transformMatrix * parentEntity->getConcatenatedMatrixRelativeTo(relativeEntity);
	return transformMatrix;
}

Matrix4 Entity::getConcatenatedRollMatrix() {
	Quaternion q;
	// Only roll about the z axis is gathered up the chain; the ancestors' pitch and yaw play no
	// part.
	q.createFromAxisAngle(0.0, 0.0, 1.0, appliedRoll);
	Matrix4 rollMatrix = q.createMatrix();
	if (parentEntity)
		return rollMatrix * parentEntity->getConcatenatedRollMatrix();
	return rollMatrix;
}

Matrix4 Entity::getLookAtMatrix(const Vector3 &loc, const Vector3 &upVector) {
	rebuildTransformMatrix();
	Vector3 worldPosition = position;
	if (parentEntity)
		worldPosition = parentEntity->getConcatenatedMatrix().transformPoint(position);

	// Forward points from the target to the entity's position, taken in world space when there is
	// a parent. Right is negated after the cross product. If the entity sits at loc, or upVector
	// is parallel to forward, a zero-length vector reaches Normalize.
	Vector3 forward = worldPosition - loc;
	forward.Normalize();
	Vector3 right = forward.crossProduct(upVector);
	right.Normalize();
	right = -right;
	Vector3 up = forward.crossProduct(right);

	return Matrix4(right.x, right.y, right.z, 0.0,
		up.x, up.y, up.z, 0.0,
		forward.x, forward.y, forward.z, 0.0,
		0.0, 0.0, 0.0, 1.0);
}

void Entity::lookAt(const Vector3 &loc, const Vector3 &upVector) {
	Matrix4 m = getLookAtMatrix(loc, upVector);
	// Only the quaternion changes. Because pitch, yaw and roll are untouched,
	// checkTransformSetters keeps this orientation until one of those angles changes.
	rotationQuat.createFromMatrix(m);
	matrixDirty = true;
}

void Entity::lookAtEntity(Entity *entity, const Vector3 &upVector) {
	Vector3 loc = entity->position;
	// The target's position is taken in world space through its parent's concatenated matrix,
	// matching the world position that getLookAtMatrix uses for this entity.
	if (entity->parentEntity)
		loc = entity->parentEntity->getConcatenatedMatrix().transformPoint(entity->position);
	lookAt(loc, upVector);
}

// Combined values

Vector3 Entity::getCombinedPosition() const {
	// Positions are summed up the chain, ignoring ancestors' rotation and scale. The result
	// matches the concatenated matrix only when ancestors are unrotated and unscaled.
	if (parentEntity)
		return position + parentEntity->getCombinedPosition();
	return position;
}

Vector3 Entity::getCompoundScale() const {
	if (parentEntity) {
		Vector3 parentScale = parentEntity->getCompoundScale();
		// Per-axis product up the chain. For example, (2,2,1) under (0.5,3,1) gives (1,6,1).
		return Vector3(scale.x * parentScale.x, scale.y * parentScale.y, scale.z * parentScale.z);
	}
	return scale;
}

double Entity::getCombinedPitch() const {
	// A plain sum of degrees up the chain, not a composed rotation; the same holds for yaw and
	// roll below.
	return parentEntity ? pitch + parentEntity->getCombinedPitch() : pitch;
}

double Entity::getCombinedYaw() const {
	return parentEntity ? yaw + parentEntity->getCombinedYaw() : yaw;
}

double Entity::getCombinedRoll() const {
	return parentEntity ? roll + parentEntity->getCombinedRoll() : roll;
}

Color Entity::getCombinedColor() const {
	// A parent with colorAffectsChildren off ends the chain there: neither it nor anything above
	// it tints this entity.
	if (parentEntity && parentEntity->colorAffectsChildren)
		return color * parentEntity->getCombinedColor();
	return color;
}

// Bounds

double Entity::getBBoxRadius() const {
	// Starts from this entity's own radius and widens it by each child's compound radius, which
	// adds the child's distance from this origin. Scale and rotation are not taken into account.
	// For example, radius 1 with a child of radius 2 at distance 5 gives 7.
	double radius = bBoxRadius;
	for (size_t i = 0; i < children.size(); i++)
		radius = std::max(radius, children[i]->getCompoundBBoxRadius());
	return radius;
}

double Entity::getCompoundBBoxRadius() const {
	// Grandchildren are measured from this entity's origin and not from the parent's, so offsets
	// along the chain are not summed.
	double radius = bBoxRadius + position.length();
	for (size_t i = 0; i < children.size(); i++)
		radius = std::max(radius, children[i]->getCompoundBBoxRadius());
	return radius;
}

// Frame

void Entity::doUpdates() {
	// Update runs before the walk over the children, so children added by it take part in this
	// frame.
	Update();
	updateChildren();
}

bool Entity::hasChild(const Entity *child) const {
	return std::find(children.begin(), children.end(), child) != children.end();
}

namespace {

/// The copies of child lists that update walks follow, one after another for nested walks; kept
/// between frames so a walk allocates nothing once the stack has grown.
std::vector<Entity *> &updateWalkStack() {
	// One stack per thread, so walks on different threads never share copies.
	thread_local std::vector<Entity *> stack;
	return stack;
}

} // namespace

void Entity::updateChildren() {
	if (children.empty())
		return;
	// An Update may append to this list, reorder it, and remove or delete its own entity or its
	// siblings. The walk follows a copy of the list as it was, and once the list has changed it
	// only touches a child (by pointer comparison) that is still in the list. The copy sits on a
	// shared stack: walks nested in the Updates push theirs above it and pop them again (the
	// stack may move meanwhile, so it is indexed afresh every time).
	std::vector<Entity *> &stack = updateWalkStack();
	const size_t begin = stack.size();
	stack.insert(stack.end(), children.begin(), children.end());
	const size_t end = stack.size();
	// A change in childListVersion is the only sign that the list was touched. Until it moves, the
	// membership checks are skipped.
	const unsigned int startVersion = childListVersion;
	for (size_t i = begin; i < end; i++) {
		Entity *child = stack[i];
		// Skips a child removed by an earlier sibling's Update. Once the version has moved, each
		// check is a linear search of the list.
		if (childListVersion != startVersion && !hasChild(child))
			continue;
		child->Update();
		// Checked again, because the child's own Update may have removed it.
		if (childListVersion != startVersion && !hasChild(child))
			continue;
		child->updateChildren();
	}
	// With the list unchanged nothing can have been appended, so the copy is popped and the walk
	// ends.
	if (childListVersion == startVersion) {
		stack.resize(begin);
		return;
	}
	// Children appended during the walk, and those they append in turn.
	std::unordered_set<Entity *> seen(stack.begin() + static_cast<std::ptrdiff_t>(begin),
		stack.begin() + static_cast<std::ptrdiff_t>(end));
	// The seen set starts with the copied children, so the second pass visits only entities absent
	// when the walk began, each at most once.
	stack.resize(begin);
	bool found = true;
	// Each round updates one newly found child and restarts the scan. The loop ends when a full
	// scan finds no unseen child.
	while (found) {
		found = false;
		for (size_t i = 0; i < children.size(); i++) {
			Entity *child = children[i];
			if (!seen.insert(child).second)
				continue;
			found = true;
			child->Update();
			if (hasChild(child))
				child->updateChildren();
			break; // the list may have changed under the index: look again from the start
		}
	}
}

void Entity::transformAndRender() {
	// A missing renderer or a disabled entity draws nothing and touches no renderer state, which
	// hides the whole subtree.
	if (!renderer || !enabled)
		return;

	if (depthOnly)
		renderer->drawToColorBuffer(false);

	// The scissor state of the enclosing subtree, restored after this one.
	bool scissorWasOn = false;
	Rectangle outerScissorBox;
	if (enableScissor) {
		scissorWasOn = renderer->isScissorEnabled();
		outerScissorBox = renderer->getScissorBox();
		renderer->enableScissor(true);
		Rectangle box = scissorBox;
		if (scissorWasOn) {
			// Inside an enclosing scissor box the effective box is the intersection, so a
			// subtree never draws outside its ancestors' boxes nor outside its own.
			const Rectangle &outer = outerScissorBox;
			// For example, an outer box (0,0,100,100) and an own box (50,50,100,100) give
			// (50,50,50,50). Boxes that do not overlap clamp left and top into the outer box and
			// end with width or height 0.
			double left = std::max(outer.x, box.x);
			double right = std::min(outer.x + outer.w, box.x + box.w);
			double top = std::max(outer.y, box.y);
			double bottom = std::min(outer.y + outer.h, box.y + box.h);
			left = std::min(left, outer.x + outer.w);
			top = std::min(top, outer.y + outer.h);
			box.x = left;
			box.y = top;
			box.w = std::max(0.0, right - left);
			box.h = std::max(0.0, bottom - top);
		}
		renderer->setScissorBox(box);
	}

	renderer->pushMatrix();
	// When the modelview already holds the parent's concatenated matrix, multiplying by its
	// inverse makes this entity's transform apply as if at the root.
	if (ignoreParentMatrix && parentEntity)
		renderer->multModelviewMatrix(parentEntity->getConcatenatedMatrix().inverse());
	// The matrix as last built: the screen rebuilds every matrix before the render pass.
	renderer->multModelviewMatrix(transformMatrix);
	// The matrix recorded is the local one, not the concatenated one.
	renderer->currentModelMatrix = transformMatrix;

	// This vertex color is replaced by the combined color further down, before anything is drawn.
	renderer->setVertexColor(color.r, color.g, color.b, color.a);

	if (billboardMode) {
		if (billboardIgnoreScale)
			renderer->billboardMatrix();
		else
			renderer->billboardMatrixWithScale(getCompoundScale());
		if (billboardRoll)
			renderer->multModelviewMatrix(getConcatenatedRollMatrix());
	}

	renderer->enableDepthWrite(depthWrite);
	renderer->enableDepthTest(depthTest);
	renderer->enableAlphaTest(alphaTest);

	Color combined = getCombinedColor();
	renderer->setVertexColor(combined.r, combined.g, combined.b, combined.a);

	renderer->setBlendingMode(blendingMode);
	renderer->enableBackfaceCulling(backfaceCulled);

	// Every entity sets its mode from its own renderWireframe, so wireframe does not pass to
	// children. The previous mode is put back afterwards.
	int previousRenderMode = renderer->getRenderMode();
	renderer->setRenderMode(renderWireframe ? Renderer::RENDER_WIREFRAME : Renderer::RENDER_FILLED);

	if (visible)
		Render();
	// With visibilityAffectsChildren off, an invisible entity still draws its children.
	if (visible || !visibilityAffectsChildren) {
		adjustMatrixForChildren();
		renderChildren();
	}

	renderer->setRenderMode(previousRenderMode);
	renderer->popMatrix();

	// Depth write is forced back on rather than restored. Depth test, alpha test, blending and
	// culling keep this entity's settings, and each entity sets its own again before it draws.
	if (!depthWrite)
		renderer->enableDepthWrite(true);
	if (depthOnly)
		renderer->drawToColorBuffer(true);

	// Restores the enclosing scissor state and box, so siblings drawn later are clipped as before.
	if (enableScissor) {
		renderer->enableScissor(scissorWasOn);
		renderer->setScissorBox(outerScissorBox);
	}
}

void Entity::renderChildren() {
	for (size_t i = 0; i < children.size(); i++)
		children[i]->transformAndRender();
}

// Clone

Entity *Entity::Clone(bool deepClone, bool ignoreEditorOnly) {
	// Always builds a plain Entity; applyClone does the copying into any Entity it is given.
	Entity *newEntity = new Entity();
	applyClone(newEntity, deepClone, ignoreEditorOnly);
	return newEntity;
}

// The clone gets this entity's renderer but no parent. Fields not copied here, such as enabled,
// visible, colorAffectsChildren, billboardIgnoreScale and the rotation quaternion, keep the
// constructor's values. userData is the same pointer.
void Entity::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	clone->ownsChildren = ownsChildren;
	clone->position = position;
	clone->pitch = pitch;
	clone->yaw = yaw;
	clone->roll = roll;
	clone->scale = scale;
	clone->color = color;
	clone->typeName = typeName;
	clone->billboardMode = billboardMode;
	clone->billboardRoll = billboardRoll;
	clone->alphaTest = alphaTest;
	clone->backfaceCulled = backfaceCulled;
	clone->renderWireframe = renderWireframe;
	clone->depthWrite = depthWrite;
	clone->depthTest = depthTest;
	clone->blendingMode = blendingMode;
	clone->visibilityAffectsChildren = visibilityAffectsChildren;
	clone->depthOnly = depthOnly;
	clone->userData = userData;
	clone->entityProps = entityProps;
	clone->bBox = bBox;
	clone->ignoreParentMatrix = ignoreParentMatrix;
	clone->enableScissor = enableScissor;
	clone->scissorBox = scissorBox;
	clone->editorOnly = editorOnly;
	clone->id = id;

	// Tags are added one at a time through addTag, appending to any tags the clone already has.
	for (const String &tag : tags)
		clone->addTag(tag);

	clone->setRenderer(renderer);

	if (deepClone) {
		for (size_t i = 0; i < children.size(); i++) {
			Entity *child = children[i];
			// With ignoreEditorOnly set, editor-only children are skipped together with their
			// whole subtrees.
			if (ignoreEditorOnly && child->editorOnly)
				continue;
			clone->addEntity(child->Clone(deepClone, ignoreEditorOnly));
			// Whatever the original's ownership, the children made here are the clone's.
			clone->ownsChildren = true;
		}
	}
}

} // namespace Kestrune
