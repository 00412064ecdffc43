#pragma once

// The engine's 3D showcase: a courtyard at dusk.
//
//   - the courtyard (flagstones, brick pillars, a wall and a plinth) is a scene file, with marker
//     entities saying where the moving things go;
//   - a cool spot light from high up casts shadows across it, and a brazier's flickering point
//     light warms it from the side, both through a GLSL material with a shadow map;
//   - the camera circles the courtyard on a tween;
//   - a skinned worm on the plinth sways, played from a skeleton and a bone animation file;
//   - a brass torus spins and an orb bobs (scene primitives), sparks rise from the brazier (a
//     3D particle emitter) and the engine's name floats above the worm (a scene label);
//   - F switches the camera's screen filter (a dusk grading) on and off, B shows the worm's
//     bones, Escape quits.
// The data folder is made by the build (scene, meshes, skeleton and pictures by the tool
// scene3d-data; shaders and materials from this folder's data/shaders).

#include "KesEventHandler.h"
#include "KesVector3.h"

#include <string>
#include <vector>

class KestruneView;

namespace Kestrune {
class Camera;
class Scene;
class SceneEntity;
class SceneLabel;
class SceneLight;
class SceneMesh;
class SceneParticleEmitter;
class ScenePrimitive;
class Screen;
class ScreenLabel;
class SDLCore;
class Tween;
} // namespace Kestrune

struct Scene3DOptions {
	/// The folder holding scene/, meshes/, textures/, shaders/ and fonts/.
	std::string dataFolder;
	int width = 1280;
	int height = 720;
	bool fullScreen = false;
};

class Scene3DApp : public Kestrune::EventHandler {
public:
	/// A 1280 × 720 window, data from the folder "data" beside the executable.
	explicit Scene3DApp(KestruneView *view);
	Scene3DApp(KestruneView *view, const Scene3DOptions &options);
	/// Deletes the tween, the 2D overlay, the scene (which owns its entities) and the markers,
	/// then the core.
	virtual ~Scene3DApp();

	/// One frame; false once the core has been shut down (Escape does that).
	bool Update();
	/// F, B and Escape.
	void handleEvent(Kestrune::Event *event) override;

	/// Switches the camera's "Dusk" screen filter.
	void setFilterEnabled(bool enabled);
	bool isFilterEnabled() const { return filterEnabled; }

	/// "<folder of the running executable>/data".
	static std::string dataFolderBesideExecutable();

	Kestrune::SDLCore *core = nullptr; ///< Owned.
	Kestrune::Scene *scene = nullptr; ///< Owned; owns every scene entity below.
	Kestrune::Camera *camera = nullptr; ///< The scene's default camera.
	Kestrune::SceneLight *spot = nullptr;
	Kestrune::SceneLight *brazierLight = nullptr;
	Kestrune::SceneMesh *worm = nullptr;
	Kestrune::ScenePrimitive *ornament = nullptr;
	Kestrune::ScenePrimitive *orb = nullptr;
	Kestrune::SceneParticleEmitter *sparks = nullptr;
	Kestrune::SceneLabel *banner = nullptr;
	/// Degrees round the courtyard, driven by orbitTween.
	double orbitAngle = 0;
	Kestrune::Tween *orbitTween = nullptr; ///< Owned.

private:
	void build(const Scene3DOptions &options);
	/// The camera on its circle, the label turned to it, the spinning, bobbing and flickering.
	void placeMovingThings();
	/// Where the scene file's first marker of that type stands; fallback without one.
	Kestrune::Vector3 markerAt(const char *type, const Kestrune::Vector3 &fallback) const;

	Kestrune::Screen *overlay = nullptr; ///< Owned, like its labels.
	std::vector<Kestrune::ScreenLabel *> overlayLabels;
	bool filterEnabled = false;
	double clock = 0; ///< Seconds since the start, for the bobbing and the flicker.
	Kestrune::Vector3 orbHome; ///< The orb's marker; it bobs above it.
};
