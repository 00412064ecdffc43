// Matrix4 arithmetic and the per-frame matrix pass over an entity tree.
//
// Target: every frame a screen runs its entities' updates, then updateEntityMatrix on the root,
// then the drawing. Local matrices are built lazily: an entity whose transform did not change
// costs only the comparison of its public transform fields with the values its matrix was built
// from, and a moved entity one Scale · Rotation · Translation rebuild. A tree of a few hundred
// entities (a level block with its sprites, or an emitter's particles) must stay a small part
// of a 1/60 s frame; BM_EntityTreeMatrices reports the cost per entity.

#include "KesEntity.h"
#include "KesMatrix4.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Kestrune;

namespace {

Matrix4 sampleMatrix(double angle, double x, double y) {
	Matrix4 m;
	const double c = std::cos(angle), s = std::sin(angle);
	m[0][0] = c;
	m[0][1] = s;
	m[1][0] = -s;
	m[1][1] = c;
	m[2][2] = 1.5;
	m.setPosition(x, y, 0.25);
	return m;
}

void BM_Matrix4Product(benchmark::State &state) {
	Matrix4 a = sampleMatrix(0.3, 10, 20);
	const Matrix4 b = sampleMatrix(-0.2, 5, -7);
	for (auto _ : state) {
		benchmark::DoNotOptimize(a = a * b);
		a.setPosition(10, 20, 0); // keep the numbers bounded
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4Product);

void BM_Matrix4Inverse(benchmark::State &state) {
	const Matrix4 a = sampleMatrix(0.3, 10, 20);
	for (auto _ : state)
		benchmark::DoNotOptimize(a.inverse());
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4Inverse);

void BM_Matrix4TransformPoint(benchmark::State &state) {
	const Matrix4 a = sampleMatrix(0.3, 10, 20);
	Vector3 p(1, 2, 3);
	for (auto _ : state)
		benchmark::DoNotOptimize(a.transformPoint(p));
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4TransformPoint);

/// A root with `groups` children of 15 leaves each, every entity placed, scaled and rolled.
struct EntityTree {
	explicit EntityTree(int groups) {
		root.setPosition(320, 180, 0);
		for (int g = 0; g < groups; g++) {
			Entity *group = add(&root);
			group->setPosition(g * 40.0, 10.0, 0);
			group->setRoll(g * 3.0);
			for (int l = 0; l < 15; l++) {
				Entity *leaf = add(group);
				leaf->setPosition(l * 4.0, -l * 2.0, 0);
				leaf->setScale(1.5, 1.5, 1);
				leaf->setRoll(l * 7.0);
				leaves.push_back(leaf);
			}
		}
		root.updateEntityMatrix();
	}
	~EntityTree() {
		// The root does not own its children here; they are deleted through `owned`.
		root.children.clear();
	}
	Entity *add(Entity *parent) {
		owned.emplace_back(new Entity());
		parent->addChild(owned.back().get());
		return owned.back().get();
	}
	size_t size() const { return owned.size() + 1; }

	Entity root;
	std::vector<std::unique_ptr<Entity>> owned;
	std::vector<Entity *> leaves;
};

/// Every leaf moved and turned (as particles are each frame), then the matrix pass.
void BM_EntityTreeMatrices(benchmark::State &state) {
	EntityTree tree(static_cast<int>(state.range(0)));
	double step = 0.0;
	for (auto _ : state) {
		step += 0.5;
		for (Entity *leaf : tree.leaves) {
			leaf->position.x += 0.25;
			leaf->roll = step;
		}
		tree.root.updateEntityMatrix();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tree.size()));
	state.counters["entities"] = static_cast<double>(tree.size());
}
BENCHMARK(BM_EntityTreeMatrices)->Arg(10)->Arg(20)->Arg(40);

/// Nothing moved: the pass only compares fields.
void BM_EntityTreeMatricesUnchanged(benchmark::State &state) {
	EntityTree tree(static_cast<int>(state.range(0)));
	for (auto _ : state)
		tree.root.updateEntityMatrix();
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tree.size()));
	state.counters["entities"] = static_cast<double>(tree.size());
}
BENCHMARK(BM_EntityTreeMatricesUnchanged)->Arg(10)->Arg(20)->Arg(40);

/// World matrices of every leaf (local · parent · root), as hit tests and sounds ask for them.
void BM_EntityConcatenatedMatrices(benchmark::State &state) {
	EntityTree tree(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		for (Entity *leaf : tree.leaves)
			benchmark::DoNotOptimize(leaf->getConcatenatedMatrix());
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tree.leaves.size()));
}
BENCHMARK(BM_EntityConcatenatedMatrices)->Arg(20);

} // namespace
