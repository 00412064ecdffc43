/*
 * Aims the gun at the reticule every frame and, while firing is on, fires bullets cloned from a
 * template once per fireInterval, each shot with a muzzle flash. Update drives everything:
 * beginFire and endFire only set the flag it reads, fire() puts bullets into the layer, and
 * showFire() adds a flash sprite as the weapon's child. The destructor frees the template and any
 * flashes still attached.
 */
#include "Weapon.h"

#include "ActiveEntity.h"
#include "Globals.h"
#include "Player.h"
#include "Reticule.h"
#include "Sprite.h"
#include "VexmoorPhysicsScreen.h"

#include "KesCore.h"
#include "KesPhysicsScreenEntity.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace Kestrune;

namespace {

const double DEGREES_TO_RADIANS = 0.0174532925;
const double RADIANS_TO_DEGREES = 57.2957795;

/// The four variants of the muzzle flash sheet, one per row.
const char *const FLARE_FRAMES[4] = {"0,1,2,3", "4,5,6,7", "8,9,10,11", "12,13,14,15"};

} // namespace

Weapon::Weapon(const String &fileName, VexmoorPhysicsScreen *layer)
	: ScreenEntityInstance(fileName),
	  shotTimer(0),
	  fireInterval(0.08),
	  bulletSpeed(14),
	  spread(5),
	  bulletsPerShot(2),
	  automatic(true),
	  firing(false),
	  layer(layer),
	  bulletTemplate(nullptr),
	  owner(nullptr) {
	bulletTemplate = new ActiveEntity("data/entities/bullet.entity2d", layer, nullptr);
	bulletTemplate->lifetime = 1.1;
	bulletTemplate->collisionOnly = true;
	srand(DrawSeed());
}

Weapon::~Weapon() {
	delete bulletTemplate;
	// Muzzle flashes still showing are the weapon's only children besides its file's tree.
	std::vector<Entity *> flashes;
	for (Entity *child : children)
		if (child != rootEntity)
			flashes.push_back(child);
	for (Entity *flash : flashes) {
		removeChild(flash);
		delete flash;
	}
}

ScreenEntity *Weapon::getFirePoint() const {
	return dynamic_cast<ScreenEntity *>(getEntityById("firePoint", true));
}

void Weapon::beginFire() {
	firing = true;
}

void Weapon::endFire() {
	firing = false;
}

void Weapon::Update() {
	Vector3 w = getConcatenatedMatrix().getPosition();
	const Vector3 r = reticule ? reticule->getConcatenatedMatrix().getPosition() : Vector3(0, 0, 0);
	if (!forcedScroll && layer) {
		w.x += layer->screenOffset.x;
		w.y += layer->screenOffset.y;
	}
	// Worked case: reticule straight right gives atan2(-d, 0) = -90°, so roll = 90 - 90 = 0;
	// straight left gives -180, and the flip below keeps the gun from being drawn upside down.
	const double newRoll = atan2(w.x - r.x, w.y - r.y) * -RADIANS_TO_DEGREES - 90;
	setRoll(newRoll);
	scale.y = newRoll < -95 ? -1 : 1;

	shotTimer += core->getElapsed();
	// The timer is reset to 0, not reduced by fireInterval, so time beyond the interval is not
	// carried over; with automatic off, firing is cleared so each press fires once.
	if (firing && shotTimer >= fireInterval) {
		fire();
		showFire();
		shotTimer = 0;
		if (!automatic)
			firing = false;
	}
}

void Weapon::fire() {
	ScreenEntity *firePoint = getFirePoint();
	if (!firePoint || !bulletTemplate || !layer)
		return;
	for (double shot = 0; shot < bulletsPerShot; shot++) {
		ActiveEntity *bullet = static_cast<ActiveEntity *>(bulletTemplate->Clone(true, true));
		bullet->position = firePoint->getConcatenatedMatrix().getPosition();
		// With spread 5, e lies between -2.5 and 2.5 degrees; at roll 0, a is about 90°, so the
		// velocity is (bulletSpeed, 0), straight right.
		const float e = (float)RandomNumber((float)(-spread * 0.5), (float)(spread * 0.5));
		const double a = (roll + 90 + e) * DEGREES_TO_RADIANS;
		bullet->velocity = Vector3(sin(a) * bulletSpeed, -cos(a) * bulletSpeed, 0);
		if (!forcedScroll && owner && owner->body)
			bullet->velocity.x += owner->body->GetLinearVelocity().x / layer->worldScale;
		bullet->pushStrength = 145;
		bullet->initPhysics();
		layer->rootEntity.moveChildBottom(bullet);
		if (owner && owner->getScreenEntity())
			layer->rootEntity.moveChildBottom(owner->getScreenEntity());
	}
}

void Weapon::showFire() {
	ScreenEntity *firePoint = getFirePoint();
	if (!firePoint)
		return;
	Sprite *flash = new Sprite("data/gfx/muzzleflare/muzzleFlareSheet5.png", 32, 16, nullptr, Vector3(0, 0, 0), 0, false);
	flash->addAnimation("flare", FLARE_FRAMES[rand() % 4], 0.05);
	flash->playAnimation("flare", 0, true);
	flash->setPositionMode(ScreenEntity::POSITION_TOPLEFT);
	flash->diesWithAnimation = true;
	flash->position = firePoint->position;
	// Top-left positioning shifted up by half the height centres the flash vertically on the fire
	// point.
	flash->position.y -= flash->getHeight() * 0.5;
	flash->setBlendingMode(1);
	addChild(flash);
}
