#include "KesScreenLabel.h"

#include "KesCoreServices.h"
#include "KesFont.h"
#include "KesFontManager.h"
#include "KesImage.h"
#include "KesLabel.h"
#include "KesMaterialManager.h"
#include "KesRenderer.h"
#include "KesScreenImage.h"

namespace Kestrune {

ScreenLabel::ScreenLabel(const String &text, int size) : ScreenLabel(text, size, String(), Label::AA_GRAY, false) {}

ScreenLabel::ScreenLabel(const String &text, int size, const String &fontName, int amode, bool premultiplyAlpha)
	: ScreenShape(SHAPE_RECT, 1, 1, 0, 0), positionAtBaseline(true), label(nullptr), dropShadow(nullptr) {
	FontManager *fonts = CoreServices::getInstance()->getFontManager();
	Font *font = fonts ? fonts->getFontForLabel(fontName) : nullptr;
	label = new Label(font, fonts ? fonts->getFallbackFonts() : std::vector<Font *>(), text, size, amode,
		premultiplyAlpha);
	updateTexture();
	positionMode = POSITION_TOPLEFT;
	colorAffectsChildren = false;
}

ScreenLabel::~ScreenLabel() {
	if (dropShadow) {
		removeChild(dropShadow);
		releaseTexture(dropShadow->getTexture());
		delete dropShadow;
	}
	releaseTexture(texture);
	texture = nullptr;
	delete label;
}

void ScreenLabel::releaseTexture(Texture *ownTexture) {
	// During shut-down the services (and the textures with their material manager) may be gone.
	if (!ownTexture || !CoreServices::hasInstance()) return;
	if (MaterialManager *materials = CoreServices::getInstance()->getMaterialManager())
		materials->deleteTexture(ownTexture);
}

void ScreenLabel::setText(const String &text) {
	if (FontManager *fonts = CoreServices::getInstance()->getFontManager())
		label->setFallbackFonts(fonts->getFallbackFonts());
	label->setText(text);
	updateTexture();
}

const String &ScreenLabel::getText() const { return label->getText(); }

void ScreenLabel::updateTexture() {
	if (texture) {
		releaseTexture(texture);
		texture = nullptr;
	}
	Font *font = label->getFont();
	if (!font || !font->isValid()) return;
	MaterialManager *materials = CoreServices::getInstance()->getMaterialManager();
	if (materials) texture = materials->createTextureFromImage(label, true, false);
	width = label->getWidth();
	height = label->getHeight();
	setShapeSize(width, height);
}

void ScreenLabel::addDropShadow(Color color, double size, double offsetX, double offsetY) {
	if (dropShadow) {
		removeChild(dropShadow);
		releaseTexture(dropShadow->getTexture());
		delete dropShadow;
		dropShadow = nullptr;
	}
	// A label without a valid font has no pixels, and so no shadow.
	if (!label->getPixels()) return;
	Image *shadowImage = new Image(label);
	shadowImage->fastBlur(int(size));
	dropShadow = new ScreenImage(shadowImage);
	delete shadowImage; // the texture keeps its own copy of the pixels
	addChild(dropShadow);
	dropShadow->setColor(color);
	dropShadow->setPositionMode(POSITION_TOPLEFT);
	dropShadow->setPosition(offsetX, offsetY);
}

void ScreenLabel::Render() {
	// Text in a missing or rejected font shows nothing (not an empty rectangle).
	if (!texture) return;
	if (positionAtBaseline) {
		Renderer *renderer = CoreServices::getInstance()->getRenderer();
		if (renderer) renderer->translate2D(0.0, double(label->getSize() - label->getBaselineAdjust()));
	}
	ScreenShape::Render();
}

Entity *ScreenLabel::Clone(bool deepClone, bool ignoreEditorOnly) {
	Font *font = label->getFont();
	ScreenLabel *clone = new ScreenLabel(label->getText(), label->getSize(), font ? font->getFontName() : String(),
		label->getAntialiasMode(), false);
	applyClone(clone, deepClone, ignoreEditorOnly);
	return clone;
}

void ScreenLabel::applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) {
	// The shadow is not cloned, even by a deep clone: it is set aside while the children are
	// copied, and comes back as the last child.
	if (dropShadow) removeChild(dropShadow);
	ScreenShape::applyClone(clone, deepClone, ignoreEditorOnly);
	if (dropShadow) addChild(dropShadow);
	if (ScreenLabel *labelClone = dynamic_cast<ScreenLabel *>(clone))
		labelClone->positionAtBaseline = positionAtBaseline;
}

} // namespace Kestrune
