#pragma once

#include "KesScreenEntity.h"
#include "KesString.h"

namespace Kestrune {

class Image;
class Mesh;
class Texture;

/// A screen entity that draws one mesh, optionally textured. Without per-vertex colours the
/// mesh is drawn in the entity's combined colour.
class ScreenMesh : public ScreenEntity {
public:
	/// Takes the mesh (owned while `ownsMesh`), then fits the hit box to it.
	explicit ScreenMesh(Mesh *mesh);
	/// A new mesh loaded from a mesh file; owned. The hit box is not fitted.
	explicit ScreenMesh(const String &fileName);
	/// A new empty mesh of that type (Mesh::MESH_*); owned. The hit box is not fitted.
	explicit ScreenMesh(int meshType);
	/// Deletes the mesh when `ownsMesh` is set; never deletes the texture.
	virtual ~ScreenMesh();

	static ScreenMesh *ScreenMeshWithMesh(Mesh *mesh);
	static ScreenMesh *ScreenMeshWithType(int meshType);

	/// Draws the mesh with the services' renderer.
	void Render() override;

	Mesh *getMesh() const { return mesh; }
	Texture *getTexture() const { return texture; }
	/// Not owned; null draws untextured.
	void setTexture(Texture *newTexture) { texture = newTexture; }
	/// The material manager's texture for the file (clamped, no mipmaps); a picture that cannot
	/// be loaded gives the manager's fallback texture, or null when there is none.
	void loadTexture(const String &fileName);
	/// A new texture (held by the material manager) from a copy of image's pixels; the image
	/// stays the caller's.
	void loadTexture(Image *image);
	/// The hit box becomes the x/y bounding rectangle of every vertex; (0, 0, 0, 0) when empty.
	void updateHitBox();

	bool lineSmooth;
	/// Pixels.
	double lineWidth;
	/// When set the destructor deletes `mesh`.
	bool ownsMesh;
	/// Owned while `ownsMesh`.
	Mesh *mesh;
	/// Not owned: the material manager owns loaded textures.
	Texture *texture;
};

} // namespace Kestrune
