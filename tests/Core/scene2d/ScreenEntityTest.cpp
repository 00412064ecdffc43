#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesEventHandler.h"
#include "KesInputEvent.h"
#include "KesScreen.h"
#include "KesScreenEntity.h"
#include "KesScreenManager.h"

#include "RecordingRenderer.h"
#include "TestCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Kestrune;

namespace {

/// One event a screen entity announced.
struct Heard {
	int code;
	double x;
	double y;
	int button;
	int ticks;
};

/// Listens on an entity for every pointer code and keeps what it heard.
class EventLog : public EventHandler {
public:
	explicit EventLog(ScreenEntity *entity) {
		for (int code = InputEvent::EVENT_MOUSEDOWN; code <= InputEvent::EVENT_MOUSEWHEEL_DOWN; code++)
			entity->addEventListener(this, code);
	}
	void handleEvent(Event *event) override {
		InputEvent *input = static_cast<InputEvent *>(event);
		heard.push_back({event->getEventCode(), input->position.x, input->position.y, input->buttonCode, input->ticks});
	}
	std::vector<int> codes() const {
		std::vector<int> result;
		for (const Heard &h : heard)
			result.push_back(h.code);
		return result;
	}
	std::vector<Heard> heard;
};

/// A screen entity that counts its handler calls.
class Probe : public ScreenEntity {
public:
	Probe(double x, double y, double w, double h) {
		setPosition(x, y);
		width = w;
		height = h;
		setHitbox(w, h);
		processInputEvents = true;
	}
	void onMouseDown(double x, double y) override {
		downs++;
		lastX = x;
		lastY = y;
	}
	void onKeyDown(KesKEY key, wchar_t charCode) override { keys.push_back({key, charCode}); }
	void onKeyUp(KesKEY key, wchar_t) override { keyUps.push_back(key); }
	void onGainFocus() override { gains++; }
	void onLoseFocus() override { losses++; }

	int downs = 0;
	double lastX = 0;
	double lastY = 0;
	std::vector<std::pair<KesKEY, wchar_t>> keys;
	std::vector<KesKEY> keyUps;
	int gains = 0;
	int losses = 0;
};

/// A test core with one screen; input goes in through the core's input object, as the host
/// hands it over, and reaches the screen through the services and the screen manager.
///
/// The screen's root is one unit wide in top-left mode, so its children sit half a unit left of
/// and above their positions (the same half unit in drawing and in hit testing). An entity at
/// (100, 50) of 40 × 20 therefore covers x 99.5..139.5 and y 49.5..69.5.
class ScreenInput : public ::testing::Test {
protected:
	void SetUp() override {
		core = std::make_unique<TestCore>();
		screen = std::make_unique<Screen>();
	}
	void TearDown() override {
		screen.reset();
		core.reset();
	}

	CoreInput *input() { return core->getInput(); }
	void moveTo(int x, int y) { input()->setMousePosition(x, y, core->getTicks()); }
	void press(int button = 0) { input()->setMouseButtonState(button, true, core->getTicks()); }
	void release(int button = 0) { input()->setMouseButtonState(button, false, core->getTicks()); }
	void clickAt(int x, int y) {
		moveTo(x, y);
		press();
		release();
	}

	std::unique_ptr<TestCore> core;
	std::unique_ptr<Screen> screen;
};

TEST_F(ScreenInput, HoverEntersMovesAndLeaves) {
	Probe box(100, 50, 40, 20);
	screen->addChild(&box);
	EventLog log(&box);

	core->setTicks(1000);
	moveTo(10, 10);   // outside: nothing
	moveTo(110, 55);  // enters
	core->setTicks(1016);
	moveTo(120, 60);  // moves inside
	moveTo(200, 60);  // leaves
	moveTo(210, 60);  // still outside: nothing
	EXPECT_EQ(log.codes(), (std::vector<int>{2, 3, 2, 4}));
	EXPECT_FALSE(box.mouseOver);
	ASSERT_EQ(log.heard.size(), 4u);
	// Positions are local to the drawn top-left corner (99.5, 49.5).
	EXPECT_NEAR(log.heard[0].x, 10.5, 1e-9);
	EXPECT_NEAR(log.heard[0].y, 5.5, 1e-9);
	EXPECT_EQ(log.heard[0].ticks, 1000);
	EXPECT_NEAR(log.heard[2].x, 20.5, 1e-9);
	EXPECT_EQ(log.heard[2].ticks, 1016);
	EXPECT_NEAR(log.heard[3].x, 100.5, 1e-9); // the point that left, in local units
}

TEST_F(ScreenInput, EntitiesIgnoreTheMouseUntilTheyProcessInputButTheirChildrenDoNot) {
	Probe parent(0, 0, 300, 300);
	parent.processInputEvents = false;
	Probe child(10, 10, 20, 20); // top-left at parent's top-left + (10, 10)
	parent.addChild(&child);
	screen->addChild(&parent);
	EventLog parentLog(&parent);
	EventLog childLog(&child);

	clickAt(15, 15);
	EXPECT_TRUE(parentLog.heard.empty());
	EXPECT_EQ(childLog.codes(), (std::vector<int>{2, 3, 0, 1}));
	ASSERT_EQ(childLog.heard.size(), 4u);
	EXPECT_NEAR(childLog.heard[2].x, 5.5, 1e-9);
	EXPECT_NEAR(childLog.heard[2].y, 5.5, 1e-9);
	EXPECT_EQ(child.downs, 1);

	// A disabled entity is not drawn, and neither it nor anything below it is hit.
	parent.processInputEvents = true;
	parent.enabled = false;
	childLog.heard.clear();
	clickAt(16, 16);
	EXPECT_TRUE(parentLog.heard.empty());
	EXPECT_TRUE(childLog.heard.empty());
}

TEST_F(ScreenInput, PressAndReleaseCarryTheButtonAndReleaseOutsideReachesEveryMissedEntity) {
	Probe a(100, 50, 40, 20);
	Probe b(300, 300, 10, 10);
	Probe deaf(0, 0, 10, 10);
	deaf.processInputEvents = false;
	screen->addChild(&a);
	screen->addChild(&b);
	screen->addChild(&deaf);
	EventLog logA(&a);
	EventLog logB(&b);
	EventLog logDeaf(&deaf);

	moveTo(110, 55);
	press(1);
	moveTo(500, 400); // leaves a
	release(1);
	EXPECT_EQ(logA.codes(), (std::vector<int>{2, 3, 0, 4, 6}));
	EXPECT_EQ(logA.heard[2].button, 1);
	EXPECT_EQ(logA.heard[4].button, 1);
	EXPECT_EQ(logB.codes(), (std::vector<int>{6})); // never pressed, still told
	EXPECT_TRUE(logDeaf.heard.empty());

	logA.heard.clear();
	logB.heard.clear();
	moveTo(305, 305);
	press(2);
	release(2);
	EXPECT_EQ(logB.codes(), (std::vector<int>{2, 3, 0, 1}));
	EXPECT_EQ(logB.heard[3].button, 2);
	EXPECT_EQ(logA.codes(), (std::vector<int>{6}));
}

TEST_F(ScreenInput, DoubleClickNeedsAnEarlierPressWithin400Milliseconds) {
	struct Case {
		unsigned int firstAt;
		unsigned int gap;
		std::vector<int> codes; // presses only
	} cases[] = {
		{5000, 399, {0, 0, 5}},
		{5000, 400, {0, 0}},
		{5000, 0, {0, 0, 5}},
		{100, 1000, {0, 0}}, // the first press of an entity is no double click, however early
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "first " << c.firstAt << " gap " << c.gap);
		Probe box(100, 50, 40, 20);
		screen->addChild(&box);
		EventLog log(&box);
		core->setTicks(c.firstAt);
		moveTo(110, 55);
		log.heard.clear();
		press();
		release();
		core->advanceTicks(c.gap);
		press(1);
		release(1);
		std::vector<int> presses;
		for (const Heard &h : log.heard) {
			if (h.code == 0 || h.code == 5)
				presses.push_back(h.code);
		}
		EXPECT_EQ(presses, c.codes);
		if (c.codes.size() == 3) {
			const Heard &dbl = log.heard.back().code == 5 ? log.heard.back() : log.heard[log.heard.size() - 2];
			EXPECT_EQ(dbl.code, 5);
			EXPECT_EQ(dbl.x, 110); // the raw screen point
			EXPECT_EQ(dbl.y, 55);
			EXPECT_EQ(dbl.button, 1);
			EXPECT_EQ(dbl.ticks, static_cast<int>(c.firstAt + c.gap));
		}
		screen->removeChild(&box);
	}
}

TEST_F(ScreenInput, OnlyTheTopmostOfOverlappingBlockingSiblingsHearsAPress) {
	Probe below(100, 100, 50, 50);
	Probe above(120, 120, 50, 50);
	below.blockMouseInput = true;
	above.blockMouseInput = true;
	screen->addChild(&below);
	screen->addChild(&above);

	moveTo(130, 130);
	press();
	EXPECT_EQ(above.downs, 1);
	EXPECT_EQ(below.downs, 0);
	moveTo(105, 105); // only below
	press();
	EXPECT_EQ(below.downs, 1);

	above.blockMouseInput = false; // a hit that does not block lets the press through
	moveTo(130, 130);
	press();
	EXPECT_EQ(above.downs, 2);
	EXPECT_EQ(below.downs, 2);

	above.blockMouseInput = true;
	screen->getRootEntity()->moveChildTop(&below); // below now covers above
	press();
	EXPECT_EQ(below.downs, 3);
	EXPECT_EQ(above.downs, 2);
}

TEST_F(ScreenInput, DraggedEntityFollowsTheMouseWithinItsLimits) {
	Probe handle(50, 50, 20, 20);
	screen->addChild(&handle);
	moveTo(60, 60);
	press();
	// Keep the grabbed spot under the mouse: the mouse point in the parent's space (the root's
	// drawn origin is half a unit up and left) minus the position.
	Vector2 grab(60.5 - 50, 60.5 - 50);
	handle.startDrag(grab.x, grab.y);
	moveTo(80, 70);
	EXPECT_NEAR(handle.position.x, 70, 1e-9);
	EXPECT_NEAR(handle.position.y, 60, 1e-9);

	handle.setDragLimits(Rectangle(0, 0, 100, 100));
	struct Case {
		int mouseX, mouseY;
		double x, y;
	} cases[] = {
		{5000, 5000, 100, 100},
		{-5000, 40, 0, 30},
		{60, -3000, 50, 0},
		{30, 30, 20, 20},
	};
	for (const Case &c : cases) {
		moveTo(c.mouseX, c.mouseY);
		EXPECT_NEAR(handle.position.x, c.x, 1e-9) << c.mouseX << ", " << c.mouseY;
		EXPECT_NEAR(handle.position.y, c.y, 1e-9) << c.mouseX << ", " << c.mouseY;
	}
	handle.clearDragLimits();
	handle.stopDrag();
	moveTo(500, 500);
	EXPECT_NEAR(handle.position.x, 20, 1e-9);
	// The moved entity is hit where it now is.
	moveTo(25, 25);
	press();
	EXPECT_EQ(handle.downs, 2);
}

TEST_F(ScreenInput, KeysReachEveryEntityWhateverItsFocusAndSwitches) {
	Probe a(0, 0, 10, 10);
	Probe b(0, 0, 10, 10);
	Probe grandchild(0, 0, 1, 1);
	b.enabled = false;
	b.processInputEvents = false;
	b.addChild(&grandchild);
	screen->addChild(&a);
	screen->addChild(&b);

	input()->setKeyState(KEY_w, L'w', true, 10);
	input()->setKeyState(KEY_w, L'w', false, 20);
	for (Probe *p : {&a, &b, &grandchild}) {
		ASSERT_EQ(p->keys.size(), 1u);
		EXPECT_EQ(p->keys[0].first, KEY_w);
		EXPECT_EQ(p->keys[0].second, L'w');
		EXPECT_EQ(p->keyUps, (std::vector<KesKEY>{KEY_w}));
	}
}

TEST_F(ScreenInput, FocusMovesCyclicallyToFocusableChildrenOnly) {
	ScreenEntity *root = screen->getRootEntity();
	Probe a(0, 0, 1, 1), b(0, 0, 1, 1), c(0, 0, 1, 1);
	a.focusable = true;
	c.focusable = true;
	screen->addChild(&a);
	screen->addChild(&b);
	screen->addChild(&c);
	CoreServices *services = CoreServices::getInstance();

	root->focusNextChild(); // nothing focused yet: nothing happens
	EXPECT_EQ(services->focusedChild, nullptr);

	root->focusChild(&a);
	EXPECT_EQ(services->focusedChild, &a);
	EXPECT_TRUE(a.hasFocus);
	EXPECT_EQ(a.gains, 1);

	root->focusNextChild(); // skips b, which is not focusable
	EXPECT_EQ(services->focusedChild, &c);
	EXPECT_FALSE(a.hasFocus);
	EXPECT_EQ(a.losses, 1);
	EXPECT_TRUE(c.hasFocus);
	root->focusNextChild(); // wraps round
	EXPECT_EQ(services->focusedChild, &a);

	c.focusable = false; // the only focusable child keeps focus
	root->focusNextChild();
	EXPECT_EQ(services->focusedChild, &a);
	EXPECT_EQ(a.gains, 2);

	{
		Probe passing(0, 0, 1, 1);
		root->focusChild(&passing);
		EXPECT_EQ(a.losses, 2);
	} // a focused entity that goes away takes the focus with it
	EXPECT_EQ(services->focusedChild, nullptr);
}

TEST_F(ScreenInput, WheelAndTouchesReachTheTree) {
	Probe box(100, 50, 40, 20);
	screen->addChild(&box);
	EventLog log(&box);
	moveTo(110, 55);
	log.heard.clear();
	input()->mouseWheelUp(5);
	input()->mouseWheelDown(6);
	EXPECT_EQ(log.codes(), (std::vector<int>{7, 8}));

	log.heard.clear();
	std::vector<TouchInfo> touches = {TouchInfo(3, Vector2(500, 500)), TouchInfo(4, Vector2(115, 60))};
	input()->touchesBegan(touches[1], touches, 7);
	EXPECT_TRUE(log.heard.empty()); // touches are not mouse presses unless the screen says so
	screen->touchesAsMouse = true;
	input()->touchesBegan(touches[1], touches, 8);
	EXPECT_EQ(log.codes(), (std::vector<int>{0}));
	EXPECT_EQ(log.heard[0].button, 0);
	EXPECT_EQ(log.heard[0].ticks, 8);
	EXPECT_NEAR(log.heard[0].x, 15.5, 1e-9);
}

TEST_F(ScreenInput, InputIgnoresTheScreenOffsetAndReachesDisabledScreens) {
	Probe box(100, 50, 40, 20);
	screen->addChild(&box);
	screen->setScreenOffset(1000, 1000);
	screen->enabled = false;
	clickAt(110, 55);
	EXPECT_EQ(box.downs, 1);
}

TEST_F(ScreenInput, ChildrenOfTopLeftEntitiesAreHitWhereTheyAreDrawn) {
	// Parent in top-left mode at (200, 100), 100 × 50; a centre-mode child at (10, 20)
	// is centred on the parent's top-left corner + (10, 20); a rotated child is hit on
	// its turned outline.
	Probe parent(200, 100, 100, 50);
	parent.processInputEvents = false;
	Probe centred(10, 20, 8, 8);
	centred.setPositionMode(ScreenEntity::POSITION_CENTER);
	Probe turned(50, 25, 40, 4); // thin bar centred at (250, 125) before turning
	turned.setPositionMode(ScreenEntity::POSITION_CENTER);
	turned.setRotation(90);
	parent.addChild(&centred);
	parent.addChild(&turned);
	screen->addChild(&parent);

	struct Case {
		int x, y;
		int centredDowns, turnedDowns;
	} cases[] = {
		{209, 119, 1, 0}, // centre of centred (drawn at 209.5, 119.5)
		{215, 119, 1, 0}, // outside centred's 8 × 8 box
		{249, 110, 1, 1}, // along the turned bar, which now runs vertically
		{265, 124, 1, 1}, // along the unturned bar: not hit any more
	};
	for (const Case &c : cases) {
		moveTo(c.x, c.y);
		press();
		EXPECT_EQ(centred.downs, c.centredDowns) << c.x << ", " << c.y;
		EXPECT_EQ(turned.downs, c.turnedDowns) << c.x << ", " << c.y;
	}
}

TEST(ScreenEntityTree, ReorderingAndCloning) {
	ScreenEntity parent;
	ScreenEntity a, b, c;
	parent.addChild(&a);
	parent.addChild(&b);
	parent.addChild(&c);
	auto order = [&]() {
		std::vector<Entity *> result;
		for (unsigned int i = 0; i < parent.getNumChildren(); i++)
			result.push_back(parent.getChildAtIndex(i));
		return result;
	};
	parent.moveChildTop(&c);    // already last
	parent.moveChildBottom(&a); // already first
	EXPECT_EQ(order(), (std::vector<Entity *>{&a, &b, &c}));
	parent.moveChildUp(&a);
	EXPECT_EQ(order(), (std::vector<Entity *>{&b, &a, &c}));
	parent.moveChildDown(&c);
	EXPECT_EQ(order(), (std::vector<Entity *>{&b, &c, &a}));
	parent.moveChildTop(&b);
	EXPECT_EQ(order(), (std::vector<Entity *>{&c, &a, &b}));
	parent.moveChildBottom(&b);
	EXPECT_EQ(order(), (std::vector<Entity *>{&b, &c, &a}));
	ScreenEntity stranger;
	parent.moveChildUp(&stranger);
	EXPECT_EQ(order(), (std::vector<Entity *>{&b, &c, &a}));

	ScreenEntity source;
	source.width = 30;
	source.height = 40;
	source.setHitbox(10, 12, -1, -2);
	source.setPositionMode(ScreenEntity::POSITION_CENTER);
	source.focusable = true;
	source.blockMouseInput = true;
	source.snapToPixels = true;
	source.processInputEvents = true;
	source.mouseOver = true;
	source.setDragLimits(Rectangle(1, 2, 3, 4));
	source.startDrag(1, 1);
	std::unique_ptr<Entity> copy(source.Clone(false, false));
	ScreenEntity *clone = dynamic_cast<ScreenEntity *>(copy.get());
	ASSERT_NE(clone, nullptr);
	EXPECT_EQ(clone->width, 30);
	EXPECT_EQ(clone->height, 40);
	EXPECT_EQ(clone->getHitbox().x, -1);
	EXPECT_EQ(clone->getHitbox().h, 12);
	EXPECT_EQ(clone->getPositionMode(), ScreenEntity::POSITION_CENTER);
	EXPECT_TRUE(clone->focusable && clone->blockMouseInput && clone->snapToPixels && clone->processInputEvents);
	EXPECT_FALSE(clone->mouseOver);
	EXPECT_FALSE(clone->isDragged);
	EXPECT_EQ(clone->dragLimits, nullptr);
	EXPECT_FALSE(clone->backfaceCulled);
	EXPECT_FALSE(clone->depthTest);
}

TEST(ScreenEntityTree, SnappingIsInheritedByAttachedSubtrees) {
	ScreenEntity snapped;
	snapped.setDefaultScreenOptions(true);
	ScreenEntity child, grandchild;
	child.addChild(&grandchild);
	snapped.addChild(&child);
	EXPECT_TRUE(child.snapToPixels);
	EXPECT_TRUE(grandchild.snapToPixels);
}

TEST(ScreenEntityMatrix, PositionModesAndSnapping) {
	struct Case {
		int mode;
		bool snap;
		double x, y, w, h, sx;
		double tx, ty;
	} cases[] = {
		{ScreenEntity::POSITION_TOPLEFT, false, 10, 20, 100, 50, 1, 60, 45},
		{ScreenEntity::POSITION_TOPLEFT, false, 10, 20, 7, 5, 2, 16, 22}, // floor(3.5) × 2, floor(2.5)
		{ScreenEntity::POSITION_CENTER, false, 10.4, 20.6, 5, 5, 1, 10.4, 20.6},
		{ScreenEntity::POSITION_CENTER, true, 10.4, 20.6, 5, 5, 1, 10, 21},
		{ScreenEntity::POSITION_CENTER, true, -10.5, -0.4, 5, 5, 1, -10, 0},
		{7, false, 10, 20, 100, 50, 1, 0, 0},
	};
	for (const Case &c : cases) {
		ScreenEntity e;
		e.setPositionMode(c.mode);
		e.snapToPixels = c.snap;
		e.setPosition(c.x, c.y);
		e.width = c.w;
		e.height = c.h;
		e.setScale(c.sx, 1);
		e.rebuildTransformMatrix();
		EXPECT_NEAR(e.getTransformMatrix().m[3][0], c.tx, 1e-9) << "mode " << c.mode << " x " << c.x;
		EXPECT_NEAR(e.getTransformMatrix().m[3][1], c.ty, 1e-9) << "mode " << c.mode << " y " << c.y;
	}
}

} // namespace
