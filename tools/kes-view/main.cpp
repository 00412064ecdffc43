// kes-view: renders entity files to one PNG with the engine's own renderer, side by side, so an
// author sees a level block, an enemy or the hero as the game draws it.
//
//   kes-view [--data DIR] [--labels] FILE.entity2d... OUT.png
//
// DIR is the folder the files' own references are relative to (the game's run folder; default:
// the current folder). Each file is drawn at one picture pixel per unit over the box its
// entities cover (plus a margin), on the game's dusk sky colour; --labels writes each named or
// tagged entity's id and tags over it. Entities tagged "enemy" are drawn where the game puts
// them, 30 units right of and below their entries. For each file a line on standard output tells where it
// went: "FILE: from (X0, Y0) to (X1, Y1) at picture x PX": the picture's pixel (PX, 0) shows the
// point (X0, Y0) of the file's units. Needs an X display (Xvfb works): the frames are drawn in a small window and
// read back tile by tile.
//
// Exit status: 0 on success, 1 when the picture cannot be written, 2 on a usage error or when
// no GL context can be had.

#include "../common/DataTreeTool.h"
#include "KesSDLCore.h"
#include "Kestrune.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>


using namespace Kestrune;
namespace fs = std::filesystem;

namespace {

const int EXIT_OK = 0;
const int EXIT_FAILED = 1;
const int EXIT_USAGE = 2;

/// The window the tiles are drawn in.
const int TILE_WIDTH = 640;
const int TILE_HEIGHT = 360;
/// Units around the drawn content, and between two files.
const int MARGIN = 16;
const int SPACING = 16;
/// The game's clear colour, the dusk sky.
const unsigned char SKY[3] = {38, 30, 62};
/// Where the game puts an enemy placed from a block or wave, from its entry (units, x and y).
const double ENEMY_OFFSET = 30;
/// A box larger than this (units) is cut to it, so a stray entity cannot ask for a huge picture.
const double MAX_EXTENT = 8192;

void usage(FILE *out) {
	fputs("Usage: kes-view [--data DIR] [--labels] FILE.entity2d... OUT.png\n"
		  "Renders entity files side by side into a PNG with the engine's renderer.\n"
		  "  --data DIR   folder the files' pictures and sheets are found in (default: .)\n"
		  "  --labels     write ids and tags over the entities\n"
		  "Needs an X display (Xvfb works). Exit status: 0 done, 1 cannot write, 2 usage or no display.\n",
		out);
}

struct Box {
	double left = std::numeric_limits<double>::max();
	double top = std::numeric_limits<double>::max();
	double right = -std::numeric_limits<double>::max();
	double bottom = -std::numeric_limits<double>::max();
	bool empty() const { return right < left; }
	void add(double x0, double y0, double x1, double y1) {
		left = std::min(left, x0);
		top = std::min(top, y0);
		right = std::max(right, x1);
		bottom = std::max(bottom, y1);
	}
};

/// The box every drawn entity covers, in the instance's units (its matrices, so rotation and
/// scale count).
void addBounds(Entity *entity, Box &box) {
	ScreenEntity *screenEntity = dynamic_cast<ScreenEntity *>(entity);
	if (screenEntity && entity->visible && entity->color.a > 0 && screenEntity->getWidth() > 1 &&
		screenEntity->getHeight() > 1) {
		Matrix4 m = entity->getConcatenatedMatrix();
		const double w = screenEntity->getWidth() * 0.5;
		const double h = screenEntity->getHeight() * 0.5;
		const double corners[4][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
		for (const auto &c : corners) {
			const double x = c[0] * m.m[0][0] + c[1] * m.m[1][0] + m.m[3][0];
			const double y = c[0] * m.m[0][1] + c[1] * m.m[1][1] + m.m[3][1];
			box.add(x, y, x, y);
		}
	}
	for (unsigned int i = 0; i < entity->getNumChildren(); i++)
		addBounds(entity->getChildAtIndex(i), box);
}

/// Labels with the ids and tags of the named or tagged entities, placed at their centres. The
/// insides of nested entity files (an enemy placed in a block) are not labelled, only the entry.
void addLabels(Entity *entity, Screen *screen, std::vector<ScreenEntity *> &made, bool top = true) {
	String text = entity->id;
	for (unsigned int i = 0; i < entity->getNumTags(); i++)
		text = text + (i == 0 ? (text.empty() ? "[" : " [") : ",") + entity->getTagAtIndex(i) +
			   (i + 1 == entity->getNumTags() ? "]" : "");
	if (!text.empty() && dynamic_cast<ScreenEntity *>(entity)) {
		Matrix4 m = entity->getConcatenatedMatrix();
		ScreenShape *dot = new ScreenShape(ScreenShape::SHAPE_RECT, 3, 3, 0, 0);
		dot->setColor(1, 0.9, 0.2, 1);
		dot->setPosition(m.m[3][0], m.m[3][1]);
		screen->addChild(dot);
		made.push_back(dot);
		ScreenLabel *label = new ScreenLabel(text, 10, "Sans", 1, false);
		label->setColor(1, 0.9, 0.2, 1);
		label->setPosition(m.m[3][0] + 3, m.m[3][1] - 12);
		screen->addChild(label);
		made.push_back(label);
	}
	if (!top && dynamic_cast<ScreenEntityInstance *>(entity))
		return;
	for (unsigned int i = 0; i < entity->getNumChildren(); i++)
		addLabels(entity->getChildAtIndex(i), screen, made, false);
}

struct Panel {
	std::string file;
	ScreenEntityInstance *instance = nullptr;
	Box box;
	int x = 0; ///< Left edge in the picture.
	int width = 0;
	int height = 0;
};

} // namespace

int main(int argc, char **argv) {
	std::string dataDir = ".";
	bool labels = false;
	std::vector<std::string> args;
	for (int i = 1; i < argc; i++) {
		const std::string arg = argv[i];
		if (arg == "--help" || arg == "-h") {
			usage(stdout);
			return EXIT_OK;
		} else if (arg == "--data" && i + 1 < argc) {
			dataDir = argv[++i];
		} else if (arg == "--labels") {
			labels = true;
		} else if (arg.size() > 1 && arg[0] == '-') {
			fprintf(stderr, "kes-view: unknown option %s\n\n", arg.c_str());
			usage(stderr);
			return EXIT_USAGE;
		} else {
			args.push_back(arg);
		}
	}
	if (args.size() < 2) {
		usage(stderr);
		return EXIT_USAGE;
	}
	std::error_code error;
	const fs::path data = fs::absolute(dataDir, error);
	if (error || !fs::is_directory(data)) {
		fprintf(stderr, "kes-view: %s is not a folder\n", dataDir.c_str());
		return EXIT_USAGE;
	}
	const fs::path outPath = fs::absolute(args.back());
	std::vector<Panel> panels;
	for (size_t i = 0; i + 1 < args.size(); i++) {
		Panel panel;
		// A file is found as given, or else inside the data folder.
		fs::path file = fs::absolute(args[i]);
		if (!fs::exists(file) && fs::exists(data / args[i]))
			file = data / args[i];
		if (!fs::exists(file)) {
			fprintf(stderr, "kes-view: cannot open %s\n", args[i].c_str());
			return EXIT_FAILED;
		}
		panel.file = file.string();
		panels.push_back(panel);
	}

	// The report goes to standard output; the engine's own progress lines do not.
	FILE *out = KesTools::takeStandardOutputForReport();

	SDLCore *core = new SDLCore(nullptr, TILE_WIDTH, TILE_HEIGHT, false, false, 0, 0, 60, -1);
	CoreServices *services = CoreServices::getInstance();
	Renderer *renderer = services->getRenderer();
	if (!renderer) {
		fprintf(stderr, "kes-view: no GL context (is DISPLAY set?)\n");
		delete core;
		return EXIT_USAGE;
	}
	KesTools::mountDataTree(data);
	renderer->setTextureFilteringMode(0);
	renderer->setClearColor(SKY[0] / 255.0, SKY[1] / 255.0, SKY[2] / 255.0, 1);
	if (labels) {
		const char *sans = fs::exists("default/Sans.ttf") ? "default/Sans.ttf"
														 : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
		services->getFontManager()->registerFont("Sans", sans);
	}
	srand(1); // sprites start their animations at a random frame

	Screen *screen = new Screen();
	int pictureWidth = 0;
	int pictureHeight = 0;
	for (Panel &panel : panels) {
		panel.instance = new ScreenEntityInstance(panel.file.c_str());
		// The game places an enemy 30 units right of and below its entry in a block or wave.
		for (Entity *enemy : panel.instance->getEntitiesByTag("enemy", true))
			enemy->position = enemy->position + Vector3(ENEMY_OFFSET, ENEMY_OFFSET, 0);
		panel.instance->updateEntityMatrix();
		addBounds(panel.instance, panel.box);
		if (panel.box.empty())
			panel.box.add(0, 0, 0, 0);
		panel.box.left = std::floor(std::max(panel.box.left, -MAX_EXTENT)) - MARGIN;
		panel.box.top = std::floor(std::max(panel.box.top, -MAX_EXTENT)) - MARGIN;
		panel.box.right = std::ceil(std::min(panel.box.right, MAX_EXTENT)) + MARGIN;
		panel.box.bottom = std::ceil(std::min(panel.box.bottom, MAX_EXTENT)) + MARGIN;
		panel.width = (int)(panel.box.right - panel.box.left);
		panel.height = (int)(panel.box.bottom - panel.box.top);
		panel.x = pictureWidth == 0 ? 0 : pictureWidth + SPACING;
		pictureWidth = panel.x + panel.width;
		pictureHeight = std::max(pictureHeight, panel.height);
	}

	Image picture(pictureWidth, pictureHeight, Image::IMAGE_RGBA);
	unsigned char *pixels = reinterpret_cast<unsigned char *>(picture.getPixels());
	for (int i = 0; i < pictureWidth * pictureHeight; i++) {
		memcpy(pixels + i * 4, SKY, 3);
		pixels[i * 4 + 3] = 255;
	}
	std::vector<unsigned char> tile(TILE_WIDTH * TILE_HEIGHT * 4);

	for (Panel &panel : panels) {
		screen->addChild(panel.instance);
		std::vector<ScreenEntity *> made;
		if (labels)
			addLabels(panel.instance, screen, made);
		for (int ty = 0; ty < panel.height; ty += TILE_HEIGHT) {
			for (int tx = 0; tx < panel.width; tx += TILE_WIDTH) {
				screen->setScreenOffset(-panel.box.left - tx, -panel.box.top - ty);
				renderer->BeginRender();
				services->Update(0);
				renderer->EndRender();
				glFinish();
				glPixelStorei(GL_PACK_ALIGNMENT, 1);
				glReadBuffer(GL_BACK);
				glReadPixels(0, 0, TILE_WIDTH, TILE_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, tile.data());
				// Both blocks are bottom-up: row r of the tile is window row TILE_HEIGHT - 1 - r.
				for (int row = 0; row < TILE_HEIGHT; row++) {
					const int y = ty + (TILE_HEIGHT - 1 - row);
					if (y >= panel.height)
						continue;
					const int columns = std::min(TILE_WIDTH, panel.width - tx);
					unsigned char *to = pixels + ((size_t)(pictureHeight - 1 - y) * pictureWidth + panel.x + tx) * 4;
					memcpy(to, tile.data() + (size_t)row * TILE_WIDTH * 4, (size_t)columns * 4);
				}
			}
		}
		screen->removeChild(panel.instance);
		for (ScreenEntity *e : made) {
			screen->removeChild(e);
			delete e;
		}
		fprintf(out, "%s: from (%g, %g) to (%g, %g) at picture x %d\n", panel.file.c_str(), panel.box.left,
			panel.box.top, panel.box.right, panel.box.bottom, panel.x);
	}
	// An opaque picture: whatever alpha the frame buffer kept.
	for (int i = 0; i < pictureWidth * pictureHeight; i++)
		pixels[i * 4 + 3] = 255;

	int status = EXIT_OK;
	if (!picture.savePNG(outPath.string().c_str())) {
		fprintf(stderr, "kes-view: cannot write %s\n", outPath.c_str());
		status = EXIT_FAILED;
	}
	for (Panel &panel : panels)
		delete panel.instance;
	delete screen;
	fclose(out);
	// The core is not deleted: tearing the GL context down after drawing makes the software
	// GL driver drop per-thread blocks that the leak checker reports; the process ends here.
	(void)core;
	return status;
}
