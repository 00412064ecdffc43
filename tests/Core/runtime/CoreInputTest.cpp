/*
 * Drives CoreInput's key, mouse, touch and joystick setters and checks two things: what each
 * setter stores, and what it dispatches. InputRecorder subscribes to chosen event codes on the
 * fixture's CoreInput. For each InputEvent it handles, it appends a Seen snapshot of the event's
 * fields. The snapshot also holds the input's live left-button and key state at that moment, so
 * the tests can tell whether the store happens before or after listeners run. Each test subscribes
 * with listenTo, calls setters, then compares codes() and the recorded fields.
 */
#include "Kestrune.h"
#include "KesCoreInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Kestrune;

namespace {

/// A copy of what a listener saw: the event object itself is deleted after dispatch.
struct Seen {
	int code;
	int buttonCode;
	double x, y;
	int keyCode;
	wchar_t character;
	int ticks;
	std::vector<TouchInfo> touchList;
	TouchInfo touchPoint;
	unsigned int deviceId;
	float axisValue;
	unsigned int buttonIndex;
	unsigned int axisIndex;
	unsigned int joystickSlot;
	bool leftButtonWhileHandling;
	bool keyStateWhileHandling;
};

class InputRecorder : public EventHandler {
public:
	explicit InputRecorder(CoreInput *input) : input(input) {}
	void listenTo(std::initializer_list<int> codes) {
		for (int code : codes) {
			input->addEventListener(this, code);
		}
	}
	void handleEvent(Event *event) override {
		// These are ASSERTs inside a void function, so a failure returns from handleEvent without
		// recording anything. Later size and code checks in the test then fail as well.
		ASSERT_EQ(input, event->getDispatcher());
		ASSERT_EQ(String("InputEvent"), event->getEventType());
		InputEvent *e = static_cast<InputEvent *>(event);
		// The last two fields read CoreInput at handling time rather than from the event. For
		// mouse events the key queried is the event's keyCode, which for a default InputEvent is
		// KEY_UNKNOWN.
		seen.push_back(Seen{e->getEventCode(), e->buttonCode, e->position.x, e->position.y,
			static_cast<int>(e->keyCode), e->character, e->ticks, e->touchList, e->touchPoint,
			e->deviceId, e->axisValue, e->buttonIndex, e->axisIndex, e->joystickSlot,
			input->getMouseButtonState(0), input->getKeyState(e->keyCode)});
	}
	// Codes in dispatch order, for comparing whole sequences against literal vectors.
	std::vector<int> codes() const {
		std::vector<int> out;
		for (const Seen &s : seen) {
			out.push_back(s.code);
		}
		return out;
	}
	CoreInput *input;
	std::vector<Seen> seen;
};

class CoreInputTest : public testing::Test {
protected:
	CoreInput input;
	// Declared after input so that &input points to a member that is already constructed when the
	// recorder is built.
	InputRecorder rec{&input};
};

TEST_F(CoreInputTest, StartsCleared) {
	EXPECT_FALSE(input.getKeyState(KEY_a));
	EXPECT_FALSE(input.getMouseButtonState(0));
	EXPECT_EQ(Vector2(0, 0), input.getMousePosition());
	EXPECT_EQ(Vector2(0, 0), input.getMouseDelta());
	EXPECT_EQ(0u, input.getNumJoysticks());
	EXPECT_FALSE(input.simulateTouchWithMouse);

	InputEvent plain;
	EXPECT_EQ(String("InputEvent"), plain.getEventType());
	EXPECT_EQ(0, plain.buttonCode);
	EXPECT_EQ(KEY_UNKNOWN, plain.keyCode);
	EXPECT_TRUE(plain.touchList.empty());
	EXPECT_EQ(0u, plain.joystickSlot);
}

TEST_F(CoreInputTest, KeyPressAndReleaseStoreAndDispatch) {
	rec.listenTo({InputEvent::EVENT_KEYDOWN, InputEvent::EVENT_KEYUP});
	input.setKeyState(KEY_w, L'w', true, 1000);
	EXPECT_TRUE(input.getKeyState(KEY_w));
	input.setKeyState(KEY_w, L'w', false, 1016);
	EXPECT_FALSE(input.getKeyState(KEY_w));

	// KEYDOWN arrives as 13 and KEYUP as 14. That mapping is what later tests rely on when they
	// subscribe with raw numbers.
	ASSERT_EQ((std::vector<int>{13, 14}), rec.codes());
	EXPECT_EQ(119, rec.seen[0].keyCode);
	EXPECT_EQ(L'w', rec.seen[0].character);
	EXPECT_EQ(1000, rec.seen[0].ticks);
	// Keys are stored before dispatch, so the down listener already sees true and the up listener
	// already sees false.
	EXPECT_TRUE(rec.seen[0].keyStateWhileHandling); // stored before dispatch
	EXPECT_EQ(1016, rec.seen[1].ticks);
	EXPECT_FALSE(rec.seen[1].keyStateWhileHandling);
}

TEST_F(CoreInputTest, KeyCodesOutsideTableAreDispatchedButNotStored) {
	rec.listenTo({InputEvent::EVENT_KEYDOWN});
	// Each value is out of range: two above KEY_LAST and one negative. All three are still
	// dispatched with their raw keyCode, but getKeyState reports false for them.
	const int codes[] = {600, 512, -1};
	for (int code : codes) {
		input.setKeyState(static_cast<KesKEY>(code), 0, true, 5);
		EXPECT_FALSE(input.getKeyState(static_cast<KesKEY>(code))) << code;
	}
	ASSERT_EQ(3u, rec.seen.size());
	EXPECT_EQ(600, rec.seen[0].keyCode);
	EXPECT_EQ(-1, rec.seen[2].keyCode);
	// The highest stored value still works, and nothing spilled into the mouse table.
	input.setKeyState(KEY_LAST, 0, true, 5);
	// KEY_LAST is the top accepted value. The mouse loop checks that storing it left buttons 0 to
	// 2 false.
	EXPECT_TRUE(input.getKeyState(KEY_LAST));
	for (int b = 0; b < 3; b++) {
		EXPECT_FALSE(input.getMouseButtonState(b));
	}
}

TEST_F(CoreInputTest, MouseButtonListenersSeeStateBeforeThePress) {
	rec.listenTo({InputEvent::EVENT_MOUSEDOWN, InputEvent::EVENT_MOUSEUP});
	input.setMousePosition(120, 45, 10);
	input.setMouseButtonState(0, true, 20);
	EXPECT_TRUE(input.getMouseButtonState(0));
	input.setMouseButtonState(0, false, 30);
	EXPECT_FALSE(input.getMouseButtonState(0));

	ASSERT_EQ((std::vector<int>{0, 1}), rec.codes());
	// Mouse buttons are the reverse of keys: listeners run before the store. The down handler
	// still sees the button up, and the up handler still sees it held.
	EXPECT_FALSE(rec.seen[0].leftButtonWhileHandling);
	EXPECT_TRUE(rec.seen[1].leftButtonWhileHandling);
	EXPECT_EQ(0, rec.seen[0].buttonCode);
	EXPECT_DOUBLE_EQ(120.0, rec.seen[0].x);
	EXPECT_DOUBLE_EQ(45.0, rec.seen[0].y);
	EXPECT_EQ(20, rec.seen[0].ticks);
	EXPECT_EQ(30, rec.seen[1].ticks);
}

TEST_F(CoreInputTest, MouseButtonCodesAreSeparateAndOutOfRangeIsNotStored) {
	rec.listenTo({InputEvent::EVENT_MOUSEDOWN});
	input.setMouseButtonState(1, true, 0);
	input.setMouseButtonState(2, true, 0);
	EXPECT_FALSE(input.getMouseButtonState(0));
	EXPECT_TRUE(input.getMouseButtonState(1));
	EXPECT_TRUE(input.getMouseButtonState(2));
	input.setMouseButtonState(7, true, 0);
	input.setMouseButtonState(-3, true, 0);
	// Buttons 7 and -3 are rejected by the store but still dispatched. That gives 4 events in
	// total, and the third carries buttonCode 7.
	EXPECT_FALSE(input.getMouseButtonState(7));
	EXPECT_FALSE(input.getMouseButtonState(-3));
	ASSERT_EQ(4u, rec.seen.size());
	EXPECT_EQ(7, rec.seen[2].buttonCode);
}

TEST_F(CoreInputTest, MouseMoveWheelAndDelta) {
	rec.listenTo({InputEvent::EVENT_MOUSEMOVE, InputEvent::EVENT_MOUSEWHEEL_UP,
		InputEvent::EVENT_MOUSEWHEEL_DOWN});
	input.setDeltaPosition(-4, 9);
	EXPECT_TRUE(rec.seen.empty()); // the delta is stored only
	// setDeltaPosition only stores the delta. It dispatches nothing, and the later position change
	// at 157 leaves the delta untouched.
	EXPECT_EQ(Vector2(-4, 9), input.getMouseDelta());

	input.setMousePosition(300, 200, 50);
	EXPECT_EQ(Vector2(300, 200), input.getMousePosition());
	input.mouseWheelUp(60);
	input.mouseWheelDown(70);
	// Move is code 2, wheel up 7 and wheel down 8. The wheel events carry the last stored position
	// and their own ticks.
	ASSERT_EQ((std::vector<int>{2, 7, 8}), rec.codes());
	for (const Seen &s : rec.seen) {
		EXPECT_DOUBLE_EQ(300.0, s.x);
		EXPECT_DOUBLE_EQ(200.0, s.y);
	}
	EXPECT_EQ(50, rec.seen[0].ticks);
	EXPECT_EQ(70, rec.seen[2].ticks);
	EXPECT_EQ(Vector2(-4, 9), input.getMouseDelta());
}

TEST_F(CoreInputTest, ClearInputResetsFlagsWithoutEvents) {
	input.setKeyState(KEY_d, L'd', true, 0);
	input.setMouseButtonState(1, true, 0);
	input.setMousePosition(5, 6, 0);
	input.setDeltaPosition(1, 2);
	input.addJoystick(3);
	input.joystickButtonDown(4, 3);
	// Subscribing after the setup calls means only events raised by clearInput could be recorded,
	// and it raises none.
	rec.listenTo({0, 1, 2, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22});

	input.clearInput();
	EXPECT_TRUE(rec.seen.empty());
	EXPECT_FALSE(input.getKeyState(KEY_d));
	EXPECT_FALSE(input.getMouseButtonState(1));
	// clearInput drops held keys and mouse buttons but keeps position, delta, joysticks and
	// joystick button states.
	EXPECT_EQ(Vector2(5, 6), input.getMousePosition());
	EXPECT_EQ(Vector2(1, 2), input.getMouseDelta());
	ASSERT_EQ(1u, input.getNumJoysticks());
	EXPECT_TRUE(input.getJoystickInfoByIndex(0)->buttonStates[4]);
}

TEST_F(CoreInputTest, TouchFromMouseFollowsEachMouseEvent) {
	rec.listenTo({0, 1, 2, 20, 21, 22});
	input.simulateTouchWithMouse = true;
	input.setMousePosition(10, 20, 1); // button up: no touch
	input.setMouseButtonState(0, true, 2);
	input.setMousePosition(15, 25, 3);
	input.setMouseButtonState(0, false, 4);
	input.setMouseButtonState(1, true, 5); // right and other buttons: no touch
	input.setMouseButtonState(1, false, 6);
	input.setMouseButtonState(2, true, 7);
	input.setMousePosition(30, 40, 8); // left button not held: no touch

	// Trace with mouse simulation on. Move at (10,20) gives 2. Left down gives 0 then touch begin
	// 20 at the stored (10,20). Move to (15,25) gives 2 then touch move 21. Left up gives 1 then
	// touch end 22. Buttons 1 and 2 and the final move give 0, 1, 0, 2 with no touch. Each touch
	// event follows its mouse event.
	EXPECT_EQ((std::vector<int>{2, 0, 20, 2, 21, 1, 22, 0, 1, 0, 2}), rec.codes());
	struct Expect {
		size_t index;
		double x, y;
		int ticks;
	};
	// Each entry is an index into rec.seen plus the position and ticks its simulated touch must
	// carry: 2 is the begin, 4 the move, 6 the end.
	const Expect touches[] = {{2, 10, 20, 2}, {4, 15, 25, 3}, {6, 15, 25, 4}};
	for (const Expect &t : touches) {
		const Seen &s = rec.seen[t.index];
		EXPECT_EQ(0, s.touchPoint.touchId) << t.index;
		EXPECT_DOUBLE_EQ(t.x, s.touchPoint.location.x) << t.index;
		EXPECT_DOUBLE_EQ(t.y, s.touchPoint.location.y) << t.index;
		ASSERT_EQ(1u, s.touchList.size()) << t.index;
		EXPECT_EQ(s.touchPoint.location, s.touchList[0].location) << t.index;
		EXPECT_EQ(t.ticks, s.ticks) << t.index;
	}
	// The touch event follows the button's store.
	EXPECT_TRUE(rec.seen[2].leftButtonWhileHandling);
	// The end event at index 6 is dispatched after the release is stored, so it sees the button
	// up, just as the begin at index 2 sees it held.
	EXPECT_FALSE(rec.seen[6].leftButtonWhileHandling);
}

TEST_F(CoreInputTest, TouchOperationsCarryPointListAndTicks) {
	rec.listenTo({20, 21, 22});
	std::vector<TouchInfo> touches = {TouchInfo(4, Vector2(1, 2)), TouchInfo(9, Vector2(3, 4))};
	// The touch point is given separately from the list. Here the point is the second entry, and
	// the listener gets both the point and the full two-entry list.
	input.touchesBegan(touches[1], touches, 100);
	input.touchesMoved(touches[0], touches, 110);
	// The end event carries whatever list is passed: here a single entry, touch 4. The point
	// itself is touch 9.
	input.touchesEnded(touches[1], std::vector<TouchInfo>(1, touches[0]), 120);
	ASSERT_EQ((std::vector<int>{20, 21, 22}), rec.codes());
	EXPECT_EQ(9, rec.seen[0].touchPoint.touchId);
	EXPECT_EQ(Vector2(3, 4), rec.seen[0].touchPoint.location);
	EXPECT_EQ(2u, rec.seen[0].touchList.size());
	EXPECT_EQ(4, rec.seen[1].touchPoint.touchId);
	EXPECT_EQ(110, rec.seen[1].ticks);
	ASSERT_EQ(1u, rec.seen[2].touchList.size());
	EXPECT_EQ(4, rec.seen[2].touchList[0].touchId);
	EXPECT_EQ(120, rec.seen[2].ticks);
	EXPECT_FALSE(input.getMouseButtonState(0)); // touches do not touch the mouse state
}

TEST_F(CoreInputTest, JoystickAddRemoveKeepsSlotsRight) {
	rec.listenTo({15, 16, 17, 18, 19});
	input.addJoystick(7);
	input.addJoystick(9);
	ASSERT_EQ(2u, input.getNumJoysticks());
	EXPECT_EQ(1u, input.getJoystickInfoByIndex(1)->slot);

	input.removeJoystick(7);
	ASSERT_EQ(1u, input.getNumJoysticks());
	input.joystickAxisMoved(3, -0.5f, 9);

	// Add is 18, remove 19 and axis 17. The remove event reports the removed device's old slot 0.
	// Device 9 then reports slot 0 for its axis event, because removal shifted it down.
	ASSERT_EQ((std::vector<int>{18, 18, 19, 17}), rec.codes());
	EXPECT_EQ(7u, rec.seen[0].deviceId);
	EXPECT_EQ(0u, rec.seen[0].joystickSlot);
	EXPECT_EQ(9u, rec.seen[1].deviceId);
	EXPECT_EQ(1u, rec.seen[1].joystickSlot);
	EXPECT_EQ(7u, rec.seen[2].deviceId);
	EXPECT_EQ(0u, rec.seen[2].joystickSlot);
	EXPECT_EQ(9u, rec.seen[3].deviceId);
	EXPECT_EQ(0u, rec.seen[3].joystickSlot);
	EXPECT_EQ(3u, rec.seen[3].axisIndex);
	EXPECT_FLOAT_EQ(-0.5f, rec.seen[3].axisValue);

	JoystickInfo *pad = input.getJoystickInfoByID(9);
	ASSERT_NE(nullptr, pad);
	EXPECT_EQ(pad, input.getJoystickInfoByIndex(0));
	EXPECT_EQ(0u, pad->slot);
	EXPECT_FLOAT_EQ(-0.5f, pad->axisValues[3]);
	// Axes that were never moved stay at 0.
	EXPECT_FLOAT_EQ(0.0f, pad->axisValues[2]);
	EXPECT_EQ(nullptr, input.getJoystickInfoByID(7));
	EXPECT_EQ(nullptr, input.getJoystickInfoByIndex(1));
}

TEST_F(CoreInputTest, JoystickButtonsAndDuplicateIds) {
	rec.listenTo({15, 16, 18, 19});
	input.addJoystick(5);
	// Two records with id 5 now exist, in slots 0 and 1.
	input.addJoystick(5); // ids are not checked for duplicates
	ASSERT_EQ(2u, input.getNumJoysticks());

	input.joystickButtonDown(63, 5);
	EXPECT_TRUE(input.getJoystickInfoByIndex(0)->buttonStates[63]);
	// Button events reach only the first record whose id matches; the second record in slot 1 is
	// untouched.
	EXPECT_FALSE(input.getJoystickInfoByIndex(1)->buttonStates[63]);
	input.joystickButtonUp(63, 5);
	EXPECT_FALSE(input.getJoystickInfoByIndex(0)->buttonStates[63]);

	input.removeJoystick(5); // the first record only
	ASSERT_EQ(1u, input.getNumJoysticks());

	ASSERT_EQ((std::vector<int>{18, 18, 15, 16, 19}), rec.codes());
	EXPECT_EQ(63u, rec.seen[2].buttonIndex);
	EXPECT_EQ(0u, rec.seen[2].joystickSlot);
	EXPECT_EQ(5u, rec.seen[3].deviceId);
	// The remove event at index 4 is for the record that was in slot 0, the first of the two
	// matches.
	EXPECT_EQ(0u, rec.seen[4].joystickSlot);
}

TEST_F(CoreInputTest, UnknownDevicesAndOutOfRangeIndicesDispatchNothing) {
	rec.listenTo({15, 16, 17, 18, 19});
	// Device 42 was never added. Axis, button and remove calls for it all dispatch nothing, and
	// the remove does not fail.
	input.joystickAxisMoved(0, 1.0f, 42);
	input.joystickButtonDown(0, 42);
	input.joystickButtonUp(0, 42);
	input.removeJoystick(42);
	EXPECT_TRUE(rec.seen.empty());

	input.addJoystick(1);
	rec.seen.clear();
	// The checks at 306 to 313 show axes 0 to 31 are accepted, 32 and above are not, and buttons
	// stop before 64. Rejected indices store and dispatch nothing.
	input.joystickAxisMoved(32, 1.0f, 1);
	input.joystickAxisMoved(4000000000u, 1.0f, 1);
	input.joystickButtonDown(64, 1);
	input.joystickButtonUp(1000, 1);
	EXPECT_TRUE(rec.seen.empty());
	input.joystickAxisMoved(31, 0.25f, 1);
	EXPECT_EQ((std::vector<int>{17}), rec.codes());
	EXPECT_FLOAT_EQ(0.25f, input.getJoystickInfoByID(1)->axisValues[31]);
}

TEST_F(CoreInputTest, ListenerAddedForInputCodeHearsOnlyThatCode) {
	rec.listenTo({InputEvent::EVENT_KEYUP});
	input.setKeyState(KEY_SPACE, L' ', true, 0);
	input.setMouseButtonState(0, true, 0);
	input.setKeyState(KEY_SPACE, L' ', false, 0);
	// Only KEYUP was subscribed, so the key down and the mouse press reach no handler on this
	// recorder.
	EXPECT_EQ((std::vector<int>{14}), rec.codes());
	EXPECT_EQ(32, rec.seen[0].keyCode);
}

} // namespace
