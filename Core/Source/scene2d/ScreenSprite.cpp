/*
 * Plays frame animations from a sprite sheet on a ScreenShape rectangle. The texture is treated as
 * a grid of cells sized spriteWidth by spriteHeight pixels. Each SpriteAnimation turns a
 * comma-separated list of cell indices into UV offsets. Update steps through them by elapsed
 * ticks, and updateSprite writes the current cell into the rectangle's texture coordinates.
 * recalculateSpriteDimensions must run after the texture or the frame size changes, because it
 * refreshes the UV cell size and every animation's offsets. A sheet file gives the picture, the
 * frame size and the animations in one step.
 */
#include "KesScreenSprite.h"

#include "KesCore.h"
#include "KesCoreServices.h"
#include "KesEvent.h"
#include "KesLogger.h"
#include "KesMesh.h"
#include "KesObject.h"
#include "KesPolygon.h"
#include "KesTexture.h"
#include "KesVertex.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace Kestrune {

namespace {

/// The first child of entry named name, or null.
ObjectEntry *findEntry(ObjectEntry *entry, const char *name) {
	if (!entry) {
		return nullptr;
	}
	for (ObjectEntry *child : entry->children) {
		if (child && child->name == name) {
			return child;
		}
	}
	return nullptr;
}

/// The leading decimal integer of text (after blanks and an optional sign), clamped to the
/// int range; 0 when there is none.
int leadingInteger(const String &text) {
	// strtol already saturates at the long range, so the clamps also catch out-of-range text.
	long value = std::strtol(text.c_str(), nullptr, 10);
	if (value > INT_MAX) {
		return INT_MAX;
	}
	if (value < INT_MIN) {
		return INT_MIN;
	}
	return static_cast<int>(value);
}

} // namespace

// Each index is read row by row across the grid. With 4 frames per row, UV cell 0.25 by 0.5, the
// index "6" gives offset (0.25 * 2, 1 * 0.5) = (0.5, 0.5). Text with no number counts as frame 0.
void SpriteAnimation::setOffsetsFromFrameString(const String &newFrames) {
	framesOffsets.clear();
	// A sheet narrower than one frame still has one frame per row: never divide by zero.
	const int perRow = numFramesX > 0 ? numFramesX : 1;
	const std::vector<String> pieces = newFrames.split(",");
	for (const String &piece : pieces) {
		const int v = leadingInteger(piece);
		framesOffsets.push_back(Vector2(spriteUVWidth * (v % perRow), (v / perRow) * spriteUVHeight));
	}
	// Kept so recalculateSpriteDimensions can recompute the offsets when the grid changes.
	frames = newFrames;
	numFrames = static_cast<int>(pieces.size());
}

// Starts as a 1 by 1 rectangle; loadFromFile resizes it if the sheet gives a frame size.
ScreenSprite::ScreenSprite(const String &fileName)
	: ScreenShape(SHAPE_RECT, 1, 1, 0, 0), paused(false), spriteWidth(1), spriteHeight(1), playingOnce(false),
	  lastTick(0), spriteUVWidth(1), spriteUVHeight(1), currentFrame(0), currentAnimation(nullptr) {
	loadFromFile(fileName);
}

ScreenSprite::ScreenSprite(const String &imageFileName, double spriteWidth, double spriteHeight)
	: ScreenShape(SHAPE_RECT, spriteWidth, spriteHeight, 0, 0), paused(false), spriteWidth(spriteWidth),
	  spriteHeight(spriteHeight), playingOnce(false), lastTick(0), spriteUVWidth(1), spriteUVHeight(1),
	  currentFrame(0), currentAnimation(nullptr) {
	// The texture comes first: recalculateSpriteDimensions returns at once without one.
	loadTexture(imageFileName);
	recalculateSpriteDimensions();
}

ScreenSprite::ScreenSprite(Texture *texture, double spriteWidth, double spriteHeight)
	: ScreenShape(SHAPE_RECT, spriteWidth, spriteHeight, 0, 0), paused(false), spriteWidth(spriteWidth),
	  spriteHeight(spriteHeight), playingOnce(false), lastTick(0), spriteUVWidth(1), spriteUVHeight(1),
	  currentFrame(0), currentAnimation(nullptr) {
	setTexture(texture);
	recalculateSpriteDimensions();
}

ScreenSprite::~ScreenSprite() {
	deleteAnimations();
}

// Clears currentAnimation too, so neither Update nor updateSprite can reach a deleted animation.
void ScreenSprite::deleteAnimations() {
	for (SpriteAnimation *animation : animations) {
		delete animation;
	}
	animations.clear();
	currentAnimation = nullptr;
	currentFrame = 0;
}

SpriteAnimation *ScreenSprite::getAnimationAtIndex(unsigned int index) const {
	return index < animations.size() ? animations[index] : nullptr;
}

// Whole cells only, truncated: a 256-pixel-wide texture with 64-pixel frames gives 4, and 100 with
// 30 gives 3.
int ScreenSprite::framesAlong(bool horizontal) const {
	if (!texture) {
		return 1;
	}
	const double frameSize = horizontal ? spriteWidth : spriteHeight;
	const double ratio = (horizontal ? texture->getWidth() : texture->getHeight()) / frameSize;
	// Frames larger than the picture (a small fallback texture, say), a zero, negative or NaN
	// frame size: one frame.
	if (!(frameSize > 0.0) || !(ratio >= 1.0)) {
		return 1;
	}
	if (ratio >= static_cast<double>(INT_MAX)) {
		return INT_MAX;
	}
	return static_cast<int>(ratio);
}

bool ScreenSprite::loadFromFile(const String &sheetFileName) {
	// Old animations go even when the load then fails; fileName changes only on success.
	deleteAnimations();

	Object sheet;
	if (!sheet.loadFromXML(sheetFileName)) {
		return false;
	}
	fileName = sheetFileName;

	ObjectEntry *image = findEntry(&sheet.root, "image");
	if (image) {
		ObjectEntry *pictureName = findEntry(image, "fileName");
		if (pictureName) {
			loadTexture(pictureName->stringValue);
		}
		ObjectEntry *frameWidth = findEntry(image, "frameWidth");
		ObjectEntry *frameHeight = findEntry(image, "frameHeight");
		if (frameWidth && frameHeight) {
			// The size is set before the animations are read, so addAnimation works out each grid
			// from the new frame size.
			setShapeSize(frameWidth->numberValue, frameHeight->numberValue);
			spriteWidth = frameWidth->numberValue;
			spriteHeight = frameHeight->numberValue;
			recalculateSpriteDimensions();
		}
	}

	ObjectEntry *animationList = findEntry(&sheet.root, "animations");
	if (animationList) {
		for (ObjectEntry *node : animationList->children) {
			if (!node) {
				continue;
			}
			ObjectEntry *name = findEntry(node, "name");
			ObjectEntry *frames = findEntry(node, "frames");
			ObjectEntry *speed = findEntry(node, "speed");
			if (name && frames && speed) {
				// addAnimation refuses every animation when no texture loaded, so a sheet without
				// a readable picture ends with none.
				addAnimation(name->stringValue, frames->stringValue, speed->numberValue);
			} else {
				Logger::warning("%s: animation skipped: it needs a name, frames and a speed", sheetFileName.c_str());
			}
		}
	}

	recalculateSpriteDimensions();
	return true;
}

// Copies the current grid and UV cell size into the animation; later changes reach it only through
// recalculateSpriteDimensions.
SpriteAnimation *ScreenSprite::addAnimation(const String &name, const String &frames, double speed) {
	if (!texture) {
		return nullptr;
	}
	SpriteAnimation *animation = new SpriteAnimation();
	animation->numFramesX = framesAlong(true);
	animation->numFramesY = framesAlong(false);
	animation->spriteUVWidth = spriteUVWidth;
	animation->spriteUVHeight = spriteUVHeight;
	animation->setOffsetsFromFrameString(frames);
	animation->speed = speed;
	animation->name = name;
	animations.push_back(animation);
	return animation;
}

void ScreenSprite::recalculateSpriteDimensions() {
	if (!texture) {
		return;
	}
	// The cell as a fraction of the texture: 64-pixel frames on a 256-pixel texture give 0.25.
	spriteUVWidth = 1.0 / (texture->getWidth() / spriteWidth);
	spriteUVHeight = 1.0 / (texture->getHeight() / spriteHeight);
	for (SpriteAnimation *animation : animations) {
		animation->numFramesX = framesAlong(true);
		animation->numFramesY = framesAlong(false);
		animation->spriteUVWidth = spriteUVWidth;
		animation->spriteUVHeight = spriteUVHeight;
		animation->setOffsetsFromFrameString(animation->frames);
	}
}

// Changes only the UV cell size and the animations' offsets, not the size of the rectangle on
// screen.
void ScreenSprite::setSpriteSize(double w, double h) {
	spriteWidth = w;
	spriteHeight = h;
	recalculateSpriteDimensions();
}

// Returns without change when no animation is current, the frame is out of range, or the rectangle
// lost its four vertices.
void ScreenSprite::updateSprite() {
	if (!currentAnimation || currentFrame < 0 ||
		static_cast<size_t>(currentFrame) >= currentAnimation->framesOffsets.size()) {
		return;
	}
	if (mesh->getPolygonCount() == 0 || mesh->getPolygon(0)->getVertexCount() < 4) {
		return;
	}
	const Vector2 offset = currentAnimation->framesOffsets[currentFrame];
	// Offsets count down from the picture's top at v = 1. Offset y 0.5 with cell height 0.5 gives
	// top 0.5 and bottom 0. Vertices 0 to 3 run top-left, top-right, bottom-right, bottom-left, as
	// buildShapeMesh lays them out.
	const double top = 1.0 - offset.y;
	const double bottom = 1.0 - offset.y - spriteUVHeight;
	Polygon *polygon = mesh->getPolygon(0);
	polygon->getVertex(0)->setTexCoord(offset.x, top);
	polygon->getVertex(1)->setTexCoord(offset.x + spriteUVWidth, top);
	polygon->getVertex(2)->setTexCoord(offset.x + spriteUVWidth, bottom);
	polygon->getVertex(3)->setTexCoord(offset.x, bottom);
	mesh->dirtyArray(RenderDataArray::ARRAY_TEXCOORDS);
}

// Asking again for the animation already looping leaves its frame alone; a one-shot is restarted.
// A startFrame of -1 picks a random frame, and any other out-of-range value starts at 0. The loop
// doesn't stop at a match, so if names repeat, the last playable one wins. lastTick = 0 lets the
// next Update step at once.
void ScreenSprite::playAnimation(const String &name, int startFrame, bool once) {
	paused = false;
	for (SpriteAnimation *animation : animations) {
		if (animation->name != name) {
			continue;
		}
		// Nothing to show: an empty frame list would divide by zero below and in Update.
		if (animation->numFrames <= 0) {
			continue;
		}
		if (animation == currentAnimation && !playingOnce) {
			return;
		}
		currentFrame = 0;
		currentAnimation = animation;
		if (startFrame == -1) {
			currentFrame = rand() % animation->numFrames;
		} else if (startFrame >= 0 && startFrame < animation->numFrames) {
			currentFrame = startFrame;
		}
		playingOnce = once;
		lastTick = 0;
	}
}

// Shows the frame at once, without waiting for Update.
void ScreenSprite::showFrame(unsigned int frameIndex) {
	if (currentAnimation && frameIndex < static_cast<unsigned int>(currentAnimation->numFrames)) {
		currentFrame = static_cast<int>(frameIndex);
		updateSprite();
	}
}

// The time is read before the pause check, but lastTick isn't touched while paused, so after
// resuming, a frame step comes on the first Update once speed ticks have passed. The negated
// comparison means a NaN speed never advances.
void ScreenSprite::Update() {
	if (!currentAnimation) {
		return;
	}
	Core *core = CoreServices::getInstance()->getCore();
	if (!core) {
		return;
	}
	const double now = core->getTicksFloat();
	if (paused) {
		return;
	}
	if (!(now - lastTick > currentAnimation->speed)) {
		return;
	}
	currentFrame++;
	if (currentFrame >= currentAnimation->numFrames) {
		if (playingOnce) {
			// Repeated on every later Update while this animation stays current.
			dispatchEvent(new Event(EVENT_ANIMATION_END), EVENT_ANIMATION_END);
			return;
		}
		currentFrame = 0;
	}
	updateSprite();
	lastTick = now;
}

Entity *ScreenSprite::Clone(bool deepClone, bool ignoreEditorOnly) {
	// A texture made from an image in memory has no path to look up again; share it instead.
	ScreenSprite *clone = (texture && !texture->getResourcePath().empty())
		? new ScreenSprite(texture->getResourcePath(), spriteWidth, spriteHeight)
		: new ScreenSprite(texture, spriteWidth, spriteHeight);
	// Same names, frame strings and speeds; if the clone has no texture, addAnimation refuses them
	// all.
	for (SpriteAnimation *animation : animations) {
		clone->addAnimation(animation->name, animation->frames, animation->speed);
	}
	if (currentAnimation) {
		clone->playAnimation(currentAnimation->name, currentFrame, playingOnce);
	}
	applyClone(clone, deepClone, ignoreEditorOnly);
	return clone;
}

// Adds nothing beyond the shape's own copy.
void ScreenSprite::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	ScreenShape::applyClone(clone, deepClone, ignoreEditorOnly);
}

} // namespace Kestrune
