#pragma once

#include "KesCubemap.h"

namespace Kestrune {

class Texture;

/// A cube map uploaded to OpenGL from six face textures (copied as 8-bit RGBA; the faces are
/// not kept). Deleting it releases the GL texture.
class OpenGLCubemap : public Cubemap {
public:
	/// Faces in the order +X, −X, +Y, −Y, +Z, −Z; not owned. RGB and float faces are converted to
	/// 8-bit RGBA. When a face is null nothing is uploaded, a line is logged and the texture id
	/// stays 0.
	OpenGLCubemap(Texture *t0, Texture *t1, Texture *t2, Texture *t3, Texture *t4, Texture *t5);
	virtual ~OpenGLCubemap();

	OpenGLCubemap(const OpenGLCubemap &) = delete;
	OpenGLCubemap &operator=(const OpenGLCubemap &) = delete;

	/// GL cube-map texture name; 0 when the cube map could not be built.
	unsigned int getTextureID() const { return textureID; }

protected:
	unsigned int textureID = 0;
};

} // namespace Kestrune
