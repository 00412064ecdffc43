#pragma once

#include "KesSceneEntity.h"
#include "KesString.h"

namespace Kestrune {

class Material;
class Mesh;
class Renderer;
class ShaderBinding;
class Skeleton;
class Texture;

/// A scene entity that draws one mesh with a texture or a material, optionally re-posed every
/// draw by a skeleton (from the bone weights stored in its vertices) or uploaded once into a
/// vertex buffer. Mesh coordinates are the entity's local space.
class SceneMesh : public SceneEntity {
public:
	/// A new mesh loaded from a mesh file; owned.
	explicit SceneMesh(const String &fileName);
	/// Takes the mesh (owned while `ownsMesh`); null draws nothing.
	explicit SceneMesh(Mesh *mesh);
	/// A new empty mesh of that type (Mesh::MESH_*); owned.
	explicit SceneMesh(int meshType);
	/// Deletes the skeleton while `ownsSkeleton`, the mesh while `ownsMesh`, and the local shader
	/// options. Never deletes the texture or the material.
	virtual ~SceneMesh();

	static SceneMesh *SceneMeshFromMesh(Mesh *mesh);

	/// Draws the mesh with the entity's renderer: through the material's first pass when one is
	/// set, else with the texture; from the vertex buffer when `useVertexBuffer` is set.
	void Render() override;
	/// Re-poses the vertices from their rest data when a skeleton is set, then pushes the mesh's
	/// arrays and draws them.
	void renderMeshLocally();

	/// Replaces the mesh and refits the bounding radius and box; clears `clearTextureAfterRender`
	/// and `useVertexBuffer`. The old mesh is not deleted (its owner deletes it); the new one is
	/// owned while `ownsMesh`.
	void setMesh(Mesh *newMesh);
	Mesh *getMesh() const { return mesh; }

	/// Not owned; null draws untextured. Also handed to the material's local options when a
	/// material is set afterwards.
	void setTexture(Texture *newTexture) { texture = newTexture; }
	Texture *getTexture() const { return texture; }
	/// The material manager's texture for the file (with mipmaps); a picture that cannot be
	/// loaded gives the manager's fallback texture, or null.
	void loadTexture(const String &fileName, bool clamp);

	/// Drops the current material and its local options; then, when newMaterial has at least one
	/// shader, draws with it: the local options become a new binding of its first shader,
	/// carrying the texture as "diffuse" when one is set. A null material or one without shaders
	/// leaves the mesh without material.
	/// @param newMaterial Not owned (the material manager owns materials).
	void setMaterial(Material *newMaterial);
	/// `setMaterial` with the material resource of that name; ignored when there is none.
	void setMaterialByName(const String &materialName);
	/// `setMaterial(nullptr)`.
	void clearMaterial();
	Material *getMaterial() const { return material; }
	/// Owned by the mesh; null without a material.
	ShaderBinding *getLocalShaderOptions() const { return localShaderOptions; }

	/// Loads a skeleton file into a new skeleton (owned while `ownsSkeleton`), adds it as a child
	/// entity and binds it (`setSkeleton`).
	void loadSkeleton(const String &fileName);
	/// Binds every bone assignment of every vertex to the skeleton's bone of that index (null
	/// when the skeleton has no such bone, so the assignment is ignored). A previous skeleton
	/// owned by the mesh is removed from the children and deleted.
	/// @param newSkeleton Owned while `ownsSkeleton` (true by default); may be null to unbind.
	void setSkeleton(Skeleton *newSkeleton);
	Skeleton *getSkeleton() const { return skeleton; }

	/// With cache set, uploads the mesh into a vertex buffer once (when it has none yet) and
	/// draws from it from now on; the skeleton then no longer re-poses what is drawn.
	void cacheToVertexBuffer(bool cache);

	/// Not owned: the material manager owns loaded textures.
	Texture *texture;
	/// Not owned: the material manager owns materials.
	Material *material;
	/// Owned: the per-entity binding handed to the renderer with the material.
	ShaderBinding *localShaderOptions;
	/// Owned while `ownsSkeleton`.
	Skeleton *skeleton;
	/// Owned while `ownsMesh`.
	Mesh *mesh;
	/// Set from scene files; the engine draws no lightmaps.
	int lightmapIndex;
	/// When set, the texture is unbound after drawing.
	bool clearTextureAfterRender;
	/// Pixels, for line meshes.
	double lineWidth;
	bool lineSmooth;
	bool ownsMesh;
	bool ownsSkeleton;
	/// Draw from the mesh's vertex buffer instead of client arrays.
	bool useVertexBuffer;

protected:
	/// The entity's renderer, or the services' one before a scene has handed it out.
	Renderer *currentRenderer() const;
	/// Bounding radius and box from the mesh.
	void fitBounds();
};

} // namespace Kestrune
