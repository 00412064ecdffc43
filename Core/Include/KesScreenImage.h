#pragma once

#include "KesScreenShape.h"

namespace Kestrune {

class Image;
class Texture;

/// A rectangle shape textured with a picture and sized to it, in top-left mode. A sub-rectangle
/// of the picture can be shown instead of the whole (sprite sheets).
class ScreenImage : public ScreenShape {
public:
	/// The picture from the file through the material manager; a picture that cannot be loaded
	/// shows the manager's fallback texture ("default/default.png") at that texture's size, or,
	/// without a fallback, nothing at size 0 × 0.
	explicit ScreenImage(const String &fileName);
	/// A new texture from a copy of image's pixels (the image stays the caller's).
	explicit ScreenImage(Image *image);
	/// Shows the texture (not owned).
	explicit ScreenImage(Texture *texture);
	virtual ~ScreenImage();

	/// A new image of the same picture, looked up again by its resource path; the caller owns it.
	/// The clone shows the whole picture and is in centre mode.
	Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	/// The shape's settings (see ScreenShape::applyClone).
	void applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) override;

	/// Shows only the part (x, y, w, h) of the picture, in pixels from its top-left corner; the
	/// entity becomes w × h.
	void setImageCoordinates(double x, double y, double w, double h);
	double getImageWidth() const { return imageWidth; }
	double getImageHeight() const { return imageHeight; }

	/// The texture's size in pixels; 0 without a texture.
	double imageWidth;
	double imageHeight;

private:
	/// Sizes the entity and the picture fields to the texture and switches to top-left mode.
	void fitToTexture();
};

} // namespace Kestrune
