#include "Level.h"

#include "ActiveEntity.h"
#include "Chain.h"
#include "Cheat.h"
#include "Cloud.h"
#include "ContactRouter.h"
#include "Enemy.h"
#include "Globals.h"
#include "Player.h"
#include "Reticule.h"
#include "ScreenShaderChain.h"
#include "Spawner.h"
#include "Sprite.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCore.h"
#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesInputEvent.h"
#include "KesLogger.h"
#include "KesPhysicsScreenEntity.h"
#include "KesPhysicsScreenEvent.h"
#include "KesScreen.h"
#include "KesScreenEntity.h"
#include "KesScreenEntityInstance.h"
#include "KesScreenLabel.h"
#include "KesShaderBinding.h"
#include "KesSound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

using namespace Kestrune;

namespace {

/// Steps an anchor that is no longer current is kept while no joint holds it, so chains of its
/// block that have not pinned yet still find it.
constexpr int kAnchorGraceSteps = 600;
/// Seconds out of view before the restart hint shows.
constexpr double kHintDelay = 2.0;

/// The entity and the descendants it owns (an instance owns its root entity), in pre-order.
void collectSubtree(Entity *e, std::vector<Entity *> &out) {
	out.push_back(e);
	const ScreenEntityInstance *instance = dynamic_cast<const ScreenEntityInstance *>(e);
	for (Entity *child : e->children) {
		if (e->ownsChildren || (instance && instance->rootEntity == child))
			collectSubtree(child, out);
	}
}

} // namespace

Level::Level()
	: gameScreen(nullptr),
	  backgroundLayer(nullptr),
	  midgroundLayer(nullptr),
	  effectLayer(nullptr),
	  reticuleLayer(nullptr),
	  overlayLayer(nullptr),
	  player(nullptr),
	  anchor(nullptr),
	  currentBlock(nullptr),
	  overlay(nullptr),
	  noiseTime(0),
	  midgroundNoiseAmount(0.45),
	  gameNoiseAmount(0.3),
	  heroOutOfViewTime(0),
	  restartHint(nullptr) {
	// 1. Keys.
	core->getInput()->addEventListener(this, InputEvent::EVENT_KEYDOWN);
	core->getInput()->addEventListener(this, InputEvent::EVENT_KEYUP);

	// 2. Back layers, back to front (the screen manager draws in creation order).
	backgroundLayer = new Screen();
	backgroundLayer->setNormalizedCoordinates(true, ScreenHeight);
	midgroundLayer = new Screen();
	midgroundLayer->setNormalizedCoordinates(true, ScreenHeight);
	effectLayer = new Screen();
	effectLayer->setNormalizedCoordinates(true, ScreenHeight);

	// 3. The game layer.
	gameScreen = new VexmoorPhysicsScreen(10, 60, 35, 35);
	gameScreen->setGravity(Vector2(0, 170));
	gameScreen->setNormalizedCoordinates(true, ScreenHeight);
	gameScreen->getWorld()->SetContinuousPhysics(true);
	gameLayer = gameScreen;
	gameScreen->addEventListener(this, PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION);

	// 4. The reticule.
	reticuleLayer = new Screen();
	reticuleLayer->setNormalizedCoordinates(true, ScreenHeight);
	reticule = new Reticule("data/gfx/reticule.png", 18, 18, reticuleLayer);
	reticule->gen();

	// 5. The overlay's layer, in pixels.
	overlayLayer = new Screen();

	// 6. Noise.
	if (screenShaders) {
		midgroundLayer->setScreenShader("Noise");
		bindNoise(midgroundLayer, &midgroundNoiseAmount);
		gameScreen->setScreenShader("Noise");
		bindNoise(gameScreen, &gameNoiseAmount);
	}

	// 7. Parallax pictures.
	(new Sprite("data/gfx/bgmountains.png", 1000, 256, backgroundLayer, Vector3(0, 0, 0), 1.0 / 6.0, true))->gen();
	(new Sprite("data/gfx/bgmountains.png", 1000, 256, backgroundLayer, Vector3(1000, 0, 0), 1.0 / 6.0, true))->gen();
	(new Sprite("data/gfx/midground.png", 720, 270, midgroundLayer, Vector3(0, 96, 0), 0.5, true))->gen();
	(new Sprite("data/gfx/midground.png", 720, 270, midgroundLayer, Vector3(720, 96, 0), 0.5, true))->gen();

	// 8. Clouds.
	const int w = (int)ScreenWidth;
	for (int i = 0; i < 15; i++) {
		const int r1 = rand();
		const int r2 = rand();
		const double x = r1 % (2 * w);
		const double y = (r2 % 200) + (ScreenHeight * -0.5 - 28 + 30);
		(new Cloud("data/gfx/cloud.png", 172, 56, midgroundLayer, Vector3(x, y, 0), 1, true))->gen();
	}

	// 9. The first anchor.
	makeAnchor();

	// 10. The hero.
	player = (new Player(Vector2(0, 0), gameScreen))->gen();
	gameScreen->hero = player;

	// 11. Movement flags.
	moveRight = moveLeft = moveDown = moveUp = 0;

	// 12. Block templates: there is no screen1 or screen3.
	static const char *const kBlocks[] = {"data/lvls/screen0.entity2d", "data/lvls/screen2.entity2d",
		"data/lvls/screen4.entity2d", "data/lvls/screen5.entity2d", "data/lvls/screen6.entity2d",
		"data/lvls/screen7.entity2d", "data/lvls/screen8.entity2d", "data/lvls/screen9.entity2d",
		"data/lvls/screen10.entity2d"};
	for (const char *file : kBlocks)
		LoadBlock(file);

	// 13. The first block, where its file put it.
	PlaceBlock(blockTemplates[0]->Clone(true, false), true);

	// 14. The overlay, and the hint for a hero lost out of view.
	overlay = new Cheat(this);
	restartHint = new ScreenLabel("Backspace starts a new run", 20, "Chango", 1, false);
	restartHint->visible = false;
	overlayLayer->addChild(restartHint);

	// The game's logic runs in its steps (step()); the frames only draw.
	for (Screen *layer : layers())
		layer->updatesWhenDrawn = false;
}

std::vector<Screen *> Level::layers() const {
	return {backgroundLayer, midgroundLayer, effectLayer, gameScreen, reticuleLayer, overlayLayer};
}

void Level::step() {
	for (Screen *layer : layers())
		layer->step();
	Update();
	gameScreen->sweep();
}

Level::~Level() {
	core->getInput()->removeAllHandlersForListener(this);
	if (gameScreen)
		gameScreen->removeAllHandlersForListener(this);

	// The overlay goes first: it only points at what follows.
	delete overlay;
	overlay = nullptr;

	// Every entity left in the layers leaves play through the game layer, so bodies, physics
	// entities and references are handled. The hero's instance stays until the game layer has
	// deleted the Player; the reticule is deleted on its own below. Anchors are in no layer:
	// their bodies are tracked by the game layer.
	ScreenEntity *heroEntity = player ? player->getScreenEntity() : nullptr;
	for (Screen *layer : layers()) {
		for (Entity *child : layer->getRootEntity()->children) {
			if (child != heroEntity && child != static_cast<Entity *>(reticule))
				gameScreen->deleteChildNextStep(static_cast<ScreenEntity *>(child));
		}
	}
	for (ScreenEntity *a : anchors)
		gameScreen->deleteChildNextStep(a);
	gameScreen->sweep();
	placedBlocks.clear();
	anchors.clear();
	anchor = nullptr;

	delete backgroundLayer;
	delete midgroundLayer;
	if (gameLayer == gameScreen)
		gameLayer = nullptr;
	delete gameScreen; // the world, its bodies and the Player
	gameScreen = nullptr;
	delete reticuleLayer;
	delete effectLayer;
	delete overlayLayer;
	delete heroEntity;
	delete reticule;
	reticule = nullptr;
	for (ScreenEntityInstance *t : blockTemplates)
		delete t;
	blockTemplates.clear();
}

void Level::bindNoise(Screen *layer, double *amount) {
	if (screenShaderBindings(layer).empty()) {
		Logger::warning("Noise screen shader unavailable (data/shaders/vexmoor.mat): the layer is drawn without it");
		layer->clearScreenShader();
		return;
	}
	screenShaderBindings(layer)[0]->addLocalParam("seed", &noiseTime);
	screenShaderBindings(layer)[0]->addLocalParam("amount", amount);
}

void Level::makeAnchor() {
	ScreenEntity *root = new ScreenEntity();
	root->setPosition(0, -500, 0);
	root->id = "root";
	anchor = gameScreen->trackPhysicsChild(root, 1, true, 0.1, 1, 0, false, false, 0);
	anchors.push_back(root);
	anchorAges.push_back(0);
}

void Level::LoadBlock(const String &fileName) {
	blockTemplates.push_back(new ScreenEntityInstance(fileName));
}

void Level::PlaceBlock(Entity *block, bool makeCurrent) {
	// 1. Spawners take what they need from their tagged entity, which leaves the block.
	for (Entity *tagged : block->getEntitiesByTag("spawnerEntity", true)) {
		gameScreen->addChild(new Spawner(this, static_cast<ScreenEntity *>(tagged)));
		retire(tagged);
	}

	// 2. Enemies: nested entity instances become enemies of the game layer.
	for (Entity *tagged : block->getEntitiesByTag("enemy", true)) {
		ScreenEntityInstance *source = dynamic_cast<ScreenEntityInstance *>(tagged);
		const String file = source ? source->getFileName() : String();
		Enemy *enemy = new Enemy(file, gameScreen, nullptr);
		tagged->applyClone(enemy, false, true);
		enemy->position = tagged->getCombinedPosition() + Vector3(30, 30, 0);
		enemy->setRoll(tagged->getCombinedRoll());
		enemy->scale = tagged->getCompoundScale();
		enemy->collisionOnly = true;
		enemy->initProps();
		enemy->initPhysics();
		retire(tagged);
	}

	// 3, 4. The block joins the layer.
	gameScreen->addChild(static_cast<ScreenEntity *>(block));
	placedBlocks.push_back(block);
	if (makeCurrent)
		currentBlock = block;

	// 5, 6. Boxes.
	for (Entity *tagged : block->getEntitiesByTag("dynamicRect", true))
		gameScreen->trackPhysicsChild(static_cast<ScreenEntity *>(tagged), 1, false, 0.5, 0.6, 0, false, false, 0);
	for (Entity *tagged : block->getEntitiesByTag("staticRect", true))
		gameScreen->trackPhysicsChild(static_cast<ScreenEntity *>(tagged), 1, true, 0.8, 1, 0, false, false, 0);

	// 7, 8. Chains and bridges hang from the current anchor.
	for (Entity *tagged : block->getEntitiesByTag("chain", true))
		gameScreen->addEntity(new Chain(static_cast<ScreenEntity *>(tagged), gameScreen, anchor, -2, false));
	for (Entity *tagged : block->getEntitiesByTag("bridge", true))
		gameScreen->addEntity(new Chain(static_cast<ScreenEntity *>(tagged), gameScreen, anchor, -3, true));

	// 9. Entities that move with the world without a body.
	for (Entity *tagged : block->getEntitiesByTag("scroll", true))
		gameScreen->addToScrollList(static_cast<ScreenEntity *>(tagged));
}

void Level::retire(Entity *tagged) {
	Entity *parent = tagged->getParentEntity();
	if (!parent)
		return;
	parent->removeChild(tagged);
	tagged->setParentEntity(nullptr);
	gameScreen->deleteChildNextStep(static_cast<ScreenEntity *>(tagged));
}

void Level::UpdateBlocks() {
	// 1. Now and then a wave.
	if (RandomInt(0, 150) == 2) {
		ScreenEntityInstance *wave = new ScreenEntityInstance("data/waves/flyright.entity2d");
		wave->position.x += RandomInt(400, 1000);
		wave->position.y += RandomInt(-500, 50);
		PlaceBlock(wave, false);
	}

	// 2. The landscape continues behind the current block.
	if (!currentBlock)
		return;
	Entity *rightPoint = currentBlock->getEntityById("rightPoint", true);
	if (!rightPoint) {
		printf("Add rightPoint and leftPoint point entities to your level chunk\n");
		return;
	}
	const Vector3 right = rightPoint->getCombinedPosition();
	if (right.x >= 1000)
		return;
	makeAnchor();
	const int index = RandomInt(1, (int)blockTemplates.size() - 1);
	Entity *clone = blockTemplates[(size_t)index]->Clone(true, true);
	Entity *leftPoint = clone->getEntityById("leftPoint", true);
	const Vector3 left = leftPoint ? leftPoint->getCombinedPosition() : Vector3(0, 0, 0);
	clone->position = Vector3(right.x - left.x, 0, 0);
	PlaceBlock(clone, true);
}

void Level::Update() {
	gameScreen->scrollStep = worldSpeed;
	worldOffset = worldOffset + worldSpeed;
	UpdateBlocks();
	releaseFinishedBlocks();
	if (overlay)
		overlay->Update();
	if (!forcedScroll) {
		const double s = gameScreen->getScreenOffset().x;
		midgroundLayer->getRootEntity()->position.x = s * 0.5;
		backgroundLayer->getRootEntity()->position.x = s / 6;
		effectLayer->getRootEntity()->position.x = s;
	}
	noiseTime += core->getElapsed();
	updateRestartHint();
}

void Level::releaseFinishedBlocks() {
	// What still has a body, and what the layer still scrolls.
	std::unordered_set<const Entity *> tracked;
	for (PhysicsScreenEntity *p : gameScreen->physicsChildren)
		tracked.insert(p->getScreenEntity());
	std::unordered_set<const Entity *> scrolled(gameScreen->scrollList.begin(), gameScreen->scrollList.end());

	for (size_t i = 0; i < placedBlocks.size();) {
		Entity *block = placedBlocks[i];
		bool inPlay = block == currentBlock;
		if (!inPlay) {
			std::vector<Entity *> subtree;
			collectSubtree(block, subtree);
			for (Entity *e : subtree) {
				if (tracked.count(e)) {
					inPlay = true; // bodies leave through the layer's cull
					break;
				}
				if (scrolled.count(e)) {
					const ScreenEntity *s = static_cast<const ScreenEntity *>(e);
					if (s->getCombinedPosition().x + s->width * 0.5 >= -800) {
						inPlay = true;
						break;
					}
				}
			}
		}
		if (inPlay) {
			i++;
			continue;
		}
		placedBlocks.erase(placedBlocks.begin() + (long)i);
		gameScreen->deleteChildNextStep(static_cast<ScreenEntity *>(block));
	}

	// Anchors: once no joint holds one and it has had time to be found by its chains.
	for (size_t i = 0; i < anchors.size();) {
		ScreenEntity *a = anchors[i];
		PhysicsScreenEntity *p = gameScreen->getPhysicsByScreenEntity(a);
		const bool current = anchor && a == anchor->getScreenEntity();
		if (!current)
			anchorAges[i]++;
		const bool held = p && p->body && p->body->GetJointList();
		if (current || held || anchorAges[i] < kAnchorGraceSteps) {
			i++;
			continue;
		}
		anchors.erase(anchors.begin() + (long)i);
		anchorAges.erase(anchorAges.begin() + (long)i);
		gameScreen->deleteChildNextStep(a);
	}
}

void Level::updateRestartHint() {
	if (!restartHint)
		return;
	ScreenEntity *hero = player ? player->getScreenEntity() : nullptr;
	bool outOfView = false;
	if (hero) {
		const double halfW = ScreenWidth * 0.5, halfH = ScreenHeight * 0.5;
		const double x = hero->position.x + gameScreen->getScreenOffset().x;
		const double y = hero->position.y;
		outOfView = x + 24 < -halfW || x - 24 > halfW || y - 24 > halfH;
	}
	heroOutOfViewTime = outOfView ? heroOutOfViewTime + core->getElapsed() : 0;
	const bool show = heroOutOfViewTime > kHintDelay;
	if (show && !restartHint->visible) {
		restartHint->setPosition(core->getXRes() * 0.5 - restartHint->width * 0.5, core->getYRes() * 0.5 - 20);
	}
	restartHint->visible = show;
}

void Level::handleEvent(Event *event) {
	if (event->getDispatcher() == gameScreen) {
		handlePhysics(static_cast<PhysicsScreenEvent *>(event));
		return;
	}
	if (event->getDispatcher() != core->getInput())
		return;
	// The movement keys reach the game through the controls (read at every step); here only M,
	// on its key-up, and the overlay's keys.
	InputEvent *input = static_cast<InputEvent *>(event);
	if (event->getEventCode() == InputEvent::EVENT_KEYUP && input->keyCode == KEY_m && bgMusic) {
		if (bgMusic->isPlaying())
			bgMusic->Stop();
		else
			bgMusic->Play(true);
	}
	if (overlay)
		overlay->ReceivedInput(event);
}

void Level::handlePhysics(PhysicsScreenEvent *event) {
	ContactRouter::route(event);
}
