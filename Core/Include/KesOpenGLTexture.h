#pragma once

#include "KesTexture.h"

namespace Kestrune {

/// A texture uploaded to OpenGL: the GL texture name, the upload formats of its pixel type and,
/// for render targets, the frame buffer it is attached to. Create it through the renderer's
/// `createTexture`, `createFramebufferTexture` or `createRenderTextures`; deleting it releases
/// the GL texture (the current GL context must be the one it was made in).
///
/// The colour and depth textures of one `createRenderTextures` call share one frame buffer: the
/// frame buffer is released when the last texture that refers to it is deleted.
class OpenGLTexture : public Texture {
public:
	/// Frame buffer id meaning "no frame buffer".
	static constexpr unsigned int NO_FRAMEBUFFER = 999999;

	/// Copies the data (kept by the caller; null gives a zero-filled texture) and uploads it.
	/// @param filteringMode Renderer::FILTER_NEAREST or FILTER_LINEAR.
	/// @param type image pixel type: 0 RGB, 2 float RGBA (half-float texture), other RGBA.
	OpenGLTexture(unsigned int width, unsigned int height, char *textureData, bool clamp, bool createMipmaps,
		int filteringMode, int type);
	/// An empty shell for a render target: no GL object until `setGLInfo`.
	OpenGLTexture(unsigned int width, unsigned int height);
	/// Deletes the GL texture, and the frame buffer when no other texture still refers to it.
	virtual ~OpenGLTexture();

	/// Does nothing: the pixels are uploaded by `recreateFromImageData`.
	virtual void setTextureData(char *data);
	/// Deletes the previous GL texture (when there is one) and uploads the pixel copy again with
	/// this texture's filtering mode and the anisotropy of the services' renderer
	/// (CoreServices::getInstance(), which creates the services when there are none yet).
	virtual void recreateFromImageData();

	/// Takes over a GL texture name and a frame-buffer name (NO_FRAMEBUFFER for none). Textures
	/// given the same frame-buffer name share it; it is deleted with the last of them.
	void setGLInfo(unsigned int textureID, unsigned int frameBufferID);

	/// The size of a render target whose GL storage was specified again (see
	/// `OpenGLRenderer::resizeRenderTexture`); the pixel copy becomes an empty one of that size.
	void setSize(int newWidth, int newHeight) { setEmptyPixels(newWidth, newHeight); }
	unsigned int getTextureID() const { return textureID; }
	unsigned int getFrameBufferID() const { return frameBufferID; }
	int getFilteringMode() const { return filteringMode; }
	/// Records the filtering mode the GL texture was switched to (see
	/// `OpenGLRenderer::setTextureFiltering`); the next `recreateFromImageData` uploads with it.
	void setFilteringMode(int mode) { filteringMode = mode; }

protected:
	void releaseFrameBuffer();

	bool glTextureLoaded = false;
	unsigned int pixelFormat = 0;         ///< GLenum: format of uploads.
	unsigned int pixelInternalFormat = 0; ///< GLenum: internal format.
	unsigned int pixelComponentType = 0;  ///< GLenum: component type of uploads.
	int filteringMode = 1; ///< Renderer::FILTER_LINEAR
	unsigned int textureID = 0;           ///< GL texture name; 0 for none.
	unsigned int frameBufferID = NO_FRAMEBUFFER;
};

} // namespace Kestrune
