/*
 * Constructs a resource tagged with the cubemap resource type.
 */
#include "KesCubemap.h"

namespace Kestrune {

Cubemap::Cubemap(Texture *, Texture *, Texture *, Texture *, Texture *, Texture *)
	: Resource(Resource::RESOURCE_CUBEMAP) {}

Cubemap::~Cubemap() {}

} // namespace Kestrune
