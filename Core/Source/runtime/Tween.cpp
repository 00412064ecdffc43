/*
 * Drives a double from a start value to an end value over a duration, shaped by an easing curve.
 * Each tween owns a Timer with a 1 ms interval whose triggers call handleEvent, which advances the
 * tween by the timer's elapsed seconds. The tween registers with the tween manager when
 * constructed and unregisters when destroyed. Subclasses hook updateCustomTween to map the value
 * onto other targets.
 */
#include "KesTween.h"

#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesTimer.h"
#include "KesTweenManager.h"
#include "MathPrivate.h"

#include <cmath>

namespace Kestrune {

Tween::Tween(double *target, int easeType, double startValue, double endValue,
	double durationSeconds, bool repeat, bool deleteOnComplete, double waitSeconds)
	: repeat(repeat), deleteOnComplete(deleteOnComplete), waitTime(waitSeconds),
	  easeType(easeType), complete(false), endVal(endValue), cVal(endValue - startValue),
	  startVal(startValue), baseDuration(durationSeconds), duration(durationSeconds),
	  targetVal(target), currentValue(startValue), tweenTime(0.0), tweenTimer(nullptr) {
	// With no wait, the target jumps to the start value at once; with a wait, it keeps its current
	// value until the wait passes.
	if (waitTime == 0.0 && targetVal)
		*targetVal = startVal;
	tweenTimer = new Timer(true, 1);
	tweenTimer->addEventListener(this, Timer::EVENT_TRIGGER);
	TweenManager *manager = CoreServices::getInstance()->getTweenManager();
	if (manager)
		manager->addTween(this);
}

Tween::Tween(double *target, double startValue, double endValue, double durationSeconds,
	const TweenOptions &options)
	: Tween(target, options.easeType, startValue, endValue, durationSeconds, options.repeat,
		  options.deleteOnComplete, options.waitSeconds) {}

Tween::~Tween() {
	tweenTimer->removeAllHandlersForListener(this);
	delete tweenTimer;
	tweenTimer = nullptr;
	// Unregistering must not destroy the tween a second time.
	deleteOnComplete = false;
	TweenManager *manager = CoreServices::getInstance()->getTweenManager();
	if (manager)
		manager->removeTween(this);
}

// At trigger time the timer's elapsed value is the gap since its previous trigger; for example, 16
// ms gives 0.016 seconds.
void Tween::handleEvent(Event *) { advance(tweenTimer->getElapsedf()); }

void Tween::advance(double seconds) {
	// Completion is checked before time is added, so the end comes one trigger after tweenTime
	// passes duration plus wait; a repeating tween restarts at 0 without writing the end value.
	if (tweenTime >= duration + waitTime) {
		if (!repeat) {
			if (targetVal)
				*targetVal = endVal;
			complete = true;
			return;
		}
		tweenTime = 0.0;
		complete = false;
		updateCustomTween();
		return;
	}
	// The value comes from the total before this trigger's time is added.
	if (targetVal && tweenTime > waitTime) {
		currentValue = interpolateTween();
		*targetVal = currentValue;
	}
	tweenTime += seconds;
	updateCustomTween();
}

void Tween::updateCustomTween() {}

double Tween::interpolateTween() {
	return easeValue(easeType, tweenTime - waitTime, startVal, cVal, duration);
}

double Tween::easeValue(int easeType, double t, double b, double c, double d) {
	const double halfPi = kHalfPi;
	const double pi = kPi;
	// s is progress through the whole duration and u progress through each half; for example, t =
	// 0.75 and d = 1 give s = 0.75 and u = 1.5, which takes the second branch of the in-out
	// curves.
	double s = t / d;
	double u = t / (d / 2.0);
	switch (easeType) {
	case EASE_INQUAD:
		return c * s * s + b;
	case EASE_OUTQUAD:
		return -c * s * (s - 2.0) + b;
	case EASE_INOUTQUAD:
		if (u < 1.0)
			return c / 2.0 * u * u + b;
		return -c / 2.0 * ((u - 1.0) * (u - 3.0) - 1.0) + b;
	case EASE_INCUBIC:
		return c * s * s * s + b;
	case EASE_OUTCUBIC: {
		double v = s - 1.0;
		return c * (v * v * v + 1.0) + b;
	}
	case EASE_INOUTCUBIC: {
		if (u < 1.0)
			return c / 2.0 * u * u * u + b;
		double v = u - 2.0;
		return c / 2.0 * (v * v * v + 2.0) + b;
	}
	case EASE_INQUART:
		return c * s * s * s * s + b;
	case EASE_OUTQUART: {
		double v = s - 1.0;
		return -c * (v * v * v * v - 1.0) + b;
	}
	case EASE_INOUTQUART: {
		if (u < 1.0)
			return c / 2.0 * u * u * u * u + b;
		double v = u - 2.0;
		return -c / 2.0 * (v * v * v * v - 2.0) + b;
	}
	case EASE_INQUINT:
		return c * s * s * s * s * s + b;
	case EASE_OUTQUINT: {
		double v = s - 1.0;
		return c * (v * v * v * v * v + 1.0) + b;
	}
	case EASE_INOUTQUINT: {
		if (u < 1.0)
			return c / 2.0 * u * u * u * u * u + b;
		double v = u - 2.0;
		return c / 2.0 * (v * v * v * v * v + 2.0) + b;
	}
	case EASE_INSINE:
		return c - c * std::cos(s * halfPi) + b;
	case EASE_OUTSINE:
		return c * std::sin(s * halfPi) + b;
	case EASE_INOUTSINE:
		return -c / 2.0 * (std::cos(pi * t / d) - 1.0) + b;
	// Powers of 2 (and, for the out variants, the subtraction) in single precision.
	case EASE_INEXPO:
		return c * exp2f(static_cast<float>(10.0 * (s - 1.0))) + b;
	case EASE_OUTEXPO:
		return c * (1.0f - exp2f(static_cast<float>(-10.0 * s))) + b;
	case EASE_INOUTEXPO:
		if (u < 1.0)
			return c / 2.0 * exp2f(static_cast<float>(10.0 * (u - 1.0))) + b;
		return c / 2.0 * (2.0f - exp2f(static_cast<float>(-10.0 * (u - 1.0)))) + b;
	case EASE_INCIRC:
		return -c * (std::sqrt(1.0 - s * s) - 1.0) + b;
	case EASE_OUTCIRC: {
		double v = s - 1.0;
		return c * std::sqrt(1.0 - v * v) + b;
	}
	case EASE_INOUTCIRC: {
		if (u < 1.0)
			return -c / 2.0 * (std::sqrt(1.0 - u * u) - 1.0) + b;
		double v = u - 2.0;
		return c / 2.0 * (std::sqrt(1.0 - v * v) + 1.0) + b;
	}
	case EASE_INBOUNCE:
	case EASE_OUTBOUNCE:
	case EASE_INOUTBOUNCE:
		// All three bounce types share this one curve, with breakpoints at 4/11, 8/11 and 10/11 of
		// the duration.
		if (s < 0.36363636363636365)
			return c * (7.5625 * s * s) + b;
		if (s < 0.7272727272727273) {
			double v = s - 0.5454545454545454;
			return c * (7.5625 * v * v + 0.75) + b;
		}
		if (s < 0.9090909090909091) {
			double v = s - 0.8181818181818182;
			return c * (7.5625 * v * v + 0.9375) + b;
		}
		{
			double v = s - 0.9545454545454546;
			return c * (7.5625 * v * v + 0.984375) + b;
		}
	default:
		// Unknown ease types fall back to linear: t = 0.5, d = 2, b = 0 and c = 10 give 2.5.
		return c * t / d + b;
	}
}

bool Tween::isComplete() const { return complete; }

void Tween::doOnComplete() { dispatchEvent(new Event(), EVENT_TWEEN_END); }

void Tween::Reset() {
	tweenTime = 0.0;
	complete = false;
}

void Tween::Pause(bool pause) { tweenTimer->Pause(pause); }

// The speed divides the base duration, so speed 2 turns 4 seconds into 2; a speed of zero or below
// makes the duration 0, and the tween ends once the wait has passed.
void Tween::setSpeed(double speed) { duration = speed > 0.0 ? baseDuration / speed : 0.0; }

} // namespace Kestrune
