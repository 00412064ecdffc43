// The physics pyramid on the engine's physics module: a PhysicsScreen at 32 screen units per
// metre, stepping 1/60 s with 8 velocity and 3 position iterations, a static ground box and 820
// box ScreenShapes in 40 rows, each with a body (addPhysicsChild). The same world as
// box2d-pyramid, body for body. Runs without a display: the physics screen needs the core
// services but no GL context, so a test core stands in for the platform core and nothing is
// drawn.
//
//   kes-pyramid [STEPS]
//
// Each step times PhysicsScreen::Update, the screen's per-frame call: every entity follows its
// body, then the world steps once (contacts are announced as events while it steps). Prints
// one line, as box2d-pyramid does, named kestrune.

#include "PeerBench.h"
#include "TestCore.h"

#include "KestrunePhysics2D.h"
#include "KesScreenShape.h"

#include <chrono>
#include <memory>
#include <vector>

using namespace Kestrune;

int main(int argc, char **argv) {
	const int steps = PeerBench::parseStepArgs(argc, argv);
	if (steps < 0)
		return 2;

	const double scale = PeerBench::kPyramidScale;
	auto core = std::make_unique<TestCore>();
	auto screen = std::make_unique<PhysicsScreen>(scale, PeerBench::kStepHz, PeerBench::kVelocityIterations,
		PeerBench::kPositionIterations);

	PhysicsBodyOptions groundOptions;
	groundOptions.isStatic = true;
	groundOptions.friction = PeerBench::kBoxFriction;
	groundOptions.density = PeerBench::kBoxDensity;
	auto ground = std::make_unique<ScreenShape>(ScreenShape::SHAPE_RECT, 2.0 * PeerBench::kGroundHalfWidth * scale,
		2.0 * PeerBench::kGroundHalfHeight * scale, 0.0, 0.0);
	ground->setPosition(0.0, PeerBench::kGroundY * scale);
	screen->addPhysicsChild(ground.get(), groundOptions);

	PhysicsBodyOptions boxOptions;
	boxOptions.friction = PeerBench::kBoxFriction;
	boxOptions.density = PeerBench::kBoxDensity;
	std::vector<std::unique_ptr<ScreenShape>> boxes;
	for (const PeerBench::BoxCentre &centre : PeerBench::pyramidCentres()) {
		const double side = 2.0 * PeerBench::kBoxHalf * scale;
		boxes.push_back(std::make_unique<ScreenShape>(ScreenShape::SHAPE_RECT, side, side, 0.0, 0.0));
		boxes.back()->setPosition(centre.x * scale, centre.y * scale);
		screen->addPhysicsChild(boxes.back().get(), boxOptions);
	}

	std::vector<double> stepMs;
	stepMs.reserve(steps);
	for (int i = 0; i < steps; i++) {
		const auto start = std::chrono::steady_clock::now();
		screen->Update();
		const auto end = std::chrono::steady_clock::now();
		stepMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
	}

	// The boxes' bodies (the ground is the first child), summed as box2d-pyramid sums them.
	double checksum = 0.0;
	for (size_t i = 1; i < screen->physicsChildren.size(); i++) {
		const b2Vec2 &p = screen->physicsChildren[i]->getBody()->GetPosition();
		checksum += p.x + p.y;
	}
	PeerBench::printStepLine("kestrune", static_cast<int>(boxes.size()), stepMs, checksum);

	// The screen (with the bodies) before its entities, the core last.
	screen.reset();
	boxes.clear();
	ground.reset();
	core.reset();
	return 0;
}
