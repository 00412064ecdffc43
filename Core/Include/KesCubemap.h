#pragma once

#include "KesResource.h"

namespace Kestrune {

class Texture;

/// The handle of six face textures used as a cube map. The base keeps nothing: the renderer's
/// concrete cube map copies the faces' pixels into its graphics-library texture.
class Cubemap : public Resource {
public:
	/// Faces in the order +X, −X, +Y, −Y, +Z, −Z; not kept and not owned.
	Cubemap(Texture *t0, Texture *t1, Texture *t2, Texture *t3, Texture *t4, Texture *t5);
	virtual ~Cubemap();
};

} // namespace Kestrune
