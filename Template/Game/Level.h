#pragma once

#include "KesEventHandler.h"
#include "KesString.h"

#include <vector>

namespace Kestrune {
class Entity;
class Event;
class PhysicsScreenEntity;
class PhysicsScreenEvent;
class Screen;
class ScreenEntity;
class ScreenEntityInstance;
class ScreenLabel;
}
class Cheat;
class Player;
class VexmoorPhysicsScreen;

/// One run of the game: the stack of layers, the hero, the reticule, the level blocks joined end
/// to end as the world scrolls, the waves, the routing of contacts to the game objects and the
/// movement keys. Built by the application and replaced by a new one on restart.
///
/// Blocks, waves and chain anchors are deleted once nothing of them is left in play, so a long
/// run keeps a steady amount of memory.
class Level : public Kestrune::EventHandler {
public:
	Level();
	/// Deletes every entity left in its layers (through the game layer's deleteChildNow, so
	/// bodies, physics entities and observers are handled), then the layers (the game layer with
	/// its world and the Player), then the hero's instance, the reticule, the overlay, the
	/// anchors and the block templates. Nothing of an old level is touched after this.
	virtual ~Level();

	/// Loads one block file and appends it to the block templates.
	void LoadBlock(const Kestrune::String &fileName);
	/// Turns the block's tagged entities into game objects and adds the block to the game layer.
	/// makeCurrent: the block continues the landscape (the next block is attached behind it).
	void PlaceBlock(Kestrune::Entity *block, bool makeCurrent);
	/// Waves and block continuation, once per frame.
	void UpdateBlocks();
	/// The level's per-frame step, after the core's frame.
	void Update();

	/// Input keys and physics contacts.
	void handleEvent(Kestrune::Event *event) override;
	/// Routes a contact to the game objects by collision group.
	void handlePhysics(Kestrune::PhysicsScreenEvent *event);

	Kestrune::Screen *getEffectLayer() const { return effectLayer; }
	Kestrune::Screen *getOverlayLayer() const { return overlayLayer; }

	/// The game layer; also published in the global gameLayer.
	VexmoorPhysicsScreen *gameScreen;
	Kestrune::Screen *backgroundLayer;
	Kestrune::Screen *midgroundLayer;
	/// Empty at construction; the overlay's blurred particles are drawn into it.
	Kestrune::Screen *effectLayer;
	Kestrune::Screen *reticuleLayer;
	/// Pixel coordinates; the overlay's texts.
	Kestrune::Screen *overlayLayer;
	Player *player;
	/// The static anchor body that chains and bridges of newly placed blocks hang from.
	Kestrune::PhysicsScreenEntity *anchor;
	/// The loaded block files (owned).
	std::vector<Kestrune::ScreenEntityInstance *> blockTemplates;
	/// The block placed last as the continuation of the landscape; null before the first.
	Kestrune::Entity *currentBlock;
	Cheat *overlay;
	/// Seconds of play; the noise shaders' "seed".
	double noiseTime;
	double midgroundNoiseAmount;
	double gameNoiseAmount;

	/// Blocks and waves in the game layer, oldest first (owned while listed).
	std::vector<Kestrune::Entity *> placedBlocks;
	/// Anchor entities whose bodies are in the world, oldest first (owned while listed).
	std::vector<Kestrune::ScreenEntity *> anchors;
	/// Frames each anchor has spent not being the current one (parallel to anchors).
	std::vector<int> anchorAges;
	/// Entities taken out of placed blocks for spawners and enemies, deleted after the frame.
	std::vector<Kestrune::Entity *> leftovers;
	/// Seconds the hero has spent out of the view.
	double heroOutOfViewTime;
	/// "Backspace starts a new run", shown on the overlay layer after two seconds out of view.
	Kestrune::ScreenLabel *restartHint;

private:
	/// A new static anchor body tracked by the game layer; becomes the current anchor.
	void makeAnchor();
	/// Deletes blocks, waves and anchors that have nothing left in play.
	void releaseFinishedBlocks();
	void updateRestartHint();
	/// Binds "seed" and "amount" to the first pass of the layer's noise shader, when it has one.
	void bindNoise(Kestrune::Screen *layer, double *amount);
};
