// The SDL platform core with the host view: the host event queue, the editing shortcuts,
// gamepad hats, the shell command's folder quoting, shared GL contexts and the shut-down order.
// Needs a display (Xvfb in CI).

#include "TestFiles.h"

#include "KestruneAppDelegate.h"
#include "KestruneView.h"

#include "KesCoreInput.h"
#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesEventHandler.h"
#include "KesGLSLShaderModule.h"
#include "KesInputEvent.h"
#include "KesMaterial.h"
#include "KesResource.h"
#include "KesResourceManager.h"
#include "KesSDLCore.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include "SDLTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Kestrune;

namespace {

/// Records every event it hears as text, in order.
class Recorder : public EventHandler {
public:
	void handleEvent(Event *event) override {
		std::string line = std::to_string(event->getEventCode());
		if (InputEvent *input = dynamic_cast<InputEvent *>(event)) {
			switch (event->getEventCode()) {
			case InputEvent::EVENT_KEYDOWN:
			case InputEvent::EVENT_KEYUP:
				line += " key " + std::to_string(input->keyCode) + " char " + std::to_string((int)input->character);
				break;
			case InputEvent::EVENT_JOYAXIS_MOVED:
				line += " axis " + std::to_string(input->axisIndex) + " " + std::to_string((int)std::lround(input->axisValue));
				break;
			case InputEvent::EVENT_MOUSEDOWN:
			case InputEvent::EVENT_MOUSEUP:
				line += " button " + std::to_string(input->buttonCode);
				// fall through
			default:
				line += " at " + std::to_string((int)input->position.x) + "," + std::to_string((int)input->position.y);
				break;
			}
		}
		lines.push_back(line);
	}
	std::vector<std::string> lines;
};

class HostCoreTest : public ::testing::Test {
protected:
	void SetUp() override {
		const char *display = getenv("DISPLAY");
		ASSERT_TRUE(display && *display) << "DISPLAY is not set: start Xvfb and export DISPLAY";
		core = std::make_unique<SDLCore>(&view, 160, 120, false, false, 0, 0, 60, -1);
		ASSERT_NE(core->getWindow(), nullptr);
		ASSERT_NE(core->getGLContext(), nullptr);
		windowId = SDL_GetWindowID(core->getWindow());
		input = core->getInput();
	}

	void TearDown() override {
		if (input) {
			input->removeAllHandlersForListener(&recorder);
		}
		if (core) {
			core->removeAllHandlersForListener(&recorder);
		}
		core.reset();
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	}

	void listenToInput(std::initializer_list<int> codes) {
		for (int code : codes) {
			input->addEventListener(&recorder, code);
		}
	}

	// SDL events as the window system delivers them to the view.
	void key(bool down, SDL_Scancode scancode, bool repeat = false) {
		SDL_Event e;
		SDL_zero(e);
		e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		e.key.windowID = windowId;
		e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		e.key.repeat = repeat ? 1 : 0;
		e.key.keysym.scancode = scancode;
		view.handleEvent(e);
	}
	void text(const char *utf8) {
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_TEXTINPUT;
		e.text.windowID = windowId;
		strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
		view.handleEvent(e);
	}
	void motion(int x, int y) {
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_MOUSEMOTION;
		e.motion.windowID = windowId;
		e.motion.x = x;
		e.motion.y = y;
		view.handleEvent(e);
	}
	void button(bool down, int sdlButton, int x, int y) {
		SDL_Event e;
		SDL_zero(e);
		e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
		e.button.windowID = windowId;
		e.button.button = (Uint8)sdlButton;
		e.button.x = x;
		e.button.y = y;
		view.handleEvent(e);
	}
	void wheel(int x, int y) {
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_MOUSEWHEEL;
		e.wheel.windowID = windowId;
		e.wheel.x = x;
		e.wheel.y = y;
		view.handleEvent(e);
	}
	void focus(bool gained) {
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_WINDOWEVENT;
		e.window.windowID = windowId;
		e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
		view.handleEvent(e);
	}

	KestruneView view;
	std::unique_ptr<SDLCore> core;
	CoreInput *input = nullptr;
	Uint32 windowId = 0;
	Recorder recorder;
};

TEST_F(HostCoreTest, RecordsQueuedBetweenTwoFramesAreAllAppliedInOrderInTheNextFrame) {
	listenToInput({0, 1, 2, 7, 8, 13, 14});
	core->addEventListener(&recorder, Core::EVENT_LOST_FOCUS);
	core->addEventListener(&recorder, Core::EVENT_GAINED_FOCUS);

	motion(30, 40);
	button(true, SDL_BUTTON_LEFT, 30, 40);
	button(false, SDL_BUTTON_RIGHT, 31, 41);
	button(true, SDL_BUTTON_MIDDLE, 31, 41);
	button(true, SDL_BUTTON_X1, 31, 41);
	key(true, SDL_SCANCODE_W);
	text("w");
	key(false, SDL_SCANCODE_W);
	wheel(0, 1);
	wheel(3, 0); // horizontal only: nothing
	wheel(0, -2);
	key(true, SDL_SCANCODE_RCTRL); // modifiers are plain keys
	key(true, SDL_SCANCODE_CAPSLOCK);
	key(false, SDL_SCANCODE_RCTRL);
	key(true, SDL_SCANCODE_GRAVE); // not in the key map
	focus(false);
	focus(true);
	EXPECT_EQ(core->getNumQueuedHostEvents(), 15u);
	EXPECT_TRUE(recorder.lines.empty()); // nothing reaches the engine before the frame

	ASSERT_TRUE(core->Update());
	const std::vector<std::string> expected = {
		"2 at 30,40",
		"0 button 0 at 30,40",
		"1 button 1 at 30,40",
		"0 button 2 at 30,40",
		"0 button 2 at 30,40",
		"13 key 119 char 119",
		"14 key 119 char 119",
		"7 at 30,40",
		"8 at 30,40",
		"13 key 305 char 0",
		"13 key 301 char 0",
		"14 key 305 char 0",
		"13 key 0 char 0",
		"1",
		"2",
	};
	EXPECT_EQ(recorder.lines, expected);
	EXPECT_EQ(core->getNumQueuedHostEvents(), 0u);

	recorder.lines.clear();
	ASSERT_TRUE(core->Update());
	EXPECT_TRUE(recorder.lines.empty()); // each record is applied once
}

// A tap shorter than a frame: polling the held state misses it, the per-frame query does not,
// and the next frame starts clean. A key held across frames is pressed once, released once.
TEST_F(HostCoreTest, ATapWithinOneFrameIsSeenAsPressedAndReleasedUntilTheNextFrame) {
	key(true, SDL_SCANCODE_SPACE);
	key(false, SDL_SCANCODE_SPACE);
	key(true, SDL_SCANCODE_D);
	ASSERT_TRUE(core->Update());
	EXPECT_FALSE(input->getKeyState(KEY_SPACE));
	EXPECT_TRUE(input->wasKeyPressed(KEY_SPACE));
	EXPECT_TRUE(input->wasKeyReleased(KEY_SPACE));
	EXPECT_TRUE(input->getKeyState(KEY_d));
	EXPECT_TRUE(input->wasKeyPressed(KEY_d));
	EXPECT_FALSE(input->wasKeyReleased(KEY_d));
	EXPECT_FALSE(input->wasKeyPressed(KEY_a));
	EXPECT_FALSE(input->wasKeyPressed(static_cast<KesKEY>(-1)));
	EXPECT_FALSE(input->wasKeyReleased(static_cast<KesKEY>(CoreInput::MAX_KEYS)));

	ASSERT_TRUE(core->Update());
	EXPECT_FALSE(input->wasKeyPressed(KEY_SPACE));
	EXPECT_FALSE(input->wasKeyReleased(KEY_SPACE));
	EXPECT_TRUE(input->getKeyState(KEY_d));
	EXPECT_FALSE(input->wasKeyPressed(KEY_d)) << "held, not pressed again";

	key(false, SDL_SCANCODE_D);
	ASSERT_TRUE(core->Update());
	EXPECT_FALSE(input->getKeyState(KEY_d));
	EXPECT_TRUE(input->wasKeyReleased(KEY_d));
}

// The key downs of a held key's auto-repeat arrive marked as repeats: text input sees them, a
// one-shot command can ignore them, and they are not new presses.
TEST_F(HostCoreTest, AutoRepeatKeyDownsAreMarkedAndAreNotNewPresses) {
	struct Repeats : EventHandler {
		void handleEvent(Event *event) override { seen.push_back(static_cast<InputEvent *>(event)->repeat); }
		std::vector<bool> seen;
	} repeats;
	input->addEventListener(&repeats, InputEvent::EVENT_KEYDOWN);
	key(true, SDL_SCANCODE_BACKSPACE);
	ASSERT_TRUE(core->Update());
	EXPECT_TRUE(input->wasKeyPressed(KEY_BACKSPACE));
	key(true, SDL_SCANCODE_BACKSPACE, true);
	key(true, SDL_SCANCODE_BACKSPACE, true);
	ASSERT_TRUE(core->Update());
	EXPECT_TRUE(input->getKeyState(KEY_BACKSPACE));
	EXPECT_FALSE(input->wasKeyPressed(KEY_BACKSPACE)) << "held, not pressed again";
	key(false, SDL_SCANCODE_BACKSPACE);
	ASSERT_TRUE(core->Update());
	EXPECT_EQ(repeats.seen, (std::vector<bool>{false, true, true}));
	input->removeAllHandlersForListener(&repeats);
}

TEST_F(HostCoreTest, AListenerThatMakesTheViewQueueARecordGetsItInTheNextFrame) {
	// A key listener that makes the view queue another key (as a text field feeding the host
	// would): applying the queue must not hold the event mutex while listeners run.
	struct Requeuer : public EventHandler {
		void handleEvent(Event *event) override {
			InputEvent *input = static_cast<InputEvent *>(event);
			heard.push_back(input->keyCode);
			if (input->keyCode == KEY_w) {
				queueQ();
			}
		}
		std::function<void()> queueQ;
		std::vector<int> heard;
	} requeuer;
	requeuer.queueQ = [this] { key(true, SDL_SCANCODE_Q); };
	input->addEventListener(&requeuer, InputEvent::EVENT_KEYDOWN);
	key(true, SDL_SCANCODE_W);
	ASSERT_TRUE(core->Update());
	EXPECT_EQ(requeuer.heard, std::vector<int>{KEY_w});
	EXPECT_EQ(core->getNumQueuedHostEvents(), 1u);
	ASSERT_TRUE(core->Update());
	EXPECT_EQ(requeuer.heard, (std::vector<int>{KEY_w, KEY_q}));
	input->removeAllHandlersForListener(&requeuer);
}

TEST(HostVideoMode, AWindowedModeWithoutASizeTakesTheWindowsRealSize) {
	ASSERT_TRUE(getenv("DISPLAY") && *getenv("DISPLAY")) << "DISPLAY is not set: start Xvfb and export DISPLAY";
	KestruneView view;
	{
		SDLCore core(&view, 0, 0, false, false, 0, 0, 60, -1);
		ASSERT_NE(core.getWindow(), nullptr);
		int w = 0, h = 0;
		SDL_GL_GetDrawableSize(core.getWindow(), &w, &h);
		EXPECT_GT(w, 0);
		EXPECT_EQ(core.getXRes(), (double)w);
		EXPECT_EQ(core.getYRes(), (double)h);
		GLint viewport[4] = {0, 0, 0, 0};
		glGetIntegerv(GL_VIEWPORT, viewport);
		EXPECT_EQ(viewport[2], w);
		EXPECT_EQ(viewport[3], h);
	}
	SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(HostCoreTest, TwoMovesToTheSamePointGiveAZeroDelta) {
	motion(50, 60);
	core->Update();
	EXPECT_DOUBLE_EQ(input->getMouseDelta().x, -50.0); // previous minus current, from (0, 0)
	EXPECT_DOUBLE_EQ(input->getMouseDelta().y, -60.0);
	motion(50, 60);
	core->Update();
	EXPECT_DOUBLE_EQ(input->getMouseDelta().x, 0.0);
	EXPECT_DOUBLE_EQ(input->getMouseDelta().y, 0.0);
	EXPECT_DOUBLE_EQ(input->getMousePosition().x, 50.0);

	core->warpCursor(10, 20);
	motion(15, 20);
	core->Update();
	EXPECT_DOUBLE_EQ(input->getMouseDelta().x, -5.0); // taken from the warped position
}

TEST_F(HostCoreTest, ControlZWithShiftGivesOneRedoAndNoKeyDownForZ) {
	listenToInput({13});
	for (int code = Core::EVENT_UNDO; code <= Core::EVENT_PASTE; code++) {
		core->addEventListener(&recorder, code);
	}
	key(true, SDL_SCANCODE_LCTRL);
	key(true, SDL_SCANCODE_LSHIFT);
	core->Update();
	recorder.lines.clear();

	key(true, SDL_SCANCODE_Z);
	text("Z");
	core->Update();
	EXPECT_EQ(recorder.lines, std::vector<std::string>{"4"});
	EXPECT_FALSE(input->getKeyState(KEY_z));

	recorder.lines.clear();
	key(false, SDL_SCANCODE_Z);
	key(false, SDL_SCANCODE_LSHIFT);
	key(true, SDL_SCANCODE_Z);
	key(true, SDL_SCANCODE_C);
	key(true, SDL_SCANCODE_Q); // not a shortcut
	core->Update();
	EXPECT_EQ(recorder.lines, (std::vector<std::string>{"3", "5", "13 key 113 char 0"}));
	EXPECT_TRUE(input->getKeyState(KEY_q));

	// Without control, z is a plain key.
	recorder.lines.clear();
	key(false, SDL_SCANCODE_LCTRL);
	key(true, SDL_SCANCODE_Z);
	core->Update();
	EXPECT_EQ(recorder.lines, std::vector<std::string>{"13 key 122 char 0"});
}

TEST_F(HostCoreTest, NothingIsQueuedWithoutACore) {
	view.setCore(nullptr);
	key(true, SDL_SCANCODE_W);
	motion(5, 5);
	EXPECT_EQ(core->getNumQueuedHostEvents(), 0u);
	view.setCore(core.get());
}

TEST_F(HostCoreTest, AHatReportsNeutralOnBothAxesOnceAndARepeatReportsNothing) {
	int deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
	ASSERT_GE(deviceIndex, 0) << SDL_GetError();
	SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
	SDL_PumpEvents();
	core->checkEvents(); // a device's records reach the input object with the frame's records
	ASSERT_EQ(core->getNumGamepads(), 1u);
	ASSERT_EQ(input->getNumJoysticks(), 1u);
	listenToInput({InputEvent::EVENT_JOYAXIS_MOVED, InputEvent::EVENT_JOYBUTTON_DOWN});

	auto hat = [&](Uint8 value) {
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_JOYHATMOTION;
		e.jhat.which = instance;
		e.jhat.hat = 0;
		e.jhat.value = value;
		SDL_PushEvent(&e); // the core's event watch queues it at once
		core->checkEvents();
		std::vector<std::string> lines = recorder.lines;
		recorder.lines.clear();
		return lines;
	};
	// The hat's two axes follow the device's two plain axes; right and down are positive.
	EXPECT_EQ(hat(SDL_HAT_RIGHTUP), (std::vector<std::string>{"17 axis 2 1", "17 axis 3 -1"}));
	EXPECT_EQ(hat(SDL_HAT_CENTERED), (std::vector<std::string>{"17 axis 2 0", "17 axis 3 0"}));
	EXPECT_TRUE(hat(SDL_HAT_CENTERED).empty());
	EXPECT_EQ(hat(SDL_HAT_LEFT), std::vector<std::string>{"17 axis 2 -1"});

	SDL_Event axis;
	SDL_zero(axis);
	axis.type = SDL_JOYAXISMOTION;
	axis.jaxis.which = instance;
	axis.jaxis.axis = 1;
	axis.jaxis.value = 32767;
	SDL_PushEvent(&axis);
	EXPECT_TRUE(recorder.lines.empty()) << "queued until the frame applies it";
	core->checkEvents();
	EXPECT_EQ(recorder.lines, std::vector<std::string>{"17 axis 1 1"});

	SDL_JoystickDetachVirtual(deviceIndex);
	SDL_PumpEvents();
	core->checkEvents();
	EXPECT_EQ(core->getNumGamepads(), 0u);
	EXPECT_EQ(input->getNumJoysticks(), 0u);
}

// A pad SDL knows the layout of: the input record also carries its controls by standard name,
// scaled to -1..1 for sticks and 0..1 for triggers; a device SDL cannot map has raw controls only.
TEST_F(HostCoreTest, AGameControllerGivesItsSticksTriggersAndButtonsByStandardName) {
	std::unique_ptr<KesTest::VirtualGamepad> pad = std::make_unique<KesTest::VirtualGamepad>();
	ASSERT_TRUE(pad->ready()) << SDL_GetError();
	SDL_PumpEvents();
	core->checkEvents();
	JoystickInfo *info = input->getFirstGamepad();
	ASSERT_NE(info, nullptr);
	EXPECT_TRUE(info->standardLayout);

	pad->button(SDL_CONTROLLER_BUTTON_A, true);
	pad->button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
	pad->axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
	pad->axis(SDL_CONTROLLER_AXIS_RIGHTY, 16384);
	pad->axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
	SDL_PumpEvents(); // as the main loop does before each frame
	core->checkEvents(); // and the frame applies the queued records
	info = input->getFirstGamepad();
	ASSERT_NE(info, nullptr);
	EXPECT_TRUE(info->standardButtons[GAMEPAD_BUTTON_SOUTH]);
	EXPECT_TRUE(info->standardButtons[GAMEPAD_BUTTON_DPAD_LEFT]);
	EXPECT_FALSE(info->standardButtons[GAMEPAD_BUTTON_EAST]);
	EXPECT_FLOAT_EQ(info->standardAxes[GAMEPAD_AXIS_LEFT_X], -1.0f);
	EXPECT_NEAR(info->standardAxes[GAMEPAD_AXIS_RIGHT_Y], 0.5f, 0.001f);
	EXPECT_FLOAT_EQ(info->standardAxes[GAMEPAD_AXIS_TRIGGER_RIGHT], 1.0f);
	EXPECT_FLOAT_EQ(info->standardAxes[GAMEPAD_AXIS_TRIGGER_LEFT], 0.0f);
	EXPECT_TRUE(info->buttonStates[SDL_CONTROLLER_BUTTON_A]) << "the raw report stays";

	pad->button(SDL_CONTROLLER_BUTTON_A, false);
	SDL_PumpEvents();
	core->checkEvents();
	EXPECT_FALSE(input->getFirstGamepad()->standardButtons[GAMEPAD_BUTTON_SOUTH]);

	pad.reset();
	SDL_PumpEvents();
	core->checkEvents();
	EXPECT_EQ(input->getFirstGamepad(), nullptr);

	// A stick with one axis and no known layout: raw controls only.
	const int stickIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 1, 0, 0);
	ASSERT_GE(stickIndex, 0) << SDL_GetError();
	SDL_PumpEvents();
	core->checkEvents();
	ASSERT_EQ(input->getNumJoysticks(), 1u);
	EXPECT_EQ(input->getJoystickInfoByIndex(0)->standardLayout, SDL_IsGameController(stickIndex) == SDL_TRUE);
	SDL_JoystickDetachVirtual(stickIndex);
	SDL_PumpEvents();
	core->checkEvents();
}

// The named options open the window they name, with its title; the title can change later and
// is kept for a window a new video mode opens.
// A frame tap sees each frame's clock and records first and can put others in their place: the
// frame then runs on them alone, with one clock reading for the whole frame. A tap that takes
// no live gamepad input leaves a pad's sticks and buttons unseen.
TEST_F(HostCoreTest, AFrameTapReplacesTheFramesClockAndRecordsAndCanShutOutGamepads) {
	struct Tap : SDLFrameTap {
		void takeFrame(unsigned long long frame, unsigned int &ticks, std::vector<HostEvent> &records) override {
			frames.push_back(frame);
			seen.push_back(records.size());
			ticks = 5000 + (unsigned int)frame;
			records.clear();
			HostEvent record;
			record.eventCode = HostEvent::KEY_DOWN;
			record.keyCode = KEY_q;
			records.push_back(record);
		}
		void frameDrawn(unsigned long long frame) override { drawn.push_back(frame); }
		bool takesLiveGamepadInput() const override { return false; }
		std::vector<unsigned long long> frames, drawn;
		std::vector<size_t> seen;
	} tap;
	std::unique_ptr<KesTest::VirtualGamepad> pad = std::make_unique<KesTest::VirtualGamepad>();
	ASSERT_TRUE(pad->ready()) << SDL_GetError();
	SDL_PumpEvents();
	// Without a tap the pad counts.
	pad->button(SDL_CONTROLLER_BUTTON_B, true);
	SDL_PumpEvents();
	core->checkEvents();
	ASSERT_NE(input->getFirstGamepad(), nullptr);
	EXPECT_TRUE(input->getFirstGamepad()->standardButtons[GAMEPAD_BUTTON_EAST]);
	core->setFrameTap(&tap);
	EXPECT_EQ(core->getTicks(), 0u) << "no frame yet";

	key(true, SDL_SCANCODE_W);
	motion(10, 10);
	pad->button(SDL_CONTROLLER_BUTTON_A, true);
	SDL_PumpEvents();
	ASSERT_TRUE(core->Update());
	EXPECT_EQ(tap.seen, std::vector<size_t>{2}) << "the tap saw the two live records";
	EXPECT_TRUE(input->getKeyState(KEY_q));
	EXPECT_FALSE(input->getKeyState(KEY_w)) << "the live key was replaced";
	EXPECT_EQ(core->getTicks(), 5001u);
	EXPECT_EQ(core->getTicks(), 5001u) << "one clock for the whole frame";
	ASSERT_NE(input->getFirstGamepad(), nullptr);
	EXPECT_FALSE(input->getFirstGamepad()->standardButtons[GAMEPAD_BUTTON_SOUTH]);
	ASSERT_TRUE(core->Update());
	EXPECT_EQ(tap.frames, (std::vector<unsigned long long>{1, 2}));
	EXPECT_EQ(tap.drawn, (std::vector<unsigned long long>{1, 2}));
	EXPECT_EQ(core->getTicks(), 5002u);

	// The picture drawn is there to read before the swap: the clear colour fills it.
	std::vector<unsigned char> rgba;
	int width = 0, height = 0;
	ASSERT_TRUE(core->readFrame(rgba, width, height));
	EXPECT_EQ(width, 160);
	EXPECT_EQ(height, 120);
	EXPECT_EQ(rgba.size(), 160u * 120u * 4u);

	core->setFrameTap(nullptr);
	EXPECT_GT(core->getTicks(), 0u);
	EXPECT_NE(core->getTicks(), 5002u);
}

TEST_F(HostCoreTest, NamedOptionsOpenTheWindowTheyNameWithItsTitle) {
	core.reset();
	SDLCoreOptions options;
	options.width = 200;
	options.height = 100;
	options.title = "First program";
	core = std::make_unique<SDLCore>(&view, options);
	input = core->getInput();
	ASSERT_NE(core->getWindow(), nullptr);
	int w = 0, h = 0;
	SDL_GetWindowSize(core->getWindow(), &w, &h);
	EXPECT_EQ(w, 200);
	EXPECT_EQ(h, 100);
	EXPECT_STREQ(SDL_GetWindowTitle(core->getWindow()), "First program");

	core->setWindowTitle("Renamed");
	EXPECT_STREQ(SDL_GetWindowTitle(core->getWindow()), "Renamed");
	EXPECT_EQ(core->getWindowTitle(), String("Renamed"));
}

TEST_F(HostCoreTest, TheCommandsFolderIsQuotedSoItsNameRunsNothing) {
	namespace fs = std::filesystem;
	const KesTest::ScratchFolder folder("host-command-quoting");
	const fs::path scratch = folder.path;
	const fs::path previous = fs::current_path();
	fs::current_path(scratch);
	const char *names[] = {"'; touch x; '", "a; touch x", "$(touch x)", "`touch x`", "it's \"here\" && touch x"};
	for (const char *name : names) {
		fs::create_directories(scratch / name);
		String output = core->executeExternalCommand("pwd", "-L", (scratch / name).string().c_str());
		EXPECT_EQ(std::string(output.c_str()), (scratch / name).string() + "\n") << name;
		EXPECT_FALSE(fs::exists(scratch / "x")) << name;
		EXPECT_FALSE(fs::exists(scratch / name / "x")) << name;
	}
	EXPECT_EQ(std::string(core->executeExternalCommand("echo", "one; echo two", "").c_str()), "one\ntwo\n");
	fs::current_path(previous);
}

// A new window size reaches the core through the view's queue (a resize record, applied with
// resizeTo by the next frame): the resolution, the renderer and one resize event; an event that
// finds the size unchanged queues nothing. A resize record for another size (a replayed one)
// gives the window that size.
TEST_F(HostCoreTest, TheViewReportsANewWindowSizeThroughResizeTo) {
	core->addEventListener(&recorder, Core::EVENT_CORE_RESIZE);
	auto sizeEvent = [&](Uint8 kind) {
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_WINDOWEVENT;
		e.window.windowID = windowId;
		e.window.event = kind;
		view.handleEvent(e);
	};
	sizeEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
	EXPECT_EQ(core->getNumQueuedHostEvents(), 0u); // still 160 x 120

	SDL_SetWindowSize(core->getWindow(), 240, 180);
	sizeEvent(SDL_WINDOWEVENT_RESIZED);
	EXPECT_EQ(core->getNumQueuedHostEvents(), 1u);
	EXPECT_TRUE(recorder.lines.empty()) << "not before the frame";
	core->checkEvents();
	EXPECT_EQ(recorder.lines, std::vector<std::string>{"0"});
	EXPECT_DOUBLE_EQ(core->getXRes(), 240.0);
	EXPECT_DOUBLE_EQ(core->getYRes(), 180.0);
	EXPECT_EQ(view.glSizeX, 240);
	EXPECT_EQ(view.glSizeY, 180);
	sizeEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
	sizeEvent(SDL_WINDOWEVENT_EXPOSED);
	core->checkEvents();
	EXPECT_EQ(recorder.lines.size(), 1u);

	HostEvent replayed;
	replayed.eventGroup = HostEvent::GROUP_FOCUS;
	replayed.eventCode = HostEvent::WINDOW_RESIZED;
	replayed.mouseX = 200;
	replayed.mouseY = 150;
	core->queueHostEvent(replayed);
	core->checkEvents();
	int width = 0, height = 0;
	SDL_GetWindowSize(core->getWindow(), &width, &height);
	EXPECT_EQ(width, 200);
	EXPECT_EQ(height, 150);
	EXPECT_DOUBLE_EQ(core->getXRes(), 200.0);
	EXPECT_EQ(recorder.lines.size(), 2u);
}

TEST_F(HostCoreTest, TexturesSurviveAVideoModeChange) {
	GLuint texture = 0;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	const unsigned char texel[4] = {255, 0, 0, 255};
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
	core->addEventListener(&recorder, Core::EVENT_CORE_RESIZE);
	void *first = core->getGLContext();

	core->setVideoMode(200, 150, false, false, 0, 0);
	EXPECT_NE(core->getGLContext(), first);
	EXPECT_EQ(SDL_GL_GetCurrentContext(), core->getGLContext());
	EXPECT_TRUE(glIsTexture(texture));
	EXPECT_EQ(recorder.lines, std::vector<std::string>{"0"});
	EXPECT_DOUBLE_EQ(core->getXRes(), 200.0);
	int w = 0;
	int h = 0;
	SDL_GetWindowSize(core->getWindow(), &w, &h);
	EXPECT_EQ(w, 200);
	EXPECT_EQ(h, 150);
	glDeleteTextures(1, &texture);
}

/// A resource holding a GL texture that notes, when the services delete it, whether a GL
/// context was still current with its texture alive.
class ContextProbe : public Resource {
public:
	explicit ContextProbe(bool *sawLiveContext) : Resource(RESOURCE_PROGRAM), sawLiveContext(sawLiveContext) {
		glGenTextures(1, &texture);
		glBindTexture(GL_TEXTURE_2D, texture);
	}
	~ContextProbe() override {
		*sawLiveContext = SDL_GL_GetCurrentContext() != nullptr && glIsTexture(texture);
		if (SDL_GL_GetCurrentContext()) {
			glDeleteTextures(1, &texture);
		}
	}
	bool *sawLiveContext;
	GLuint texture = 0;
};

TEST_F(HostCoreTest, ShutDownDeletesMaterialsTexturesAndShadersBeforeTheGLContext) {
	CoreServices *services = CoreServices::getInstance();
	ResourceManager *resources = services->getResourceManager();
	::testing::internal::CaptureStderr();
	resources->addArchive((std::string(KES_TEST_DATA_DIR) + "/materials").c_str());
	resources->addDirResource("default", true);
	resources->addDirResource("tex", false);
	resources->addDirResource("shaders", false);
	::testing::internal::GetCapturedStderr();
	ASSERT_NE(resources->getResource(Resource::RESOURCE_MATERIAL, "Sampled"), nullptr);
	ASSERT_NE(resources->getResource(Resource::RESOURCE_SHADER, "tint"), nullptr);
	bool sawLiveContext = false;
	resources->addResource(new ContextProbe(&sawLiveContext));
	core->Update();
	core->Update();

	::testing::internal::CaptureStderr();
	core.reset(); // under AddressSanitizer: no use after free, nothing deleted twice
	::testing::internal::GetCapturedStderr();
	input = nullptr;
	EXPECT_TRUE(sawLiveContext);
	EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
	EXPECT_FALSE(CoreServices::hasInstance());
}

// The host's main loop: the application made with the view, its Update every frame until it
// returns false or the window's close button is pressed, then the application deleted (and with
// it the core, window and context).
struct LoopApp {
	static int frames;
	static int stopAfter;   ///< Update returns false on this frame (0: never).
	static int closeAfter;  ///< The window's close button is pressed after this frame (0: never).
	static bool deleted;
	explicit LoopApp(KestruneView *view) {
		::testing::internal::CaptureStderr();
		core = new SDLCore(view, 120, 90, false, false, 0, 0, 60, -1);
		::testing::internal::GetCapturedStderr();
	}
	~LoopApp() {
		::testing::internal::CaptureStderr();
		delete core;
		::testing::internal::GetCapturedStderr();
		deleted = true;
	}
	bool Update() {
		frames++;
		bool running = core->Update();
		if (frames == closeAfter) {
			SDL_Event e;
			SDL_zero(e);
			e.type = SDL_WINDOWEVENT;
			e.window.event = SDL_WINDOWEVENT_CLOSE;
			e.window.windowID = SDL_GetWindowID(core->getWindow());
			SDL_PushEvent(&e);
		}
		// A loop that missed the stop or the close ends anyway, and the frame count says so.
		return running && frames != stopAfter && frames < 50;
	}
	SDLCore *core;
};
int LoopApp::frames = 0;
int LoopApp::stopAfter = 0;
int LoopApp::closeAfter = 0;
bool LoopApp::deleted = false;

TEST(HostMainLoop, RunsTheAppUntilUpdateSaysStopOrTheWindowCloses) {
	ASSERT_TRUE(getenv("DISPLAY") && *getenv("DISPLAY")) << "DISPLAY is not set: start Xvfb and export DISPLAY";
	struct Case {
		const char *name;
		int stopAfter;
		int closeAfter;
		int frames;
	} cases[] = {
		{"Update returns false", 4, 0, 4},
		{"close button", 0, 3, 3},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
		LoopApp::frames = 0;
		LoopApp::stopAfter = c.stopAfter;
		LoopApp::closeAfter = c.closeAfter;
		LoopApp::deleted = false;
		KestruneView view;
		KestruneAppDelegate delegate(&view);
		EXPECT_EQ(delegate.run<LoopApp>(), 0);
		EXPECT_EQ(LoopApp::frames, c.frames);
		EXPECT_TRUE(LoopApp::deleted);
		EXPECT_EQ(view.closeRequested, c.closeAfter != 0);
		EXPECT_EQ(view.getCore(), nullptr); // the core detached itself
		EXPECT_FALSE(CoreServices::hasInstance());
	}
}

} // namespace
