// Drawing and updating sprites frame after frame must not touch the heap: this executable
// counts every C++ allocation (its own operator new) while a screen of static and moving
// sprites is updated and drawn in a real GL context. (GL drivers allocate with malloc; they are
// not counted.)

#include "ScreenDrawFixture.h"

#include "KesScreenImage.h"
#include "KesScreenShape.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<unsigned long> allocations{0};

void *allocate(std::size_t size) {
	if (counting.load(std::memory_order_relaxed))
		allocations.fetch_add(1, std::memory_order_relaxed);
	if (void *block = std::malloc(size ? size : 1))
		return block;
	throw std::bad_alloc();
}

} // namespace

// Every plain form, so that no block crosses between this pair and the runtime's (the GL driver
// allocates with the nothrow forms).
void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
	try {
		return allocate(size);
	} catch (const std::bad_alloc &) {
		return nullptr;
	}
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }

using namespace Kestrune;

namespace {

class FrameAllocationTest : public KesTest::ScreenDrawTest {};

TEST_F(FrameAllocationTest, StaticAndMovingSpritesDrawWithoutAllocating) {
	const std::string dot = writePicture("dot.png", 4, 4, [](int, int) { return Color(1.0, 1.0, 1.0, 0.5); });
	std::vector<ScreenImage *> moving;
	for (int i = 0; i < 200; i++) {
		ScreenImage *sprite = add(new ScreenImage(dot.c_str()));
		sprite->setPosition(4 + (i % 20) * 6, 4 + (i / 20) * 9);
		if (i % 2)
			moving.push_back(sprite);
	}
	ScreenShape *shape = add(new ScreenShape(ScreenShape::SHAPE_CIRCLE, 20, 20, 12, 0));
	shape->setPosition(64, 48);
	// A parent with children of its own: its child list is walked every frame too.
	ScreenEntity *group = add(new ScreenEntity());
	for (int i = 0; i < 3; i++) {
		ScreenShape *child = new ScreenShape(ScreenShape::SHAPE_RECT, 6, 6, 0, 0);
		child->setPosition(100 + i * 8, 80);
		entities.emplace_back(child);
		group->addChild(child);
	}

	for (bool batching : {true, false}) {
		SCOPED_TRACE(batching ? "batched" : "unbatched");
		renderer->setBatching(batching);
		for (int frame = 0; frame < 13; frame++) {
			// The first frames may grow the renderer's buffers; the last ten are counted.
			if (frame == 3) {
				allocations = 0;
				counting = true;
			}
			for (size_t i = 0; i < moving.size(); i++) {
				moving[i]->setPosition(moving[i]->getPosition().x + 0.5, moving[i]->getPosition().y);
				moving[i]->setRotation(frame * 3.0);
			}
			shape->setScale(1.0 + frame * 0.01, 1.0, 1.0);
			drawFrame();
			renderer->EndRender();
		}
		counting = false;
		EXPECT_EQ(allocations.load(), 0u);
	}
	EXPECT_TRUE(KesTest::pixelNear(readPixel(64, 48), 255, 255, 255, 2)) << "the circle drew";
}

} // namespace
