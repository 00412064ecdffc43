#pragma once

#include "KesEventDispatcher.h"
#include "KesMatrix4.h"
#include "KesScreenEntity.h"
#include "KesString.h"
#include "KesVector2.h"

#include <vector>

namespace Kestrune {

class InputEvent;
class Material;
class Renderer;
class ShaderBinding;
class Texture;

/// One 2D layer: a root screen entity with its tree, a 2D projection (window pixels with the
/// origin at the top left, or normalised units with the origin at the centre), an optional
/// chain of full-screen shader passes (the screen shader), and input routing into the tree.
///
/// A screen registers itself with the screen manager when constructed and is drawn every frame
/// from then on, after the screens created before it. It does not own the entities added to
/// it unless `ownsEntities` is set: by default destroying a screen leaves them alive, still
/// linked to the destroyed root (add them to another parent, or delete them, before using their
/// parent chain).
class Screen : public EventDispatcher {
public:
	/// Registers with CoreServices::getInstance()->getScreenManager() and takes the services'
	/// renderer.
	Screen();
	/// Leaves the manager's list, deletes the filter bindings and the scene texture. With
	/// `ownsEntities`, deletes the entities added to the screen (the root's children; theirs
	/// as their own `ownsChildren` says); otherwise they are not touched (they may be deleted
	/// before or after it).
	virtual ~Screen();

	Screen(const Screen &) = delete;
	Screen &operator=(const Screen &) = delete;

	/// Removes the entity from the root (not deleted).
	virtual void removeChild(ScreenEntity *entityToRemove);
	/// Nothing here.
	virtual void Shutdown() {}
	/// Per-frame logic of the layer; called at the start of every draw of the screen (or of
	/// every step(), without `updatesWhenDrawn`), before its entities' Updates. Nothing here.
	virtual void Update() {}

	/// Adds the entity (not owned, not null) to the root.
	void addChild(ScreenEntity *newEntity);
	/// Same as `addChild`.
	void addEntity(ScreenEntity *newEntity);

	/// Translation applied to the whole tree, in screen units, after the camera. Mouse positions
	/// reach the tree without it (picking does not follow the offset; it follows the camera).
	void setScreenOffset(double x, double y) { screenOffset.set(x, y); }
	Vector2 getScreenOffset() const { return screenOffset; }

	// The 2D camera: the tree's point `cameraPosition` is drawn at the window point `cameraPivot`,
	// zoomed and turned about it. Both are screen units (window pixels, or normalised units from
	// the centre); by default both are (0, 0), the zoom 1 and the rotation 0, and the tree is
	// drawn as it is. Mouse positions are taken back through the camera before they reach the
	// tree, so entities are hit where they are drawn. A camera that looks at (x, y) in the middle
	// of a 1280 x 720 pixel screen: setCameraPivot(640, 360), setCameraPosition(x, y).

	/// The tree point shown at the pivot; moving it scrolls the view.
	void setCameraPosition(double x, double y);
	Vector2 getCameraPosition() const { return cameraPosition; }
	/// The window point the camera zooms and turns about.
	void setCameraPivot(double x, double y);
	Vector2 getCameraPivot() const { return cameraPivot; }
	/// 2 draws everything twice as large. A zoom that is not a positive finite number is ignored.
	void setCameraZoom(double zoom);
	double getCameraZoom() const { return cameraZoom; }
	/// Degrees; positive turns the picture clockwise on the window (y down), as an entity's
	/// rotation does.
	void setCameraRotation(double degrees);
	double getCameraRotation() const { return cameraRotation; }
	/// The camera's transform from tree points to window points (row vectors, as Matrix4 is
	/// used throughout the engine); the screen offset is not in it.
	Matrix4 getCameraMatrix() const;
	/// The tree point drawn at a window point (the camera undone): what mouse hits use.
	Vector2 windowToScreen(Vector2 windowPoint) const;
	/// The window point a tree point is drawn at (before the screen offset).
	Vector2 screenToWindow(Vector2 screenPoint) const;
	/// With newVal, the screen is height units tall with the origin at its centre (y down),
	/// and as wide as the window's width-to-height ratio makes it.
	void setNormalizedCoordinates(bool newVal, double height = 1.0);
	/// The screen's renderer only (not the root's). Not owned.
	void setRenderer(Renderer *newRenderer) { renderer = newRenderer; }
	Renderer *getRenderer() const { return renderer; }
	ScreenEntity *getRootEntity() { return &rootEntity; }

	/// Draws the screen through the passes of the material of that name from now on. A name
	/// that matches no material with shaders leaves the filter switch as it was (but forgets
	/// the previous material); a name that matches no material at all is warned of.
	void setScreenShader(const String &materialName);
	/// Draws plainly again; the scene texture is kept for a later screen shader.
	void clearScreenShader();
	bool hasFilterShader() const { return filterEnabled; }
	/// One draw through the shader chain: the tree into the scene texture, then each pass. The
	/// scene texture and the material's window-relative render targets are first brought to the
	/// renderer's size, so they follow the window. With the renderer's frame shortcuts on (see
	/// `Renderer::setFrameShortcuts`) a one-pass material samples the picture with nearest
	/// filtering, and with `skipEmptyFilter` a tree that drew nothing skips the passes.
	void drawFilter();

	/// One plain draw: Update, the screen offset, the entities' Updates, their matrices, then
	/// the tree. Without `updatesWhenDrawn`, only the matrices and the tree.
	void Render();
	/// One step of the screen's logic without drawing: Update, the entities' Updates, then their
	/// matrices (so the next step's Updates read this step's placement). For a screen whose
	/// owner runs its logic in fixed steps, with `updatesWhenDrawn` off.
	void step();

	/// Routes one input event (codes 0, 1, 2, 7, 8, 13, 14 and, with touchesAsMouse, 20) into
	/// the tree. Positions are window pixels as the event carries them.
	void handleInputEvent(InputEvent *event);

	/// A disabled screen is not drawn; it still receives input.
	bool enabled;
	/// False (the default): the entities added to the screen are the caller's. True: the screen
	/// deletes them when it is deleted, so the caller must not.
	bool ownsEntities = false;
	/// True (the default): every draw runs the screen's Update and its entities' Updates first.
	/// False: a draw only draws, and the screen's owner runs its logic with step(), as often as
	/// its simulation needs (none, one or several times a frame).
	bool updatesWhenDrawn;
	/// Touches that begin are handed to the tree as left-button presses.
	bool touchesAsMouse;
	/// The screen shader's passes are skipped in a frame where the tree drew nothing (with the
	/// renderer's frame shortcuts on). Only for a shader whose result over an empty,
	/// transparent picture is transparent, so the passes would change no pixel: a grain or a
	/// blur that keeps the picture's alpha, not a vignette or a fade that paints over the layer.
	/// A screen without `updatesWhenDrawn` whose tree has no enabled, visible entity does not
	/// even bind and clear its picture that frame. When the picture is cleared to a colour of
	/// alpha 0, a one-pass shader runs only over the tiles the tree drew into
	/// (`Renderer::drawCoveredScreenQuad`).
	bool skipEmptyFilter = false;
	/// Held by value; does not own its children.
	ScreenEntity rootEntity;
	/// Screen units.
	Vector2 screenOffset;
	/// The camera (setCameraPosition and its siblings); read-only here.
	Vector2 cameraPosition = Vector2(0.0, 0.0);
	Vector2 cameraPivot = Vector2(0.0, 0.0);
	double cameraZoom = 1.0;
	double cameraRotation = 0.0;
	bool normalizedCoordinates;
	/// Units; read only while normalizedCoordinates is set.
	double normalizedHeight;

protected:
	/// Brings the scene texture and the material's window-relative targets to the renderer's size.
	void fitFilterTargets();

	Renderer *renderer;       ///< Not owned; the services' renderer at construction.
	Material *filterMaterial; ///< Not owned (the material manager owns it); may be null.
	Texture *sceneTexture;    ///< Owned; the tree's picture for the first pass.
	std::vector<ShaderBinding *> filterBindings; ///< Owned; one per pass of filterMaterial.
	bool filterEnabled;

private:
	/// Whether the camera changes anything (drawing and picking skip it when not).
	bool cameraMoves() const;
};

} // namespace Kestrune
