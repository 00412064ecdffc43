/*
 * Builds a GL cube-map texture from six face textures. The constructor first checks that all six
 * faces exist. It then converts each face's pixels to 8-bit RGBA through faceAsRGBA and uploads
 * them in +X, −X, +Y, −Y, +Z, −Z order, with clamped, linear sampling. The destructor deletes the
 * GL name only when textureID is non-zero.
 */
#include "KesOpenGLCubemap.h"

#include "KesLogger.h"
#include "KesTexture.h"

#include <epoxy/gl.h>

#include <cstring>
#include <vector>

namespace Kestrune {

namespace {

// Maps a float channel to 0..255, rounding to nearest. The negated test sends NaN as well as
// negatives to 0. E.g. 0.5 gives 0.5·255 + 0.5 = 128.0, stored as 128.
unsigned char floatToByte(float v) {
	if (!(v > 0.0f)) {
		return 0;
	}
	if (v >= 1.0f) {
		return 255;
	}
	return static_cast<unsigned char>(v * 255.0f + 0.5f);
}

/// The face's pixels as 8-bit RGBA, width × height × 4 bytes. RGB faces get opaque alpha;
/// float faces are clamped to 0..1.
std::vector<unsigned char> faceAsRGBA(const Texture *face) {
	// Negative sizes count as zero, so a negative dimension yields an empty buffer instead of a
	// huge one.
	size_t count = static_cast<size_t>(face->getWidth() > 0 ? face->getWidth() : 0) *
		static_cast<size_t>(face->getHeight() > 0 ? face->getHeight() : 0);
	std::vector<unsigned char> rgba(count * 4);
	const unsigned char *src = reinterpret_cast<const unsigned char *>(face->getTextureData());
	// With no source data the face stays all zero bytes, at full size.
	if (!src || count == 0) {
		return rgba;
	}
	switch (face->getPixelSize()) {
	case 4:
		memcpy(rgba.data(), src, count * 4);
		break;
	case 3:
		for (size_t i = 0; i < count; i++) {
			rgba[i * 4 + 0] = src[i * 3 + 0];
			rgba[i * 4 + 1] = src[i * 3 + 1];
			rgba[i * 4 + 2] = src[i * 3 + 2];
			rgba[i * 4 + 3] = 255;
		}
		break;
	// Four 32-bit floats per pixel. memcpy reads them without assuming the byte data is
	// float-aligned.
	case 16:
		for (size_t i = 0; i < count; i++) {
			float channels[4];
			memcpy(channels, src + i * 16, sizeof(channels));
			for (int c = 0; c < 4; c++) {
				rgba[i * 4 + c] = floatToByte(channels[c]);
			}
		}
		break;
	default:
		// Unknown layout: the face stays transparent black rather than being misread.
		break;
	}
	return rgba;
}

} // namespace

OpenGLCubemap::OpenGLCubemap(Texture *t0, Texture *t1, Texture *t2, Texture *t3, Texture *t4, Texture *t5)
	: Cubemap(t0, t1, t2, t3, t4, t5) {
	Texture *faces[6] = {t0, t1, t2, t3, t4, t5};
	for (int i = 0; i < 6; i++) {
		// Returns before any GL call, so a cubemap with a missing face gets no cube texture from
		// this constructor.
		if (!faces[i]) {
			Logger::error("Cannot create the cubemap: face %d has no texture", i);
			return;
		}
	}

	static const GLenum targets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
		GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
		GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

	glGenTextures(1, &textureID);
	glBindTexture(GL_TEXTURE_CUBE_MAP, textureID);
	for (int i = 0; i < 6; i++) {
		std::vector<unsigned char> rgba = faceAsRGBA(faces[i]);
		// The null pointer for an empty vector (a zero-sized face) makes GL allocate the face
		// without uploading data.
		glTexImage2D(targets[i], 0, GL_RGBA, faces[i]->getWidth(), faces[i]->getHeight(), 0, GL_RGBA,
			GL_UNSIGNED_BYTE, rgba.empty() ? nullptr : rgba.data());
	}
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

OpenGLCubemap::~OpenGLCubemap() {
	if (textureID) {
		glDeleteTextures(1, &textureID);
	}
}

} // namespace Kestrune
