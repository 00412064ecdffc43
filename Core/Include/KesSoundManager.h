#pragma once

#include "KesBase.h"
#include "KesVector3.h"

namespace Kestrune {

/// Opens the default OpenAL output device with one context, sets up the listener and owns
/// both until it is deleted. The core services create exactly one, before any Sound exists.
///
/// Without an audio device (a server, a CI machine) the constructor logs one line and the
/// manager holds neither device nor context; every operation and every Sound is then a silent
/// no-op.
class SoundManager : public KesBase {
public:
	/// Runs initAL().
	SoundManager();
	/// Suspends, releases and destroys the context, then closes the device. Sounds still alive
	/// afterwards become silent no-ops.
	~SoundManager();

	/// Opens the default device, makes a context on it current and puts the listener at the
	/// origin looking down -z with +y up; inverse-distance-clamped attenuation. Logs
	/// "OpenAL initialized..." on success and one line on failure.
	void initAL();

	/// Listener gain: 1 is unchanged, 0 is silence.
	void setGlobalVolume(double volume);
	/// World units, the same space as positional sounds.
	void setListenerPosition(Vector3 position);
	/// @param at the direction the listener faces; @param up its up direction.
	void setListenerOrientation(Vector3 at, Vector3 up);

	/// True while the manager holds a device with a current context.
	bool hasDevice() const;

private:
	/// Destroys the context (releasing it first when current) and closes the device; used
	/// when initialisation fails half-way.
	void release();

	/// The audio device and its context (defined with the backend); owned.
	struct Device;
	Device *audio;
};

} // namespace Kestrune
