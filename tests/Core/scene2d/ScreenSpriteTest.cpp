/*
 * Tests the animated sprite entity, which shows one cell of a sheet picture at a time and steps
 * through frame lists on the core's clock. Most tests use a 32 × 16 sheet of eight solid 8 × 8
 * cells, so drawing the sprite scaled 4× at (64, 48) and reading two pixels tells which cell is
 * shown. Frame strings become UV offsets per cell, stepping is driven by a test core whose ticks
 * are set in milliseconds, and animation-end events are counted by a small handler. Other tests
 * cover XML sheet files, unreadable sheets, a fallback picture smaller than the frames, empty
 * frame lists and cloning.
 */
#include "ScreenDrawFixture.h"

#include "KesEvent.h"
#include "KesEventHandler.h"
#include "KesMesh.h"
#include "KesPolygon.h"
#include "KesScreenSprite.h"
#include "KesTexture.h"
#include "KesVertex.h"

#include <cmath>
#include <fstream>

using namespace Kestrune;
using KesTest::pixelNear;

namespace {

/// The colours of the 8 cells of the test sheet (4 per row, 2 rows), frame order.
const int kCellColors[8][3] = {
	{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
	{255, 0, 255}, {0, 255, 255}, {255, 255, 255}, {255, 128, 0},
};

// Picks the cell from the pixel: row y / 8, column x / 8, four cells a row; pixel (20, 10) is row
// 1, column 2, cell 6, white.
Color cellColor(int x, int y) {
	const int *c = kCellColors[(y / 8) * 4 + x / 8];
	return Color(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1.0);
}

/// Counts the events of one code.
class EventCounter : public EventHandler {
public:
	// Only animation-end events count, whatever else the sprite sends.
	void handleEvent(Event *event) override {
		if (event->getEventCode() == ScreenSprite::EVENT_ANIMATION_END) {
			count++;
		}
	}
	int count = 0;
};

class ScreenSpriteTest : public KesTest::ScreenDrawTest {
protected:
	/// A 32 × 16 sheet of 8 × 8 cells.
	std::string sheetPicture() { return writePicture("sheet.png", 32, 16, cellColor); }

	/// A sprite of the test sheet, 8 × 8 frames, scaled 4× and centred at (64, 48).
	ScreenSprite *sheetSprite() {
		// Frames of 8 × 8 on the 32 × 16 sheet give 4 columns and 2 rows; scale 4 makes each frame
		// a 32 × 32 square spanning x 48..80 and y 32..64.
		ScreenSprite *sprite = add(new ScreenSprite(String(sheetPicture()), 8, 8));
		sprite->setScale(4, 4);
		sprite->setPosition(64, 48);
		return sprite;
	}

	::testing::AssertionResult showsCell(int cell) {
		// Draws first, so any frame step due by the core's clock happens before the pixels are
		// read.
		drawFrame();
		const int *c = kCellColors[cell];
		// The centre and a point near a corner of the 32 × 32 square.
		::testing::AssertionResult centre = pixelNear(readPixel(64, 48), c[0], c[1], c[2]);
		if (!centre) {
			return centre << " (centre, cell " << cell << ")";
		}
		::testing::AssertionResult corner = pixelNear(readPixel(50, 34), c[0], c[1], c[2]);
		if (!corner) {
			return corner << " (corner, cell " << cell << ")";
		}
		return ::testing::AssertionSuccess();
	}

	// Writes the XML text into the scratch folder and returns its path.
	std::string writeSheetFile(const std::string &name, const std::string &xml) {
		const std::string path = scratch / name;
		KesTest::writeFile(path, xml);
		return path;
	}
};

TEST_F(ScreenSpriteTest, SheetGeometryAndFrameOffsets) {
	// A 256 × 128 picture with 64 × 64 frames gives 4 columns, 2 rows and UV steps of 0.25 and
	// 0.5; frame 5 is column 1, row 1, offset (0.25, 0.5).
	std::string path = writePicture("big.png", 256, 128, [](int, int) { return Color(1.0, 1.0, 1.0, 1.0); });
	ScreenSprite sprite(String(path), 64, 64);
	SpriteAnimation *animation = sprite.addAnimation("all", "0,1,2,3,4,5,6,7", 0.1);
	ASSERT_NE(animation, nullptr);
	EXPECT_EQ(animation->numFramesX, 4);
	EXPECT_EQ(animation->numFramesY, 2);
	EXPECT_DOUBLE_EQ(sprite.spriteUVWidth, 0.25);
	EXPECT_DOUBLE_EQ(sprite.spriteUVHeight, 0.5);
	EXPECT_EQ(animation->numFrames, 8);
	EXPECT_DOUBLE_EQ(animation->framesOffsets[5].x, 0.25);
	EXPECT_DOUBLE_EQ(animation->framesOffsets[5].y, 0.5);
	EXPECT_EQ(sprite.getPositionMode(), ScreenEntity::POSITION_CENTER);
	EXPECT_DOUBLE_EQ(sprite.getWidth(), 64);

	// Showing frame 5 sets the quad's texture coordinates to that cell: vertex 0 at (0.25, 0.5),
	// and vertex 2 at u 0.5 and v 0.
	sprite.playAnimation("all", 0, false);
	sprite.showFrame(5);
	Polygon *polygon = sprite.getMesh()->getPolygon(0);
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->getTexCoord().x, 0.25);
	EXPECT_DOUBLE_EQ(polygon->getVertex(0)->getTexCoord().y, 0.5);
	EXPECT_DOUBLE_EQ(polygon->getVertex(2)->getTexCoord().x, 0.5);
	EXPECT_DOUBLE_EQ(polygon->getVertex(2)->getTexCoord().y, 0.0);

	// Pieces read as their leading integers; a piece without one is frame 0.
	animation->setOffsetsFromFrameString(" 6, -0,x,7abc");
	// " 6" gives frame 6, column 2, row 1, offset (0.5, 0.5); "-0" and "x" give frame 0; "7abc"
	// gives frame 7 at x 0.75. The string itself is kept as given.
	EXPECT_EQ(animation->numFrames, 4);
	EXPECT_DOUBLE_EQ(animation->framesOffsets[0].x, 0.5);
	EXPECT_DOUBLE_EQ(animation->framesOffsets[0].y, 0.5);
	EXPECT_DOUBLE_EQ(animation->framesOffsets[2].x, 0.0);
	EXPECT_DOUBLE_EQ(animation->framesOffsets[3].x, 0.75);
	EXPECT_EQ(animation->frames, String(" 6, -0,x,7abc"));

	// A new frame size recomputes the animations.
	sprite.setSpriteSize(32, 64);
	// Width 32 on the 256-wide picture gives 8 columns and a UV width of 0.125; frame 6 becomes
	// column 6, row 0, offset (0.75, 0).
	EXPECT_EQ(animation->numFramesX, 8);
	EXPECT_DOUBLE_EQ(animation->spriteUVWidth, 0.125);
	EXPECT_DOUBLE_EQ(animation->framesOffsets[0].x, 0.75);
	EXPECT_DOUBLE_EQ(animation->framesOffsets[0].y, 0.0);
}

TEST_F(ScreenSpriteTest, ShowsTheRightCellOfTheSheet) {
	ScreenSprite *sprite = sheetSprite();
	// One frame every 100 seconds, so even with a clock no step would come during the test.
	sprite->addAnimation("all", "0,1,2,3,4,5,6,7", 100);
	sprite->playAnimation("all", 0, false);
	// No core: the animation does not step, the frame shown is the one chosen.
	for (int cell : {0, 3, 5, 6, 7}) {
		sprite->showFrame(cell);
		EXPECT_TRUE(showsCell(cell));
	}
	// Outside the sprite's 32 × 32 square.
	EXPECT_TRUE(pixelNear(readPixel(44, 48), 0, 0, 0));
	// Past the end of the frame list: unchanged.
	sprite->showFrame(8);
	// Frame 8 is past the eight-frame list, so the last shown frame, 7, stays.
	EXPECT_EQ(sprite->currentFrame, 7);
}

TEST_F(ScreenSpriteTest, FramesStepWithTheCoreClock) {
	// With the test core running, the sprite reads its ticks; they are set in milliseconds and the
	// sprite counts seconds, so 5000 ms reads as lastTick 5.0.
	TestCore *testCore = startCore();
	ScreenSprite *sprite = sheetSprite();
	sprite->addAnimation("walk", "2,4,6", 0.1);
	testCore->setTicks(5000);
	sprite->playAnimation("walk", 0, false);

	// lastTick is 0: the first frame steps at once, to the frame after the start frame.
	EXPECT_TRUE(showsCell(4));
	EXPECT_EQ(sprite->currentFrame, 1);
	EXPECT_DOUBLE_EQ(sprite->lastTick, 5.0);

	struct Step {
		unsigned int advanceMs;
		int frame;
		int cell;
	};
	// With the frame list 2,4,6, index 1 shows cell 4, index 2 cell 6 and index 0 cell 2; a step
	// needs 0.1 s since the last one.
	const Step steps[] = {
		{50, 1, 4},   // 0.05 s: not yet
		{40, 1, 4},   // 0.09 s
		{20, 2, 6},   // 0.11 s since the last step
		{120, 0, 2},  // wraps round
		{5000, 1, 4}, // a long pause still advances one frame only
		{0, 1, 4},
	};
	for (const Step &step : steps) {
		testCore->advanceTicks(step.advanceMs);
		EXPECT_TRUE(showsCell(step.cell)) << "after " << step.advanceMs << " ms";
		EXPECT_EQ(sprite->currentFrame, step.frame);
	}

	// Paused: no stepping; any play resumes.
	sprite->Pause(true);
	// A second passes while paused, and cell 4 stays.
	testCore->advanceTicks(1000);
	EXPECT_TRUE(showsCell(4));
	// Playing the same looping animation resumes without restarting; over a second has passed
	// since the last step, so the next draw steps to index 2, cell 6.
	sprite->playAnimation("walk", 0, false);
	EXPECT_FALSE(sprite->paused);
	EXPECT_TRUE(showsCell(6));
}

TEST_F(ScreenSpriteTest, OnceEndsWithRepeatedEventsLoopWraps) {
	TestCore *testCore = startCore();
	ScreenSprite *sprite = sheetSprite();
	// Frame lists 1,3 and 0,5 at 0.05 s a frame, so each 100 ms advance is past one step.
	sprite->addAnimation("flare", "1,3", 0.05);
	sprite->addAnimation("spin", "0,5", 0.05);
	EventCounter ends;
	sprite->addEventListener(&ends, ScreenSprite::EVENT_ANIMATION_END);

	testCore->setTicks(1000);
	// The third argument plays once; at 1000 ms with lastTick 0 the first draw steps at once to
	// index 1, cell 3, which is the last frame.
	sprite->playAnimation("flare", 0, true);
	EXPECT_TRUE(showsCell(3)); // frame 1
	EXPECT_EQ(ends.count, 0);
	for (int i = 1; i <= 3; i++) {
		testCore->advanceTicks(100);
		EXPECT_TRUE(showsCell(3)) << "the last frame stays";
		EXPECT_EQ(ends.count, i) << "the end event repeats on every update";
	}

	// Playing once again restarts.
	sprite->playAnimation("flare", 0, true);
	EXPECT_EQ(sprite->currentFrame, 0);
	EXPECT_TRUE(sprite->playingOnce);

	// A loop wraps and never ends.
	sprite->playAnimation("spin", 0, false);
	const int endsBefore = ends.count;
	// From index 0, each 100 ms step alternates the cells 5 and 0.
	const int expectedCells[] = {5, 0, 5, 0};
	for (int cell : expectedCells) {
		testCore->advanceTicks(100);
		EXPECT_TRUE(showsCell(cell));
	}
	EXPECT_EQ(ends.count, endsBefore);
	// The counter lives on the stack, so its handler is removed before it goes out of scope.
	sprite->removeAllHandlers();
}

TEST_F(ScreenSpriteTest, PlayRulesForRestartAndStartFrames) {
	ScreenSprite *sprite = sheetSprite();
	sprite->addAnimation("run", "0,1,2,3", 0.1);
	sprite->addAnimation("walk", "4,5,6,7", 0.1);

	// Start frame 2 lies inside the four frames and is taken as given.
	sprite->playAnimation("run", 2, false);
	EXPECT_EQ(sprite->currentFrame, 2);
	sprite->currentFrame = 3;
	// A looping animation already playing is not restarted.
	sprite->playAnimation("run", 0, false);
	EXPECT_EQ(sprite->currentFrame, 3);

	struct Case {
		int startFrame;
		int expected;
	};
	// For the four-frame "walk", 1 and 3 are kept; 7 and 4 are past the end and -5 is below zero,
	// and all three become 0.
	const Case cases[] = {{1, 1}, {7, 0}, {4, 0}, {-5, 0}, {3, 3}};
	for (const Case &c : cases) {
		sprite->playAnimation("run", 0, true); // a once animation may be replayed
		// Playing "run" first makes "walk" a change of animation, so its start frame always
		// applies.
		sprite->playAnimation("walk", c.startFrame, true);
		EXPECT_EQ(sprite->getCurrentAnimation()->name, String("walk"));
		EXPECT_EQ(sprite->currentFrame, c.expected) << "start frame " << c.startFrame;
	}

	// A start frame of -1 picks a random one; twenty tries check that it stays within the four
	// frames.
	for (int i = 0; i < 20; i++) {
		sprite->playAnimation("run", 0, true);
		sprite->playAnimation("walk", -1, false);
		EXPECT_GE(sprite->currentFrame, 0);
		EXPECT_LT(sprite->currentFrame, 4);
	}

	// An unknown name changes nothing but the pause switch.
	SpriteAnimation *current = sprite->getCurrentAnimation();
	sprite->Pause(true);
	sprite->playAnimation("nothing", 0, false);
	EXPECT_EQ(sprite->getCurrentAnimation(), current);
	EXPECT_FALSE(sprite->paused);

	// Index 2 is past the two animations and gives null.
	EXPECT_EQ(sprite->getNumAnimations(), 2u);
	EXPECT_EQ(sprite->getAnimationAtIndex(1)->name, String("walk"));
	EXPECT_EQ(sprite->getAnimationAtIndex(2), nullptr);
}

TEST_F(ScreenSpriteTest, LoadsSpriteSheetFile) {
	std::string picture = sheetPicture();
	// The image element gives the picture path and frame size; each child of animations is one
	// animation whatever its tag, read from name, frames and speed. The third has no frames.
	std::string sheet = writeSheetFile("hero.sprite",
		"<sprite>\n"
		"  <image frameWidth=\"8\" frameHeight=\"8\" fileName=\"" + picture + "\"/>\n"
		"  <animations>\n"
		"    <idle name=\"idle\" frames=\"3\" speed=\"0.2\"/>\n"
		"    <run name=\"run\" frames=\"4,5,6\" speed=\"1\"/>\n"
		"    <broken name=\"broken\" speed=\"0.1\"/>\n"
		"  </animations>\n"
		"</sprite>\n");

	::testing::internal::CaptureStderr();
	// Loading the sheet sets the picture, frame size and animations; the animation without frames
	// is skipped with a warning naming the file.
	ScreenSprite *sprite = add(new ScreenSprite(String(sheet)));
	std::string out = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(out.find("kestrune: warning: " + sheet + ": animation skipped: it needs a name, frames and a speed\n"),
		std::string::npos) << out;

	EXPECT_EQ(sprite->getFileName(), String(sheet));
	ASSERT_NE(sprite->getTexture(), nullptr);
	EXPECT_DOUBLE_EQ(sprite->getSpriteSize().x, 8);
	EXPECT_DOUBLE_EQ(sprite->getWidth(), 8);
	EXPECT_DOUBLE_EQ(sprite->getHeight(), 8);
	// Two animations: the one without frames was skipped.
	ASSERT_EQ(sprite->getNumAnimations(), 2u);
	SpriteAnimation *idle = sprite->getAnimationAtIndex(0);
	EXPECT_EQ(idle->name, String("idle"));
	EXPECT_EQ(idle->frames, String("3")); // an attribute that parsed as a number still reads as text
	EXPECT_DOUBLE_EQ(idle->speed, 0.2);
	SpriteAnimation *run = sprite->getAnimationAtIndex(1);
	EXPECT_EQ(run->numFrames, 3);
	EXPECT_DOUBLE_EQ(run->speed, 1.0);
	// Frame width 8 on the 32-wide picture gives 4 columns.
	EXPECT_EQ(run->numFramesX, 4);

	sprite->setScale(4, 4);
	sprite->setPosition(64, 48);
	// "run" is 4,5,6, so index 2 is cell 6; "idle" is 3 alone, so index 0 is cell 3.
	sprite->playAnimation("run", 1, false);
	sprite->showFrame(2);
	EXPECT_TRUE(showsCell(6));
	sprite->playAnimation("idle", 0, false);
	sprite->showFrame(0);
	EXPECT_TRUE(showsCell(3));

	// Loading another file replaces the animations.
	std::string other = writeSheetFile("other.sprite",
		"<s><image fileName=\"" + picture + "\" frameWidth=\"16\" frameHeight=\"16\"/>"
		"<animations><a name=\"one\" frames=\"1\" speed=\"0.5\"/></animations></s>");
	// Frames of 16 × 16 on 32 × 16 give 2 columns and 1 row; the current animation goes with the
	// old list.
	EXPECT_TRUE(sprite->loadFromFile(String(other)));
	ASSERT_EQ(sprite->getNumAnimations(), 1u);
	EXPECT_EQ(sprite->getCurrentAnimation(), nullptr);
	EXPECT_EQ(sprite->getAnimationAtIndex(0)->numFramesX, 2);
	EXPECT_EQ(sprite->getAnimationAtIndex(0)->numFramesY, 1);
}

TEST_F(ScreenSpriteTest, UnreadableSheetLeavesAnUntexturedSquare) {
	struct Case {
		const char *name;
		const char *contents; ///< null: no file at all
	};
	// A missing file, cut-off XML and an empty file must each leave the sprite with no texture, no
	// animations, no file name and width 1.
	const Case cases[] = {
		{"absent.sprite", nullptr},
		{"broken.sprite", "<sprite><image frameWidth=\"8\""},
		{"empty.sprite", ""},
	};
	for (const Case &c : cases) {
		std::string path = scratch / c.name;
		if (c.contents) {
			KesTest::writeFile(path, c.contents);
		}
		::testing::internal::CaptureStderr();
		// Braces, not parentheses: ScreenSprite sprite(String(path)) would declare a function.
		ScreenSprite sprite{String(path)};
		::testing::internal::GetCapturedStderr();
		EXPECT_EQ(sprite.getTexture(), nullptr) << c.name;
		EXPECT_EQ(sprite.getNumAnimations(), 0u) << c.name;
		EXPECT_TRUE(sprite.getFileName().empty()) << c.name;
		EXPECT_DOUBLE_EQ(sprite.getWidth(), 1) << c.name;
		// Without a texture, animations are not added and nothing plays.
		EXPECT_EQ(sprite.addAnimation("a", "0,1", 0.1), nullptr);
		sprite.playAnimation("a", -1, false);
		sprite.Update();
		EXPECT_EQ(sprite.getCurrentAnimation(), nullptr);
	}
}

TEST_F(ScreenSpriteTest, FramesLargerThanTheFallbackPicture) {
	// The fallback picture takes the place of the missing file; it is 2 pixels wide, far smaller
	// than the 64 × 64 frames.
	mountFallback();
	TestCore *testCore = startCore();
	::testing::internal::CaptureStderr();
	ScreenSprite *sprite = add(new ScreenSprite(String(scratch / "missing.png"), 64, 64));
	::testing::internal::GetCapturedStderr();
	ASSERT_NE(sprite->getTexture(), nullptr);
	EXPECT_EQ(sprite->getTexture()->getWidth(), 2);

	// Frames larger than the picture still give one column and one row, so every offset stays
	// finite; frame 1 lands at (0, 32).
	SpriteAnimation *animation = sprite->addAnimation("run", "0,1,2,3,5", 0.01);
	ASSERT_NE(animation, nullptr);
	EXPECT_EQ(animation->numFramesX, 1);
	EXPECT_EQ(animation->numFramesY, 1);
	ASSERT_EQ(animation->framesOffsets.size(), 5u);
	for (const Vector2 &offset : animation->framesOffsets) {
		EXPECT_TRUE(std::isfinite(offset.x) && std::isfinite(offset.y));
	}
	EXPECT_DOUBLE_EQ(animation->framesOffsets[1].x, 0.0);
	EXPECT_DOUBLE_EQ(animation->framesOffsets[1].y, 32.0);

	// At 0.01 s a frame, each 100 ms advance is due for a step; the index must stay within the
	// five frames.
	sprite->playAnimation("run", -1, false);
	sprite->setPosition(64, 48);
	for (int i = 0; i < 6; i++) {
		testCore->advanceTicks(100);
		drawFrame();
	}
	EXPECT_GE(sprite->currentFrame, 0);
	EXPECT_LT(sprite->currentFrame, 5);

	// A zero frame size is the same: one frame per row.
	sprite->setSpriteSize(0, 0);
	// Still one column, and the offsets keep one entry per listed frame.
	EXPECT_EQ(animation->numFramesX, 1);
	EXPECT_EQ(animation->framesOffsets.size(), 5u);
}

TEST_F(ScreenSpriteTest, AnimationWithoutFramesIsIgnoredWhenPlayed) {
	TestCore *testCore = startCore();
	ScreenSprite *sprite = sheetSprite();
	// An empty frame string gives zero frames, but the animation is still added.
	SpriteAnimation *empty = sprite->addAnimation("empty", "", 0.1);
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(empty->numFrames, 0);

	// Random start frame on no frames: ignored.
	sprite->playAnimation("empty", -1, false);
	// No animation becomes current.
	EXPECT_EQ(sprite->getCurrentAnimation(), nullptr);
	testCore->advanceTicks(500);
	drawFrame();

	// The playing animation goes on when the empty one is asked for.
	sprite->addAnimation("run", "1,2", 0.1);
	sprite->playAnimation("run", 0, false);
	// Asking for the empty one while "run" plays leaves "run" current; after 0.5 s it has stepped
	// from index 0 to 1, cell 2.
	sprite->playAnimation("empty", 0, true);
	EXPECT_EQ(sprite->getCurrentAnimation()->name, String("run"));
	testCore->advanceTicks(500);
	EXPECT_TRUE(showsCell(2));

	// Frames emptied behind the sprite's back: stepping never reads past the list.
	SpriteAnimation *run = sprite->getCurrentAnimation();
	// Zero frames under a playing animation: the draws below and showFrame(0) must not read past
	// the empty list.
	run->setOffsetsFromFrameString("");
	for (int i = 0; i < 3; i++) {
		testCore->advanceTicks(500);
		drawFrame();
	}
	sprite->showFrame(0);
}

TEST_F(ScreenSpriteTest, ClonePlaysTheSameAnimation) {
	ScreenSprite *source = sheetSprite();
	source->addAnimation("run", "0,1,2,3", 0.1);
	source->addAnimation("walk", "4,5", 0.2);
	// Playing "walk" once from index 1 gives the play state for the clone to carry over.
	source->playAnimation("walk", 1, true);

	std::unique_ptr<Entity> cloned(source->Clone(false, false));
	ScreenSprite *clone = dynamic_cast<ScreenSprite *>(cloned.get());
	ASSERT_NE(clone, nullptr);
	EXPECT_EQ(clone->getTexture(), source->getTexture());
	EXPECT_DOUBLE_EQ(clone->getSpriteSize().x, 8);
	ASSERT_EQ(clone->getNumAnimations(), 2u);
	EXPECT_EQ(clone->getAnimationAtIndex(1)->frames, String("4,5"));
	EXPECT_DOUBLE_EQ(clone->getAnimationAtIndex(1)->speed, 0.2);
	ASSERT_NE(clone->getCurrentAnimation(), nullptr);
	EXPECT_EQ(clone->getCurrentAnimation()->name, String("walk"));
	EXPECT_EQ(clone->currentFrame, 1);
	EXPECT_TRUE(clone->playingOnce);
	// The clone shares the texture and copies the frame size, animations, play state, centre mode
	// and scale 4, but not the file name.
	EXPECT_TRUE(clone->getFileName().empty());
	EXPECT_EQ(clone->getPositionMode(), ScreenEntity::POSITION_CENTER);
	EXPECT_DOUBLE_EQ(clone->getScale().x, 4);
}

} // namespace
