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
/// to end as the world scrolls, the waves and the routing of contacts to the game objects.
/// Built by the application and replaced by a new one on restart.
///
/// The level's logic runs in simulation steps (step(), 60 a second, driven by the GameLoop);
/// its layers only draw when the frame is drawn. Blocks, waves and chain anchors leave play
/// through the game layer once nothing of them is left in play, so a long run keeps a steady
/// amount of memory.
class Level : public Kestrune::EventHandler {
public:
	Level();
	/// Every entity left in its layers, and the anchors, leave play through the game layer (so
	/// bodies, physics entities and references are handled); then the layers go (the game layer
	/// with its world and the Player), then the hero's instance, the reticule, the overlay and
	/// the block templates. Nothing of an old level is touched after this.
	virtual ~Level();

	/// One simulation step: every layer's logic in drawing order (the game layer's scroll and
	/// physics step, then each layer's entities), the level's own step (Update), then the game
	/// layer's sweep of what left play.
	void step();
	/// The six layers, back to front: background, midground, effect, game, reticule, overlay.
	std::vector<Kestrune::Screen *> layers() const;

	/// Loads one block file and appends it to the block templates.
	void LoadBlock(const Kestrune::String &fileName);
	/// Turns the block's tagged entities into game objects and adds the block to the game layer.
	/// makeCurrent: the block continues the landscape (the next block is attached behind it).
	void PlaceBlock(Kestrune::Entity *block, bool makeCurrent);
	/// Waves and block continuation, once per step.
	void UpdateBlocks();
	/// The level's own part of a step, after its layers': the scroll step handed to the game
	/// layer, blocks and waves, the overlay, the parallax of camera-follow mode, the noise time.
	void Update();

	/// The M key (music) and the overlay's keys, and physics contacts.
	void handleEvent(Kestrune::Event *event) override;
	/// Routes a contact to the game objects by collision group (ContactRouter).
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
	/// Steps each anchor has spent not being the current one (parallel to anchors).
	std::vector<int> anchorAges;
	/// Seconds the hero has spent out of the view.
	double heroOutOfViewTime;
	/// "Backspace starts a new run", shown on the overlay layer after two seconds out of view.
	Kestrune::ScreenLabel *restartHint;

private:
	/// Takes an entity that a spawner or an enemy was made from out of its block; it leaves play
	/// at the step's sweep (its settings have been copied).
	void retire(Kestrune::Entity *tagged);
	/// A new static anchor body tracked by the game layer; becomes the current anchor.
	void makeAnchor();
	/// Deletes blocks, waves and anchors that have nothing left in play.
	void releaseFinishedBlocks();
	void updateRestartHint();
	/// Binds "seed" and "amount" to the first pass of the layer's noise shader, when it has one.
	void bindNoise(Kestrune::Screen *layer, double *amount);
};
