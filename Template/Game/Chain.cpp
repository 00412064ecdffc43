#include "Chain.h"

#include "DeferredDelete.h"
#include "Globals.h"
#include "VexmoorPhysicsScreen.h"

#include "KesPhysicsJoint.h"
#include "KesPhysicsScreen.h"
#include "KesPhysicsScreenEvent.h"

#include <box2d/box2d.h>

#include <algorithm>

using namespace Kestrune;

namespace {

/// Links a rope grows to when it touches nothing (the template and ten clones).
const size_t MAX_LINKS = 11;

} // namespace

/// Forwards the game layer's deletion notices to the chain.
class Chain::LayerWatch : public VexmoorPhysicsScreen::DeletionObserver {
public:
	LayerWatch(Chain *chain, VexmoorPhysicsScreen *layer) : chain(chain), layer(layer) {
		layer->addDeletionObserver(this);
	}
	~LayerWatch() override { layer->removeDeletionObserver(this); }
	void entityLeaving(ScreenEntity *e) override { chain->entityLeaving(e); }

	Chain *chain;                ///< Not owned.
	VexmoorPhysicsScreen *layer; ///< Not owned.
};

Chain::Chain(ScreenEntity *templateLink, PhysicsScreen *layer, PhysicsScreenEntity *anchor, int group, bool bridge)
	: PhysicsScreenEntity(),
	  ScreenEntity(),
	  finished(false),
	  anchored(false),
	  templateLink(templateLink),
	  linkFriction(1),
	  linkRestitution(0.1),
	  collisionGroup(group),
	  linkIsSensor(false),
	  bridge(bridge),
	  startRoll(0),
	  lastLinkRotation(0),
	  startAttachment(nullptr),
	  endAttachment(nullptr),
	  anchor(anchor),
	  layer(layer) {
	if (VexmoorPhysicsScreen *gameLayer = dynamic_cast<VexmoorPhysicsScreen *>(layer))
		watch.reset(new LayerWatch(this, gameLayer));
	if (group == -2) {
		linkFriction = 0;
		linkRestitution = 1.0;
		linkIsSensor = true;
	}
	if (templateLink) {
		templateLink->ownsChildren = false;
		startPosition = templateLink->getCombinedPosition();
		startRoll = templateLink->getCombinedRoll();
		addLink(templateLink);
	}
}

Chain::~Chain() {
	watch.reset();
	// Links that outlive the chain name their own pairing again, never a deleted chain.
	if (!layer)
		return;
	for (ScreenEntity *link : links) {
		PhysicsScreenEntity *linkBody = layer->getPhysicsByScreenEntity(link);
		if (linkBody && linkBody->body && getBodyOwner(linkBody->body) == this)
			setBodyOwner(linkBody->body, linkBody);
	}
}

bool Chain::leavingSoon(ScreenEntity *e) const {
	return e && watch && watch->layer->isDeletionPending(e);
}

void Chain::pin(ScreenEntity *entity1, ScreenEntity *entity2, const Vector3 &p) {
	PhysicsJoint *joint = layer->createRevoluteJoint(entity1, entity2, p.x, p.y, false, false, 0, 0, false, 0, 0);
	// The world owns the joint; the handle is not needed.
	delete joint;
}

void Chain::addLink(ScreenEntity *link) {
	if (!link || !layer)
		return;
	lastLinkPosition = link->position;
	lastLinkRotation = link->getRotation();
	PhysicsScreenEntity *linkBody = layer->trackPhysicsChild(link, PhysicsScreenEntity::ENTITY_RECT, false, linkFriction,
		0.8, linkRestitution, linkIsSensor, false, collisionGroup);
	if (linkBody && linkBody->body) {
		linkBody->body->SetAwake(false);
		setBodyOwner(linkBody->body, this);
	}
	links.push_back(link);
	if (links.size() >= 2) {
		const Vector3 p = ProjectPointAtAngle(Vector3(0, 0, 0), link->getCombinedRoll() + 90, link->getHeight() * -0.5);
		pin(link, links[links.size() - 2], p);
	}
}

void Chain::endIfEmpty() {
	if (!links.empty())
		return;
	finished = true;
	anchored = true;
	if (getParentEntity())
		getParentEntity()->removeChild(this);
	deleteLater(this);
}

void Chain::Update() {
	if (links.empty()) {
		endIfEmpty();
		return;
	}
	if (leavingSoon(startAttachment))
		startAttachment = nullptr;
	if (leavingSoon(endAttachment))
		endAttachment = nullptr;

	if (!anchored) {
		ScreenEntity *first = links.front();
		layer->setTransform(first, Vector2(startPosition.x, startPosition.y), startRoll);
		const Vector3 p = ProjectPointAtAngle(Vector3(0, 0, 0), first->getRotation() + 90, first->getHeight() * -0.5);
		ScreenEntity *other = startAttachment ? startAttachment : (anchor ? anchor->getScreenEntity() : nullptr);
		if (other)
			pin(first, other, p);
		anchored = true;
	}

	if (finished)
		return;

	ScreenEntity *last = links.back();
	if (endAttachment) {
		layer->setTransform(last, Vector2(lastLinkPosition.x, lastLinkPosition.y), lastLinkRotation);
		const Vector3 p =
			ProjectPointAtAngle(Vector3(0, 0, 0), last->getRotation() + 90, links.front()->getHeight() * 0.5);
		pin(last, endAttachment, p);
		finished = true;
		return;
	}

	ScreenEntity *next = dynamic_cast<ScreenEntity *>(last->Clone(true, true));
	if (!next)
		return;
	layer->addEntity(next);
	next->position = ProjectPointAtAngle(last->position, last->getRotation() + 90, last->getHeight());
	next->setRotation(last->getRotation());
	addLink(next);
	if (links.size() >= MAX_LINKS)
		finished = true;
}

void Chain::collidedWith(b2Body *other, PhysicsScreenEvent *event) {
	if (!other || !event)
		return;
	ScreenEntity *e = getFixtureEntity(other->GetFixtureList());
	if (e && e->hasTag("enemy") && !e->hasTag("takesChain"))
		return;
	if (finished || endAttachment || links.empty())
		return;

	ScreenEntity *first = links.front();
	if (event->getFirstEntity() == first && !startAttachment) {
		if (!leavingSoon(event->getSecondEntity()))
			startAttachment = event->getSecondEntity();
		return;
	}
	if (event->getSecondEntity() == first && !startAttachment) {
		if (!leavingSoon(event->getFirstEntity()))
			startAttachment = event->getFirstEntity();
		return;
	}
	PhysicsScreenEntity *owner = getBodyOwner(other);
	ScreenEntity *ownerEntity = owner ? owner->getScreenEntity() : nullptr;
	if (ownerEntity != startAttachment && !leavingSoon(ownerEntity))
		endAttachment = ownerEntity;
}

Chain *Chain::ownerOfLink(b2Body *body) {
	return dynamic_cast<Chain *>(getBodyOwner(body));
}

void Chain::entityLeaving(ScreenEntity *e) {
	if (!e)
		return;
	if (e == startAttachment)
		startAttachment = nullptr;
	if (e == endAttachment)
		endAttachment = nullptr;
	if (anchor && anchor->getScreenEntity() == e)
		anchor = nullptr;
	if (e == templateLink)
		templateLink = nullptr;
	auto it = std::find(links.begin(), links.end(), e);
	if (it != links.end()) {
		// A lost first link cannot be pinned any more; the rope stops growing from a stump.
		if (it == links.begin())
			anchored = true;
		links.erase(it);
		finished = true;
	}
}
