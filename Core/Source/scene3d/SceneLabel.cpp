/*
 * Shows a text as a textured plane. A Label rasterizes the text, and the material manager turns
 * its pixels into a texture that is bound as the diffuse texture. The mesh is replaced with a quad
 * sized to the label times labelScale. setText releases the previous texture before building the
 * next one, and the destructor releases the last.
 */
#include "KesSceneLabel.h"

#include "KesCoreServices.h"
#include "KesFontManager.h"
#include "KesLabel.h"
#include "KesMaterialManager.h"
#include "KesMesh.h"
#include "KesRenderer.h"
#include "KesShaderBinding.h"

namespace Kestrune {

namespace {

/// Releases a texture the label made, unless the services (and the textures with their material
/// manager) are already gone at shut-down.
void releaseTexture(Texture *texture) {
	if (!texture || !CoreServices::hasInstance())
		return;
	if (MaterialManager *materials = CoreServices::getInstance()->getMaterialManager())
		materials->deleteTexture(texture);
}

} // namespace

SceneLabel::SceneLabel(const String &fontName, const String &text, int size, double scale, int antialiasMode,
	bool premultiplyAlpha)
	: ScenePrimitive(TYPE_PLANE, 1, 1, 1, 1, 0), label(nullptr), labelScale(scale) {
	FontManager *fonts = CoreServices::getInstance()->getFontManager();
	label = new Label(fonts ? fonts->getFontForLabel(fontName) : nullptr,
		fonts ? fonts->getFallbackFonts() : std::vector<Font *>(), text, size, antialiasMode, premultiplyAlpha);
	// setText builds the texture and replaces the base plane's mesh with a quad sized to the text.
	setText(text);
	if (mesh)
		mesh->dirtyArray(RenderDataArray::ARRAY_TEXCOORDS);
}

SceneLabel::~SceneLabel() {
	releaseTexture(texture);
	texture = nullptr;
	delete label;
}

void SceneLabel::setText(const String &text) {
	releaseTexture(texture);
	texture = nullptr;

	label->setText(text);
	MaterialManager *materials = CoreServices::getInstance()->getMaterialManager();
	// Without a material manager or without pixels, the label keeps no texture.
	if (materials && label->getPixels())
		texture = materials->createTextureFromImage(label, false, true);
	if (material && localShaderOptions) {
		localShaderOptions->clearTexture("diffuse");
		localShaderOptions->addTexture("diffuse", texture);
	}

	// For example, a label of 200 by 50 pixels at scale 0.01 gives a 2 by 0.5 plane and a bounding
	// radius of 2.
	const double width = label->getWidth() * labelScale;
	const double height = label->getHeight() * labelScale;
	if (ownsMesh)
		delete mesh;
	mesh = new Mesh(Mesh::MESH_QUADS);
	ownsMesh = true;
	mesh->createVPlane(width, height);
	bBox.set(width, height, 0);
	if (useVertexBuffer) {
		if (Renderer *target = currentRenderer())
			target->createVertexBufferForMesh(mesh);
	}
	setBBoxRadius(width);
}

} // namespace Kestrune
