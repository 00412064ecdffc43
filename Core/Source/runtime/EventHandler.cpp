/*
 * A base listener whose handleEvent ignores every event until a subclass overrides it.
 */
#include "KesEventHandler.h"

namespace Kestrune {

EventHandler::EventHandler() {}

EventHandler::~EventHandler() {}

void EventHandler::handleEvent(Event *) {}

} // namespace Kestrune
