#pragma once

#include "KesEventDispatcher.h"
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
/// it: destroying a screen leaves them alive, still linked to the destroyed root (add them to
/// another parent, or delete them, before using their parent chain).
class Screen : public EventDispatcher {
public:
	/// Registers with CoreServices::getInstance()->getScreenManager() and takes the services'
	/// renderer.
	Screen();
	/// Leaves the manager's list, deletes the filter bindings and the scene texture; the
	/// entities added to the screen are not touched (they may be deleted before or after it).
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

	/// Translation applied to the whole tree, in screen units.
	void setScreenOffset(double x, double y) { screenOffset.set(x, y); }
	Vector2 getScreenOffset() const { return screenOffset; }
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
	/// One draw through the shader chain: the tree into the scene texture, then each pass.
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
	/// True (the default): every draw runs the screen's Update and its entities' Updates first.
	/// False: a draw only draws, and the screen's owner runs its logic with step(), as often as
	/// its simulation needs (none, one or several times a frame).
	bool updatesWhenDrawn;
	/// Touches that begin are handed to the tree as left-button presses.
	bool touchesAsMouse;
	/// Held by value; does not own its children.
	ScreenEntity rootEntity;
	/// Screen units.
	Vector2 screenOffset;
	bool normalizedCoordinates;
	/// Units; read only while normalizedCoordinates is set.
	double normalizedHeight;

protected:
	Renderer *renderer;       ///< Not owned; the services' renderer at construction.
	Material *filterMaterial; ///< Not owned (the material manager owns it); may be null.
	Texture *sceneTexture;    ///< Owned; the tree's picture for the first pass.
	std::vector<ShaderBinding *> filterBindings; ///< Owned; one per pass of filterMaterial.
	bool filterEnabled;
};

} // namespace Kestrune
