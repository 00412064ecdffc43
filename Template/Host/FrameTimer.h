#pragma once

/// The host's frame timer: a repeating schedule of ticks on a monotonic clock. Ticks stay on the
/// grid start + k x interval, so the rate does not drift however long each frame takes. A tick
/// that has already passed when the loop comes to wait for it is dropped (the loop waits for the
/// next grid point instead), so a late frame never causes a burst of catch-up frames.
///
/// Times are seconds of one monotonic clock chosen by the caller.
class FrameTimer {
public:
	/// 1/60 s, as the single-precision value the host's frame timer has always used.
	static constexpr double DEFAULT_INTERVAL = 0.016666668;

	explicit FrameTimer(double interval = DEFAULT_INTERVAL) : interval(interval) {}

	/// Starts the grid at now; the first tick is due at once.
	void start(double now);
	/// Drops the ticks that have already passed at now, then returns the seconds from now until
	/// the next tick (0 when it is due now).
	double waitTime(double now);
	/// The next tick fires: the one after it becomes the next.
	void fire() { nextTick++; }

	/// When the next tick is due.
	double nextTickTime() const { return startTime + (double)nextTick * interval; }
	double getInterval() const { return interval; }

private:
	double interval;
	double startTime = 0;
	long long nextTick = 0; ///< Grid index of the next tick.
};
