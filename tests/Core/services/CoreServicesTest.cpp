/*
 * Tests the CoreServices singleton and the per-frame work it does for a core. getInstance creates
 * the services once, setInstance replaces them, and deleting the current instance clears it, so
 * the next call builds a new one; a TestCore joins the existing instance and deletes it on
 * destruction. The services re-dispatch input from CoreInput as separate copies with themselves as
 * dispatcher, ahead of direct listeners. Each frame updates only the modules that ask for it, then
 * timers, then tween completions, and clears the screen only when a renderer is set and its clear
 * flag is on.
 */
#include "GLTestContext.h"
#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesInputEvent.h"
#include "KesModule.h"
#include "KesOpenGLRenderer.h"
#include "KesTimer.h"
#include "KesTimerManager.h"
#include "KesTween.h"
#include "TestCore.h"

#include <epoxy/gl.h>
#include "LogLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Kestrune;

namespace {

size_t countOccurrences(const std::string &text, const std::string &part) {
	size_t count = 0;
	// The search resumes one character after each match, so overlapping matches count: "aa" in
	// "aaa" gives 2.
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
		count++;
	}
	return count;
}

// Keeps a copy of every InputEvent it hears, with the event's address and dispatcher.
class InputRecorder : public EventHandler {
public:
	void handleEvent(Event *event) override {
		InputEvent *input = static_cast<InputEvent *>(event);
		// Copies the event by value so its fields stay readable after dispatch, and keeps the
		// address apart to tell the services' copy from CoreInput's event.
		seen.push_back(*input);
		addresses.push_back(event);
		if (hook) {
			hook(event);
		}
	}
	std::vector<InputEvent> seen;
	std::vector<Event *> addresses;
	std::function<void(Event *)> hook;
};

class RecordingModule : public KestruneModule {
public:
	RecordingModule(bool wantsUpdate, std::vector<std::string> *log, const char *name)
		: log(log), name(name) {
		// _requiresUpdate decides whether the services call Update on the module each frame, as
		// OnlyUpdatingModulesAreUpdatedEachFrame checks.
		_requiresUpdate = wantsUpdate;
	}
	void Update(double elapsed) override {
		// Records the elapsed time and appends the module's name to a shared log, so tests can
		// check both timing and order.
		elapsedSeen.push_back(elapsed);
		log->push_back(name);
		if (onUpdate) {
			onUpdate();
		}
	}
	std::vector<double> elapsedSeen;
	std::vector<std::string> *log;
	std::string name;
	std::function<void()> onUpdate;
};

TEST(CoreServicesSingleton, CreatedOnceAndReplaceable) {
	KesTest::LogLevel progressLines(Kestrune::Logger::LEVEL_INFO); // reads info lines
	testing::internal::CaptureStderr();
	CoreServices *first = CoreServices::getInstance();
	CoreServices *again = CoreServices::getInstance();
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(first, again);
	// Two getInstance calls log the creation line only once.
	EXPECT_EQ(countOccurrences(log, "Creating new core services instance...\n"), 1u);
	EXPECT_FALSE(first->drawScreensFirst);
	EXPECT_EQ(first->getCore(), nullptr);
	EXPECT_NE(first->getConfig(), nullptr);
	EXPECT_NE(first->getTimerManager(), nullptr);
	EXPECT_NE(first->getTweenManager(), nullptr);
	EXPECT_NE(first->getResourceManager(), nullptr);

	// A CoreServices made with new is not the singleton until setInstance, which logs the override
	// line.
	CoreServices *other = new CoreServices();
	testing::internal::CaptureStderr();
	CoreServices::setInstance(other);
	log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(log, "kestrune: info: Overriding core instance...\n");
	EXPECT_EQ(CoreServices::getInstance(), other);

	delete first; // not the singleton: leaves it alone
	EXPECT_EQ(CoreServices::getInstance(), other);
	delete other; // the singleton: clears it
	testing::internal::CaptureStderr();
	// The singleton is gone, so getInstance builds a new one and logs creation again; deleting it
	// lets later tests start fresh.
	CoreServices *fresh = CoreServices::getInstance();
	log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(countOccurrences(log, "Creating new core services instance...\n"), 1u);
	delete fresh;
}

TEST(CoreServicesSingleton, CoreJoinsTheSingletonAndDeletesIt) {
	KesTest::LogLevel progressLines(Kestrune::Logger::LEVEL_INFO); // reads info lines
	CoreServices *existing = CoreServices::getInstance();
	{
		TestCore core;
		EXPECT_EQ(core.getServices(), existing);
		// The core takes the current instance instead of making its own and registers itself as
		// that instance's core.
		EXPECT_EQ(existing->getCore(), &core);
	}
	// The core deleted the services; the next call makes new ones.
	testing::internal::CaptureStderr();
	CoreServices *fresh = CoreServices::getInstance();
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(countOccurrences(log, "Creating new core services instance...\n"), 1u);
	delete fresh;
}

TEST(CoreServicesSingleton, RenderMutexIsOneMutexReleasedAfterEachFrame) {
	TestCore core;
	CoreMutex *mutex = CoreServices::getRenderMutex();
	ASSERT_NE(mutex, nullptr);
	// getRenderMutex is static and gives the same mutex on every call.
	EXPECT_EQ(CoreServices::getRenderMutex(), mutex);
	core.setTicks(16);
	core.Update();
	// After a frame the render mutex is free again, so tryLockMutex succeeds; unlocking leaves it
	// free for later tests.
	ASSERT_TRUE(core.tryLockMutex(mutex));
	core.unlockMutex(mutex);
}

// Each input operation, the code it dispatches, and what the services' copy must carry.
TEST(CoreServicesInput, ReannouncesEveryInputEventAsACopy) {
	TestCore core;
	CoreServices *services = core.getServices();
	CoreInput *input = core.getInput();
	InputRecorder fromServices;
	for (int code : {0, 1, 2, 7, 8, 13, 14, 20, 21, 22}) {
		services->addEventListener(&fromServices, code);
	}
	InputRecorder fromInput;
	for (int code : {0, 1, 2, 7, 8, 13, 14, 20, 21, 22}) {
		input->addEventListener(&fromInput, code);
	}

	input->setMousePosition(40, 30, 100);                    // 2
	input->setMouseButtonState(1, true, 101);                 // 0
	input->setMouseButtonState(1, false, 102);                // 1
	input->mouseWheelUp(103);                                 // 7
	input->mouseWheelDown(104);                               // 8
	input->setKeyState(KEY_w, L'W', true, 105);               // 13
	input->setKeyState(KEY_w, L'W', false, 106);              // 14
	std::vector<TouchInfo> touches = {TouchInfo(3, Vector2(5, 6)), TouchInfo(4, Vector2(7, 8))};
	input->touchesBegan(touches[0], touches, 107);            // 20
	input->touchesMoved(touches[1], touches, 108);            // 21
	input->touchesEnded(touches[0], touches, 109);            // 22

	// Dispatch order follows the calls above, so the first recorded event has code 2 from
	// setMousePosition.
	const int expectedCodes[] = {2, 0, 1, 7, 8, 13, 14, 20, 21, 22};
	ASSERT_EQ(fromServices.seen.size(), 10u);
	ASSERT_EQ(fromInput.seen.size(), 10u);
	for (size_t i = 0; i < 10; i++) {
		const InputEvent &copy = fromServices.seen[i];
		SCOPED_TRACE(i);
		EXPECT_EQ(copy.getEventCode(), expectedCodes[i]);
		EXPECT_EQ(copy.getDispatcher(), services);
		// The services dispatch a new event object rather than passing on CoreInput's own.
		EXPECT_NE(fromServices.addresses[i], fromInput.addresses[i]); // a separate event
		EXPECT_EQ(copy.getEventType(), String("InputEvent"));
		// Ticks 100 to 109 were passed in call order, so event i carries 100 + i.
		EXPECT_EQ(copy.ticks, 100 + (int)i);
	}
	// Mouse events carry the position and the button.
	EXPECT_EQ(fromServices.seen[0].position.x, 40);
	EXPECT_EQ(fromServices.seen[0].position.y, 30);
	EXPECT_EQ(fromServices.seen[1].buttonCode, 1);
	EXPECT_EQ(fromServices.seen[2].buttonCode, 1);
	// The wheel events also carry the last mouse position, (40, 30).
	EXPECT_EQ(fromServices.seen[3].position.x, 40);
	// Keys carry the key and the character.
	EXPECT_EQ(fromServices.seen[5].keyCode, KEY_w);
	EXPECT_EQ(fromServices.seen[5].character, L'W');
	EXPECT_EQ(fromServices.seen[6].keyCode, KEY_w);
	// Touches carry the list but not the changed touch.
	for (size_t i = 7; i < 10; i++) {
		ASSERT_EQ(fromServices.seen[i].touchList.size(), 2u);
		EXPECT_EQ(fromServices.seen[i].touchList[1].touchId, 4);
		EXPECT_EQ(fromServices.seen[i].touchList[1].location.y, 8);
		// touchPoint stays at id 0 even though touches 3 and 4 were passed as the changed touch.
		EXPECT_EQ(fromServices.seen[i].touchPoint.touchId, 0);
	}
}

TEST(CoreServicesInput, ReannouncementRunsBeforeLaterInputListeners) {
	TestCore core;
	std::vector<std::string> order;
	InputRecorder viaServices, direct;
	viaServices.hook = [&](Event *) { order.push_back("services"); };
	direct.hook = [&](Event *) { order.push_back("direct"); };
	core.getInput()->addEventListener(&direct, 13);
	core.getServices()->addEventListener(&viaServices, 13);
	core.getInput()->setKeyState(KEY_d, L'd', true, 0);
	// The services' re-dispatch runs first even though the direct listener was added before the
	// services' listener.
	EXPECT_EQ(order, (std::vector<std::string>{"services", "direct"}));
}

TEST(CoreServicesInput, EventsFromOtherDispatchersAreIgnored) {
	TestCore core;
	InputRecorder fromServices;
	core.getServices()->addEventListener(&fromServices, 13);
	EventDispatcher stranger;
	stranger.addEventListener(core.getServices(), 13);
	// Both the input event from a foreign dispatcher and the core's lost-focus event reach the
	// services, and neither is dispatched again.
	stranger.dispatchEvent(new InputEvent(KEY_w, L'w', 5), 13);
	// A core event reaching the services directly is ignored too.
	core.addEventListener(core.getServices(), Core::EVENT_LOST_FOCUS);
	core.loseFocus();
	EXPECT_TRUE(fromServices.seen.empty());
}

TEST(CoreServicesModules, OnlyUpdatingModulesAreUpdatedEachFrame) {
	TestCore core;
	std::vector<std::string> log;
	RecordingModule quiet(false, &log, "quiet"), busy(true, &log, "busy"),
		late(true, &log, "late");
	CoreServices *services = core.getServices();
	services->installModule(&quiet);
	services->installModule(&busy);
	// A module installed during another module's update is updated in the same frame.
	busy.onUpdate = [&]() {
		// The count check makes late install only once, during busy's first update.
		if (services->getNumModules() == 2) {
			services->installModule(&late);
		}
	};
	EXPECT_EQ(services->getNumModules(), 2u);

	core.setTicks(16);
	core.Update();
	core.setTicks(2500);
	core.Update();
	// The first frame's elapsed is 16 with the clock set to 16. The second frame moves the clock
	// by 2484 ms, yet the modules receive 1000; late, installed mid-frame, sees both values.
	EXPECT_TRUE(quiet.elapsedSeen.empty());
	EXPECT_EQ(busy.elapsedSeen, (std::vector<double>{16.0, 1000.0}));
	EXPECT_EQ(late.elapsedSeen, (std::vector<double>{16.0, 1000.0}));
	EXPECT_EQ(services->getNumModules(), 3u);
}

// Per frame: modules, then timers, then the tween manager's completions, all in the same
// frame and with the same clock reading.
TEST(CoreServicesFrame, ModulesThenTimersThenTweens) {
	TestCore core;
	std::vector<std::string> log;
	RecordingModule module(true, &log, "module");
	core.getServices()->installModule(&module);

	class Listener : public EventHandler {
	public:
		Listener(std::vector<std::string> *log, const char *name) : log(log), name(name) {}
		void handleEvent(Event *) override { log->push_back(name); }
		std::vector<std::string> *log;
		const char *name;
	} timerListener(&log, "timer"), tweenListener(&log, "tween");
	Timer timer(true, 10);
	timer.addEventListener(&timerListener, Timer::EVENT_TRIGGER);
	double value = 0;
	Tween tween(&value, Tween::EASE_NONE, 0, 1, 0.01, false, false, 0);
	tween.addEventListener(&tweenListener, Tween::EVENT_TWEEN_END);

	core.setTicks(100);
	core.Update(); // starts the timers
	EXPECT_EQ(log, (std::vector<std::string>{"module"}));
	core.setTicks(120);
	core.Update(); // 20 ms: the timer triggers; the tween takes its first 20 ms step
	EXPECT_EQ(log, (std::vector<std::string>{"module", "module", "timer"}));
	EXPECT_EQ(timer.getTicks(), 120u); // the timers read the core clock of this frame
	log.clear();
	core.setTicks(140);
	core.Update(); // the tween reaches its end; its manager announces it after the timers
	// In the third frame the module runs first, then the timer, then the tween end, which fixes
	// the order the frame uses.
	EXPECT_EQ(log, (std::vector<std::string>{"module", "timer", "tween"}));
	// The tween has driven value to exactly its end value of 1.
	EXPECT_DOUBLE_EQ(value, 1.0);
}

// The services' frame clears the screen through the renderer when its clear-each-frame flag
// is set, and skips rendering without a renderer. Read back from a real frame.
TEST(CoreServicesFrame, ClearsThroughTheRendererOnlyWhenAskedAndWhenSet) {
	KesTest::GLTestContext gl(64, 48);
	ASSERT_TRUE(gl.isValid()) << gl.error();
	TestCore core; // joins the context's services; destroyed before the context
	CoreServices *services = core.getServices();
	ASSERT_EQ(services->getRenderer(), gl.renderer);

	// Each case paints the framebuffer blue and then leaves the clear colour set to red, so a red
	// pixel after the frame means the frame cleared and a blue one means it did not.
	auto paintBlueThenArmRed = []() {
		glClearColor(0, 0, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glClearColor(1, 0, 0, 1);
	};
	struct Case {
		bool withRenderer;
		bool clearEachFrame;
		bool drawScreensFirst;
		int r, g, b;
	} cases[] = {
		{true, true, false, 255, 0, 0},
		{true, true, true, 255, 0, 0},
		{true, false, false, 0, 0, 255},
		{false, true, false, 0, 0, 255},
	};
	unsigned int ticks = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.withRenderer << c.clearEachFrame << c.drawScreensFirst);
		services->setRenderer(c.withRenderer ? gl.renderer : nullptr);
		gl.renderer->setClearEachFrame(c.clearEachFrame);
		services->drawScreensFirst = c.drawScreensFirst;
		paintBlueThenArmRed();
		// Each case's frame moves the clock on by 16 ms from the last.
		core.setTicks(ticks += 16);
		core.Update();
		EXPECT_TRUE(KesTest::pixelNear(gl.readPixel(10, 10), c.r, c.g, c.b));
	}
	// Puts the renderer back after the last case set it to null, then checks that no GL error was
	// raised across the cases.
	services->setRenderer(gl.renderer);
	EXPECT_EQ(gl.takeGLError(), 0u);
}

} // namespace
