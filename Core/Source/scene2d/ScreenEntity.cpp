/*
 * Gives 2D scene nodes their geometry, hit testing, dragging, focus and input handling. In
 * top-left mode an entity's position names its top-left corner, but it draws around its centre, so
 * several methods add or remove half its size: buildPositionMatrix, adjustMatrixForChildren,
 * getScreenConcatenatedMatrix, localPoint and childAdjust. Mouse walks start at an entity,
 * hit-test it against its transformed hitbox, dispatch events, and then offer the walk to its
 * children from the last to the first. They pass down a parentAdjust that builds up the half sizes
 * of top-left ancestors. Focus is one pointer held in CoreServices, which focusChild and the
 * destructor keep in step with each entity's hasFocus flag.
 */
#include "KesScreenEntity.h"

#include "KesCoreServices.h"
#include "KesInputEvent.h"
#include "KesRenderer.h"
#include "KesVector3.h"
#include "MathPrivate.h"

#include <algorithm>
#include <cmath>

namespace Kestrune {

namespace {

/// The screen entity behind a child pointer, or null for a child of another kind.
ScreenEntity *asScreenEntity(Entity *entity) {
	// dynamic_cast gives null for any child that is not a ScreenEntity, so callers skip such
	// children rather than failing.
	return dynamic_cast<ScreenEntity *>(entity);
}

} // namespace

// The default hitbox (-0.5, -0.5, 1, 1) is the unit rectangle centred on the origin, which matches
// the default width and height of 1.
ScreenEntity::ScreenEntity()
	: Entity(),
	  hasFocus(false),
	  blockMouseInput(false),
	  snapToPixels(false),
	  processInputEvents(false),
	  width(1.0),
	  height(1.0),
	  focusable(false),
	  isDragged(false),
	  dragOffsetX(0.0),
	  dragOffsetY(0.0),
	  mouseOver(false),
	  hitbox(-0.5, -0.5, 1.0, 1.0),
	  positionMode(POSITION_TOPLEFT),
	  dragLimits(nullptr),
	  lastClickTicks(0),
	  clickedBefore(false) {
	color.setColor(1.0, 1.0, 1.0, 1.0);
	backfaceCulled = false;
	depthWrite = false;
	depthTest = false;
	parentEntity = nullptr;
}

// The services pointer can only name this entity if focusChild set hasFocus, so clearing it here
// leaves no dangling focused child behind.
ScreenEntity::~ScreenEntity() {
	// Only a focused entity can be the services' focused child; asking otherwise could create
	// services during shut-down.
	if (hasFocus && CoreServices::hasInstance()) {
		CoreServices *services = CoreServices::getInstance();
		if (services->focusedChild == this)
			services->focusedChild = nullptr;
	}
	delete dragLimits;
	dragLimits = nullptr;
}

// Clone

Entity *ScreenEntity::Clone(bool deepClone, bool ignoreEditorOnly) {
	// The clone is always a plain ScreenEntity, whatever the dynamic type of the entity being
	// cloned.
	ScreenEntity *newEntity = new ScreenEntity();
	applyClone(newEntity, deepClone, ignoreEditorOnly);
	return newEntity;
}

// Only layout and input settings are copied. Drag state, drag limits, focus, hover and click
// history keep the clone's constructor values. A clone that is not a ScreenEntity gets only the
// base Entity copy.
void ScreenEntity::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	Entity::applyClone(clone, deepClone, ignoreEditorOnly);
	ScreenEntity *target = asScreenEntity(clone);
	if (!target)
		return;
	target->width = width;
	target->height = height;
	target->hitbox = hitbox;
	target->positionMode = positionMode;
	target->focusable = focusable;
	target->blockMouseInput = blockMouseInput;
	target->snapToPixels = snapToPixels;
	target->processInputEvents = processInputEvents;
}

// Tree

void ScreenEntity::addEntity(Entity *newChild) {
	// The child takes this entity's snapToPixels setting, across its whole subtree, before it
	// joins. Any snap setting it had before is overwritten.
	if (ScreenEntity *screenChild = asScreenEntity(newChild))
		screenChild->setDefaultScreenOptions(snapToPixels);
	Entity::addEntity(newChild);
}

// Recurses through ScreenEntity children only. A non-screen child stops the recursion, so its
// descendants keep their setting.
void ScreenEntity::setDefaultScreenOptions(bool snap) {
	snapToPixels = snap;
	for (size_t i = 0; i < children.size(); i++) {
		if (ScreenEntity *child = asScreenEntity(children[i]))
			child->setDefaultScreenOptions(snap);
	}
}

// The last child in the list is the topmost one: input walks visit it first. Moving up swaps the
// child one step toward the end. A child that is already last, or is not found, leaves the order
// unchanged.
void ScreenEntity::moveChildUp(ScreenEntity *child) {
	auto it = std::find(children.begin(), children.end(), static_cast<Entity *>(child));
	if (it == children.end() || it + 1 == children.end())
		return;
	std::iter_swap(it, it + 1);
	childrenChanged();
}

void ScreenEntity::moveChildDown(ScreenEntity *child) {
	auto it = std::find(children.begin(), children.end(), static_cast<Entity *>(child));
	if (it == children.end() || it == children.begin())
		return;
	std::iter_swap(it, it - 1);
	childrenChanged();
}

// Erasing and then appending keeps the relative order of the other children. For example, [A, B,
// C] with A moved to the top becomes [B, C, A].
void ScreenEntity::moveChildTop(ScreenEntity *child) {
	auto it = std::find(children.begin(), children.end(), static_cast<Entity *>(child));
	if (it == children.end() || it + 1 == children.end())
		return;
	children.erase(it);
	children.push_back(child);
	childrenChanged();
}

void ScreenEntity::moveChildBottom(ScreenEntity *child) {
	auto it = std::find(children.begin(), children.end(), static_cast<Entity *>(child));
	if (it == children.end() || it == children.begin())
		return;
	children.erase(it);
	children.insert(children.begin(), child);
	childrenChanged();
}

// Geometry

void ScreenEntity::setPosition(double x, double y) {
	position.x = x;
	position.y = y;
	matrixDirty = true;
}

void ScreenEntity::setScale(double x, double y) {
	scale.x = x;
	scale.y = y;
	matrixDirty = true;
}

// Adds up the raw positions of each ScreenEntity ancestor, ignoring scale and rotation. A
// non-screen parent adds only its own position and ends the sum.
Vector2 ScreenEntity::getScreenPosition() const {
	Vector2 result(position.x, position.y);
	if (const ScreenEntity *parent = dynamic_cast<const ScreenEntity *>(parentEntity))
		result += parent->getScreenPosition();
	else if (parentEntity)
		result += Vector2(parentEntity->position.x, parentEntity->position.y);
	return result;
}

// Centres the box on the origin. For example, w 10 and h 4 give the rectangle (-5, -2, 10, 4).
void ScreenEntity::setHitbox(double w, double h) {
	hitbox.setRect(-w / 2.0, -h / 2.0, w, h);
}

void ScreenEntity::setHitbox(double w, double h, double left, double top) {
	hitbox.setRect(left, top, w, h);
}

// In top-left mode the centre lies half a size (floored, then scaled) from the corner. For
// example, x 100, width 11 and scale 2 give 100 + 5·2 = 110. Any other mode that is not centre
// keeps a zero translation.
Matrix4 ScreenEntity::buildPositionMatrix() {
	Matrix4 m;
	switch (positionMode) {
	case POSITION_CENTER:
		m.setPosition(position.x, position.y, position.z);
		break;
	case POSITION_TOPLEFT:
		m.setPosition(position.x + std::floor(width * 0.5) * scale.x, position.y + std::floor(height * 0.5) * scale.y,
			position.z);
		break;
	default:
		break;
	}
	if (snapToPixels) {
		// Rounds to the nearest whole pixel, so 110.5 becomes 111 and -0.5 becomes 0.
		m.m[3][0] = std::floor(m.m[3][0] + 0.5);
		m.m[3][1] = std::floor(m.m[3][1] + 0.5);
		m.m[3][2] = std::floor(m.m[3][2] + 0.5);
	}
	return m;
}

// Moves the children's origin back from this entity's centre to its top-left corner. It floors the
// same way buildPositionMatrix does when snapping, so the two shifts cancel exactly.
void ScreenEntity::adjustMatrixForChildren() {
	if (positionMode != POSITION_TOPLEFT || !renderer)
		return;
	if (snapToPixels)
		renderer->translate2D(-std::floor(width * 0.5), -std::floor(height * 0.5));
	else
		renderer->translate2D(-width * 0.5, -height * 0.5);
}

// Translation sits in row 3, so m * parent applies this entity's transform first and then its
// ancestors'. Top-left mode adds half the size and drops z.
Matrix4 ScreenEntity::getScreenConcatenatedMatrix() {
	Matrix4 m = transformMatrix;
	if (positionMode == POSITION_TOPLEFT) {
		m.m[3][0] += 0.5 * width;
		m.m[3][1] += 0.5 * height;
		m.m[3][2] = 0.0;
	}
	if (ScreenEntity *parent = asScreenEntity(parentEntity))
		return m * parent->getScreenConcatenatedMatrix();
	if (parentEntity)
		return m * parentEntity->getConcatenatedMatrix();
	return m;
}

// Winding test: it sums the signed angles that each edge of the transformed hitbox subtends at the
// point. Inside a convex quad the sum is about ±2π, and outside it is about 0. Using π as the
// threshold works for any rotation or scale, mirrored ones included.
bool ScreenEntity::hitTest(double x, double y) {
	Matrix4 m = getConcatenatedMatrix();
	const Vector3 corners[4] = {
		m.transformPoint(Vector3(hitbox.x, hitbox.y, 0.0)),
		m.transformPoint(Vector3(hitbox.x + hitbox.w, hitbox.y, 0.0)),
		m.transformPoint(Vector3(hitbox.x + hitbox.w, hitbox.y + hitbox.h, 0.0)),
		m.transformPoint(Vector3(hitbox.x, hitbox.y + hitbox.h, 0.0)),
	};
	double sum = 0.0;
	for (int i = 0; i < 4; i++) {
		const Vector3 &a = corners[i];
		const Vector3 &b = corners[(i + 1) % 4];
		double d = std::atan2(b.y - y, b.x - x) - std::atan2(a.y - y, a.x - x);
		// Bounded: atan2 differences lie within ±2π.
		while (d > kPi)
			d -= kTwoPi;
		while (d < -kPi)
			d += kTwoPi;
		sum += d;
	}
	return !(std::fabs(sum) < kPi);
}

// Dragging

void ScreenEntity::startDrag(double xOffset, double yOffset) {
	// The offsets are subtracted from the pointer position, in the parent's space, on each mouse
	// move. This keeps the grabbed point under the pointer.
	isDragged = true;
	dragOffsetX = xOffset;
	dragOffsetY = yOffset;
}

void ScreenEntity::setDragLimits(Rectangle rect) {
	// The rectangle is allocated once and reused. It is owned here and freed by clearDragLimits or
	// the destructor.
	if (!dragLimits)
		dragLimits = new Rectangle();
	*dragLimits = rect;
}

void ScreenEntity::clearDragLimits() {
	delete dragLimits;
	dragLimits = nullptr;
}

// Focus

void ScreenEntity::focusChild(ScreenEntity *child) {
	// The previous holder gets onLoseFocus before its flag clears. Focusing the child that already
	// has focus makes it lose and then regain focus. The child need not be a child of this entity.
	if (!child)
		return;
	CoreServices *services = CoreServices::getInstance();
	if (ScreenEntity *previous = services->focusedChild) {
		previous->onLoseFocus();
		previous->hasFocus = false;
	}
	services->focusedChild = child;
	child->hasFocus = true;
	child->onGainFocus();
}

// Starts at the focused child and wraps around, skipping the focused child itself. For example, [A
// (focused), B (not focusable), C (focusable)] focuses C. Nothing happens if the focused entity is
// not a direct child or no other child is focusable.
void ScreenEntity::focusNextChild() {
	ScreenEntity *focused = CoreServices::getInstance()->focusedChild;
	if (!focused)
		return;
	int index = -1;
	for (size_t i = 0; i < children.size(); i++) {
		if (children[i] == focused)
			index = static_cast<int>(i);
	}
	if (index < 0)
		return;
	size_t count = children.size();
	for (size_t step = 0; step < count; step++) {
		ScreenEntity *candidate = asScreenEntity(children[(index + step) % count]);
		if (candidate && candidate->focusable && candidate != focused) {
			focusChild(candidate);
			return;
		}
	}
}

// Input walks

Vector2 ScreenEntity::localPoint(double x, double y, const Vector2 &parentAdjust) {
	// Maps the pointer, shifted by twice the accumulated adjustment, through the inverse of the
	// entity's full matrix. In top-left mode it then adds half the hitbox, so the local point is
	// measured from the box's corner.
	Vector3 p = getConcatenatedMatrix().inverse().transformPoint(
		Vector3(x + 2.0 * parentAdjust.x, y + 2.0 * parentAdjust.y, 0.0));
	if (positionMode == POSITION_TOPLEFT) {
		p.x += 0.5 * hitbox.w;
		p.y += 0.5 * hitbox.h;
	}
	return Vector2(p.x, p.y);
}

Vector2 ScreenEntity::childAdjust(const Vector2 &parentAdjust) const {
	// Builds up half the size of each top-left ancestor. For example, a top-left root of 800×600
	// passes (400, 300) plus its own adjustment to its children.
	if (positionMode == POSITION_TOPLEFT)
		return parentAdjust + Vector2(0.5 * width, 0.5 * height);
	return parentAdjust;
}

void ScreenEntity::dispatchInput(int code, const Vector2 &eventPosition, int timestamp, int button, bool withButton) {
	// A new event is built for every dispatch. The button code is set only for press and release
	// events.
	InputEvent *event = new InputEvent(eventPosition, timestamp);
	if (withButton)
		event->buttonCode = button;
	dispatchEvent(event, code);
}

namespace {

/// Offers the walk to the children of entity, topmost (last) first, stopping at a blocking
/// hit. The child list is re-checked at every step: a listener may remove children.
template <typename Walk>
void walkChildren(std::vector<Entity *> &children, HitResult &result, Walk walk) {
	// Counts down from the end, so the topmost child comes first. The bounds check skips indices
	// left stale when a listener shrank the list.
	for (size_t i = children.size(); i-- > 0;) {
		if (i >= children.size())
			continue;
		ScreenEntity *child = dynamic_cast<ScreenEntity *>(children[i]);
		if (!child)
			continue;
		HitResult childResult = walk(child);
		if (childResult.hit)
			result.hit = true;
		// A blocking child hides only the siblings below it. Its own children have already been
		// walked.
		if (childResult.blocked) {
			result.blocked = true;
			break;
		}
	}
}

} // namespace

HitResult ScreenEntity::_onMouseDown(double x, double y, int mouseButton, int timestamp, Vector2 parentAdjust) {
	HitResult result;
	// A disabled entity, or one that does not process input, is skipped itself. If it is enabled,
	// its children are still walked, and its own blockMouseInput does not stop them.
	if (processInputEvents && enabled) {
		if (hitTest(x + parentAdjust.x, y + parentAdjust.y)) {
			Vector2 p = localPoint(x, y, parentAdjust);
			onMouseDown(p.x, p.y);
			dispatchInput(InputEvent::EVENT_MOUSEDOWN, p - parentAdjust, timestamp, mouseButton, true);
			// The first press of an entity is never a double click.
			if (clickedBefore && timestamp - lastClickTicks < DOUBLE_CLICK_MS)
				dispatchInput(InputEvent::EVENT_DOUBLECLICK, Vector2(x, y), timestamp, mouseButton, true);
			lastClickTicks = timestamp;
			clickedBefore = true;
			result.hit = true;
			result.blocked = blockMouseInput;
		}
	}
	if (!enabled)
		return result; // a disabled subtree is not drawn, so none of it is hit either
	Vector2 adjust = childAdjust(parentAdjust);
	walkChildren(children, result, [&](ScreenEntity *child) {
		return child->_onMouseDown(x, y, mouseButton, timestamp, adjust);
	});
	return result;
}

HitResult ScreenEntity::_onMouseUp(double x, double y, int mouseButton, int timestamp, Vector2 parentAdjust) {
	HitResult result;
	if (processInputEvents && enabled) {
		// The local point is computed before the hit test because the outside event needs it as
		// well.
		Vector2 p = localPoint(x, y, parentAdjust);
		if (hitTest(x + parentAdjust.x, y + parentAdjust.y)) {
			onMouseUp(p.x, p.y);
			dispatchInput(InputEvent::EVENT_MOUSEUP, p - parentAdjust, timestamp, mouseButton, true);
			result.hit = true;
			result.blocked = blockMouseInput;
		} else {
			// Sent to every processing entity that the release misses, whether or not it was
			// pressed.
			dispatchInput(InputEvent::EVENT_MOUSEUP_OUTSIDE, p - parentAdjust, timestamp, mouseButton, true);
		}
	}
	if (!enabled)
		return result; // a disabled subtree is not drawn, so none of it is hit either
	Vector2 adjust = childAdjust(parentAdjust);
	walkChildren(children, result, [&](ScreenEntity *child) {
		return child->_onMouseUp(x, y, mouseButton, timestamp, adjust);
	});
	return result;
}

HitResult ScreenEntity::_onMouseMove(double x, double y, int timestamp, Vector2 parentAdjust) {
	// Dragging runs before the enabled and input checks, so a disabled entity still follows the
	// pointer. The pointer is mapped into the parent's space.
	if (isDragged) {
		Vector3 q(x + 2.0 * parentAdjust.x, y + 2.0 * parentAdjust.y, 0.0);
		if (ScreenEntity *parent = asScreenEntity(parentEntity))
			q = parent->getScreenConcatenatedMatrix().inverse().transformPoint(q);
		else if (parentEntity)
			q = parentEntity->getConcatenatedMatrix().inverse().transformPoint(q);
		position.x = q.x - dragOffsetX;
		position.y = q.y - dragOffsetY;
		// Clamps the position into [x, x + w] and [y, y + h]. For example, limits (0, 0, 100, 50)
		// turn 130 into 100.
		if (dragLimits) {
			if (position.x < dragLimits->x)
				position.x = dragLimits->x;
			if (position.x > dragLimits->x + dragLimits->w)
				position.x = dragLimits->x + dragLimits->w;
			if (position.y < dragLimits->y)
				position.y = dragLimits->y;
			if (position.y > dragLimits->y + dragLimits->h)
				position.y = dragLimits->y + dragLimits->h;
		}
		matrixDirty = true;
	}

	HitResult result;
	if (processInputEvents && enabled) {
		Vector2 p = localPoint(x, y, parentAdjust);
		if (hitTest(x + parentAdjust.x, y + parentAdjust.y)) {
			onMouseMove(p.x, p.y);
			dispatchInput(InputEvent::EVENT_MOUSEMOVE, p - parentAdjust, timestamp, 0, false);
			// Over and out fire once on each change of the mouseOver flag. Out fires only while
			// the entity still processes input.
			if (!mouseOver) {
				dispatchInput(InputEvent::EVENT_MOUSEOVER, p - parentAdjust, timestamp, 0, false);
				mouseOver = true;
			}
			result.hit = true;
			result.blocked = blockMouseInput;
		} else if (mouseOver) {
			dispatchInput(InputEvent::EVENT_MOUSEOUT, p - parentAdjust, timestamp, 0, false);
			mouseOver = false;
		}
	}
	if (!enabled)
		return result; // a disabled subtree is not drawn, so none of it is hit either
	Vector2 adjust = childAdjust(parentAdjust);
	walkChildren(children, result, [&](ScreenEntity *child) {
		return child->_onMouseMove(x, y, timestamp, adjust);
	});
	return result;
}

// Shared by both wheel directions. Apart from the handler and event code, it matches the
// mouse-down walk, without click tracking.
HitResult ScreenEntity::wheelWalk(WheelDirection direction, double x, double y, int timestamp, Vector2 parentAdjust) {
	HitResult result;
	if (processInputEvents && enabled) {
		if (hitTest(x + parentAdjust.x, y + parentAdjust.y)) {
			Vector2 p = localPoint(x, y, parentAdjust);
			if (direction == WheelDirection::Up) {
				onMouseWheelUp(p.x, p.y);
				dispatchInput(InputEvent::EVENT_MOUSEWHEEL_UP, p - parentAdjust, timestamp, 0, false);
			} else {
				onMouseWheelDown(p.x, p.y);
				dispatchInput(InputEvent::EVENT_MOUSEWHEEL_DOWN, p - parentAdjust, timestamp, 0, false);
			}
			result.hit = true;
			result.blocked = blockMouseInput;
		}
	}
	if (!enabled)
		return result; // a disabled subtree is not drawn, so none of it is hit either
	Vector2 adjust = childAdjust(parentAdjust);
	walkChildren(children, result, [&](ScreenEntity *child) {
		return child->wheelWalk(direction, x, y, timestamp, adjust);
	});
	return result;
}

HitResult ScreenEntity::_onMouseWheelUp(double x, double y, int timestamp, Vector2 parentAdjust) {
	return wheelWalk(WheelDirection::Up, x, y, timestamp, parentAdjust);
}

HitResult ScreenEntity::_onMouseWheelDown(double x, double y, int timestamp, Vector2 parentAdjust) {
	return wheelWalk(WheelDirection::Down, x, y, timestamp, parentAdjust);
}

void ScreenEntity::_onKeyDown(KesKEY key, wchar_t charCode) {
	// Key events reach every ScreenEntity in the tree, parents before children and in list order.
	// This ignores enabled, processInputEvents and focus.
	onKeyDown(key, charCode);
	for (size_t i = 0; i < children.size(); i++) {
		if (ScreenEntity *child = asScreenEntity(children[i]))
			child->_onKeyDown(key, charCode);
	}
}

void ScreenEntity::_onKeyUp(KesKEY key, wchar_t charCode) {
	onKeyUp(key, charCode);
	for (size_t i = 0; i < children.size(); i++) {
		if (ScreenEntity *child = asScreenEntity(children[i]))
			child->_onKeyUp(key, charCode);
	}
}

} // namespace Kestrune
