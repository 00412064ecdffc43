/*
 * Wraps an image as an OpenGL 2D texture, or as a texture attached to a frame buffer, on top of
 * the base Texture. The full constructor maps the image type to GL pixel formats and uploads at
 * once through recreateFromImageData, which also applies wrapping, filtering and anisotropy. The
 * size-only constructor creates no GL objects; setGLInfo later installs a texture name and a frame
 * buffer. Textures that share a frame buffer are counted in one shared map, so the last one
 * released deletes it.
 */
#include "KesOpenGLTexture.h"

#include "KesCoreServices.h"
#include "KesImage.h"
#include "KesRenderer.h"

#include <epoxy/gl.h>
#include <GL/glu.h>

#include <map>

namespace Kestrune {

namespace {

/// Number of live textures attached to each frame-buffer name. The colour and depth textures of
/// one render target share a frame buffer; it is deleted when its count drops to 0.
/// Main thread only, like every GL call.
std::map<unsigned int, int> &frameBufferUsers() {
	// Created on first use and kept for the life of the program.
	static std::map<unsigned int, int> users;
	return users;
}

} // namespace

OpenGLTexture::OpenGLTexture(unsigned int width, unsigned int height, char *textureData, bool clamp,
	bool createMipmaps, int filteringMode, int type)
	: Texture(width, height, textureData, clamp, createMipmaps, type), filteringMode(filteringMode) {
	switch (type) {
	case Image::IMAGE_RGB:
		pixelFormat = GL_RGB;
		pixelInternalFormat = GL_RGB;
		pixelComponentType = GL_UNSIGNED_BYTE;
		break;
	// Float images keep 16-bit float components on the GPU, while the source data is read as
	// 32-bit floats.
	case Image::IMAGE_FLOAT_RGBA:
		pixelFormat = GL_RGBA;
		pixelInternalFormat = GL_RGBA16F_ARB;
		pixelComponentType = GL_FLOAT;
		break;
	default:
		pixelFormat = GL_RGBA;
		pixelInternalFormat = GL_RGBA;
		pixelComponentType = GL_UNSIGNED_BYTE;
		break;
	}
	recreateFromImageData();
}

// Generates no GL name and uploads nothing, so textureID and frameBufferID must come from
// setGLInfo.
OpenGLTexture::OpenGLTexture(unsigned int width, unsigned int height)
	: Texture(width, height, nullptr, true, true, Image::IMAGE_RGBA) {
	pixelFormat = GL_RGBA;
	pixelInternalFormat = GL_RGBA;
	pixelComponentType = GL_UNSIGNED_BYTE;
}

OpenGLTexture::~OpenGLTexture() {
	glDeleteTextures(1, &textureID);
	releaseFrameBuffer();
}

void OpenGLTexture::setTextureData(char *) {}

void OpenGLTexture::recreateFromImageData() {
	Renderer *renderer = CoreServices::getInstance()->getRenderer();
	// Without a renderer the value is 0, and the anisotropy parameter is left unset.
	double anisotropy = renderer ? renderer->getAnisotropyAmount() : 0.0;

	// Deleting the old name first keeps repeated calls from leaking GL textures.
	if (glTextureLoaded) {
		glDeleteTextures(1, &textureID);
	}
	pixelsChanged();
	glGenTextures(1, &textureID);
	glBindTexture(GL_TEXTURE_2D, textureID);

	GLint wrap = clamp ? GL_CLAMP : GL_REPEAT;
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

	// Rows of RGB textures are width × 3 bytes, not padded to 4.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	switch (filteringMode) {
	case Renderer::FILTER_NEAREST:
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		// With null data the texture name and parameters exist, but no storage is allocated.
		if (textureData) {
			glTexImage2D(GL_TEXTURE_2D, 0, pixelInternalFormat, width, height, 0, pixelFormat, pixelComponentType,
				textureData);
		}
		break;
	case Renderer::FILTER_LINEAR:
		if (anisotropy > 0.0) {
			glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<GLfloat>(anisotropy));
		}
		if (createMipmaps) {
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
			if (textureData) {
				// Builds every mipmap level, which the GL_LINEAR_MIPMAP_LINEAR min filter needs.
				gluBuild2DMipmaps(GL_TEXTURE_2D, pixelInternalFormat, width, height, pixelFormat, pixelComponentType,
					textureData);
			}
		} else {
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
			if (textureData) {
				glTexImage2D(GL_TEXTURE_2D, 0, pixelInternalFormat, width, height, 0, pixelFormat, pixelComponentType,
					textureData);
			}
		}
		break;
	default:
		break;
	}
	// Restores GL's default alignment so later uploads elsewhere read rows as usual.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	glTextureLoaded = true;
}

void OpenGLTexture::setGLInfo(unsigned int newTextureID, unsigned int newFrameBufferID) {
	// If the buffer is unchanged, the count stays as it is. Otherwise the new buffer is counted
	// before the old one is released. For example, a colour texture and a depth texture both set
	// to buffer 5 make its count 2, and deleting both brings it to 0 and deletes the buffer.
	if (newFrameBufferID != frameBufferID) {
		if (newFrameBufferID != NO_FRAMEBUFFER) {
			frameBufferUsers()[newFrameBufferID]++;
		}
		releaseFrameBuffer();
	}
	textureID = newTextureID;
	frameBufferID = newFrameBufferID;
}

void OpenGLTexture::releaseFrameBuffer() {
	if (frameBufferID == NO_FRAMEBUFFER) {
		return;
	}
	std::map<unsigned int, int> &users = frameBufferUsers();
	auto it = users.find(frameBufferID);
	// A buffer with no entry in the map is deleted at once.
	if (it == users.end() || --it->second <= 0) {
		if (it != users.end()) {
			users.erase(it);
		}
		GLuint name = frameBufferID;
		glDeleteFramebuffersEXT(1, &name);
	}
	// Resetting the ID makes a second call, such as from the destructor after setGLInfo, do
	// nothing.
	frameBufferID = NO_FRAMEBUFFER;
}

} // namespace Kestrune
