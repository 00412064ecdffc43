// vexmoor-art: draws every picture of the game's data tree from the palette and text pixel
// maps in the art folder and writes them as PNG files. Same sources, same bytes: all noise
// comes from fixed seeds and the files carry no time stamps.
//
//   vexmoor-art ART_FOLDER RUN_FOLDER   writes RUN_FOLDER/data/gfx/..., RUN_FOLDER/default/...
//   vexmoor-art --list                  prints the written files, one per line

#include "Art.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

struct Output {
	const char *path;
	std::function<Canvas(const ArtSources &)> draw;
};

const std::vector<Output> &outputs() {
	static const std::vector<Output> list = {
		{"data/gfx/bgmountains.png", drawMountains},
		{"data/gfx/midground.png", drawMidground},
		{"data/gfx/cloud.png", drawCloud},
		{"data/gfx/reticule.png", drawReticule},
		{"data/gfx/bigcrate.png", [](const ArtSources &a) { return drawCrate(a, 64); }},
		{"data/gfx/smallcrate.png", [](const ArtSources &a) { return drawCrate(a, 32); }},
		{"data/gfx/bullet.png", drawBullet},
		{"data/gfx/muzzleflare/muzzleFlareSheet5.png", drawMuzzleFlares},
		{"data/gfx/blood/blood_orig.png", drawBlood},
		{"data/gfx/hero/hero.png", drawHero},
		{"data/gfx/hero/gun.png", drawGun},
		{"data/gfx/enemies/bogling.png", drawBogling},
		{"data/gfx/enemies/moorwisp.png", drawMoorwisp},
		{"data/gfx/ground/turf256.png", [](const ArtSources &a) { return drawTurf(a, 256); }},
		{"data/gfx/ground/turf128.png", [](const ArtSources &a) { return drawTurf(a, 128); }},
		{"data/gfx/ground/turf64.png", [](const ArtSources &a) { return drawTurf(a, 64); }},
		{"data/gfx/ground/pillar64.png", drawPillar},
		{"data/gfx/ground/ledge96.png", drawLedge},
		{"data/gfx/links/chainlink.png", drawChainLink},
		{"data/gfx/links/plank.png", drawPlank},
		{"data/gfx/deco/heather.png", drawHeather},
		{"data/gfx/deco/stone.png", drawStandingStone},
		{"data/gfx/deco/deadtree.png", drawDeadTree},
		{"data/gfx/deco/post.png", drawPost},
		// The fallback texture, twice: the material manager finds it by its path
		// "default/default.png", the resource manager by the name "default/default.png" that
		// the recursive scan of the "default" folder gives to default/default/default.png.
		{"default/default.png", drawFallback},
		{"default/default/default.png", drawFallback},
	};
	return list;
}

} // namespace

bool ArtSources::load(const std::string &folder) {
	if (!palette.load(folder + "/palette.txt"))
		return false;
	std::ifstream in(folder + "/maps.txt");
	if (!in) {
		fprintf(stderr, "vexmoor-art: cannot read %s/maps.txt\n", folder.c_str());
		return false;
	}
	std::string line;
	while (std::getline(in, line)) {
		if (line.rfind("map ", 0) != 0)
			continue;
		std::istringstream header(line.substr(4));
		std::string name;
		int width = 0, height = 0;
		header >> name >> width >> height;
		std::vector<std::string> rows;
		for (int i = 0; i < height && std::getline(in, line); i++) {
			if (int(line.size()) != width) {
				fprintf(stderr, "vexmoor-art: map %s row %d has %zu keys, expected %d\n", name.c_str(), i,
					line.size(), width);
				return false;
			}
			rows.push_back(line);
		}
		if (int(rows.size()) != height || width <= 0) {
			fprintf(stderr, "vexmoor-art: map %s is short\n", name.c_str());
			return false;
		}
		maps[name] = rows;
	}
	return true;
}

const std::vector<std::string> &ArtSources::map(const std::string &name) const {
	auto found = maps.find(name);
	if (found == maps.end()) {
		fprintf(stderr, "vexmoor-art: no text map named %s\n", name.c_str());
		exit(1);
	}
	return found->second;
}

int main(int argc, char **argv) {
	if (argc == 2 && strcmp(argv[1], "--list") == 0) {
		for (const Output &output : outputs())
			printf("%s\n", output.path);
		return 0;
	}
	if (argc != 3) {
		fprintf(stderr, "Usage: vexmoor-art ART_FOLDER RUN_FOLDER\n       vexmoor-art --list\n");
		return 2;
	}
	ArtSources art;
	if (!art.load(argv[1]))
		return 1;
	const std::filesystem::path root(argv[2]);
	for (const Output &output : outputs()) {
		std::filesystem::path file = root / output.path;
		std::error_code error;
		std::filesystem::create_directories(file.parent_path(), error);
		if (!output.draw(art).savePNG(art.palette, file.string()))
			return 1;
	}
	return 0;
}
