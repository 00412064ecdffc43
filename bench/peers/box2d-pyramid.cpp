// The physics pyramid on Box2D alone, the floor for kes-pyramid: a static ground box and 820
// boxes in 40 rows, stepped at 1/60 s with 8 velocity and 3 position iterations. Runs without a
// display:
//
//   box2d-pyramid [STEPS]
//
// Every step is timed from the first (600 steps by default). Prints one line:
//
//   box2d boxes=820 steps=.. median_ms=.. p99_ms=.. mean_ms=.. rss_kb=.. check=..

#include "PeerBench.h"

#include <box2d/box2d.h>

#include <chrono>
#include <vector>

int main(int argc, char **argv) {
	const int steps = PeerBench::parseStepArgs(argc, argv);
	if (steps < 0)
		return 2;

	b2World world(b2Vec2(0.0f, 10.0f));
	world.SetAllowSleeping(true);

	b2BodyDef groundDef;
	groundDef.type = b2_staticBody;
	groundDef.position.Set(0.0f, static_cast<float>(PeerBench::kGroundY));
	b2Body *ground = world.CreateBody(&groundDef);
	b2PolygonShape groundShape;
	groundShape.SetAsBox(static_cast<float>(PeerBench::kGroundHalfWidth), static_cast<float>(PeerBench::kGroundHalfHeight));
	b2FixtureDef groundFixture;
	groundFixture.shape = &groundShape;
	groundFixture.friction = static_cast<float>(PeerBench::kBoxFriction);
	groundFixture.density = static_cast<float>(PeerBench::kBoxDensity);
	ground->CreateFixture(&groundFixture);

	b2PolygonShape boxShape;
	boxShape.SetAsBox(static_cast<float>(PeerBench::kBoxHalf), static_cast<float>(PeerBench::kBoxHalf));
	b2FixtureDef boxFixture;
	boxFixture.shape = &boxShape;
	boxFixture.friction = static_cast<float>(PeerBench::kBoxFriction);
	boxFixture.density = static_cast<float>(PeerBench::kBoxDensity);
	std::vector<b2Body *> boxes;
	for (const PeerBench::BoxCentre &centre : PeerBench::pyramidCentres()) {
		b2BodyDef def;
		def.type = b2_dynamicBody;
		def.position.Set(static_cast<float>(centre.x), static_cast<float>(centre.y));
		b2Body *body = world.CreateBody(&def);
		body->CreateFixture(&boxFixture);
		boxes.push_back(body);
	}

	const float timeStep = static_cast<float>(1.0 / PeerBench::kStepHz);
	std::vector<double> stepMs;
	stepMs.reserve(steps);
	for (int i = 0; i < steps; i++) {
		const auto start = std::chrono::steady_clock::now();
		world.Step(timeStep, PeerBench::kVelocityIterations, PeerBench::kPositionIterations);
		const auto end = std::chrono::steady_clock::now();
		stepMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
	}

	double checksum = 0.0;
	for (b2Body *body : boxes)
		checksum += body->GetPosition().x + body->GetPosition().y;
	PeerBench::printStepLine("box2d", static_cast<int>(boxes.size()), stepMs, checksum);
	return 0;
}
