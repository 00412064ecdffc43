/*
 * Draws a Mesh as a scene entity, which can be skinned by a Skeleton and shaded by a Material
 * through a shader binding kept per entity. fitBounds keeps the bounds in step with the mesh.
 * setSkeleton ties each vertex's bone assignments to the skeleton's bones by index, and
 * renderMeshLocally uses those ties on every draw to rebuild positions and normals from rest data.
 * Render sets line state and a material or a plain texture, then draws from a cached vertex buffer
 * if the mesh has one, or else pushes the mesh's arrays itself. The mesh and skeleton are deleted
 * with the entity unless ownsMesh or ownsSkeleton is cleared.
 */
#include "KesSceneMesh.h"

#include "KesBone.h"
#include "KesCoreServices.h"
#include "KesMaterial.h"
#include "KesMaterialManager.h"
#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesRenderer.h"
#include "KesResource.h"
#include "KesResourceManager.h"
#include "KesShader.h"
#include "KesShaderBinding.h"
#include "KesSkeleton.h"
#include "KesVertex.h"

#include <climits>

namespace Kestrune {

SceneMesh::SceneMesh(const String &fileName) : SceneMesh(new Mesh(fileName)) {}

// The mesh is owned by default. A caller that shares one mesh between entities, as the particle
// emitter does, clears ownsMesh after construction.
SceneMesh::SceneMesh(Mesh *mesh)
	: texture(nullptr), material(nullptr), localShaderOptions(nullptr), skeleton(nullptr), mesh(mesh),
	  lightmapIndex(0), clearTextureAfterRender(false), lineWidth(1.0), lineSmooth(false), ownsMesh(true),
	  ownsSkeleton(true), useVertexBuffer(false) {
	fitBounds();
}

SceneMesh::SceneMesh(int meshType) : SceneMesh(new Mesh(meshType)) {}

// The skeleton is removed from the child list before it is deleted, so the entity's children never
// include a freed skeleton.
SceneMesh::~SceneMesh() {
	if (skeleton && ownsSkeleton) {
		removeChild(skeleton);
		delete skeleton;
	}
	if (ownsMesh)
		delete mesh;
	delete localShaderOptions;
}

SceneMesh *SceneMesh::SceneMeshFromMesh(Mesh *mesh) {
	return new SceneMesh(mesh);
}

Renderer *SceneMesh::currentRenderer() const {
	if (renderer)
		return renderer;
	return CoreServices::getInstance()->getRenderer();
}

void SceneMesh::fitBounds() {
	if (!mesh)
		return;
	setBBoxRadius(mesh->getRadius());
	bBox = mesh->calculateBBox();
}

// The ownership flags are left as they are. useVertexBuffer is cleared so the new mesh is drawn
// from its arrays until cacheToVertexBuffer runs again.
void SceneMesh::setMesh(Mesh *newMesh) {
	mesh = newMesh;
	fitBounds();
	clearTextureAfterRender = false;
	useVertexBuffer = false;
}

void SceneMesh::loadTexture(const String &fileName, bool clamp) {
	MaterialManager *materials = CoreServices::getInstance()->getMaterialManager();
	texture = materials ? materials->createTextureFromFile(fileName, clamp, true) : nullptr;
}

// Only the first shader gets a binding, and the mesh's own texture replaces that binding's
// "diffuse". A texture loaded after this call reaches the binding only when setMaterial runs
// again. A null material, or one with no shaders, leaves the mesh with no material and plain
// texturing.
void SceneMesh::setMaterial(Material *newMaterial) {
	if (material) {
		delete localShaderOptions;
		localShaderOptions = nullptr;
		material = nullptr;
	}
	if (!newMaterial || newMaterial->getNumShaders() == 0)
		return;
	material = newMaterial;
	localShaderOptions = material->getShader(0)->createBinding();
	if (texture && localShaderOptions) {
		localShaderOptions->clearTexture("diffuse");
		localShaderOptions->addTexture("diffuse", texture);
	}
}

// If the name is unknown, or there is no resource manager, the current material stays in place.
void SceneMesh::setMaterialByName(const String &materialName) {
	ResourceManager *resources = CoreServices::getInstance()->getResourceManager();
	Resource *found = resources ? resources->getResource(Resource::RESOURCE_MATERIAL, materialName) : nullptr;
	if (found)
		setMaterial(static_cast<Material *>(found));
}

void SceneMesh::clearMaterial() {
	setMaterial(nullptr);
}

void SceneMesh::loadSkeleton(const String &fileName) {
	Skeleton *loaded = new Skeleton(fileName);
	addChild(loaded);
	setSkeleton(loaded);
}

// Passing the current skeleton again rebinds the assignments and does not delete it.
void SceneMesh::setSkeleton(Skeleton *newSkeleton) {
	if (skeleton && skeleton != newSkeleton && ownsSkeleton) {
		removeChild(skeleton);
		delete skeleton;
	}
	skeleton = newSkeleton;
	if (!mesh)
		return;
	for (Polygon *polygon : mesh->polygons) {
		for (Vertex *vertex : polygon->vertices) {
			for (BoneAssignment *assignment : vertex->boneWeights) {
				// A bone index the skeleton does not have leaves the assignment unbound, and so
				// without influence on the pose.
				assignment->bone = nullptr;
				// The range check stops IDs above INT_MAX from turning negative in the cast.
				// getBone also returns null for an ID past the last bone, for example ID 5 on a
				// skeleton of three bones.
				if (skeleton && assignment->boneID <= static_cast<unsigned int>(INT_MAX))
					assignment->bone = skeleton->getBone(static_cast<int>(assignment->boneID));
			}
		}
	}
}

// The buffer is built once per mesh. The flag is set even when there is no renderer; Render then
// draws locally for as long as the mesh has no buffer.
void SceneMesh::cacheToVertexBuffer(bool cache) {
	if (cache && mesh && !mesh->hasVertexBuffer()) {
		if (Renderer *target = currentRenderer())
			target->createVertexBufferForMesh(mesh);
	}
	useVertexBuffer = cache;
}

void SceneMesh::renderMeshLocally() {
	Renderer *target = currentRenderer();
	if (!mesh || !target)
		return;

	// Each vertex becomes the weighted sum, over its bones, of its rest position moved by the
	// bone's rest matrix and then its final matrix. Weights are not renormalized: two bones at 0.5
	// each give the average of their two results, while weights that sum to 0.8 pull the vertex
	// toward the origin.
	if (skeleton) {
		for (Polygon *polygon : mesh->polygons) {
			for (Vertex *vertex : polygon->vertices) {
				Vector3 position;
				Vector3 normal;
				for (BoneAssignment *assignment : vertex->boneWeights) {
					Bone *bone = assignment->bone;
					if (!bone)
						continue;
					const Matrix4 rest = bone->getRestMatrix();
					const Matrix4 pose = bone->getFinalMatrix();
					position += pose.transformPoint(rest.transformPoint(vertex->restPosition)) * assignment->weight;
					normal += pose.rotateVector(rest.rotateVector(vertex->restNormal)) * assignment->weight;
				}
				// A vertex without bones has empty sums: it collapses to the origin.
				vertex->set(position.x, position.y, position.z);
				normal.Normalize();
				vertex->normal = normal;
			}
		}
		// The three arrays built from the skinned positions and normals are marked changed before
		// they are pushed below.
		mesh->dirtyArray(RenderDataArray::ARRAY_POSITIONS);
		mesh->dirtyArray(RenderDataArray::ARRAY_NORMALS);
		mesh->dirtyArray(RenderDataArray::ARRAY_TANGENTS);
	}

	if (mesh->useVertexColors)
		target->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_COLORS);
	target->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_POSITIONS);
	target->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_NORMALS);
	target->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_TANGENTS);
	target->pushDataArrayForMesh(mesh, RenderDataArray::ARRAY_TEXCOORDS);
	target->drawArrays(mesh->getMeshType());
}

// The material is applied with the binding made for its first shader. When there is no material,
// the texture stays bound after the draw unless clearTextureAfterRender is set.
void SceneMesh::Render() {
	Renderer *target = currentRenderer();
	if (!target || !mesh)
		return;
	target->setLineSize(lineWidth);
	target->setLineSmooth(lineSmooth);
	if (material)
		target->applyMaterial(material, localShaderOptions, 0);
	else
		target->setTexture(texture);

	if (useVertexBuffer && mesh->getVertexBuffer())
		target->drawVertexBuffer(mesh->getVertexBuffer(), mesh->useVertexColors);
	else
		renderMeshLocally();

	if (material)
		target->clearShader();
	if (clearTextureAfterRender)
		target->setTexture(nullptr);
}

} // namespace Kestrune
