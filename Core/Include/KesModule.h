#pragma once

#include "KesBase.h"

namespace Kestrune {

/// An optional engine module installed in the core services (CoreServices::installModule).
/// The services keep every installed module and call Update once per frame on those whose
/// requires-update flag is set. Not owned by the services.
class KestruneModule : public KesBase {
public:
	static const int TYPE_GENERIC = 0;
	static const int TYPE_SHADER = 1;

	KestruneModule();
	virtual ~KestruneModule();

	/// Once per frame when requiresUpdate() is true; elapsed in milliseconds of the core clock.
	/// The base version does nothing.
	virtual void Update(double elapsed);

	bool requiresUpdate() const { return _requiresUpdate; }
	/// TYPE_GENERIC, or TYPE_SHADER for shader modules.
	int getType() const { return type; }

protected:
	int type;              ///< Set by subclasses' constructors.
	bool _requiresUpdate;  ///< Set by subclasses that want Update calls.
};

} // namespace Kestrune
