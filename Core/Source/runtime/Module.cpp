/*
 * A base module with the generic type, no per-frame update requested, and an Update that does
 * nothing.
 */
#include "KesModule.h"

namespace Kestrune {

KestruneModule::KestruneModule() : type(TYPE_GENERIC), _requiresUpdate(false) {}

KestruneModule::~KestruneModule() {}

void KestruneModule::Update(double elapsed) {
	(void)elapsed;
}

} // namespace Kestrune
