/*
 * Records reach hostEvents through queueHostEvent, from the view and from the gamepad event watch,
 * always under eventMutex, and each gets a ticket. The view uses that ticket with
 * setQueuedCharacter to put a character on its newest key-down record. Once per frame, Update
 * calls checkEvents, which takes the whole queue, passes it to a frame tap if one is set, and
 * sends each record by group to focus and resize handling, to the gamepad code, or to the input
 * object.
 */
#include "KesSDLCore.h"

#include "KesCoreInput.h"
#include "KesEvent.h"

// The host event queue of the SDL platform core: records queued by the view, applied to the
// input object once per frame, and the editing shortcuts.

namespace Kestrune {

// Frame step

unsigned long long SDLCore::queueHostEvent(const HostEvent &record) {
	lockMutex(eventMutex);
	hostEvents.push_back(record);
	// Tickets count every record ever queued, not the queue's length, so they stay distinct after
	// checkEvents empties the queue; the first record gets ticket 0.
	unsigned long long ticket = queuedTotal++;
	unlockMutex(eventMutex);
	return ticket;
}

bool SDLCore::setQueuedCharacter(unsigned long long ticket, int character) {
	bool done = false;
	lockMutex(eventMutex);
	// Only the newest record still waiting can take the character: ticket 7 matches only while
	// queuedTotal is 8. After a later record or a drain this fails and false is returned; a
	// character already set is kept.
	if (!hostEvents.empty() && ticket + 1 == queuedTotal && hostEvents.back().unicodeChar == 0) {
		hostEvents.back().unicodeChar = character;
		done = true;
	}
	unlockMutex(eventMutex);
	return done;
}

size_t SDLCore::getNumQueuedHostEvents() {
	lockMutex(eventMutex);
	size_t count = hostEvents.size();
	unlockMutex(eventMutex);
	return count;
}

void SDLCore::checkEvents() {
	// The queue is taken under the lock and applied outside it: listeners may make the view
	// queue more records (they wait for the next frame) or take the event mutex themselves.
	std::vector<HostEvent> records;
	lockMutex(eventMutex);
	records.swap(hostEvents);
	unlockMutex(eventMutex);
	// The tap gets the frame number and clock reading first; getTicks then returns that same
	// reading for every record of this frame.
	if (frameTap) {
		tapFrame++;
		unsigned int ticks = clockTicks();
		frameTap->takeFrame(tapFrame, ticks, records);
		tapTicks = ticks;
	}
	for (size_t i = 0; i < records.size(); i++) {
		const HostEvent &event = records[i];
		if (event.eventGroup == HostEvent::GROUP_FOCUS) {
			if (event.eventCode == HostEvent::FOCUS_GAINED) {
				gainFocus();
			} else if (event.eventCode == HostEvent::FOCUS_LOST) {
				loseFocus();
			} else if (event.eventCode == HostEvent::WINDOW_RESIZED) {
				applyResizeRecord(event);
			}
			continue;
		}
		if (event.eventGroup == HostEvent::GROUP_GAMEPAD) {
			applyGamepadRecord(event);
			continue;
		}
		if (event.eventGroup != HostEvent::GROUP_INPUT) {
			continue;
		}
		switch (event.eventCode) {
		case HostEvent::MOUSE_DOWN:
			input->setMouseButtonState(event.mouseButton, true, (int)getTicks());
			break;
		case HostEvent::MOUSE_UP:
			input->setMouseButtonState(event.mouseButton, false, (int)getTicks());
			break;
		case HostEvent::MOUSE_MOVE:
			// The delta is old minus new: a move from x 100 to 130 gives -30.
			input->setDeltaPosition(lastMouseX - event.mouseX, lastMouseY - event.mouseY);
			lastMouseX = event.mouseX;
			lastMouseY = event.mouseY;
			input->setMousePosition(event.mouseX, event.mouseY, (int)getTicks());
			break;
		case HostEvent::MOUSE_WHEEL_UP:
			input->mouseWheelUp((int)getTicks());
			break;
		case HostEvent::MOUSE_WHEEL_DOWN:
			input->mouseWheelDown((int)getTicks());
			break;
		case HostEvent::KEY_DOWN:
			// A Ctrl shortcut key down becomes an editing event and never reaches the key state;
			// its key up still does.
			if (!checkSpecialKeyEvents((KesKEY)event.keyCode)) {
				input->setKeyState((KesKEY)event.keyCode, (wchar_t)event.unicodeChar, true, (int)getTicks(),
					event.repeat);
			}
			break;
		case HostEvent::KEY_UP:
			input->setKeyState((KesKEY)event.keyCode, (wchar_t)event.unicodeChar, false, (int)getTicks());
			break;
		default:
			break;
		}
	}
}

bool SDLCore::checkSpecialKeyEvents(KesKEY key) {
	// Control is read from the key state, so it counts only once its key-down record has been
	// applied, in this frame or an earlier one.
	if (!input->getKeyState(KEY_LCTRL) && !input->getKeyState(KEY_RCTRL)) {
		return false;
	}
	int code = -1;
	switch (key) {
	case KEY_a:
		code = EVENT_SELECT_ALL;
		break;
	case KEY_c:
		code = EVENT_COPY;
		break;
	case KEY_x:
		code = EVENT_CUT;
		break;
	case KEY_z:
		// Ctrl+Shift+Z redoes; Ctrl+Z alone undoes.
		code = (input->getKeyState(KEY_LSHIFT) || input->getKeyState(KEY_RSHIFT)) ? EVENT_REDO : EVENT_UNDO;
		break;
	case KEY_v:
		code = EVENT_PASTE;
		break;
	default:
		return false;
	}
	dispatchEvent(new Event(), code);
	return true;
}

} // namespace Kestrune
