#pragma once

#include "KesColor.h"
#include "KesScreenShape.h"
#include "KesString.h"

namespace Kestrune {

class Label;
class ScreenImage;

/// A line of text on a screen: the text is rasterised into a label image, uploaded as a
/// texture and drawn on a rectangle the size of the image, optionally with a blurred drop
/// shadow. Top-left mode; its colour does not tint the shadow.
class ScreenLabel : public ScreenShape {
public:
	/// A label in the engine's default font, DejaVu Sans, antialiased: no font needs registering.
	/// @param size pixel height of the font.
	ScreenLabel(const String &text, int size);
	/// @param size pixel height of the font.
	/// @param fontName looked up in the font manager: a font registered under that name; the
	///        engine's default font (DejaVu Sans) for an empty name, and for a name no font has,
	///        with one warning line per such name. With a font FreeType rejected the label draws
	///        nothing. Characters the font lacks come from the manager's fallback fonts.
	/// @param amode Label::AA_GRAY, AA_MONO or AA_GRAY_BOOSTED.
	ScreenLabel(const String &text, int size, const String &fontName, int amode, bool premultiplyAlpha);
	/// Deletes the label, the drop shadow, and the textures made for them.
	virtual ~ScreenLabel();

	/// Re-rasterises the text (with the font manager's current fallback fonts) and replaces the
	/// texture; the entity takes the new image size.
	void setText(const String &text);
	const String &getText() const;
	/// Owned by this entity.
	Label *getLabel() const { return label; }

	/// Replaces the texture with one made from the label image (none when the label has no
	/// valid font) and sizes the entity and its hit box to the image, in pixels.
	void updateTexture();
	/// Replaces any previous shadow with a copy of the current text image blurred by size
	/// (truncated to whole pixels), drawn in color at (offsetX, offsetY) from the label's
	/// top-left corner. The shadow does not follow later text changes. A label without a valid
	/// font gets no shadow.
	void addDropShadow(Color color, double size, double offsetX, double offsetY);
	/// Owned; a child of this entity; null without a shadow.
	ScreenImage *getDropShadow() const { return dropShadow; }

	/// With positionAtBaseline, shifts the drawing (and the children) down by size − baseline
	/// adjust, then draws the textured rectangle. Without a texture (no valid font) nothing is
	/// drawn.
	void Render() override;
	/// A new label of the same text, size, font and anti-alias mode (not premultiplied, no
	/// shadow) with the shape settings; the caller owns it.
	Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	/// The shape's settings plus positionAtBaseline.
	void applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) override;

	/// While set, the entity's position marks the line of text (the baseline at size pixels
	/// below it) rather than the top of the glyph box.
	bool positionAtBaseline;

protected:
	/// Returns a texture made for this entity to the material manager, which deletes it.
	static void releaseTexture(Texture *ownTexture);

	Label *label;             ///< Owned.
	ScreenImage *dropShadow;  ///< Owned; also a child of this entity. Null without a shadow.
};

} // namespace Kestrune
