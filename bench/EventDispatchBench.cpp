// Event dispatch over the short listener tables every dispatcher keeps.
//
// Target: the table is a flat sequence scanned linearly on every dispatch; tables are short (a
// few entries per dispatcher), and registration is an append with no allocation beyond the
// sequence's growth. A dispatch should cost a handful of nanoseconds per table entry plus the
// event's own allocation, and a register/unregister pair should not allocate once the table has
// grown.

#include "KesEvent.h"
#include "KesEventDispatcher.h"
#include "KesEventHandler.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Kestrune;

namespace {

class CountingHandler : public EventHandler {
public:
	void handleEvent(Event *event) override {
		calls++;
		benchmark::DoNotOptimize(event);
	}
	long calls = 0;
};

/// A table of `entries` registrations spread over four codes (as an entity with mouse, key and
/// timer listeners has); code 0 is registered on every fourth entry.
struct Table {
	explicit Table(int entries) : handlers(entries) {
		for (int i = 0; i < entries; i++)
			dispatcher.addEventListener(&handlers[i], i % 4);
	}
	EventDispatcher dispatcher;
	std::vector<CountingHandler> handlers;
};

/// The engine's ordinary path: a new heap event per announcement, deleted by the dispatcher.
void BM_DispatchEvent(benchmark::State &state) {
	Table table(static_cast<int>(state.range(0)));
	for (auto _ : state)
		table.dispatcher.dispatchEvent(new Event(), 0);
	state.SetItemsProcessed(state.iterations());
	state.counters["entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DispatchEvent)->Arg(1)->Arg(4)->Arg(8)->Arg(16);

/// The table walk alone: one event re-announced without allocation.
void BM_DispatchEventNoDelete(benchmark::State &state) {
	Table table(static_cast<int>(state.range(0)));
	Event event;
	for (auto _ : state)
		table.dispatcher.dispatchEventNoDelete(&event, 0);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchEventNoDelete)->Arg(1)->Arg(4)->Arg(8)->Arg(16);

/// A code nobody listens to: the full scan and nothing else.
void BM_DispatchUnheardCode(benchmark::State &state) {
	Table table(static_cast<int>(state.range(0)));
	Event event;
	for (auto _ : state)
		table.dispatcher.dispatchEventNoDelete(&event, 99);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchUnheardCode)->Arg(4)->Arg(16);

/// Registering and unregistering one more listener on a warm table: an append and an erase
/// from the end, with no allocation once the table has its capacity.
void BM_AddRemoveListener(benchmark::State &state) {
	Table table(static_cast<int>(state.range(0)));
	CountingHandler extra;
	for (auto _ : state) {
		table.dispatcher.addEventListener(&extra, 7);
		table.dispatcher.removeEventListener(&extra, 7);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRemoveListener)->Arg(4)->Arg(16);

} // namespace
