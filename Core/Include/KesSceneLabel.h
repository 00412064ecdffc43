#pragma once

#include "KesScenePrimitive.h"
#include "KesString.h"

namespace Kestrune {

class Label;

/// A line of text in a scene: a vertical plane (x-y, centred on the origin) textured with a
/// text label. The plane is as large as the label's image times `labelScale` (scene units per
/// pixel).
class SceneLabel : public ScenePrimitive {
public:
	/// A label in the registered font of that name (the engine's default font, DejaVu Sans, for
	/// an empty name, and with one warning for a name no font has) at a pixel size, drawn at
	/// `scale` scene units per pixel; characters the font lacks come from the font manager's
	/// fallback fonts.
	/// @param antialiasMode Label::AA_* code.
	SceneLabel(const String &fontName, const String &text, int size, double scale, int antialiasMode,
		bool premultiplyAlpha);
	/// Releases the label's texture through the material manager and deletes the label.
	virtual ~SceneLabel();

	/// Redraws the label with the new text: the previous texture is released through the
	/// material manager, a new one is made from the label (and handed to the material's local
	/// options as "diffuse"), and the plane is rebuilt at the new size. With no usable font the
	/// label has no pixels, and the plane no texture.
	void setText(const String &text);
	/// Owned by the scene label.
	Label *getLabel() const { return label; }

	/// Owned.
	Label *label;
	/// Scene units per label pixel.
	double labelScale;
};

} // namespace Kestrune
