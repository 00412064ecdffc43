#pragma once

// A physics screen driven frame by frame through the real loop: a test core whose clock the
// test moves, a recording renderer as the services' renderer (so the screen manager draws, and
// so updates, the screen), and entities owned by the fixture. Contact events are recorded by a
// listener registered for codes 0 and 1.

#include "RecordingRenderer.h"
#include "TestCore.h"

#include "KestrunePhysics2D.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace KesTest {

/// One recorded contact event (the fields a listener may copy).
struct ContactRecord {
	int code;
	int frame;
	Kestrune::ScreenEntity *first;
	Kestrune::ScreenEntity *second;
	double normalImpulse;
	double tangentImpulse;
	Kestrune::Vector2 worldPoint;
	bool joinedDuringDispatch; ///< testEntityCollision of the two entities while dispatching.
	bool involves(const Kestrune::ScreenEntity *a, const Kestrune::ScreenEntity *b) const {
		return (first == a && second == b) || (first == b && second == a);
	}
};

class ContactLog : public Kestrune::EventHandler {
public:
	explicit ContactLog(Kestrune::PhysicsScreen *screen) : screen(screen) {
		screen->addEventListener(this, Kestrune::PhysicsScreenEvent::EVENT_NEW_SHAPE_COLLISION);
		screen->addEventListener(this, Kestrune::PhysicsScreenEvent::EVENT_END_SHAPE_COLLISION);
	}
	~ContactLog() override { screen->removeAllHandlersForListener(this); }

	void handleEvent(Kestrune::Event *event) override {
		auto *e = static_cast<Kestrune::PhysicsScreenEvent *>(event);
		records.push_back({event->getEventCode(), frame, e->getFirstEntity(), e->getSecondEntity(), e->normalImpulse,
			e->tangentImpulse, e->worldPoint, screen->testEntityCollision(e->getFirstEntity(), e->getSecondEntity())});
	}

	/// Records of the pair (either order), optionally with one code only.
	std::vector<ContactRecord> between(const Kestrune::ScreenEntity *a, const Kestrune::ScreenEntity *b, int code = -1) const {
		std::vector<ContactRecord> out;
		for (const ContactRecord &r : records)
			if (r.involves(a, b) && (code < 0 || r.code == code))
				out.push_back(r);
		return out;
	}

	Kestrune::PhysicsScreen *screen; ///< Not owned.
	std::vector<ContactRecord> records;
	int frame = 0;
};

class PhysicsTest : public ::testing::Test {
protected:
	void SetUp() override {
		core = std::make_unique<Kestrune::TestCore>();
		Kestrune::CoreServices::getInstance()->setRenderer(&renderer);
	}

	void TearDown() override {
		contacts.reset();
		screen.reset();
		entities.clear();
		core.reset();
	}

	/// The screen under test; takes the services' renderer, so the loop draws it.
	template <class... Args> Kestrune::PhysicsScreen *makeScreen(Args... args) {
		// The previous screen and its log go first (the log unregisters from its screen).
		contacts.reset();
		screen.reset();
		screen = std::make_unique<Kestrune::PhysicsScreen>(args...);
		contacts = std::make_unique<ContactLog>(screen.get());
		return screen.get();
	}

	/// A screen entity (owned by the fixture) of that size at (x, y).
	Kestrune::ScreenEntity *entity(double x, double y, double w, double h) {
		entities.push_back(std::make_unique<Kestrune::ScreenEntity>());
		Kestrune::ScreenEntity *e = entities.back().get();
		e->width = w;
		e->height = h;
		e->setPosition(x, y);
		return e;
	}

	/// One frame of the real loop: the clock moves 16 ms, the core updates the services, which
	/// draw every screen (the physics screen steps its world in its Update).
	void frame() {
		contacts->frame++;
		core->advanceTicks(16);
		core->Update();
		renderer.clearCalls();
	}
	void frames(int n) {
		for (int i = 0; i < n; i++)
			frame();
	}

	RecordingRenderer renderer;
	std::unique_ptr<Kestrune::TestCore> core;
	std::vector<std::unique_ptr<Kestrune::ScreenEntity>> entities;
	std::unique_ptr<Kestrune::PhysicsScreen> screen;
	std::unique_ptr<ContactLog> contacts;
};

} // namespace KesTest
