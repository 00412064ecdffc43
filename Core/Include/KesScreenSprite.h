#pragma once

#include "KesScreenShape.h"
#include "KesString.h"
#include "KesVector2.h"

#include <vector>

namespace Kestrune {

class Texture;

/// One named frame sequence of a sprite sheet. Frames are numbered left to right, then top to
/// bottom; offsets are in texture coordinates.
class SpriteAnimation {
public:
	/// Rebuilds `framesOffsets` from a comma-separated list of frame indices and stores the text
	/// in `frames`. Each piece reads as its leading decimal integer (0 when there is none).
	void setOffsetsFromFrameString(const String &frames);

	/// Seconds per frame.
	double speed = 0;
	String name;
	/// The frame list text: indices separated by commas.
	String frames;
	/// Entries in `frames`; an animation with none is ignored by ScreenSprite::playAnimation.
	int numFrames = 0;
	/// Frames per row and rows of the sheet; at least 1 each.
	int numFramesX = 1;
	int numFramesY = 1;
	/// One frame's size in texture coordinates.
	double spriteUVWidth = 0;
	double spriteUVHeight = 0;
	/// Per frame: x the left edge, y the distance of the top edge from the top of the picture.
	std::vector<Vector2> framesOffsets;
};

/// A textured rectangle (centre mode) that shows one cell of a sprite sheet, a picture cut into
/// equal frames, and steps through named animations on the core clock. Built in code (picture,
/// frame size, `addAnimation`) or loaded from a sprite sheet file (XML data object: an "image"
/// element with frameWidth, frameHeight and fileName, and "animations" whose children carry
/// name, frames and speed).
///
/// Events: when an animation played once has passed its last frame, event code 0
/// (EVENT_ANIMATION_END, a plain Event) is dispatched from the sprite on every later Update until
/// another animation is played.
class ScreenSprite : public ScreenShape {
public:
	static constexpr int EVENT_ANIMATION_END = 0;

	/// A 1 × 1 rectangle, then `loadFromFile(fileName)`.
	explicit ScreenSprite(const String &fileName);
	/// The picture (through the material manager) cut into frames of the given size in pixels;
	/// no animations.
	ScreenSprite(const String &imageFileName, double spriteWidth, double spriteHeight);
	/// Deletes the animations.
	virtual ~ScreenSprite();

	/// Steps the current animation when more than its speed has passed on the core clock since
	/// the last step; at most one frame per call.
	void Update() override;
	/// A new sprite of the same picture (looked up again by its path), frame size and
	/// animations, playing the current animation from the current frame; the caller owns it.
	Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	/// The shape's settings (see ScreenShape::applyClone).
	void applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) override;

	/// Replaces the animations with those of the sprite sheet file; the picture and frame size
	/// come from the file. A file that cannot be read returns false, logs one error line naming
	/// it and the cause, and leaves the sprite without animations; an animation lacking its
	/// name, frames or speed is skipped with a warning.
	bool loadFromFile(const String &fileName);
	/// A new animation (owned by the sprite) cut from the current picture and frame size; null,
	/// and nothing added, when the sprite has no texture.
	SpriteAnimation *addAnimation(const String &name, const String &frames, double speed);
	/// Plays the last animation named name. startFrame −1 picks a random frame; a start frame
	/// outside the animation starts at 0. A looping animation that is already playing is not
	/// restarted. A name that matches nothing, or an animation without frames, changes nothing
	/// but the pause switch. The picture changes at the next Update, which steps at once.
	void playAnimation(const String &name, int startFrame, bool once);
	/// Shows frame frameIndex of the current animation; ignored past its end.
	void showFrame(unsigned int frameIndex);
	void Pause(bool value) { paused = value; }

	SpriteAnimation *getCurrentAnimation() const { return currentAnimation; }
	unsigned int getNumAnimations() const { return static_cast<unsigned int>(animations.size()); }
	/// Null past the end.
	SpriteAnimation *getAnimationAtIndex(unsigned int index) const;

	/// Frame size in pixels.
	void setSpriteSize(double w, double h);
	Vector2 getSpriteSize() const { return Vector2(spriteWidth, spriteHeight); }
	String getFileName() const { return fileName; }

	/// Recomputes the frame size in texture coordinates and every animation's offsets from the
	/// picture and the frame size. Nothing without a texture.
	void recalculateSpriteDimensions();
	/// Sets the rectangle's texture coordinates to the current frame.
	void updateSprite();

	/// The sprite sheet path when loaded from a file, else empty.
	String fileName;
	bool paused;
	/// Frame size in pixels.
	double spriteWidth;
	double spriteHeight;
	bool playingOnce;
	/// Seconds of the core clock at the last frame step; 0 makes the next Update step at once.
	double lastTick;
	/// One frame's size in texture coordinates.
	double spriteUVWidth;
	double spriteUVHeight;
	/// Index into the current animation's frame list.
	int currentFrame;
	/// One of `animations`, or null.
	SpriteAnimation *currentAnimation;
	/// Owned; deleted with the sprite.
	std::vector<SpriteAnimation *> animations;

private:
	/// A sprite showing texture (not owned, may be null): the clone of a sprite whose picture
	/// has no path to be looked up by.
	ScreenSprite(Texture *texture, double spriteWidth, double spriteHeight);
	/// The sheet's frames per row (or rows) for the current picture; at least 1.
	int framesAlong(bool horizontal) const;
	void deleteAnimations();
};

} // namespace Kestrune
