#pragma once

#include "KesEntity.h"
#include "KesInputKeys.h"
#include "KesRectangle.h"
#include "KesVector2.h"

namespace Kestrune {

/// What one mouse walk found in a subtree.
struct HitResult {
	bool hit = false;     ///< This entity or a descendant was hit.
	bool blocked = false; ///< A hit entity had `blockMouseInput` set.
};

/// The 2D node: an entity with a width and height, a rectangular hit box, a position mode (the
/// position names the top-left corner or the centre), optional snapping to whole units, and
/// mouse hit testing with hover, drag, double-click and focus. Input reaches it through the
/// walks below (driven by its screen) and leaves it as InputEvents dispatched from the entity
/// itself: 0 press, 1 release, 2 move, 3 pointer entered, 4 pointer left, 5 double click,
/// 6 release outside, 7 wheel up, 8 wheel down.
///
/// Units are the screen's: window pixels (y down, origin top left) or the normalised units of
/// a screen with normalised coordinates. Angles are degrees.
class ScreenEntity : public Entity {
public:
	static constexpr int POSITION_TOPLEFT = 0;
	static constexpr int POSITION_CENTER = 1;

	/// The double-click window in milliseconds of the core clock.
	static constexpr int DOUBLE_CLICK_MS = 400;

	ScreenEntity();
	/// Clears the services' focused child when it is this entity, then destroys the entity.
	virtual ~ScreenEntity();

	Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	/// The entity settings, then width, height, hit box, position mode, focusable,
	/// blockMouseInput, snapToPixels and processInputEvents. Focus, drag state, hover and the
	/// click time are not copied.
	void applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) override;
	/// Gives the child (which must be a screen entity) this entity's snapping, then links it.
	void addEntity(Entity *newChild) override;
	/// Translation by the position mode (top-left mode adds half the scaled size), snapped to
	/// whole units with `snapToPixels`.
	Matrix4 buildPositionMatrix() override;
	/// In top-left mode moves the children's origin to this entity's top-left corner.
	void adjustMatrixForChildren() override;

	/// Handlers for subclasses; local coordinates (see the mouse walk). Nothing here.
	virtual void onMouseDown(double x, double y) { (void)x; (void)y; }
	virtual void onMouseUp(double x, double y) { (void)x; (void)y; }
	virtual void onMouseMove(double x, double y) { (void)x; (void)y; }
	virtual void onMouseWheelUp(double x, double y) { (void)x; (void)y; }
	virtual void onMouseWheelDown(double x, double y) { (void)x; (void)y; }
	virtual void onKeyDown(KesKEY key, wchar_t charCode) { (void)key; (void)charCode; }
	virtual void onKeyUp(KesKEY key, wchar_t charCode) { (void)key; (void)charCode; }
	virtual void onGainFocus() {}
	virtual void onLoseFocus() {}

	// Geometry and placement

	using Entity::setPosition;
	using Entity::setScale;
	/// Sets x and y; z is unchanged.
	void setPosition(double x, double y);
	void setPosition(const Vector2 &newPosition) { setPosition(newPosition.x, newPosition.y); }
	void setScale(double x, double y);
	void setScale(const Vector2 &newScale) { setScale(newScale.x, newScale.y); }
	/// Degrees about z.
	void setRotation(double degrees) { setRoll(degrees); }
	double getRotation() const { return getRoll(); }
	Vector2 getPosition2D() const { return Vector2(position.x, position.y); }
	Vector2 getScale2D() const { return Vector2(scale.x, scale.y); }
	/// Own position plus the parents' (their rotation, scale and position modes are ignored).
	Vector2 getScreenPosition() const;
	double getWidth() const { return width; }
	double getHeight() const { return height; }
	void setPositionMode(int newPositionMode) { positionMode = newPositionMode; }
	int getPositionMode() const { return positionMode; }
	/// A w × h hit box centred on the entity's centre.
	void setHitbox(double w, double h);
	/// A hit box with its top-left corner at (left, top), relative to the entity's centre.
	void setHitbox(double w, double h, double left, double top);
	Rectangle getHitbox() const { return hitbox; }
	/// Sets `snapToPixels` on this entity and the whole subtree.
	void setDefaultScreenOptions(bool snapToPixels);
	/// The transform matrix with the top-left corner offset applied, concatenated up the
	/// parent chain; the space a dragged entity's parent maps the mouse through.
	Matrix4 getScreenConcatenatedMatrix();
	/// Whether (x, y) lies in the hit box as transformed by `getConcatenatedMatrix` (winding
	/// angle of at least π around the point).
	bool hitTest(double x, double y);

	// Tree order

	/// Swaps with the next sibling (drawn one step later).
	void moveChildUp(ScreenEntity *child);
	/// Swaps with the previous sibling.
	void moveChildDown(ScreenEntity *child);
	/// Moves to the end (drawn on top of all siblings).
	void moveChildTop(ScreenEntity *child);
	/// Moves to the front (drawn first).
	void moveChildBottom(ScreenEntity *child);

	// Dragging

	/// Follow the mouse from now on: the position becomes the mouse point in the parent's space
	/// minus the offset.
	void startDrag(double xOffset, double yOffset);
	void stopDrag() { isDragged = false; }
	/// Confines dragging to the rectangle (in the parent's space).
	void setDragLimits(Rectangle rect);
	void clearDragLimits();

	// Focus (one focused entity for the whole program, held by the core services)

	bool isFocusable() const { return focusable; }
	/// Takes focus from the focused entity (`onLoseFocus`) and gives it to child
	/// (`onGainFocus`). child must not be null.
	void focusChild(ScreenEntity *child);
	/// Gives focus to the next focusable child after the focused one, cyclically.
	void focusNextChild();

	// Input walks: the screen calls them on its root with window coordinates in screen units;
	// each entity passes them on to its children, topmost first. timestamp is the input
	// event's ticks (milliseconds of the core clock); parentAdjust is (0, 0) at the root.

	HitResult _onMouseDown(double x, double y, int mouseButton, int timestamp, Vector2 parentAdjust = Vector2());
	HitResult _onMouseUp(double x, double y, int mouseButton, int timestamp, Vector2 parentAdjust = Vector2());
	HitResult _onMouseMove(double x, double y, int timestamp, Vector2 parentAdjust = Vector2());
	HitResult _onMouseWheelUp(double x, double y, int timestamp, Vector2 parentAdjust = Vector2());
	HitResult _onMouseWheelDown(double x, double y, int timestamp, Vector2 parentAdjust = Vector2());
	/// Every entity of the subtree hears every key, whatever its focus or input settings.
	void _onKeyDown(KesKEY key, wchar_t charCode);
	void _onKeyUp(KesKEY key, wchar_t charCode);

	/// True while this entity is the focused one.
	bool hasFocus;
	/// A hit on this entity hides the event from the siblings drawn below it.
	bool blockMouseInput;
	/// Translations (and the children's top-left offset) are rounded to whole units.
	bool snapToPixels;
	/// Only entities with this set are hit-tested and announce mouse events; their children are
	/// walked either way (unless the entity is disabled: a disabled subtree is not hit at all).
	bool processInputEvents;
	double width;  ///< Screen units.
	double height; ///< Screen units.
	bool focusable;
	bool isDragged;
	double dragOffsetX;
	double dragOffsetY;
	bool mouseOver;
	/// Local units, origin at the entity's centre.
	Rectangle hitbox;
	/// POSITION_TOPLEFT, POSITION_CENTER; any other value ignores the position.
	int positionMode;
	/// Owned; null until the first `setDragLimits`.
	Rectangle *dragLimits;
	/// Timestamp of the last press that hit this entity (milliseconds of the core clock).
	int lastClickTicks;

private:
	enum class WheelDirection { Up, Down };

	/// The point the walk hands to the handlers (the events carry it minus parentAdjust).
	Vector2 localPoint(double x, double y, const Vector2 &parentAdjust);
	/// The adjust handed to the children of this entity.
	Vector2 childAdjust(const Vector2 &parentAdjust) const;
	void dispatchInput(int code, const Vector2 &position, int timestamp, int button, bool withButton);
	HitResult wheelWalk(WheelDirection direction, double x, double y, int timestamp, Vector2 parentAdjust);

	/// Set by the first press that hits this entity: a double click needs an earlier press.
	bool clickedBefore;
};

} // namespace Kestrune
