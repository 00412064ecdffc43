#pragma once

#include "Canvas.h"

#include <map>
#include <string>
#include <vector>

/// What every drawing routine may read: the palette and the text pixel maps of the art folder.
struct ArtSources {
	Palette palette;
	std::map<std::string, std::vector<std::string>> maps;

	/// Reads "palette.txt" and "maps.txt" from the folder; false with a message on error.
	bool load(const std::string &folder);
	/// The rows of a named map; aborts when the map is missing.
	const std::vector<std::string> &map(const std::string &name) const;
};

// Scenery: the parallax pictures and the level's ground and decorations.
Canvas drawMountains(const ArtSources &art);
Canvas drawMidground(const ArtSources &art);
Canvas drawCloud(const ArtSources &art);
/// A ground piece of the given width (64, 128 or 256) and 160 rows.
Canvas drawTurf(const ArtSources &art, int width);
Canvas drawPillar(const ArtSources &art);
Canvas drawLedge(const ArtSources &art);
Canvas drawHeather(const ArtSources &art);
Canvas drawStandingStone(const ArtSources &art);
Canvas drawDeadTree(const ArtSources &art);
Canvas drawPost(const ArtSources &art);

// Props: crates, rope and planks, shots, the reticule, muzzle flashes, blood, the fallback.
/// A wooden crate `size` pixels square (64 or 32).
Canvas drawCrate(const ArtSources &art, int size);
Canvas drawChainLink(const ArtSources &art);
Canvas drawPlank(const ArtSources &art);
Canvas drawBullet(const ArtSources &art);
Canvas drawGun(const ArtSources &art);
Canvas drawReticule(const ArtSources &art);
Canvas drawMuzzleFlares(const ArtSources &art);
Canvas drawBlood(const ArtSources &art);
Canvas drawFallback(const ArtSources &art);

// Figures: the hero's sheet and the two enemies.
Canvas drawHero(const ArtSources &art);
Canvas drawBogling(const ArtSources &art);
Canvas drawMoorwisp(const ArtSources &art);
