// scene3d-data: makes the 3D showcase's data through the engine's own writers.
//
//   scene3d-data OUTPUT_FOLDER
//
// writes, below the folder:
//   scene/courtyard.scene    the courtyard: a flagstone ground, four pillars, a wall and a plinth
//                            as static meshes naming their materials, and marker entities
//                            ("worm", "brazier", "ornament", "orb", "banner") where the showcase
//                            places its moving things;
//   meshes/worm.mesh         a tapering tube skinned to four bones;
//   meshes/worm.skeleton     those bones, one above the other;
//   meshes/sway.anim         the bones swaying in a three-second loop;
//   textures/*.png           flagstones, bricks, scales, brass and a spark, drawn from formulas.
// Everything is computed from the constants below, so a rebuild writes the same bytes.

#include "Kestrune.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace Kestrune;

namespace {

const double kPi = 3.14159265358979323846;

// ---- Pictures -------------------------------------------------------------------------------

/// A repeatable value in [0, 1) for integer coordinates and a seed.
double hash01(int x, int y, int seed) {
	uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
		static_cast<uint32_t>(seed) * 2246822519u;
	h = (h ^ (h >> 13)) * 1274126177u;
	h ^= h >> 16;
	return (h & 0xFFFFFF) / 16777216.0;
}

/// Smooth noise in [0, 1) over a grid of cell pixels, wrapping every period cells.
double valueNoise(double x, double y, int cell, int period, int seed) {
	const double gx = x / cell, gy = y / cell;
	const int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
	const double fx = gx - x0, fy = gy - y0;
	auto at = [&](int cx, int cy) { return hash01(((cx % period) + period) % period, ((cy % period) + period) % period, seed); };
	const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
	const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
	const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
	return top + (bottom - top) * sy;
}

double clamp01(double v) {
	return v < 0 ? 0 : (v > 1 ? 1 : v);
}

/// Flagstones: 4 × 4 slabs of warm stone of slightly different shades, with dark joints.
void drawFlagstones(Image &image) {
	const int size = image.getWidth();
	const int slab = size / 4;
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			const int sx = x / slab, sy = y / slab;
			const int lx = x % slab, ly = y % slab;
			const double shade = 0.78 + 0.22 * hash01(sx, sy, 1);
			const double grain = 0.85 + 0.3 * valueNoise(x, y, 8, size / 8, 2) + 0.08 * (hash01(x, y, 3) - 0.5);
			const bool joint = lx < 2 || ly < 2;
			const double edge = (lx == 2 || ly == 2) ? 0.85 : 1.0;
			double r = 0.62 * shade * grain * edge, g = 0.56 * shade * grain * edge, b = 0.48 * shade * grain * edge;
			if (joint) {
				r = 0.16;
				g = 0.14;
				b = 0.12;
			}
			image.setPixel(x, y, clamp01(r), clamp01(g), clamp01(b), 1.0);
		}
	}
}

/// Bricks: rows of 16 pixels, bricks 32 wide, every other row shifted by half a brick.
void drawBricks(Image &image) {
	const int size = image.getWidth();
	for (int y = 0; y < size; y++) {
		const int row = y / 16;
		for (int x = 0; x < size; x++) {
			const int shifted = x + (row % 2) * 16;
			const int column = (shifted / 32) % (size / 32);
			const bool mortar = (y % 16) < 2 || (shifted % 32) < 2;
			const double shade = 0.75 + 0.25 * hash01(column, row, 4);
			const double grain = 0.88 + 0.24 * valueNoise(x, y, 4, size / 4, 5);
			double r = 0.58 * shade * grain, g = 0.42 * shade * grain, b = 0.34 * shade * grain;
			if (mortar) {
				r = 0.55;
				g = 0.53;
				b = 0.48;
			}
			image.setPixel(x, y, clamp01(r), clamp01(g), clamp01(b), 1.0);
		}
	}
}

/// Scales: rows of overlapping half discs, teal at their hearts and dark at their rims.
void drawScales(Image &image) {
	const int size = image.getWidth();
	const double radius = size / 8.0;
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			double best = 1e9;
			for (int row = -1; row <= 5; row++) {
				for (int column = -1; column <= 5; column++) {
					const double cx = column * 2 * radius + (row % 2 ? radius : 0);
					const double cy = row * 2 * radius;
					double dx = x - cx, dy = y - cy;
					dx -= size * std::round(dx / size);
					dy -= size * std::round(dy / size);
					const double d = std::sqrt(dx * dx + dy * dy) / (1.4 * radius);
					if (dy >= -radius * 0.2 && d < best)
						best = d;
				}
			}
			const double heart = clamp01(1.0 - best);
			const double r = 0.12 + 0.25 * heart, g = 0.35 + 0.45 * heart, b = 0.32 + 0.3 * heart;
			image.setPixel(x, y, clamp01(r), clamp01(g), clamp01(b), 1.0);
		}
	}
}

/// Brass: a warm gold with soft brushed streaks.
void drawBrass(Image &image) {
	const int size = image.getWidth();
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			const double streak = 0.9 + 0.2 * valueNoise(x * 0.25, y * 4.0, 4, size / 4, 6);
			image.setPixel(x, y, clamp01(0.86 * streak), clamp01(0.66 * streak), clamp01(0.3 * streak), 1.0);
		}
	}
}

/// A spark: white at the centre, fading out to the edge.
void drawSpark(Image &image) {
	const int size = image.getWidth();
	const double centre = (size - 1) / 2.0;
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			const double d = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / (size / 2.0);
			const double a = clamp01(1.0 - d);
			image.setPixel(x, y, 1.0, 1.0, 1.0, a * a);
		}
	}
}

bool writePicture(const std::filesystem::path &path, int size, void (*draw)(Image &)) {
	Image image(size, size, Image::IMAGE_RGBA);
	draw(image);
	return image.savePNG(path.string().c_str());
}

// ---- Meshes ---------------------------------------------------------------------------------

/// Two triangles a b c, a c d with one normal and the texture coordinates of the corners.
void addQuad(Mesh &mesh, const Vector3 corners[4], const Vector3 &normal, const double uv[4][2]) {
	const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
	for (const auto &triangle : triangles) {
		Polygon *polygon = new Polygon();
		for (int i : triangle) {
			polygon->addVertex(new Vertex(corners[i].x, corners[i].y, corners[i].z, normal.x, normal.y, normal.z,
				uv[i][0], uv[i][1]));
		}
		mesh.addPolygon(polygon);
	}
}

/// A box centred on centre, its textures repeating every `tile` units.
Mesh *makeBox(const Vector3 &size, double tile) {
	Mesh *mesh = new Mesh(Mesh::MESH_TRIANGLES);
	const Vector3 h(size.x / 2, size.y / 2, size.z / 2);
	// Each face: its normal, and two axes spanning it (u to the right, v up, seen from outside).
	struct Face {
		Vector3 normal, u, v;
		double uSize, vSize;
	};
	const Face faces[6] = {
		{Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0), size.x, size.y},
		{Vector3(0, 0, -1), Vector3(-1, 0, 0), Vector3(0, 1, 0), size.x, size.y},
		{Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0), size.z, size.y},
		{Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0), size.z, size.y},
		{Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, -1), size.x, size.z},
		{Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), size.x, size.z},
	};
	for (const Face &face : faces) {
		const Vector3 centre(face.normal.x * h.x, face.normal.y * h.y, face.normal.z * h.z);
		const Vector3 du = face.u * (face.uSize / 2), dv = face.v * (face.vSize / 2);
		const Vector3 corners[4] = {centre - du - dv, centre + du - dv, centre + du + dv, centre - du + dv};
		const double us = face.uSize / tile, vs = face.vSize / tile;
		const double uv[4][2] = {{0, 0}, {us, 0}, {us, vs}, {0, vs}};
		addQuad(*mesh, corners, face.normal, uv);
	}
	return mesh;
}

/// The ground: a square in the x–z plane facing up.
Mesh *makeGround(double size, double tile) {
	Mesh *mesh = new Mesh(Mesh::MESH_TRIANGLES);
	const double h = size / 2, t = size / tile;
	const Vector3 corners[4] = {Vector3(-h, 0, h), Vector3(h, 0, h), Vector3(h, 0, -h), Vector3(-h, 0, -h)};
	const double uv[4][2] = {{0, 0}, {t, 0}, {t, t}, {0, t}};
	addQuad(*mesh, corners, Vector3(0, 1, 0), uv);
	return mesh;
}

// The worm: a tube standing on the origin, rising along y and tapering to a point, skinned to
// bones spaced kBoneSpacing apart.
const int kWormBones = 4;
const double kBoneSpacing = 0.8;
const double kWormHeight = 3.2;
const int kWormRings = 24;
const int kWormSegments = 16;

double wormRadius(double height) {
	const double t = height / kWormHeight;
	return 0.38 * (1.0 - t) + 0.04 * t + 0.05 * std::sin(t * kPi * 6.0) * (1.0 - t);
}

/// The vertex at ring r and segment s, weighted to the two bones it lies between.
Vertex *wormVertex(int ring, int segment) {
	const double y = kWormHeight * ring / kWormRings;
	const double angle = 2 * kPi * segment / kWormSegments;
	const double radius = wormRadius(y);
	Vertex *vertex = new Vertex(radius * std::cos(angle), y, -radius * std::sin(angle), std::cos(angle), 0.15,
		-std::sin(angle), static_cast<double>(segment) / kWormSegments, 3.0 * ring / kWormRings);
	const double along = y / kBoneSpacing;
	const int lower = std::min(static_cast<int>(along), kWormBones - 1);
	const double toUpper = along - lower;
	if (lower + 1 < kWormBones && toUpper > 0) {
		vertex->addBoneAssignment(static_cast<unsigned>(lower), 1.0 - toUpper);
		vertex->addBoneAssignment(static_cast<unsigned>(lower + 1), toUpper);
	} else {
		vertex->addBoneAssignment(static_cast<unsigned>(lower), 1.0);
	}
	return vertex;
}

Mesh *makeWorm() {
	Mesh *mesh = new Mesh(Mesh::MESH_TRIANGLES);
	for (int ring = 0; ring < kWormRings; ring++) {
		for (int segment = 0; segment < kWormSegments; segment++) {
			const int corners[4][2] = {{ring, segment}, {ring, segment + 1}, {ring + 1, segment + 1}, {ring + 1, segment}};
			const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
			for (const auto &triangle : triangles) {
				Polygon *polygon = new Polygon();
				for (int i : triangle)
					polygon->addVertex(wormVertex(corners[i][0], corners[i][1]));
				mesh->addPolygon(polygon);
			}
		}
	}
	return mesh;
}

// ---- The worm's skeleton and its animation ---------------------------------------------------

/// A rotation of `degrees` about the axis (x, y, z).
Quaternion turn(double x, double y, double z, double degrees) {
	Quaternion q;
	q.createFromAxisAngle(x, y, z, degrees);
	return q;
}

bool writeWormSkeleton(const std::filesystem::path &skeletonPath, const std::filesystem::path &animationPath) {
	static const char *const names[kWormBones] = {"base", "lower", "upper", "tip"};
	Skeleton skeleton;
	Bone *parent = nullptr;
	for (int i = 0; i < kWormBones; i++) {
		Bone *bone = new Bone(names[i]);
		bone->setPosition(0, i == 0 ? 0 : kBoneSpacing, 0);
		Matrix4 rest; // the bind pose's inverse: from the mesh to the bone
		rest.setPosition(0, -kBoneSpacing * i, 0);
		bone->setRestMatrix(rest);
		skeleton.addBone(bone, parent);
		parent = bone;
	}

	// "sway": every bone turns to and fro about z, and a little about x a quarter cycle later;
	// the higher bones swing wider and later, so a wave runs up the body. Curve x is the time in
	// tenths of a second, so the curves are sampled nearly evenly in time.
	const double duration = 3.0;
	const int samples = 25;
	SkeletonAnimation *sway = new SkeletonAnimation("sway", duration);
	for (int i = 0; i < kWormBones; i++) {
		BoneTrack *track = new BoneTrack(skeleton.getBone(i), duration);
		BezierCurve *curves[4];
		for (BezierCurve *&curve : curves)
			curve = new BezierCurve();
		for (int s = 0; s < samples; s++) {
			const double phase = 2 * kPi * s / (samples - 1) - i * 0.7;
			const double side = (8.0 + 6.0 * i) * std::sin(phase);
			const double nod = (4.0 + 3.0 * i) * std::cos(phase);
			const Quaternion q = turn(0, 0, 1, side) * turn(1, 0, 0, nod);
			const double time = 10.0 * duration * s / (samples - 1);
			curves[0]->addControlPoint2d(time, q.w);
			curves[1]->addControlPoint2d(time, q.x);
			curves[2]->addControlPoint2d(time, q.y);
			curves[3]->addControlPoint2d(time, q.z);
		}
		for (int c = 0; c < 4; c++)
			track->setCurve(BoneTrack::CURVE_ROTATION_W + c, curves[c]);
		sway->addBoneTrack(track);
	}
	skeleton.addAnimation(sway);
	return skeleton.saveSkeleton(skeletonPath.string().c_str()) &&
		skeleton.saveAnimation("sway", animationPath.string().c_str());
}

// ---- The courtyard scene ----------------------------------------------------------------------

/// A stand-in for a loaded shader: the scene file only records the material's name, which the
/// showcase resolves against its own materials file when it loads the scene.
class NamedShader : public Shader {
public:
	NamedShader() : Shader(Shader::MODULE_SHADER) {}
	ShaderBinding *createBinding() override { return new ShaderBinding(); }
};

/// A material of that name carrying the stand-in shader, so a scene mesh accepts it.
Material *namedMaterial(const char *name, NamedShader *shader) {
	Material *material = new Material(name);
	material->setResourceName(name);
	material->addShader(shader, shader->createBinding());
	return material;
}

bool writeCourtyard(const std::filesystem::path &path) {
	NamedShader shader;
	Material *ground = namedMaterial("Flagstones", &shader);
	Material *bricks = namedMaterial("Bricks", &shader);

	Scene scene(true);
	scene.ownsEntities = true;
	scene.clearColor = Color(0.10, 0.12, 0.20, 1.0);
	scene.ambientColor = Color(0.22, 0.22, 0.30, 1.0);
	auto addStatic = [&](Mesh *mesh, Material *material, double x, double y, double z) {
		SceneMesh *entity = new SceneMesh(mesh);
		entity->setMaterial(material);
		entity->setPosition(x, y, z);
		scene.staticGeometry.push_back(entity);
		scene.entities.push_back(entity);
	};
	addStatic(makeGround(24, 4.0), ground, 0, 0, 0);
	for (int corner = 0; corner < 4; corner++) {
		const double x = corner % 2 ? 5.0 : -5.0, z = corner / 2 ? 5.0 : -5.0;
		addStatic(makeBox(Vector3(0.9, 3.6, 0.9), 1.0), bricks, x, 1.8, z);
	}
	addStatic(makeBox(Vector3(9.0, 1.4, 0.6), 1.0), bricks, 0, 0.7, -7.5);
	addStatic(makeBox(Vector3(1.8, 0.4, 1.8), 1.0), bricks, 0, 0.2, 0);

	auto addMarker = [&](const char *type, double x, double y, double z) {
		SceneEntity *marker = new SceneEntity();
		marker->entityType = type;
		marker->setPosition(x, y, z);
		scene.customEntities.push_back(marker);
	};
	addMarker("worm", 0, 0.4, 0);
	addMarker("brazier", -3.2, 0, 2.6);
	addMarker("ornament", 3.0, 1.5, 2.2);
	addMarker("orb", 3.2, 0.7, -2.8);
	addMarker("banner", 0, 4.7, 0);

	scene.saveScene(path.string().c_str());
	const bool written = std::filesystem::exists(path) && std::filesystem::file_size(path) > 0;
	// The markers belong to whoever made them; the meshes go with the scene.
	for (SceneEntity *marker : scene.customEntities)
		delete marker;
	scene.customEntities.clear();
	for (SceneMesh *mesh : scene.staticGeometry)
		mesh->clearMaterial();
	delete ground;
	delete bricks;
	return written;
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: scene3d-data OUTPUT_FOLDER\n");
		return 2;
	}
	const std::filesystem::path out = argv[1];
	std::error_code error;
	for (const char *folder : {"scene", "meshes", "textures"}) {
		std::filesystem::create_directories(out / folder, error);
		if (error) {
			fprintf(stderr, "scene3d-data: %s: %s\n", (out / folder).string().c_str(), error.message().c_str());
			return 1;
		}
	}

	bool ok = writePicture(out / "textures" / "flagstones.png", 128, drawFlagstones) &&
		writePicture(out / "textures" / "bricks.png", 128, drawBricks) &&
		writePicture(out / "textures" / "scales.png", 64, drawScales) &&
		writePicture(out / "textures" / "brass.png", 32, drawBrass) &&
		writePicture(out / "textures" / "spark.png", 32, drawSpark);

	Mesh *worm = makeWorm();
	ok = ok && worm->saveToFile((out / "meshes" / "worm.mesh").string().c_str());
	delete worm;
	ok = ok && writeWormSkeleton(out / "meshes" / "worm.skeleton", out / "meshes" / "sway.anim");
	ok = ok && writeCourtyard(out / "scene" / "courtyard.scene");
	if (!ok) {
		fprintf(stderr, "scene3d-data: could not write the showcase data below %s\n", out.string().c_str());
		return 1;
	}
	return 0;
}
