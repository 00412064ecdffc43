// A physics breakout's building blocks, written as an engine user writes them against the
// installed package, each checked: a ball that lands and leaves gives one begin and one end
// event, a kinematic paddle moves at the velocity it is given under gravity, a zero velocity
// stops a body, and a screen that owns its entities leaves nothing behind when deleted
// (checked by LeakSanitizer when the engine was built with it). Prints one line per check and
// exits 1 when any failed.

#include "Kestrune.h"
#include "KesSDLCore.h"
#include "KestrunePhysics2D.h"
#include "KestruneView.h"

#include <cmath>
#include <cstdio>
#include <map>

using namespace Kestrune;

// LeakSanitizer's on-demand check, present when the engine (and so this program) was linked
// with AddressSanitizer; null otherwise.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

int failures = 0;

void check(bool ok, const char *what) {
	std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
	if (!ok)
		failures++;
}

/// Counts the contact events of one pair by code.
class Contacts : public EventHandler {
public:
	Contacts(PhysicsScreen *screen, ScreenEntity *a, ScreenEntity *b) : a(a), b(b) {
		screen->addEventListener(this, PhysicsScreenEvent::EVENT_BEGIN_SHAPE_COLLISION);
		screen->addEventListener(this, PhysicsScreenEvent::EVENT_END_SHAPE_COLLISION);
	}
	void handleEvent(Event *event) override {
		auto *contact = static_cast<PhysicsScreenEvent *>(event);
		if ((contact->getFirstEntity() == a && contact->getSecondEntity() == b) ||
			(contact->getFirstEntity() == b && contact->getSecondEntity() == a))
			counts[event->getEventCode()]++;
	}
	ScreenEntity *a;
	ScreenEntity *b;
	std::map<int, int> counts;
};

ScreenEntity *box(double x, double y, double w, double h) {
	ScreenEntity *entity = new ScreenEntity();
	entity->width = w;
	entity->height = h;
	entity->setPosition(x, y);
	return entity;
}

void frames(Core *core, int n) {
	for (int i = 0; i < n; i++)
		core->Update();
}

} // namespace

int main() {
	KestruneView view;
	SDLCoreOptions options;
	options.width = 320;
	options.height = 240;
	options.frameRate = 1000; // the checks count steps, not seconds
	SDLCore *core = new SDLCore(&view, options);
	if (!CoreServices::getInstance()->getRenderer()) {
		delete core;
		return 1;
	}

	{
		// The screen owns the entities: no delete for any of them below.
		PhysicsScreen *screen = new PhysicsScreen();
		screen->ownsEntities = true;
		ScreenEntity *ground = box(160, 220, 300, 10);
		ScreenEntity *ball = box(160, 100, 12, 12);
		PhysicsBodyOptions still;
		still.isStatic = true;
		screen->addPhysicsChild(ground, still);
		PhysicsBodyOptions round;
		round.shape = PhysicsScreenEntity::ENTITY_CIRCLE;
		screen->addPhysicsChild(ball, round);
		Contacts contacts(screen, ground, ball);
		frames(core, 120);
		screen->setLinearVelocity(ball, Vector2(0, -250)); // off it goes
		frames(core, 20);
		check(contacts.counts[PhysicsScreenEvent::EVENT_BEGIN_SHAPE_COLLISION] == 1 &&
				contacts.counts[PhysicsScreenEvent::EVENT_END_SHAPE_COLLISION] == 1,
			"a ball that lands and leaves: one begin event and one end event");
		screen->removeAllHandlersForListener(&contacts);

		PhysicsBodyOptions paddleBody;
		paddleBody.kinematic = true;
		ScreenEntity *paddle = box(40, 150, 60, 8);
		screen->addPhysicsChild(paddle, paddleBody);
		screen->setLinearVelocity(paddle, Vector2(60, 0)); // screen units per second
		frames(core, 60);                                  // one second of steps
		check(std::fabs(paddle->getPosition().x - 99) < 0.01 && std::fabs(paddle->getPosition().y - 150) < 1e-6,
			"a kinematic paddle moves at its set velocity under gravity");

		ScreenEntity *crate = box(250, 40, 10, 10);
		screen->addPhysicsChild(crate, PhysicsBodyOptions());
		frames(core, 20);
		const bool falling = screen->getLinearVelocity(crate).y > 10;
		screen->setLinearVelocity(crate, Vector2(0, 0));
		const Vector2 stopped = screen->getLinearVelocity(crate);
		check(falling && stopped.x == 0 && stopped.y == 0, "a zero velocity stops a body");

		screen->rootEntity.addChild(box(10, 10, 4, 4)); // a plain entity as well
		delete screen;
	}
	// Checked while the window and the GL driver are still up: their memory is still reachable.
	if (__lsan_do_recoverable_leak_check)
		check(__lsan_do_recoverable_leak_check() == 0, "a screen that owns its entities leaks nothing when deleted");
	else
		std::printf("skipped: the leak check (the engine was built without AddressSanitizer)\n");

	delete core;
	std::printf("gameplay: %d failed\n", failures);
	return failures ? 1 : 0;
}
