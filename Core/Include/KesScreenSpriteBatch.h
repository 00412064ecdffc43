#pragma once

#include "KesColor.h"
#include "KesRectangle.h"
#include "KesRenderer.h"
#include "KesScreenEntity.h"
#include "KesString.h"
#include "KesVector2.h"

#include <cstddef>
#include <vector>

namespace Kestrune {

class Texture;

/// Many textured quads of one texture in one entity, drawn with one draw call: tiles, bullets,
/// crowds of sprites. Each sprite has a centre, a size, a rotation, a colour and the part of the
/// texture it shows. The batch keeps only the finished corners (80 bytes a sprite) and hands
/// them to the renderer as they are each frame; nothing is rebuilt until a sprite changes.
///
/// Positions and sizes are in the entity's own space (screen units, y down); the entity is in
/// centre mode, so (0, 0) is at its position, and it moves, turns and scales the whole batch.
/// The sprites' colours are their own: the entity's colour does not tint them.
class ScreenSpriteBatch : public ScreenEntity {
public:
	/// One sprite.
	struct Sprite {
		/// Centre, screen units.
		Vector2 position = Vector2(0.0, 0.0);
		/// Width and height, screen units.
		Vector2 size = Vector2(0.0, 0.0);
		/// Degrees about the centre, clockwise on a y-down screen (as an entity's rotation).
		double rotation = 0.0;
		/// Multiplies the texture (components 0 to 1, kept to 1/255).
		Color color = Color(1.0, 1.0, 1.0, 1.0);
		/// The part of the texture shown, in texture pixels from its top-left corner; an empty
		/// rectangle (width or height 0, the default) shows the whole texture.
		Rectangle source = Rectangle(0.0, 0.0, 0.0, 0.0);
	};

	/// Sprites of the texture (not owned; the material manager or the caller keeps it alive).
	/// Null draws untextured quads in the sprites' colours.
	explicit ScreenSpriteBatch(Texture *texture);
	/// Sprites of the picture in the file, loaded through the material manager (with its fallback
	/// picture when the file cannot be loaded).
	explicit ScreenSpriteBatch(const String &fileName);
	virtual ~ScreenSpriteBatch();

	/// Appends a sprite; returns its index (drawn over the sprites before it).
	size_t addSprite(const Sprite &sprite);
	/// Replaces the sprite at index; an index past the end does nothing.
	void setSprite(size_t index, const Sprite &sprite);
	/// Removes every sprite (the memory is kept for the next ones).
	void clearSprites();
	size_t getSpriteCount() const { return vertices.size() / 4; }
	/// Makes room for that many sprites at once (avoids growing step by step).
	void reserveSprites(size_t count);

	/// The source rectangles of sprites added from now on are read against this texture's size.
	void setTexture(Texture *newTexture) { texture = newTexture; }
	Texture *getTexture() const { return texture; }

	/// One draw of every sprite with the texture.
	void Render() override;

private:
	/// Writes the sprite's four corners at vertex index first.
	void writeSprite(size_t first, const Sprite &sprite);

	Texture *texture; ///< Not owned.
	/// Four corners a sprite: top-left, top-right, bottom-right, bottom-left.
	std::vector<SpriteVertex> vertices;
};

} // namespace Kestrune
