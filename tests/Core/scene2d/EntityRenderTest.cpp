// The render traversal of entities: the renderer calls it makes (through a recording renderer)
// and what they do to real pixels.

#include "KesEntity.h"
#include "KesOpenGLRenderer.h"
#include "KesScreenEntity.h"

#include "GLTestContext.h"
#include "QuadEntity.h"
#include "RecordingRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Kestrune;
using KesTest::RecordingRenderer;

namespace {

/// An entity whose Render notes its id with the render mode and the current model-view
/// translation, so the log shows when and under what state it drew.
class Noted : public Entity {
public:
	// id is what Render writes into its note, so each log entry names its entity.
	explicit Noted(const char *name) { id = name; }
	void Render() override {
		// The cast needs a RecordingRenderer; every test using Noted gives it one through
		// setRenderer.
		RecordingRenderer *r = static_cast<RecordingRenderer *>(renderer);
		std::ostringstream out;
		out << "Render " << id.c_str() << " mode " << r->getRenderMode();
		r->note(out.str());
		// The top of the recorded stack is the model-view at draw time, and the stack size counts
		// pushes above the base entry, which is 1 at rest.
		seenModelview = r->stack.back();
		seenModelMatrix = r->currentModelMatrix;
		seenDepth = static_cast<int>(r->stack.size());
	}
	Matrix4 seenModelview;
	Matrix4 seenModelMatrix;
	int seenDepth = 0;
};

// One entity's traversal: a push and a multiply by its own transform, the render switches, its
// colour twice, the Render call, then a pop. With no parent both colour calls carry 0.5 1 1 1; the
// tree test shows the second one is the combined colour.
TEST(EntityRender, OneEntityPushesItsStateInOrder) {
	RecordingRenderer r;
	Noted e("e");
	e.setPosition(3, 4, 0);
	e.setColor(0.5, 1, 1, 1);
	e.setRenderer(&r);
	// Refreshes the transform from the position, which the expected multiply by 3 4 0 relies on.
	e.updateEntityMatrix();
	e.transformAndRender();
	std::vector<std::string> expected = {
		"pushMatrix",
		"multModelviewMatrix 3 4 0",
		"setVertexColor 0.5 1 1 1",
		"enableDepthWrite 1",
		"enableDepthTest 1",
		"enableAlphaTest 0",
		"setVertexColor 0.5 1 1 1",
		"setBlendingMode 0",
		"enableBackfaceCulling 1",
		"Render e mode 0",
		"popMatrix",
	};
	EXPECT_EQ(r.calls, expected);
	// Without a parent, the model matrix the draw sees is the entity's own transform.
	EXPECT_EQ(e.seenModelMatrix, e.getTransformMatrix());
}

TEST(EntityRender, SwitchesAreSetAroundTheDrawAndUndoneAfterIt) {
	// Each case gives the calls before the first pushMatrix and after the popMatrix, the note the
	// draw must leave, and the render mode left on the renderer afterwards.
	struct Case {
		const char *name;
		std::function<void(Noted &, RecordingRenderer &)> setUp;
		std::vector<std::string> before; // calls before pushMatrix
		std::string draw;                // the Render note
		std::vector<std::string> after;  // calls after popMatrix
		int modeAfter;
	} cases[] = {
		{"plain", [](Noted &, RecordingRenderer &) {}, {}, "Render e mode 0", {}, 0},
		{"depth only", [](Noted &e, RecordingRenderer &) { e.depthOnly = true; }, {"drawToColorBuffer 0"},
			"Render e mode 0", {"drawToColorBuffer 1"}, 0},
		{"no depth write", [](Noted &e, RecordingRenderer &) { e.depthWrite = false; }, {}, "Render e mode 0",
			{"enableDepthWrite 1"}, 0},
		{"wireframe", [](Noted &e, RecordingRenderer &) { e.renderWireframe = true; }, {}, "Render e mode 1", {}, 0},
		{"filled inside wireframe", [](Noted &, RecordingRenderer &r) { r.setRenderMode(Renderer::RENDER_WIREFRAME); }, {},
			"Render e mode 0", {}, 1},
		{"everything", [](Noted &e, RecordingRenderer &) {
			 // With every switch set, the after calls restore depth write first and then the
			 // colour buffer.
			 e.depthOnly = true;
			 e.depthWrite = false;
			 e.alphaTest = true;
			 e.blendingMode = Renderer::BLEND_ADD;
		 },
			{"drawToColorBuffer 0"}, "Render e mode 0", {"enableDepthWrite 1", "drawToColorBuffer 1"}, 0},
	};
	// The wireframe case draws in mode 1 and leaves mode 0; the filled-inside-wireframe case
	// starts the renderer in mode 1, draws in mode 0 and restores mode 1.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RecordingRenderer r;
		Noted e("e");
		e.setRenderer(&r);
		c.setUp(e, r);
		e.transformAndRender();
		// indexOf gives a negative value when a call is absent, so these asserts also prove both
		// calls happened; the slices compare everything outside the push–pop pair.
		int push = r.indexOf("pushMatrix");
		int pop = r.indexOf("popMatrix");
		ASSERT_GE(push, 0);
		ASSERT_GT(pop, push);
		EXPECT_EQ(std::vector<std::string>(r.calls.begin(), r.calls.begin() + push), c.before);
		EXPECT_EQ(std::vector<std::string>(r.calls.begin() + pop + 1, r.calls.end()), c.after);
		EXPECT_GE(r.indexOf(c.draw), 0);
		EXPECT_EQ(r.getRenderMode(), c.modeAfter);
	}
	// Non-default switches show up in the state calls: alpha test 1, BLEND_ADD logged as 1, depth
	// test and culling 0.
	RecordingRenderer r;
	Noted e("e");
	e.setRenderer(&r);
	e.alphaTest = true;
	e.blendingMode = Renderer::BLEND_ADD;
	e.depthTest = false;
	e.backfaceCulled = false;
	e.transformAndRender();
	EXPECT_GE(r.indexOf("enableAlphaTest 1"), 0);
	EXPECT_GE(r.indexOf("setBlendingMode 1"), 0);
	EXPECT_GE(r.indexOf("enableDepthTest 0"), 0);
	EXPECT_GE(r.indexOf("enableBackfaceCulling 0"), 0);
}

// parent at (10,0) holds child at (0,20), which holds grandchild; sibling is parent's second
// child. Four entities give four pushes and pops, the stack returns to its base entry of 1, and
// the deepest point is 4, base plus three levels.
TEST(EntityRender, TreeBalancesTheMatrixStackAndCombinesColours) {
	RecordingRenderer r;
	Noted parent("parent"), child("child"), grandchild("grandchild"), sibling("sibling");
	parent.addChild(&child);
	child.addChild(&grandchild);
	parent.addChild(&sibling);
	parent.setRenderer(&r);
	parent.setColor(1, 0.5, 1, 1);
	child.setColor(0.5, 1, 1, 0.5);
	grandchild.setColor(1, 1, 0.25, 1);
	parent.setPosition(10, 0, 0);
	child.setPosition(0, 20, 0);
	parent.updateEntityMatrix();
	parent.transformAndRender();

	EXPECT_EQ(r.callsStartingWith("Render"),
		(std::vector<std::string>{"Render parent mode 0", "Render child mode 0", "Render grandchild mode 0",
			"Render sibling mode 0"}));
	EXPECT_EQ(r.callsStartingWith("pushMatrix").size(), 4u);
	EXPECT_EQ(r.callsStartingWith("popMatrix").size(), 4u);
	EXPECT_EQ(r.stack.size(), 1u);
	EXPECT_EQ(r.underflows, 0);
	EXPECT_EQ(r.maxDepth, 4);
	EXPECT_EQ(grandchild.seenDepth, 4);
	EXPECT_EQ(sibling.seenDepth, 3);
	// Children draw under their parents' matrices.
	EXPECT_EQ(grandchild.seenModelview.getPosition(), Vector3(10, 20, 0));
	EXPECT_EQ(sibling.seenModelview.getPosition(), Vector3(10, 0, 0));
	// Own colour first, then the combined colour the draw uses.
	int childDraw = r.indexOf("Render child mode 0");
	int colours = 0;
	for (int i = r.indexOf("Render parent mode 0"); i < childDraw; i++) {
		if (r.calls[i] == "setVertexColor 0.5 1 1 0.5" || r.calls[i] == "setVertexColor 0.5 0.5 1 0.5")
			colours++;
	}
	EXPECT_EQ(colours, 2);
	// Componentwise 1×0.5×1, 0.5×1×1, 1×1×0.25 and 1×0.5×1 give 0.5 0.5 0.25 0.5.
	EXPECT_GE(r.indexOf("setVertexColor 0.5 0.5 0.25 0.5"), 0); // grandchild: all three combined

	r.clearCalls();
	// With the chain cut at child, grandchild uses its own 1 1 0.25 1 for both colour calls, so
	// parent's colour does not reach it either.
	child.colorAffectsChildren = false;
	parent.transformAndRender();
	EXPECT_EQ(r.callsStartingWith("setVertexColor 1 1 0.25 1").size(), 2u); // own colour twice
	EXPECT_LT(r.indexOf("setVertexColor 0.5 0.5 0.25 0.5"), 0);
}

// A disabled parent makes no renderer calls at all; an invisible one still makes calls and hides
// its child only when visibilityAffectsChildren is set. The stack is back at 1 in every case.
TEST(EntityRender, EnabledAndVisibleDecideWhatIsDrawn) {
	struct Case {
		bool enabled, visible, visibilityAffectsChildren;
		std::vector<std::string> renders;
		bool touchesRenderer;
	} cases[] = {
		{true, true, true, {"Render parent mode 0", "Render child mode 0"}, true},
		{false, true, true, {}, false},
		{true, false, true, {}, true},
		{true, false, false, {"Render child mode 0"}, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.enabled << c.visible << c.visibilityAffectsChildren);
		RecordingRenderer r;
		Noted parent("parent"), child("child");
		parent.addChild(&child);
		parent.setRenderer(&r);
		parent.enabled = c.enabled;
		parent.visible = c.visible;
		parent.visibilityAffectsChildren = c.visibilityAffectsChildren;
		parent.transformAndRender();
		EXPECT_EQ(r.callsStartingWith("Render"), c.renders);
		EXPECT_EQ(!r.calls.empty(), c.touchesRenderer);
		EXPECT_EQ(r.stack.size(), 1u);
	}
}

// The outer box spans 10 to 110 on both axes and each inner box is cut to it. In the first case x
// 50 to 150 becomes 50 to 110, width 60, and y −20 to 30 becomes 10 to 30, height 20. A box wholly
// outside keeps a clamped corner with zero size.
TEST(EntityRender, NestedScissorBoxesAreClippedAndRestored) {
	struct Case {
		Rectangle inner;
		Rectangle expected;
	} cases[] = {
		{Rectangle(50, -20, 100, 50), Rectangle(50, 10, 60, 20)},  // crosses the right and top edges
		{Rectangle(20, 30, 10, 10), Rectangle(20, 30, 10, 10)},    // wholly inside
		{Rectangle(-200, 20, 50, 10), Rectangle(10, 20, 0, 10)},   // wholly to the left: nothing
		{Rectangle(500, 500, 50, 10), Rectangle(110, 110, 0, 0)},  // wholly past the corner: nothing
		{Rectangle(0, 0, 20, 200), Rectangle(10, 10, 10, 100)},    // starts left: keeps its own right edge
	};
	for (const Case &c : cases) {
		RecordingRenderer r;
		Noted outer("outer"), inner("inner"), after("after");
		outer.addChild(&inner);
		outer.addChild(&after);
		outer.setRenderer(&r);
		outer.enableScissor = true;
		outer.scissorBox = Rectangle(10, 10, 100, 100);
		inner.enableScissor = true;
		inner.scissorBox = c.inner;
		outer.transformAndRender();

		// Only draws and scissor calls are kept, so the other state calls do not enter the
		// comparison.
		std::vector<std::string> scissor;
		for (const std::string &call : r.calls) {
			if (call.compare(0, 6, "Render") == 0 || call.find("Scissor") != std::string::npos)
				scissor.push_back(call);
		}
		std::ostringstream clipped;
		clipped << "setScissorBox " << c.expected.x << " " << c.expected.y << " " << c.expected.w << " "
		        << c.expected.h;
		// After inner, outer's box is set again before after draws; once outer finishes, scissor
		// is disabled and the box zeroed.
		std::vector<std::string> expected = {
			"enableScissor 1",
			"setScissorBox 10 10 100 100",
			"Render outer mode 0",
			"enableScissor 1",
			clipped.str(),
			"Render inner mode 0",
			"enableScissor 1", // back to the outer box for the next sibling
			"setScissorBox 10 10 100 100",
			"Render after mode 0",
			"enableScissor 0",
			"setScissorBox 0 0 0 0",
		};
		EXPECT_EQ(scissor, expected);
		EXPECT_FALSE(r.isScissorEnabled());
	}
}

// parent is moved to x 100, doubled in x and y and rolled 90°; each child sits at (5,5) under it.
TEST(EntityRender, IgnoreParentMatrixAndBillboards) {
	RecordingRenderer r;
	Noted parent("parent"), plain("plain"), detached("detached"), board("board"), unscaled("unscaled");
	for (Noted *child : {&plain, &detached, &board, &unscaled})
		parent.addChild(child);
	parent.setRenderer(&r);
	parent.setPosition(100, 0, 0);
	parent.setScale(2, 2, 1);
	parent.setRoll(90);
	for (Noted *child : {&plain, &detached, &board, &unscaled})
		child->setPosition(5, 5, 0);
	detached.ignoreParentMatrix = true;
	board.billboardMode = true;
	board.setScale(3, 1, 1);
	unscaled.billboardMode = true;
	unscaled.billboardIgnoreScale = true;
	parent.updateEntityMatrix();
	parent.transformAndRender();

	// A plain child draws under its own transform times the parent's, in the order this product is
	// written.
	EXPECT_EQ(plain.seenModelview, plain.getTransformMatrix() * parent.getTransformMatrix());
	// ignoreParentMatrix leaves the child under its own transform alone, checked element by
	// element within 1e-9.
	Matrix4 own = detached.getTransformMatrix();
	for (int i = 0; i < 16; i++)
		EXPECT_NEAR(detached.seenModelview.ml[i], own.ml[i], 1e-9) << i;
	EXPECT_EQ(detached.seenModelMatrix, own);

	// A billboard keeps its place but drops every rotation above it.
	Vector3 place = (board.getTransformMatrix() * parent.getTransformMatrix()).getPosition();
	// The billboard keeps the position of the full product, while its diagonal of 6 and 2 with a
	// zero off-diagonal entry shows the scale kept and the 90° roll removed.
	EXPECT_EQ(board.seenModelview.getPosition(), place);
	EXPECT_EQ(board.seenModelview.m[0][0], 6); // compound scale 3 × 2
	EXPECT_EQ(board.seenModelview.m[1][1], 2);
	EXPECT_EQ(board.seenModelview.m[0][1], 0);
	// billboardIgnoreScale also drops the scale, leaving 1 on the diagonal.
	EXPECT_EQ(unscaled.seenModelview.m[0][0], 1);
	EXPECT_EQ(unscaled.seenModelview.m[1][0], 0);
}

// Real pixels.

class EntityPixels : public KesTest::GLTest {
protected:
	/// One frame of a tree drawn under the window's pixel projection; the clear colour is black.
	void drawFrame(ScreenEntity &root) {
		// Clears to black, starts the frame and sets a pixel projection of kWidth by kHeight, then
		// refreshes the matrices and draws the tree.
		renderer->setClearColor(0, 0, 0, 1);
		renderer->BeginRender();
		renderer->setOrthoMode(kWidth, kHeight, false);
		root.setRenderer(renderer);
		root.updateEntityMatrix();
		root.transformAndRender();
	}
};

/// A centre-mode root, so its children are placed at their positions.
ScreenEntity *centredRoot(ScreenEntity &root) {
	// The returned pointer goes unused by the tests.
	root.setPositionMode(ScreenEntity::POSITION_CENTER);
	return &root;
}

// red spans 12 to 52 across and 28 to 68 down around (32,48), so (20,40) is on its rim. green has
// colorAffectsChildren off, so its child at (96,48) stays white while the rim at (110,40) is
// green. (64,10) lies outside both and stays black.
TEST_F(EntityPixels, ChildrenDrawInTheCombinedColour) {
	ScreenEntity root;
	centredRoot(root);
	KesTest::QuadEntity red(40, 40), redsChild(10, 10), green(40, 40), greensChild(10, 10);
	red.setPositionMode(ScreenEntity::POSITION_CENTER);
	green.setPositionMode(ScreenEntity::POSITION_CENTER);
	redsChild.setPositionMode(ScreenEntity::POSITION_CENTER);
	greensChild.setPositionMode(ScreenEntity::POSITION_CENTER);
	red.setPosition(32, 48);
	green.setPosition(96, 48);
	red.setColor(1, 0, 0, 1);
	green.setColor(0, 1, 0, 1);
	green.colorAffectsChildren = false;
	redsChild.setColor(1, 1, 1, 1);
	greensChild.setColor(1, 1, 1, 1);
	red.addChild(&redsChild);
	green.addChild(&greensChild);
	root.addChild(&red);
	root.addChild(&green);
	drawFrame(root);

	EXPECT_TRUE(KesTest::pixelNear(readPixel(32, 48), 255, 0, 0));   // white child tinted red
	EXPECT_TRUE(KesTest::pixelNear(readPixel(20, 40), 255, 0, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(96, 48), 255, 255, 255)); // parent colour not passed on
	EXPECT_TRUE(KesTest::pixelNear(readPixel(110, 40), 0, 255, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(64, 10), 0, 0, 0));
	EXPECT_EQ(gl->takeGLError(), 0u);
}

TEST_F(EntityPixels, ScissorClipsTheSubtreeAndDepthOnlyDrawsNoColour) {
	ScreenEntity root;
	centredRoot(root);
	ScreenEntity clipped;
	clipped.setPositionMode(ScreenEntity::POSITION_CENTER);
	clipped.enableScissor = true;
	// wide covers the whole 128 × 96 window; only x below 64 survives the box, so (62,90) is white
	// and (66,48) black.
	clipped.scissorBox = Rectangle(0, 0, 64, 96); // the left half, top-left origin
	KesTest::QuadEntity wide(128, 96);
	wide.setPositionMode(ScreenEntity::POSITION_CENTER);
	wide.setPosition(64, 48);
	wide.setColor(1, 1, 1, 1);
	clipped.addChild(&wide);

	KesTest::QuadEntity hidden(20, 20); // depth only: no colour at all
	hidden.setPositionMode(ScreenEntity::POSITION_CENTER);
	hidden.setPosition(100, 20);
	// depthOnly keeps hidden's red out of the colour buffer, so (100,20) stays black.
	hidden.depthOnly = true;
	hidden.setColor(1, 0, 0, 1);

	KesTest::QuadEntity after(20, 20); // drawn after both, unclipped and in colour
	after.setPositionMode(ScreenEntity::POSITION_CENTER);
	after.setPosition(100, 70);
	after.setColor(0, 0, 1, 1);

	root.addChild(&clipped);
	root.addChild(&hidden);
	root.addChild(&after);
	drawFrame(root);

	EXPECT_TRUE(KesTest::pixelNear(readPixel(10, 10), 255, 255, 255));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(62, 90), 255, 255, 255));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(66, 48), 0, 0, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(100, 20), 0, 0, 0));
	EXPECT_TRUE(KesTest::pixelNear(readPixel(100, 70), 0, 0, 255));
	// The scissor is off again after the traversal, so later drawing is not clipped.
	EXPECT_FALSE(renderer->isScissorEnabled());
	EXPECT_EQ(gl->takeGLError(), 0u);
}

// parent is hidden but lets its child show: the 10 × 10 child at the centre draws in parent's
// yellow, while (84,48), inside the 60 × 60 parent but outside the child, stays black. Setting
// visibilityAffectsChildren hides the child as well.
TEST_F(EntityPixels, InvisibleParentCanStillShowItsChildren) {
	ScreenEntity root;
	centredRoot(root);
	KesTest::QuadEntity parent(60, 60), child(10, 10);
	parent.setPositionMode(ScreenEntity::POSITION_CENTER);
	child.setPositionMode(ScreenEntity::POSITION_CENTER);
	parent.setPosition(64, 48);
	parent.setColor(1, 1, 0, 1);
	parent.visible = false;
	parent.visibilityAffectsChildren = false;
	parent.addChild(&child);
	root.addChild(&parent);
	drawFrame(root);
	EXPECT_TRUE(KesTest::pixelNear(readPixel(64, 48), 255, 255, 0)); // the child, in the parent's colour
	EXPECT_TRUE(KesTest::pixelNear(readPixel(64 + 20, 48), 0, 0, 0));

	parent.visibilityAffectsChildren = true;
	drawFrame(root);
	EXPECT_TRUE(KesTest::pixelNear(readPixel(64, 48), 0, 0, 0));
}

} // namespace
