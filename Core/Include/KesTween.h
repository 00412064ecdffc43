#pragma once

#include "KesEventDispatcher.h"

namespace Kestrune {

class Timer;

/// A tween's settings besides its target, values and duration, by name, for
/// `Tween(target, startValue, endValue, durationSeconds, options)`.
struct TweenOptions {
	/// One of Tween's EASE_* codes; 0 (EASE_NONE) is linear.
	int easeType = 0;
	/// Seconds before the value starts to move.
	double waitSeconds = 0.0;
	/// Start again at the end instead of completing.
	bool repeat = false;
	/// The tween manager destroys the tween after announcing its completion.
	bool deleteOnComplete = false;
};

/// Animates one double from a start value to an end value over a duration (seconds of the core
/// clock), shaped by one of Robert Penner's easing equations, optionally after a wait and
/// optionally repeating. Driven by its own Timer (interval 1 ms), so it moves about once per
/// frame. When finished it sits at the end value (and keeps writing it on every trigger); the
/// tween manager then announces completion with a plain Event of code EVENT_TWEEN_END and, when
/// deleteOnComplete is set, destroys it.
///
/// Registers with the tween manager of the core services on construction and unregisters on
/// destruction.
/// @warning Destroy tweens before the core: they reach their manager through
/// CoreServices::getInstance().
class Tween : public EventDispatcher {
public:
	static constexpr int EVENT_TWEEN_END = 0;

	/// Ease codes. Any code below 0 or above 24 is linear.
	enum {
		EASE_NONE = 0,
		EASE_INQUAD = 1,
		EASE_OUTQUAD = 2,
		EASE_INOUTQUAD = 3,
		EASE_INCUBIC = 4,
		EASE_OUTCUBIC = 5,
		EASE_INOUTCUBIC = 6,
		EASE_INQUART = 7,
		EASE_OUTQUART = 8,
		EASE_INOUTQUART = 9,
		EASE_INQUINT = 10,
		EASE_OUTQUINT = 11,
		EASE_INOUTQUINT = 12,
		EASE_INSINE = 13,
		EASE_OUTSINE = 14,
		EASE_INOUTSINE = 15,
		EASE_INEXPO = 16,
		EASE_OUTEXPO = 17,
		EASE_INOUTEXPO = 18,
		EASE_INCIRC = 19,
		EASE_OUTCIRC = 20,
		EASE_INOUTCIRC = 21,
		/// The three bounce codes all give the bounce-out curve.
		EASE_INBOUNCE = 22,
		EASE_OUTBOUNCE = 23,
		EASE_INOUTBOUNCE = 24
	};

	/// @param target the value written by the tween; not owned, must outlive the tween (may be
	///   null: nothing is written).
	/// @param durationSeconds, waitSeconds seconds of the core clock.
	/// With a wait of exactly 0 the start value is written to the target at once.
	Tween(double *target, int easeType, double startValue, double endValue,
		double durationSeconds, bool repeat, bool deleteOnComplete, double waitSeconds);
	/// The same, with the other settings by name: `Tween(&x, 0, 100, 0.5)` is a linear
	/// half-second tween that starts at once.
	Tween(double *target, double startValue, double endValue, double durationSeconds,
		const TweenOptions &options = TweenOptions());
	/// Destroys the timer and unregisters from the tween manager (without destroying itself a
	/// second time).
	virtual ~Tween();

	/// One step, on each trigger of the tween's timer: advance() by the timer's elapsed time.
	virtual void handleEvent(Event *event);
	/// One step of `seconds`: writes the value reached so far, then adds the time (so the
	/// target lags one step behind the tween's clock, as with the timer). A simulation that
	/// runs in fixed steps pauses the tween's timer (Pause(true)) and calls this once per step,
	/// so the tween follows the simulation's time instead of the frame clock.
	void advance(double seconds);
	/// Called after every step and at every restart; the path and rotation tweens move their
	/// targets here.
	virtual void updateCustomTween();

	/// The ease formula at the current time (total − wait).
	double interpolateTween();
	/// The value of ease curve `easeType` at t seconds of a d-second tween from b by change c.
	/// The formulas apply unchanged at t = 0 and t = d; d must not be 0.
	static double easeValue(int easeType, double t, double b, double c, double d);

	bool isComplete() const;
	/// Dispatches EVENT_TWEEN_END from the tween (called by the tween manager).
	void doOnComplete();
	/// Back to the start: total time 0, not complete. The target is not touched.
	void Reset();
	/// Pauses or resumes the tween's timer.
	void Pause(bool pause);
	/// duration = the construction duration / speed; 0 when speed ≤ 0.
	void setSpeed(double speed);

	double getDuration() const { return duration; }
	/// Seconds accumulated since the (re)start, including the wait.
	double getTotalTime() const { return tweenTime; }

	/// Start again at the end instead of completing.
	bool repeat;
	/// The tween manager destroys the tween after announcing its completion.
	/// @warning Tweens kept in a Tweenable must leave it off.
	bool deleteOnComplete;

protected:
	double waitTime;      ///< Seconds.
	int easeType;
	bool complete;
	double endVal;
	double cVal;          ///< endVal − startVal.
	double startVal;
	double baseDuration;  ///< Seconds, as constructed.
	double duration;      ///< Seconds, after setSpeed.
	double *targetVal;    ///< Not owned; may be null.
	double currentValue;  ///< The last value written.
	double tweenTime;     ///< Seconds since the (re)start, including the wait.
	Timer *tweenTimer;    ///< Owned; deleted with the tween.
};

} // namespace Kestrune
