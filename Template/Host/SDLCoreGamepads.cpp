#include "KesSDLCore.h"

#include "KesCoreInput.h"
#include "KesLogger.h"

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Gamepads of the SDL platform core: devices opened as they attach, their axes, hats and
// buttons queued as host event records and applied to the input object with the frame's other
// records; devices SDL knows the layout of also give their controls by standard name.

namespace Kestrune {

// The engine's standard axes and buttons are numbered as SDL's game controller numbers them.
static_assert((int)SDL_CONTROLLER_AXIS_TRIGGERRIGHT == (int)GAMEPAD_AXIS_TRIGGER_RIGHT, "axis order");
static_assert((int)SDL_CONTROLLER_BUTTON_DPAD_RIGHT == (int)GAMEPAD_BUTTON_DPAD_RIGHT, "button order");

namespace {

int gamepadWatch(void *userData, SDL_Event *event) {
	static_cast<SDLCore *>(userData)->handleGamepadEvent(event);
	return 1;
}

} // namespace

// Gamepads

/// One axis of a gamepad as the input object numbers them: the device's plain axes first,
/// then two per hat.
struct RawAxis {
	int64_t logicalMin = -32768;
	int64_t logicalMax = 32767;
	bool isHatSwitch = false;
	bool isHatSecondAxis = false;
	int hatValue = 0; ///< A hat axis's last reported value: -1, 0 or 1.
};

struct SDLCore::GamepadDeviceEntry {
	std::vector<RawAxis> axes;
	unsigned int numButtons = 0;
	unsigned int deviceId = 0;     ///< The id given to the input object.
	SDL_Joystick *device = nullptr; ///< Owned; closed when the entry goes.
	/// Owned; the same device as a game controller, when SDL knows its layout; else null.
	SDL_GameController *controller = nullptr;
	int instanceId = -1;            ///< SDL's id of the open device.
	unsigned int numPlainAxes = 0;
	CoreInput *input = nullptr;     ///< Not owned.
};

void SDLCore::initGamepad() {
	if (gamepadsOpen) {
		return;
	}
	nextDeviceId = 0;
	if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
		Logger::warning("Gamepads unavailable: %s", SDL_GetError());
		return;
	}
	gamepadsOpen = true;
	SDL_AddEventWatch(gamepadWatch, this);
	// Devices present before the watch was added; later "added" events for them are skipped.
	for (int i = 0; i < SDL_NumJoysticks(); i++) {
		addGamepad(i);
	}
}

void SDLCore::shutdownGamepad() {
	if (!gamepadsOpen) {
		return;
	}
	SDL_DelEventWatch(gamepadWatch, this);
	for (GamepadDeviceEntry *entry : gamepads) {
		if (entry->controller) {
			SDL_GameControllerClose(entry->controller);
		}
		SDL_JoystickClose(entry->device);
		delete entry;
	}
	gamepads.clear();
	SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
	gamepadsOpen = false;
}

SDLCore::GamepadDeviceEntry *SDLCore::gamepadForInstance(int instanceId) {
	for (GamepadDeviceEntry *entry : gamepads) {
		if (entry->instanceId == instanceId) {
			return entry;
		}
	}
	return nullptr;
}

namespace {

HostEvent gamepadRecord(int code, unsigned int deviceId, int index, int value) {
	HostEvent record;
	record.eventGroup = HostEvent::GROUP_GAMEPAD;
	record.eventCode = code;
	record.keyCode = (int)deviceId;
	record.mouseX = index;
	record.mouseY = value;
	return record;
}

int axisMillionths(float position) {
	return (int)std::lround((double)position * HostEvent::AXIS_SCALE);
}

} // namespace

void SDLCore::addGamepad(int deviceIndex) {
	if (gamepadForInstance(SDL_JoystickGetDeviceInstanceID(deviceIndex))) {
		return;
	}
	SDL_Joystick *device = SDL_JoystickOpen(deviceIndex);
	if (!device) {
		Logger::error("Cannot open gamepad %d: %s", deviceIndex, SDL_GetError());
		return;
	}
	GamepadDeviceEntry *entry = new GamepadDeviceEntry();
	entry->device = device;
	entry->instanceId = SDL_JoystickInstanceID(device);
	entry->deviceId = nextDeviceId++;
	entry->input = input;
	int numAxes = SDL_JoystickNumAxes(device);
	int numHats = SDL_JoystickNumHats(device);
	int numButtons = SDL_JoystickNumButtons(device);
	entry->numPlainAxes = numAxes > 0 ? (unsigned int)numAxes : 0;
	entry->axes.resize(entry->numPlainAxes);
	for (int hat = 0; hat < numHats; hat++) {
		RawAxis horizontal;
		horizontal.isHatSwitch = true;
		RawAxis vertical;
		vertical.isHatSecondAxis = true;
		entry->axes.push_back(horizontal);
		entry->axes.push_back(vertical);
	}
	entry->numButtons = numButtons > 0 ? (unsigned int)numButtons : 0;
	if (SDL_IsGameController(deviceIndex)) {
		entry->controller = SDL_GameControllerOpen(deviceIndex);
	}
	gamepads.push_back(entry);
	queueHostEvent(gamepadRecord(HostEvent::GAMEPAD_ADDED, entry->deviceId, 0, entry->controller ? 1 : 0));
}

void SDLCore::removeGamepad(GamepadDeviceEntry *entry) {
	queueHostEvent(gamepadRecord(HostEvent::GAMEPAD_REMOVED, entry->deviceId, 0, 0));
	for (size_t i = 0; i < gamepads.size(); i++) {
		if (gamepads[i] == entry) {
			gamepads.erase(gamepads.begin() + (long)i);
			break;
		}
	}
	if (entry->controller) {
		SDL_GameControllerClose(entry->controller);
	}
	SDL_JoystickClose(entry->device);
	delete entry;
}

void SDLCore::handleGamepadEvent(const SDL_Event *event) {
	const bool motion = event->type == SDL_JOYAXISMOTION || event->type == SDL_JOYHATMOTION ||
		event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP ||
		event->type == SDL_CONTROLLERAXISMOTION || event->type == SDL_CONTROLLERBUTTONDOWN ||
		event->type == SDL_CONTROLLERBUTTONUP;
	if (motion && frameTap && !frameTap->takesLiveGamepadInput()) {
		return;
	}
	switch (event->type) {
	case SDL_JOYDEVICEADDED:
		addGamepad(event->jdevice.which);
		return;
	case SDL_JOYDEVICEREMOVED: {
		GamepadDeviceEntry *entry = gamepadForInstance(event->jdevice.which);
		if (entry) {
			removeGamepad(entry);
		}
		return;
	}
	case SDL_JOYAXISMOTION: {
		GamepadDeviceEntry *entry = gamepadForInstance(event->jaxis.which);
		if (!entry || event->jaxis.axis >= entry->numPlainAxes) {
			return;
		}
		RawAxis &axis = entry->axes[event->jaxis.axis];
		int64_t value = event->jaxis.value;
		if (value < axis.logicalMin) {
			axis.logicalMin = value;
		}
		if (value > axis.logicalMax) {
			axis.logicalMax = value;
		}
		float position = (float)(value - axis.logicalMin) / (float)(axis.logicalMax - axis.logicalMin) * 2.0f - 1.0f;
		queueHostEvent(gamepadRecord(HostEvent::GAMEPAD_AXIS, entry->deviceId, event->jaxis.axis, axisMillionths(position)));
		return;
	}
	case SDL_JOYHATMOTION: {
		GamepadDeviceEntry *entry = gamepadForInstance(event->jhat.which);
		if (!entry) {
			return;
		}
		unsigned int axisIndex = entry->numPlainAxes + 2u * event->jhat.hat;
		if (axisIndex + 1 >= entry->axes.size() || axisIndex + 1 >= JoystickInfo::MAX_AXES) {
			return;
		}
		// Right and down are positive, as on screen. Each of the hat's two axes is reported only
		// when it changed.
		Uint8 hat = event->jhat.value;
		const int values[2] = {(hat & SDL_HAT_RIGHT) ? 1 : ((hat & SDL_HAT_LEFT) ? -1 : 0),
			(hat & SDL_HAT_UP) ? -1 : ((hat & SDL_HAT_DOWN) ? 1 : 0)};
		for (unsigned int k = 0; k < 2; k++) {
			RawAxis &axis = entry->axes[axisIndex + k];
			if (axis.hatValue != values[k]) {
				axis.hatValue = values[k];
				queueHostEvent(gamepadRecord(HostEvent::GAMEPAD_AXIS, entry->deviceId, (int)(axisIndex + k),
					values[k] * HostEvent::AXIS_SCALE));
			}
		}
		return;
	}
	case SDL_JOYBUTTONDOWN:
	case SDL_JOYBUTTONUP: {
		GamepadDeviceEntry *entry = gamepadForInstance(event->jbutton.which);
		if (!entry) {
			return;
		}
		queueHostEvent(gamepadRecord(HostEvent::GAMEPAD_BUTTON, entry->deviceId, event->jbutton.button,
			event->type == SDL_JOYBUTTONDOWN ? 1 : 0));
		return;
	}
	case SDL_CONTROLLERAXISMOTION: {
		GamepadDeviceEntry *entry = gamepadForInstance(event->caxis.which);
		if (!entry || !entry->controller || event->caxis.axis >= GAMEPAD_AXIS_COUNT) {
			return;
		}
		// SDL's axes come in the engine's order; sticks span -32768 to 32767, triggers 0 to 32767.
		float value = event->caxis.value / 32767.0f;
		value = value < -1.0f ? -1.0f : value;
		queueHostEvent(gamepadRecord(HostEvent::GAMEPAD_STANDARD_AXIS, entry->deviceId, event->caxis.axis,
			axisMillionths(value)));
		return;
	}
	case SDL_CONTROLLERBUTTONDOWN:
	case SDL_CONTROLLERBUTTONUP: {
		GamepadDeviceEntry *entry = gamepadForInstance(event->cbutton.which);
		if (!entry || !entry->controller || event->cbutton.button >= GAMEPAD_BUTTON_COUNT) {
			return;
		}
		// SDL's buttons up to the d-pad come in the engine's order.
		queueHostEvent(gamepadRecord(HostEvent::GAMEPAD_STANDARD_BUTTON, entry->deviceId, event->cbutton.button,
			event->type == SDL_CONTROLLERBUTTONDOWN ? 1 : 0));
		return;
	}
	default:
		return;
	}
}

void SDLCore::applyGamepadRecord(const HostEvent &record) {
	const unsigned int id = (unsigned int)record.keyCode;
	const float value = (float)record.mouseY / (float)HostEvent::AXIS_SCALE;
	switch (record.eventCode) {
	case HostEvent::GAMEPAD_ADDED:
		input->addJoystick(id);
		if (record.mouseY) {
			input->setJoystickStandardLayout(id, true);
		}
		return;
	case HostEvent::GAMEPAD_REMOVED:
		input->removeJoystick(id);
		return;
	case HostEvent::GAMEPAD_AXIS:
		if (record.mouseX >= 0) {
			input->joystickAxisMoved((unsigned int)record.mouseX, value, id);
		}
		return;
	case HostEvent::GAMEPAD_BUTTON:
		if (record.mouseX < 0) {
			return;
		}
		if (record.mouseY) {
			input->joystickButtonDown((unsigned int)record.mouseX, id);
		} else {
			input->joystickButtonUp((unsigned int)record.mouseX, id);
		}
		return;
	case HostEvent::GAMEPAD_STANDARD_AXIS:
		if (record.mouseX >= 0 && record.mouseX < GAMEPAD_AXIS_COUNT) {
			input->gamepadAxisMoved((GamepadAxis)record.mouseX, value, id);
		}
		return;
	case HostEvent::GAMEPAD_STANDARD_BUTTON:
		if (record.mouseX >= 0 && record.mouseX < GAMEPAD_BUTTON_COUNT) {
			input->gamepadButtonChanged((GamepadButton)record.mouseX, record.mouseY != 0, id);
		}
		return;
	default:
		return;
	}
}

} // namespace Kestrune
