/*
 * Grows a rope of physics links by one link per step and pins its ends to what it touches. The
 * constructor makes the template entity the first link. Update pins that link to its start
 * attachment or to the anchor, then each step either clones the last link below itself or pins it
 * to an end attachment recorded by collidedWith. Every link body names the chain as its owner, so
 * contact routing and ownerOfLink reach it; the destructor hands each body it still owns back to
 * that body's own pairing. Links and attachments are PlayRefs that read null once their entity
 * leaves play.
 */
#include "Chain.h"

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

Chain::Chain(ScreenEntity *templateLink, VexmoorPhysicsScreen *layer, PhysicsScreenEntity *anchor, int group, bool bridge)
	: PhysicsScreenEntity(),
	  ScreenEntity(),
	  finished(false),
	  anchored(false),
	  templateLink(),
	  linkFriction(1),
	  linkRestitution(0.1),
	  collisionGroup(group),
	  linkIsSensor(false),
	  bridge(bridge),
	  startRoll(0),
	  lastLinkRotation(0),
	  layer(layer) {
	// The reference is kept to the anchor's screen entity, because pins join screen entities.
	if (layer && anchor)
		this->anchor = layer->refTo(anchor->getScreenEntity());
	// Group -2 marks a chain: frictionless, fully bouncy sensor links.
	if (group == -2) {
		linkFriction = 0;
		linkRestitution = 1.0;
		linkIsSensor = true;
	}
	if (templateLink && layer) {
		this->templateLink = layer->refTo(templateLink);
		templateLink->ownsChildren = false;
		// Combined values include the parents' transforms, so Update can place the first link in
		// layer space before pinning it.
		startPosition = templateLink->getCombinedPosition();
		startRoll = templateLink->getCombinedRoll();
		addLink(templateLink);
	}
}

Chain::~Chain() {
	// Links that outlive the chain name their own pairing again, never a deleted chain.
	if (!layer)
		return;
	for (const PlayRef &link : links) {
		if (!link)
			continue;
		PhysicsScreenEntity *linkBody = layer->getPhysicsByScreenEntity(link);
		// Only bodies this chain still owns are handed back; a body that names another owner is
		// left alone.
		if (linkBody && linkBody->body && getBodyOwner(linkBody->body) == this)
			setBodyOwner(linkBody->body, linkBody);
	}
}

bool Chain::leavingSoon(ScreenEntity *e) const {
	return e && layer && layer->isDeletionPending(e);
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
		// With the chain as owner, contacts on any link reach Chain::collidedWith, and ownerOfLink
		// finds the chain.
		setBodyOwner(linkBody->body, this);
	}
	links.push_back(layer->refTo(link));
	if (links.size() >= 2) {
		// The pin point lies half a link height from the new link, reversed along roll+90. For
		// example, height 20 gives a point 10 units back, the end that meets the previous link.
		const Vector3 p = ProjectPointAtAngle(Vector3(0, 0, 0), link->getCombinedRoll() + 90, link->getHeight() * -0.5);
		pin(link, links[links.size() - 2], p);
	}
}

void Chain::dropLostLinks() {
	for (size_t i = 0; i < links.size();) {
		// i advances only past live links, because erasing shifts the next link into slot i.
		if (links[i]) {
			i++;
			continue;
		}
		// A lost first link can no longer be pinned, so anchoring counts as done.
		if (i == 0)
			anchored = true;
		links.erase(links.begin() + (long)i);
		finished = true;
	}
}

void Chain::endIfEmpty() {
	if (!links.empty())
		return;
	finished = true;
	anchored = true;
	if (layer)
		layer->deleteChildNextStep(this);
}

void Chain::Update() {
	dropLostLinks();
	if (links.empty()) {
		endIfEmpty();
		return;
	}
	// Attachments about to be deleted are dropped, so no pin joins an entity that is leaving.
	if (leavingSoon(startAttachment))
		startAttachment.reset();
	if (leavingSoon(endAttachment))
		endAttachment.reset();

	// Runs once. The first link is moved back to its start transform, then pinned at its top end
	// to the recorded start attachment, or else to the static anchor.
	if (!anchored) {
		ScreenEntity *first = links.front();
		layer->setTransform(first, Vector2(startPosition.x, startPosition.y), startRoll);
		const Vector3 p = ProjectPointAtAngle(Vector3(0, 0, 0), first->getRotation() + 90, first->getHeight() * -0.5);
		ScreenEntity *other = startAttachment ? startAttachment.get() : anchor.get();
		if (other)
			pin(first, other, p);
		anchored = true;
	}

	if (finished)
		return;

	ScreenEntity *last = links.back();
	if (endAttachment) {
		// The last link is restored to where it was added before the end pin is placed half a link
		// height forward along roll+90.
		layer->setTransform(last, Vector2(lastLinkPosition.x, lastLinkPosition.y), lastLinkRotation);
		const Vector3 p =
			ProjectPointAtAngle(Vector3(0, 0, 0), last->getRotation() + 90, links.front()->getHeight() * 0.5);
		pin(last, endAttachment, p);
		finished = true;
		return;
	}

	// The last link is cloned deeply, leaving out editor-only parts. The new link sits one link
	// height further along roll+90; for example, a height of 20 puts it 20 units past the last
	// link.
	ScreenEntity *next = dynamic_cast<ScreenEntity *>(last->Clone(true, true));
	if (!next)
		return;
	layer->addEntity(next);
	next->position = ProjectPointAtAngle(last->position, last->getRotation() + 90, last->getHeight());
	next->setRotation(last->getRotation());
	addLink(next);
	// MAX_LINKS counts the template, so a rope gets at most ten clones.
	if (links.size() >= MAX_LINKS)
		finished = true;
}

void Chain::collidedWith(b2Body *other, PhysicsScreenEvent *event) {
	if (!other || !event)
		return;
	ScreenEntity *e = getFixtureEntity(other->GetFixtureList());
	// Enemies without "takesChain" neither start nor end the rope.
	if (e && e->hasTag("enemy") && !e->hasTag("takesChain"))
		return;
	if (finished || endAttachment || links.empty())
		return;

	ScreenEntity *first = links.front();
	// A contact on the first link records the start attachment once; returning keeps that contact
	// from also being taken as the end.
	if (event->getFirstEntity() == first && !startAttachment) {
		if (!leavingSoon(event->getSecondEntity()))
			startAttachment = layer->refTo(event->getSecondEntity());
		return;
	}
	if (event->getSecondEntity() == first && !startAttachment) {
		if (!leavingSoon(event->getFirstEntity()))
			startAttachment = layer->refTo(event->getFirstEntity());
		return;
	}
	// The end attachment is the screen entity of the touched body's owner, unless that entity is
	// the start attachment or is about to be deleted.
	PhysicsScreenEntity *owner = getBodyOwner(other);
	ScreenEntity *ownerEntity = owner ? owner->getScreenEntity() : nullptr;
	if (ownerEntity != startAttachment.get() && !leavingSoon(ownerEntity))
		endAttachment = layer->refTo(ownerEntity);
}

Chain *Chain::ownerOfLink(b2Body *body) {
	return dynamic_cast<Chain *>(getBodyOwner(body));
}
