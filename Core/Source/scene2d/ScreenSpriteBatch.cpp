/*
 * Collects sprites as quads of four vertices each in one vector and draws them all with one
 * texture in a single renderer call. A sprite's index is its first vertex divided by 4. Its
 * position, size, rotation in degrees, source rectangle in texture pixels and colour are baked
 * into vertices as it is written. Changing the texture afterwards doesn't update vertices already
 * written.
 */
#include "KesScreenSpriteBatch.h"

#include "KesCoreServices.h"
#include "KesMaterialManager.h"
#include "KesTexture.h"

#include <algorithm>
#include <cmath>

namespace Kestrune {

namespace {

// Non-finite input counts as 0; the result is rounded, so 0.5 gives lround(127.5) = 128.
unsigned char colorByte(double component) {
	const double clamped = std::min(1.0, std::max(0.0, std::isfinite(component) ? component : 0.0));
	return static_cast<unsigned char>(std::lround(clamped * 255.0));
}

} // namespace

ScreenSpriteBatch::ScreenSpriteBatch(Texture *texture) : ScreenEntity(), texture(texture) {
	setPositionMode(POSITION_CENTER);
}

ScreenSpriteBatch::ScreenSpriteBatch(const String &fileName) : ScreenEntity(), texture(nullptr) {
	setPositionMode(POSITION_CENTER);
	MaterialManager *materials = CoreServices::getInstance()->getMaterialManager();
	// Without a material manager the batch has no texture and draws sprites with a null texture.
	texture = materials ? materials->createTextureFromFile(fileName, true, false) : nullptr;
}

ScreenSpriteBatch::~ScreenSpriteBatch() {}

// Returns the new sprite's index: with two sprites stored, first is 8 and the result is 2.
size_t ScreenSpriteBatch::addSprite(const Sprite &sprite) {
	const size_t first = vertices.size();
	vertices.resize(first + 4);
	writeSprite(first, sprite);
	return first / 4;
}

void ScreenSpriteBatch::setSprite(size_t index, const Sprite &sprite) {
	// An index past the end is ignored rather than growing the batch.
	if (index < getSpriteCount())
		writeSprite(index * 4, sprite);
}

void ScreenSpriteBatch::clearSprites() {
	vertices.clear();
}

// Only reserves capacity: the sprite count stays the same.
void ScreenSpriteBatch::reserveSprites(size_t count) {
	vertices.reserve(count * 4);
}

void ScreenSpriteBatch::writeSprite(size_t first, const Sprite &sprite) {
	// Texture coordinates as a picture entity takes them: v = 1 at the picture's top row.
	double left = 0.0, right = 1.0, top = 1.0, bottom = 0.0;
	// With no texture, or a source rectangle with no area, the whole texture 0 to 1 is used.
	const double textureWidth = texture ? texture->getWidth() : 0.0;
	const double textureHeight = texture ? texture->getHeight() : 0.0;
	if (sprite.source.w > 0.0 && sprite.source.h > 0.0 && textureWidth > 0.0 && textureHeight > 0.0) {
		// Pixels become UVs: on a 256 by 128 texture, source (64, 32, 32, 32) gives u 0.25 to
		// 0.375 and v from 0.75 down to 0.5.
		left = sprite.source.x / textureWidth;
		right = left + sprite.source.w / textureWidth;
		top = 1.0 - sprite.source.y / textureHeight;
		bottom = top - sprite.source.h / textureHeight;
	}
	const double hw = 0.5 * sprite.size.x;
	const double hh = 0.5 * sprite.size.y;
	// Corners are rotated about the sprite's centre and then moved to its position.
	const double radians = sprite.rotation * 3.14159265358979323846 / 180.0;
	const double c = std::cos(radians);
	const double s = std::sin(radians);
	const double corners[4][4] = {
		{-hw, -hh, left, top}, {hw, -hh, right, top}, {hw, hh, right, bottom}, {-hw, hh, left, bottom}};
	const unsigned char r = colorByte(sprite.color.r), g = colorByte(sprite.color.g), b = colorByte(sprite.color.b),
						a = colorByte(sprite.color.a);
	for (int i = 0; i < 4; i++) {
		SpriteVertex &v = vertices[first + i];
		const double x = corners[i][0];
		const double y = corners[i][1];
		v.x = static_cast<float>(sprite.position.x + x * c - y * s);
		v.y = static_cast<float>(sprite.position.y + x * s + y * c);
		v.u = static_cast<float>(corners[i][2]);
		v.v = static_cast<float>(corners[i][3]);
		v.r = r;
		v.g = g;
		v.b = b;
		v.a = a;
	}
}

// Skips the draw with no sprites or no renderer on the entity.
void ScreenSpriteBatch::Render() {
	if (vertices.empty() || !renderer)
		return;
	renderer->setTexture(texture);
	renderer->drawSpriteVertices(vertices.data(), vertices.size());
}

} // namespace Kestrune
