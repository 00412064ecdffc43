#pragma once

#include "KesBase.h"
#include "KesString.h"

#include <vector>

class TiXmlNode;

namespace Kestrune {

class Cubemap;
class FixedShader;
class Image;
class KestruneShaderModule;
class Material;
class Shader;
class Texture;

/// Creates and keeps the engine's textures, materials and shaders, reads materials files ("mat":
/// shaders, cube maps, materials with their passes and render targets) and lists the installed
/// shader modules. The core services own the one instance.
///
/// Ownership: the material manager owns every texture, material and shader it holds and deletes
/// them with itself. The resource manager also lists those it found while scanning (types 0, 1,
/// 2) but never deletes them; it owns the GLSL programs and cube maps it lists. The manager also
/// owns the anonymous fixed-function shaders it makes for "fixed" passes and the colour and depth
/// textures of material render targets.
///
/// Needs the core services' renderer (and its GL context) for every texture, cube map and render
/// target it creates; the destructor deletes textures directly, so the GL context must still be
/// current when the manager is destroyed.
class MaterialManager : public KesBase {
public:
	MaterialManager();
	/// Deletes materials (with their bindings), then shaders, then textures.
	virtual ~MaterialManager();

	MaterialManager(const MaterialManager &) = delete;
	MaterialManager &operator=(const MaterialManager &) = delete;

	/// The held texture loaded from exactly fileName, or a new one from the PNG file (premultiplied
	/// when premultiplyAlpha is set). When the image cannot be loaded, returns the fallback
	/// texture and logs one error line naming the file, the cause and the fallback:
	/// "data/nope.png: no such file; using default/default.png instead". The fallback is the held
	/// texture loaded from "default/default.png"; when none is held, that file is loaded now, and
	/// when there is no such file, the engine's own picture (16 × 16, magenta and black squares)
	/// is held under that name. Only without a renderer is there no fallback (null, and "...; the
	/// fallback default/default.png is not loaded either"). A file that fell back once is not read
	/// again: later requests for it get the fallback at once, without another line.
	Texture *createTextureFromFile(const String &fileName, bool clamp, bool createMipmaps);
	/// A new held texture from a copy of data (width × height pixels of the image pixel type).
	Texture *createTexture(int width, int height, char *data, bool clamp, bool createMipmaps, int type);
	/// A new held texture of that size filled with opaque white.
	Texture *createNewTexture(int width, int height, bool clamp, bool createMipmaps, int type);
	/// A new held texture from a copy of the image's pixels; the image stays the caller's.
	Texture *createTextureFromImage(Image *image, bool clamp, bool createMipmaps);
	/// An empty render-target texture (type is ignored). Not held: the caller owns it.
	Texture *createFramebufferTexture(int width, int height, int type);
	/// The first held texture whose resource path is exactly path, or null.
	Texture *getTextureByResourcePath(const String &path) const;
	/// Removes the texture from the held list and destroys it through the renderer. A texture
	/// that is not held is left alone.
	void deleteTexture(Texture *texture);

	/// Re-uploads every held texture from its pixel copy.
	void reloadTextures();
	/// Recompiles every module's programs, then relinks every shader the resource manager lists.
	void reloadPrograms();
	void reloadProgramsAndTextures();

	/// @param module Not owned.
	void addShaderModule(KestruneShaderModule *module);
	/// @param shader Owned from now on.
	void registerShader(Shader *shader);
	unsigned int getNumShaders() const { return (unsigned int)shaders.size(); }
	/// Null beyond the end.
	Shader *getShaderByIndex(unsigned int index) const;
	/// @param material Owned from now on.
	void addMaterial(Material *material);
	unsigned int getNumMaterials() const { return (unsigned int)materials.size(); }
	unsigned int getNumTextures() const { return (unsigned int)textures.size(); }

	/// A new shader from one element of a materials file's "shaders" section (see
	/// setShaderFromXMLNode), with its "name", "numAreaLights", "numSpotLights" and "screen"
	/// attributes applied; null when no module builds it. The caller registers it (registerShader).
	Shader *createShaderFromXMLNode(TiXmlNode *node);
	/// The shader built from the element by the installed shader modules alone (no attributes of
	/// the definition read here): the last module whose getShaderType() equals the element's
	/// "type" wins. Null without a match or a "type".
	Shader *setShaderFromXMLNode(TiXmlNode *node);
	/// A new cube map from one element of a "cubemaps" section: six comma-separated texture
	/// names. Null (with a log line) for another count of names or a face that is not found.
	/// The caller (the resource manager) owns it.
	Cubemap *cubemapFromXMLNode(TiXmlNode *node);
	/// A new material from one element of a "materials" section, or null for a non-element. The
	/// caller registers it (addMaterial). A render target whose size is not finite, is negative
	/// or is above 16384 pixels is logged and left out.
	Material *materialFromXMLNode(TiXmlNode *node);
	/// Every material of the file's "materials" section, in document order, not yet registered.
	std::vector<Material *> loadMaterialsFromFile(String fileName);

	/// A new material (not registered) named materialName with, when the resource manager has a
	/// shader named shaderName, one pass of that shader.
	Material *createMaterial(String materialName, String shaderName);

	/// Advances every held texture's scrolling; elapsed in milliseconds.
	void Update(int elapsed);

	/// When set, images loaded from files are premultiplied by alpha before they become textures.
	bool premultiplyAlpha;

protected:
	/// The held "default/default.png", loaded or made now when not held; null without a renderer.
	Texture *fallbackTexture();

	std::vector<Texture *> textures;               ///< Owned.
	std::vector<String> failedTexturePaths;         ///< Files that fell back to the default texture.
	std::vector<Material *> materials;             ///< Owned.
	std::vector<Shader *> shaders;                 ///< Owned.
	std::vector<KestruneShaderModule *> shaderModules; ///< Not owned.
	std::vector<FixedShader *> fixedShaders;       ///< Owned: the shaders of "fixed" passes.
	std::vector<Texture *> renderTargetTextures;   ///< Owned: colour and depth of material targets.
};

} // namespace Kestrune
