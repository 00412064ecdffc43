#include "VexmoorPhysicsScreen.h"

#include "Globals.h"
#include "Reticule.h"

#include "KesPhysicsScreenEntity.h"
#include "KesScreenEntity.h"
#include "KesScreenEntityInstance.h"

#include <algorithm>
#include <unordered_set>

using namespace Kestrune;

namespace {

/// Whether deleting parent deletes child: an entity that owns its children, or an entity
/// instance's root entity.
bool ownsChild(const Entity *parent, const Entity *child) {
	if (parent->ownsChildren)
		return true;
	const ScreenEntityInstance *instance = dynamic_cast<const ScreenEntityInstance *>(parent);
	return instance && instance->rootEntity == child;
}

/// e and the descendants it owns, in pre-order.
void collectOwnedSubtree(Entity *e, std::vector<Entity *> &out) {
	out.push_back(e);
	for (Entity *child : e->children) {
		if (ownsChild(e, child))
			collectOwnedSubtree(child, out);
	}
}

} // namespace

VexmoorPhysicsScreen::VexmoorPhysicsScreen(double worldScale, double frequency, int velocityIterations,
	int positionIterations)
	: PhysicsScreen(worldScale, frequency, velocityIterations, positionIterations), scrollStep(0, 0), hero(nullptr) {}

VexmoorPhysicsScreen::~VexmoorPhysicsScreen() {
	// What is still marked belongs to the game and goes now, while the world still exists.
	sweep();
	for (auto &entry : liveRefs)
		*entry.second = false;
	liveRefs.clear();
}

PhysicsScreenEntity *VexmoorPhysicsScreen::addPhysicsChildDirectly(PhysicsScreenEntity *entity) {
	if (!entity)
		return nullptr;
	if (entity->getScreenEntity())
		addChild(entity->getScreenEntity());
	trackPhysicsChildDirectly(entity);
	return entity;
}

void VexmoorPhysicsScreen::trackPhysicsChildDirectly(PhysicsScreenEntity *entity) {
	if (!entity)
		return;
	if (std::find(physicsChildren.begin(), physicsChildren.end(), entity) == physicsChildren.end())
		physicsChildren.push_back(entity);
	if (entity->body)
		entity->body->SetAwake(true);
}

void VexmoorPhysicsScreen::deleteChildNextStep(ScreenEntity *entity) {
	if (!entity || (hero && entity == hero->getScreenEntity()))
		return;
	if (std::find(deleteList.begin(), deleteList.end(), entity) == deleteList.end())
		deleteList.push_back(entity);
}

bool VexmoorPhysicsScreen::isDeletionPending(const ScreenEntity *e) const {
	// The entity itself, or an ancestor that owns it (deleting the ancestor deletes it).
	const Entity *owner = e;
	while (owner) {
		if (std::find(deleteList.begin(), deleteList.end(), owner) != deleteList.end() ||
			std::find(cullList.begin(), cullList.end(), owner) != cullList.end())
			return true;
		const Entity *parent = owner->getParentEntity();
		if (!parent)
			break;
		// Only while the parent still lists it: an unlinked entity keeps a stale parent link.
		if (std::find(parent->children.begin(), parent->children.end(), owner) == parent->children.end())
			break;
		if (!ownsChild(parent, owner))
			break;
		owner = parent;
	}
	return false;
}

PlayRef VexmoorPhysicsScreen::refTo(ScreenEntity *e) {
	if (!e)
		return PlayRef();
	std::shared_ptr<bool> &alive = liveRefs[e];
	if (!alive)
		alive = std::make_shared<bool>(true);
	return PlayRef(e, alive);
}

void VexmoorPhysicsScreen::addToScrollList(ScreenEntity *entity) {
	if (entity && std::find(scrollList.begin(), scrollList.end(), entity) == scrollList.end())
		scrollList.push_back(entity);
}

void VexmoorPhysicsScreen::removeFromScrollList(ScreenEntity *entity) {
	scrollList.erase(std::remove(scrollList.begin(), scrollList.end(), entity), scrollList.end());
}

void VexmoorPhysicsScreen::leavePlay(ScreenEntity *e) {
	std::vector<Entity *> subtree;
	collectOwnedSubtree(e, subtree);
	for (Entity *x : subtree) {
		removeFromScrollList(static_cast<ScreenEntity *>(x));
		auto ref = liveRefs.find(x);
		if (ref != liveRefs.end()) {
			*ref->second = false;
			liveRefs.erase(ref);
		}
	}
}

void VexmoorPhysicsScreen::destroy(ScreenEntity *entity) {
	// Bodies of the entity and its owned descendants, with their physics entities.
	std::vector<Entity *> subtree;
	collectOwnedSubtree(entity, subtree);
	for (Entity *x : subtree) {
		ScreenEntity *member = static_cast<ScreenEntity *>(x);
		PhysicsScreenEntity *physics = getPhysicsByScreenEntity(member);
		if (physics && physics != hero) {
			removePhysicsChild(member);
			delete physics;
		}
	}
	Screen::removeChild(entity);
	Entity *parent = entity->getParentEntity();
	if (parent)
		parent->removeChild(entity);
	delete entity;
}

void VexmoorPhysicsScreen::sweep() {
	// Destructors may mark more entities while the lists are worked through: take the lists each
	// round until they stay empty.
	std::unordered_set<const Entity *> gone;
	while (!deleteList.empty() || !cullList.empty()) {
		std::vector<ScreenEntity *> batch;
		batch.swap(cullList);
		batch.insert(batch.end(), deleteList.begin(), deleteList.end());
		deleteList.clear();
		for (ScreenEntity *e : batch) {
			if (!e || gone.count(e))
				continue; // null, marked twice, or deleted with an owner earlier in the batch
			std::vector<Entity *> subtree;
			collectOwnedSubtree(e, subtree);
			leavePlay(e);
			destroy(e);
			gone.insert(subtree.begin(), subtree.end());
		}
	}
}

void VexmoorPhysicsScreen::scrollBodies() {
	const b2Vec2 shift((float)(scrollStep.x / worldScale), (float)(scrollStep.y / worldScale));
	ScreenEntity *heroEntity = hero ? hero->getScreenEntity() : nullptr;
	b2Body *body = world->GetBodyList();
	while (body) {
		// Culling destroys the body: take its successor first.
		b2Body *next = body->GetNext();
		b2Fixture *fixture = body->GetFixtureList();
		ScreenEntity *entity = fixture ? PhysicsScreenEntity::getFixtureEntity(fixture) : nullptr;
		if (!entity || entity->hasTag("noscroll")) {
			body = next;
			continue;
		}
		body->SetTransform(body->GetPosition() + shift, body->GetAngle());
		if (fixture->GetFilterData().groupIndex != -2)
			body->SetAwake(true); // also clears the sleep time
		const bool farLeft = entity->width * 0.5 + entity->position.x < -800;
		if (farLeft && entity->id != "root" && entity != heroEntity &&
			std::find(cullList.begin(), cullList.end(), entity) == cullList.end()) {
			// Out of play now (its references read null and its body goes: the world no
			// longer sees it); the entity itself is deleted at the sweep.
			leavePlay(entity);
			PhysicsScreenEntity *physics = getPhysicsByScreenEntity(entity);
			if (physics && physics != hero) {
				removePhysicsChild(entity);
				delete physics;
			}
			cullList.push_back(entity);
		}
		body = next;
	}
}

void VexmoorPhysicsScreen::Update() {
	ScreenEntity *heroEntity = hero ? hero->getScreenEntity() : nullptr;
	const double rx = reticule ? reticule->position.x : 0;
	const double ry = reticule ? reticule->position.y : 0;

	// 1. Camera-follow mode: the world stands; the level hands these values back next frame.
	if (!forcedScroll) {
		const double hx = heroEntity ? heroEntity->position.x : 0;
		autorun = false;
		worldSpeed.x = (hx - 0.2 * rx != 0) ? -hx - 0.2 * rx : 0;
		worldSpeed.y = ry * -0.04;
		if ((worldSpeed.y > 0 && worldOffset.y > 15) || (worldSpeed.y < 0 && worldOffset.y < -16))
			worldSpeed.y = 0;
		scrollStep.set(0, 0);
	}

	// 2. Scrolling: bodies (with the cull), then the scroll list.
	if (scrollStep.x != 0 || scrollStep.y != 0) {
		scrollBodies();
		for (ScreenEntity *entity : scrollList) {
			entity->position.x += scrollStep.x;
			entity->position.y += scrollStep.y;
		}
	}

	// 3. The world step, entity syncing and contact events.
	PhysicsScreen::Update();

	// 4. Camera-follow mode: the view follows the hero and the reticule.
	if (!forcedScroll) {
		const double hx = heroEntity ? heroEntity->position.x : 0;
		setScreenOffset(-hx - 0.17 * rx, 0);
	}
}
