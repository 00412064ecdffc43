// Rasterising a label: the direct glyph path beside HarfBuzz shaping, for text the direct path
// can draw, and the cost of shaping text that needs it.
//
// Target: plain text (the game's readouts, Latin, Greek, Cyrillic) keeps the direct path only
// while it is faster than shaping the same text; compare "direct" with "shaped" in one run.
// Arabic and Devanagari show what shaping costs where it is needed.

#include "KesFont.h"
#include "KesLabel.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Kestrune;

namespace {

const char *const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const kDevanagari = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";
const char *const kReadout = "SCORE 0012840   WAVE 7   BODIES 143   FPS 60";

Font &dejaVu() {
	static Font font(kDejaVuSans);
	return font;
}

/// setText of the readout at 20 pixels, shaped when range(0) is 1.
void BM_LabelPlainText(benchmark::State &state) {
	const bool shaped = state.range(0) == 1;
	Label label(&dejaVu(), "", 20, Label::AA_GRAY, false);
	label.setAlwaysShape(shaped);
	for (auto _ : state) {
		label.setText(kReadout);
		benchmark::DoNotOptimize(label.getPixels());
	}
	if (label.getGlyphData().shaped != shaped) state.SkipWithError("took the other path");
	state.SetLabel(shaped ? "shaped" : "direct");
}
BENCHMARK(BM_LabelPlainText)->Arg(0)->Arg(1)->Arg(0)->Arg(1);

/// Only the glyph step (no drawing), to see the paths' own difference.
void BM_LabelPlainGlyphs(benchmark::State &state) {
	const bool shaped = state.range(0) == 1;
	Label label(&dejaVu(), "", 20, Label::AA_GRAY, false);
	label.setAlwaysShape(shaped);
	GlyphData glyphs;
	for (auto _ : state) {
		label.precacheGlyphs(kReadout, &glyphs);
		benchmark::DoNotOptimize(glyphs.numGlyphs);
	}
	state.SetLabel(shaped ? "shaped" : "direct");
}
BENCHMARK(BM_LabelPlainGlyphs)->Arg(0)->Arg(1)->Arg(0)->Arg(1);

void BM_LabelArabic(benchmark::State &state) {
	Label label(&dejaVu(), "", 20, Label::AA_GRAY, false);
	for (auto _ : state) {
		label.setText(u8"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 123");
		benchmark::DoNotOptimize(label.getPixels());
	}
}
BENCHMARK(BM_LabelArabic);

void BM_LabelDevanagari(benchmark::State &state) {
	static Font devanagari(kDevanagari);
	Label label(&devanagari, "", 20, Label::AA_GRAY, false);
	for (auto _ : state) {
		label.setText(u8"\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E");
		benchmark::DoNotOptimize(label.getPixels());
	}
}
BENCHMARK(BM_LabelDevanagari);

} // namespace
