/*
 * Holds the renderer's device-independent state and helpers: clear and ambient colours, viewport
 * and field of view, the light lists, cached per-mesh render arrays and ray picking against
 * polygons. Every viewport and field-of-view setter ends in resetViewport, so the projection
 * follows each change. Mesh arrays are rebuilt through createRenderDataArrayForMesh only when the
 * mesh marks a slot dirty or holds none, then pushed for drawing. Picking builds a ray from a
 * screen coordinate and tests the polygon as one or two triangles with rayTriangleIntersect.
 */
#include "KesRenderer.h"

#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesShader.h"
#include "KesShaderBinding.h"
#include "KesVertex.h"

#include <algorithm>
#include <cmath>

namespace Kestrune {

namespace {

// These constants are single-precision values widened to double: the renderer has always
// computed with them, and the frames and picks it gives depend on their exact values.

/// The default clear grey: 0.2 widened, 0.20000000298023224.
constexpr double kDefaultClearGrey = static_cast<double>(0.2f);
/// Ray-triangle test: a determinant below this is a ray parallel to (or behind) the triangle.
constexpr double kRayDeterminantEpsilon = static_cast<double>(0.00001f);
/// Ray-triangle test: how far outside its edges a hit may lie and still count, in barycentric units.
constexpr double kRayEdgeEpsilon = static_cast<double>(0.001f);
/// Ray-triangle test: the largest barycentric sum that still counts as inside.
constexpr double kRayEdgeLimit = static_cast<double>(1.001f);

} // namespace

bool LightSorter::operator()(const LightInfo &a, const LightInfo &b) const {
	// Higher importance sorts first. Only equal importance falls back to distance, nearest first,
	// measured from basePosition after the camera transform; sortLights sets both fields.
	if (a.lightImportance != b.lightImportance) {
		return a.lightImportance > b.lightImportance;
	}
	Vector3 da = cameraMatrix * a.position - basePosition;
	Vector3 db = cameraMatrix * b.position - basePosition;
	return da.length() < db.length();
}

Renderer::Renderer() {
	// Clear alpha is 0, and the ambient colour starts black.
	clearColor = Color(kDefaultClearGrey, kDefaultClearGrey, kDefaultClearGrey, 0.0);
	setAmbientColor(0.0, 0.0, 0.0);
}

Renderer::FrameCounts Renderer::getFrameCounts() const {
	FrameCounts counts;
	counts.drawCalls = drawCallCount;
	counts.textureBinds = textureBindCount;
	counts.targetBinds = targetBindCount;
	counts.screenQuads = screenQuadCount;
	counts.unblendedBatches = unblendedBatchCount;
	counts.culledDraws = culledDrawCount;
	counts.clears = frameClearCount;
	return counts;
}

// Texture resizing and filtering have empty bodies here and change nothing.
void Renderer::resizeRenderTexture(Texture *, int, int) {}

void Renderer::setTextureFiltering(Texture *, int) {}

Renderer::~Renderer() {}

void Renderer::drawSpriteVertices(const SpriteVertex *vertices, size_t count) {
	// Sprites are drawn as quads, so a trailing partial quad is dropped: 10 vertices draw 8, and
	// fewer than 4 draw nothing.
	count -= count % 4;
	if (!vertices || count == 0)
		return;
	RenderDataArray positions, texCoords, colors;
	positions.arrayType = RenderDataArray::ARRAY_POSITIONS;
	positions.size = 3;
	positions.count = static_cast<int>(count);
	texCoords.arrayType = RenderDataArray::ARRAY_TEXCOORDS;
	texCoords.size = 2;
	colors.arrayType = RenderDataArray::ARRAY_COLORS;
	colors.size = 4;
	positions.arrayData.reserve(count * 3);
	texCoords.arrayData.reserve(count * 2);
	colors.arrayData.reserve(count * 4);
	for (size_t i = 0; i < count; i++) {
		const SpriteVertex &v = vertices[i];
		positions.arrayData.insert(positions.arrayData.end(), {v.x, v.y, 0.0f});
		texCoords.arrayData.insert(texCoords.arrayData.end(), {v.u, v.v});
		// Byte colour channels are scaled into 0..1, so 255 becomes 1.
		colors.arrayData.insert(colors.arrayData.end(), {v.r / 255.0f, v.g / 255.0f, v.b / 255.0f, v.a / 255.0f});
	}
	// The arrays are locals, so they are pushed and drawn before this call returns.
	pushRenderDataArray(&positions);
	pushRenderDataArray(&texCoords);
	pushRenderDataArray(&colors);
	drawArrays(Mesh::MESH_QUADS);
}

void Renderer::setClearColor(double r, double g, double b, double a) {
	clearColor = Color(r, g, b, a);
}

void Renderer::setClearColor(Color color) {
	setClearColor(color.r, color.g, color.b, color.a);
}

void Renderer::setAmbientColor(double r, double g, double b) {
	ambientColor = Color(r, g, b, 1.0);
}

void Renderer::enableScissor(bool enable) {
	scissorEnabled = enable;
}

void Renderer::setScissorBox(Rectangle box) {
	scissorBox = box;
}

void Renderer::initOSSpecific() {}

void Renderer::setFOV(double newFov) {
	fov = newFov;
	resetViewport();
}

void Renderer::setViewportSize(int width, int height) {
	viewportWidth = width;
	viewportHeight = height;
	resetViewport();
}

void Renderer::setViewportSizeAndFOV(int width, int height, double newFov) {
	viewportWidth = width;
	viewportHeight = height;
	fov = newFov;
	resetViewport();
}

void Renderer::setCameraPosition(Vector3 position) {
	cameraPosition = position;
	// The view is moved by the negated position: a camera at z = 5 shifts the world by -5 in z.
	Vector3 negated = -position;
	translate3D(&negated);
}

void Renderer::billboardMatrixWithScale(Vector3 scale) {
	Matrix4 m = getModelviewMatrix();
	// Zeroing the upper 3x3 removes the rotation and leaves only the scale on its diagonal. The
	// translation row is kept, so the object stays in place but faces the view.
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			m.m[r][c] = 0.0;
		}
	}
	m.m[0][0] = scale.x;
	m.m[1][1] = scale.y;
	m.m[2][2] = scale.z;
	setModelviewMatrix(m);
}

void Renderer::billboardMatrix() {
	billboardMatrixWithScale(Vector3(1.0, 1.0, 1.0));
}

void Renderer::addShaderModule(KestruneShaderModule *module) {
	shaderModules.push_back(module);
}

void Renderer::setRendererShaderParams(Shader *shader, ShaderBinding *binding) {
	if (!shader || !binding) {
		return;
	}
	// Every automatic parameter is bound to the ambient colour, whatever its name.
	for (const ProgramParam &param : shader->expectedFragmentParams) {
		if (param.isAuto) {
			// The binding is given the address of the member, not a copy of the colour.
			binding->addLocalParam(param.name, &ambientColor);
		}
	}
	for (const ProgramParam &param : shader->expectedVertexParams) {
		if (param.isAuto) {
			binding->addLocalParam(param.name, &ambientColor);
		}
	}
}

void Renderer::pushDataArrayForMesh(Mesh *mesh, int arrayType) {
	if (!mesh || arrayType < 0 || arrayType >= Mesh::NUM_ARRAY_SLOTS) {
		return;
	}
	// A slot is rebuilt when it is dirty or not yet built; otherwise the cached array is pushed
	// again unchanged. Out-of-range slot numbers are ignored.
	if (mesh->arrayDirtyFlags[arrayType] || !mesh->renderDataArrays[arrayType]) {
		delete mesh->renderDataArrays[arrayType];
		mesh->renderDataArrays[arrayType] = createRenderDataArrayForMesh(mesh, arrayType);
		mesh->arrayDirtyFlags[arrayType] = false;
	}
	pushRenderDataArray(mesh->renderDataArrays[arrayType]);
}

void Renderer::clearLights() {
	numLights = 0;
	numAreaLights = 0;
	numSpotLights = 0;
	lights.clear();
	areaLights.clear();
	spotLights.clear();
}

void Renderer::addLight(int lightImportance, Vector3 position, Vector3 direction, int type, Color color,
	Color specularColor, double constantAttenuation, double linearAttenuation, double quadraticAttenuation,
	double intensity, double spotlightCutoff, double spotlightExponent, bool shadowsEnabled,
	Matrix4 *textureMatrix, Texture *shadowMapTexture) {
	// Every light goes into lights. Area and spot lights are also copied into their own lists, the
	// only ones sortLights orders.
	numLights++;

	LightInfo info;
	info.lightImportance = lightImportance;
	info.position = position;
	info.dir = direction;
	info.type = type;
	// Only red, green and blue are taken from the colour.
	info.color.set(color.r, color.g, color.b);
	info.specularColor = specularColor;
	info.constantAttenuation = constantAttenuation;
	info.linearAttenuation = linearAttenuation;
	info.quadraticAttenuation = quadraticAttenuation;
	info.intensity = intensity;
	info.spotlightCutoff = spotlightCutoff;
	info.spotlightExponent = spotlightExponent;
	info.shadowsEnabled = shadowsEnabled;
	if (textureMatrix) {
		info.textureMatrix = *textureMatrix;
	}
	info.shadowMapTexture = shadowMapTexture;
	lights.push_back(info);

	if (type == LIGHT_AREA) {
		areaLights.push_back(info);
		numAreaLights++;
	} else if (type == LIGHT_SPOT) {
		spotLights.push_back(info);
		numSpotLights++;
	}
}

void Renderer::sortLights() {
	Matrix4 modelview = getModelviewMatrix();
	// basePosition is the translation held in the modelview's fourth row.
	sorter.basePosition = Vector3(modelview.m[3][0], modelview.m[3][1], modelview.m[3][2]);
	sorter.cameraMatrix = cameraMatrix.inverse();
	std::sort(areaLights.begin(), areaLights.end(), sorter);
	std::sort(spotLights.begin(), spotLights.end(), sorter);
}

bool Renderer::rayTriangleIntersect(Vector3 origin, Vector3 direction, Vector3 c0, Vector3 c1, Vector3 c2,
	Vector3 *hitPoint) {
	const double detEpsilon = kRayDeterminantEpsilon;
	const double edgeEpsilon = kRayEdgeEpsilon;
	const double edgeLimit = kRayEdgeLimit;

	Vector3 e1 = c1 - c0;
	Vector3 e2 = c2 - c0;
	Vector3 p = direction.crossProduct(e2);
	double det = e1.dot(p);
	// A determinant above -detEpsilon rejects the triangle, so near-parallel rays fail and only
	// one winding facing the ray counts as a hit. For that reason test2DCoordinateInPolygon tries
	// the reversed order for back faces.
	if (det > -detEpsilon) {
		return false;
	}
	Vector3 s = origin - c0;
	double u = s.dot(p) / det;
	// The edge tolerance lets hits just outside the triangle count, so u = -0.0005 or u + v =
	// 1.0005 still pass.
	if (u < -edgeEpsilon || u > edgeLimit) {
		return false;
	}
	Vector3 q = s.crossProduct(e1);
	double v = direction.dot(q) / det;
	if (v < -edgeEpsilon || u + v > edgeLimit) {
		return false;
	}
	double t = e2.dot(q) / det;
	// Hits at or behind the ray's origin are rejected.
	if (t <= 0) {
		return false;
	}
	if (hitPoint) {
		*hitPoint = origin + direction * t;
	}
	return true;
}

bool Renderer::test2DCoordinateInPolygon(double x, double y, Polygon *polygon, const Matrix4 &matrix, bool ortho,
	bool testBackfacing, bool billboardMode, bool reverseDirection, Matrix4 *adjustMatrix) {
	if (!polygon) {
		return false;
	}

	Vector3 origin;
	Vector3 direction;
	if (ortho) {
		// Pixel coordinates map onto an orthographic view centred on 0: with xRes 800, x = 400
		// gives px = 0. y is flipped because screen rows grow downward, so y = 0 gives the top
		// edge, +orthoSizeY / 2.
		double px = (x / xRes) * orthoSizeX - orthoSizeX / 2.0;
		double py = ((yRes - y) / yRes) * orthoSizeY - orthoSizeY / 2.0;
		origin = cameraMatrix * Vector3(px, py, 0.0);
		direction = cameraMatrix.rotateVector(Vector3(0.0, 0.0, -1.0));
	} else {
		direction = projectRayFrom2DCoordinate(x, y);
		origin = cameraMatrix.getPosition();
	}

	Matrix4 model = matrix;
	if (billboardMode) {
		Matrix4 inverseCamera = cameraMatrix.inverse();
		model = model * inverseCamera;
		// After combining with the inverse camera, the rotation is replaced by identity and the
		// ray is moved into the same space, so the polygon is tested as facing the camera.
		for (int r = 0; r < 3; r++) {
			for (int c = 0; c < 3; c++) {
				model.m[r][c] = (r == c) ? 1.0 : 0.0;
			}
		}
		origin = inverseCamera * origin;
		direction = inverseCamera.rotateVector(direction);
	}
	if (adjustMatrix) {
		model = (*adjustMatrix) * model;
	}

	unsigned int count = polygon->getVertexCount();
	// Only triangles and quads are tested.
	if (count != 3 && count != 4) {
		return false;
	}
	std::vector<Vector3> v;
	for (unsigned int i = 0; i < count; i++) {
		Vertex *vertex = polygon->getVertex(i);
		v.push_back(model * Vector3(vertex->x, vertex->y, vertex->z));
	}

	Vector3 hit;
	auto triangles = [&](const int (*order)[3], int n) {
		for (int t = 0; t < n; t++) {
			if (rayTriangleIntersect(origin, direction, v[order[t][0]], v[order[t][1]], v[order[t][2]], &hit)) {
				return true;
			}
		}
		return false;
	};

	static const int tri012[1][3] = {{0, 1, 2}};
	static const int tri210[1][3] = {{2, 1, 0}};
	static const int quadA[2][3] = {{2, 1, 0}, {0, 3, 2}};
	static const int quadB[2][3] = {{0, 1, 2}, {2, 3, 0}};

	const int(*first)[3];
	const int(*second)[3];
	int n;
	// A quad is split into two triangles along its 0-2 diagonal. The first order is always tried,
	// and the opposite winding only when back faces are to count, since rayTriangleIntersect
	// accepts one winding.
	if (count == 3) {
		first = reverseDirection ? tri210 : tri012;
		second = reverseDirection ? tri012 : tri210;
		n = 1;
	} else {
		first = reverseDirection ? quadB : quadA;
		second = reverseDirection ? quadA : quadB;
		n = 2;
	}
	if (triangles(first, n)) {
		return true;
	}
	return testBackfacing && triangles(second, n);
}

void *Renderer::getDataPointerForName(const String &name) {
	// Only ambient_color is known; any other name gives nullptr.
	if (name == "ambient_color") {
		return &ambientColor;
	}
	return nullptr;
}

} // namespace Kestrune
