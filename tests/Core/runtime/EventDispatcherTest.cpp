/*
 * Tests EventDispatcher's registration table and dispatch walk. Recorders a, b and c log
 * "name:code" into one shared log, which lets the tests check call order across handlers. Handler
 * actions add and remove registrations in the middle of a walk, to pin down which entries the
 * running dispatch still reaches. Other tests cover event ownership: dispatchEvent deletes the
 * event, dispatchEventNoDelete leaves it to the caller, and both stamp the dispatcher and code
 * onto it.
 */
#include "Kestrune.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Kestrune::Event;
using Kestrune::EventDispatcher;
using Kestrune::EventHandler;

namespace {

/// Records every call into a shared log as "name:code", then runs an optional action.
class Recorder : public EventHandler {
public:
	Recorder(std::vector<std::string> *log, const std::string &name) : log(log), name(name) {}
	void handleEvent(Event *event) override {
		log->push_back(name + ":" + std::to_string(event->getEventCode()));
		if (action) {
			action(event);
		}
	}
	std::vector<std::string> *log;
	std::string name;
	std::function<void(Event *)> action;
};

/// Counts live instances so tests can see when dispatch deletes an event.
class CountedEvent : public Event {
public:
	explicit CountedEvent(int *alive) : alive(alive) { ++*alive; }
	~CountedEvent() override { --*alive; }
	int *alive;
};

class EventDispatcherTest : public testing::Test {
protected:
	// dispatchEvent takes ownership of the new Event and deletes it after the walk, so nothing
	// leaks here.
	void dispatch(int code) { dispatcher.dispatchEvent(new Event(), code); }
	// Swapping returns the collected entries and leaves the log empty for the next step.
	std::vector<std::string> takeLog() {
		std::vector<std::string> out;
		out.swap(log);
		return out;
	}
	using Log = std::vector<std::string>;

	EventDispatcher dispatcher;
	Log log;
	Recorder a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
};

TEST_F(EventDispatcherTest, NewEventDefaults) {
	Event plain;
	EXPECT_TRUE(plain.deleteOnDispatch);
	EXPECT_EQ(Kestrune::String(""), plain.getEventType());
	EXPECT_EQ(nullptr, plain.getDispatcher());
	EXPECT_EQ(0, plain.getEventCode());
	Event coded(6);
	EXPECT_EQ(6, coded.getEventCode());
	EXPECT_TRUE(coded.deleteOnDispatch);
}

// Only entries with a matching code are called, in the order they were added. Code 0, which has no
// entries, calls nobody.
TEST_F(EventDispatcherTest, OnlyMatchingCodesInRegistrationOrder) {
	dispatcher.addEventListener(&b, 1);
	dispatcher.addEventListener(&a, 2);
	dispatcher.addEventListener(&a, 1);
	dispatcher.addEventListener(&c, 3);
	dispatch(1);
	EXPECT_EQ((Log{"b:1", "a:1"}), takeLog());
	dispatch(2);
	EXPECT_EQ((Log{"a:2"}), takeLog());
	dispatch(0);
	EXPECT_TRUE(takeLog().empty());
}

TEST_F(EventDispatcherTest, DuplicateRegistrationCalledTwiceAndRemovedTogether) {
	dispatcher.addEventListener(&a, 4);
	dispatcher.addEventListener(&b, 4);
	dispatcher.addEventListener(&a, 4);
	dispatcher.addEventListener(&a, 5);
	dispatch(4);
	// A duplicate pair is a separate entry, so a is called twice. A single removeEventListener for
	// code 4 then drops both copies but leaves a's code 5 entry.
	EXPECT_EQ((Log{"a:4", "b:4", "a:4"}), takeLog());

	dispatcher.removeEventListener(&a, 4);
	dispatch(4);
	dispatch(5);
	EXPECT_EQ((Log{"b:4", "a:5"}), takeLog());

	// A pair that is not registered changes nothing.
	dispatcher.removeEventListener(&c, 4);
	dispatcher.removeEventListener(&b, 5);
	dispatch(4);
	EXPECT_EQ((Log{"b:4"}), takeLog());
}

TEST_F(EventDispatcherTest, RemoveAllForListenerKeepsOthersInOrder) {
	dispatcher.addEventListener(&a, 1);
	dispatcher.addEventListener(&b, 1);
	dispatcher.addEventListener(&a, 2);
	dispatcher.addEventListener(&c, 1);
	dispatcher.addEventListener(&a, 1);
	dispatcher.removeAllHandlersForListener(&a);
	dispatch(1);
	dispatch(2);
	EXPECT_EQ((Log{"b:1", "c:1"}), takeLog());
	dispatcher.removeAllHandlers();
	dispatch(1);
	EXPECT_TRUE(takeLog().empty());
}

// The walk re-reads the table's length each step, so c, appended for code 1 during the walk, is
// reached in the same dispatch.
TEST_F(EventDispatcherTest, HandlerAddedDuringWalkIsCalledInSameDispatch) {
	dispatcher.addEventListener(&a, 1);
	dispatcher.addEventListener(&b, 1);
	a.action = [&](Event *) {
		a.action = nullptr;
		dispatcher.addEventListener(&c, 1);
		dispatcher.addEventListener(&c, 2); // other code: not called now
	};
	dispatch(1);
	EXPECT_EQ((Log{"a:1", "b:1", "c:1"}), takeLog());
	dispatch(1);
	EXPECT_EQ((Log{"a:1", "b:1", "c:1"}), takeLog());
}

TEST_F(EventDispatcherTest, ManyRegistrationsDuringWalkSurviveTableGrowth) {
	// Forces the table to reallocate repeatedly while it is being walked (ASan catches a
	// walk that holds a reference into the old storage).
	std::vector<Recorder *> added;
	dispatcher.addEventListener(&a, 1);
	a.action = [&](Event *) {
		a.action = nullptr;
		for (int i = 0; i < 200; i++) {
			added.push_back(new Recorder(&log, "n" + std::to_string(i)));
			dispatcher.addEventListener(added.back(), 1);
		}
	};
	dispatch(1);
	Log got = takeLog();
	// 201 calls in total: a plus the 200 handlers appended during the walk.
	ASSERT_EQ(201u, got.size());
	EXPECT_EQ("a:1", got.front());
	EXPECT_EQ("n199:1", got.back());
	for (Recorder *r : added) {
		dispatcher.removeAllHandlersForListener(r);
		delete r;
	}
}

// Removing a's entry shifts b into a's index. The walk then advances past that index, so b is
// skipped this time. The second dispatch shows b was never removed.
TEST_F(EventDispatcherTest, HandlerRemovingItselfSkipsTheEntryThatMovesIntoItsPlace) {
	dispatcher.addEventListener(&a, 1);
	dispatcher.addEventListener(&b, 1);
	dispatcher.addEventListener(&c, 1);
	a.action = [&](Event *) { dispatcher.removeEventListener(&a, 1); };
	dispatch(1);
	EXPECT_EQ((Log{"a:1", "c:1"}), takeLog());
	dispatch(1);
	EXPECT_EQ((Log{"b:1", "c:1"}), takeLog());
}

TEST_F(EventDispatcherTest, HandlerRemovingALaterHandlerPreventsItsCall) {
	dispatcher.addEventListener(&a, 1);
	dispatcher.addEventListener(&b, 1);
	dispatcher.addEventListener(&c, 1);
	a.action = [&](Event *) { dispatcher.removeAllHandlersForListener(&b); };
	dispatch(1);
	EXPECT_EQ((Log{"a:1", "c:1"}), takeLog());
}

// b's entry is last, so removing it leaves the walk's index past the end. The walk stops, and the
// next dispatch calls only a.
TEST_F(EventDispatcherTest, LastHandlerRemovingItselfEndsWalkCleanly) {
	dispatcher.addEventListener(&a, 1);
	dispatcher.addEventListener(&b, 1);
	b.action = [&](Event *) { dispatcher.removeAllHandlersForListener(&b); };
	dispatch(1);
	dispatch(1);
	EXPECT_EQ((Log{"a:1", "b:1", "a:1"}), takeLog());
}

// Clearing the table mid-walk means c is never reached.
TEST_F(EventDispatcherTest, RemoveAllHandlersInsideHandlerEndsWalk) {
	dispatcher.addEventListener(&a, 1);
	dispatcher.addEventListener(&b, 1);
	dispatcher.addEventListener(&c, 1);
	b.action = [&](Event *) { dispatcher.removeAllHandlers(); };
	dispatch(1);
	EXPECT_EQ((Log{"a:1", "b:1"}), takeLog());
	dispatch(1);
	EXPECT_TRUE(takeLog().empty());
}

TEST_F(EventDispatcherTest, HandlersShareTheEventAndSeeEarlierChanges) {
	dispatcher.addEventListener(&a, 1);
	dispatcher.addEventListener(&b, 1);
	a.action = [](Event *event) { event->setEventCode(42); };
	int seenByB = -1;
	b.action = [&](Event *event) { seenByB = event->getEventCode(); };
	Event event;
	// dispatchEventNoDelete hands every handler the same object, so b sees the code that a
	// rewrote.
	dispatcher.dispatchEventNoDelete(&event, 1);
	EXPECT_EQ(42, seenByB);
}

TEST_F(EventDispatcherTest, NoDeleteDispatchByTwoDispatchersReportsTheSecond) {
	EventDispatcher second;
	EventDispatcher *dispatcherInHandler = nullptr;
	dispatcher.addEventListener(&a, 3);
	second.addEventListener(&a, 8);
	a.action = [&](Event *event) { dispatcherInHandler = event->getDispatcher(); };

	Event event(99);
	dispatcher.dispatchEventNoDelete(&event, 3);
	// The stamped dispatcher and code stay on the event after the call. The second dispatch then
	// overwrites both.
	EXPECT_EQ(&dispatcher, dispatcherInHandler);
	EXPECT_EQ(&dispatcher, event.getDispatcher());
	EXPECT_EQ(3, event.getEventCode());
	second.dispatchEventNoDelete(&event, 8);
	EXPECT_EQ(&second, dispatcherInHandler);
	EXPECT_EQ(&second, event.getDispatcher());
	EXPECT_EQ(8, event.getEventCode());

	// The non-virtual form used by the core's drain walks the same way.
	second.__dispatchEvent(&event, 8);
	// __dispatchEvent reaches the same code 8 entry, so a is logged for code 8 twice.
	EXPECT_EQ((Log{"a:3", "a:8", "a:8"}), takeLog());
}

TEST_F(EventDispatcherTest, DispatchEventDeletesWithOrWithoutListeners) {
	int alive = 0;
	// The event is deleted even though no entry matches code 5.
	dispatcher.dispatchEvent(new CountedEvent(&alive), 5); // no entry matches
	EXPECT_EQ(0, alive);

	int aliveInHandler = -1;
	dispatcher.addEventListener(&a, 5);
	a.action = [&](Event *) { aliveInHandler = alive; };
	dispatcher.dispatchEvent(new CountedEvent(&alive), 5);
	// The deletion happens after the walk: the handler still counted one live event.
	EXPECT_EQ(1, aliveInHandler);
	EXPECT_EQ(0, alive);

	CountedEvent kept(&alive);
	dispatcher.dispatchEventNoDelete(&kept, 5);
	EXPECT_EQ(1, alive);

	// A null event calls nobody.
	takeLog();
	dispatcher.dispatchEvent(nullptr, 5);
	dispatcher.dispatchEventNoDelete(nullptr, 5);
	EXPECT_TRUE(takeLog().empty());
}

TEST_F(EventDispatcherTest, DispatcherListensToAnotherAndReannounces) {
	/// Forwards every event it hears on code 1 as a new event with code 2.
	class Relay : public EventDispatcher {
	public:
		void handleEvent(Event *event) override {
			lastSource = event->getDispatcher();
			dispatchEvent(new Event(), 2);
		}
		EventDispatcher *lastSource = nullptr;
	};
	Relay relay;
	dispatcher.addEventListener(&relay, 1);
	relay.addEventListener(&a, 2);
	dispatcher.addEventListener(&b, 1);
	// The relay's own dispatch runs nested inside the outer walk, so a's code 2 call is logged
	// before b, the next entry for code 1.
	dispatch(1);
	EXPECT_EQ(&dispatcher, relay.lastSource);
	EXPECT_EQ((Log{"a:2", "b:1"}), takeLog());
}

} // namespace
