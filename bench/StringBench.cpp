// UTF-8 encode and decode of label-sized text.
//
// Target: a String holds its text as UTF-8 and hands out a wide copy (one 32-bit unit per code
// point) for the font code, which needs one code point per glyph. A label decodes its whole
// text again every time the text changes, so decoding must stay linear in the bytes, with no
// allocation per character: reported as bytes per second, it should not drop as text gets
// longer or less ASCII.

#include "KesString.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Kestrune;

namespace {

/// A score line (plain ASCII) and a menu line with two- and three-byte characters and one emoji.
const char *const kAsciiLabel = "SCORE 0012840   WAVE 7   BODIES 143   FPS 60";
const char *const kMixedLabel = "Préférences — Größe: 12 × 34 · 日本語テキスト ✓ 🎮";

const char *labelFor(int which) { return which == 0 ? kAsciiLabel : kMixedLabel; }

void BM_Utf8Decode(benchmark::State &state) {
	const std::string text = labelFor(static_cast<int>(state.range(0)));
	std::wstring wide;
	for (auto _ : state) {
		utf8toWStr(wide, text);
		benchmark::DoNotOptimize(wide.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
	state.SetLabel(state.range(0) == 0 ? "ascii" : "mixed");
}
BENCHMARK(BM_Utf8Decode)->Arg(0)->Arg(1);

void BM_Utf8Encode(benchmark::State &state) {
	std::wstring wide;
	utf8toWStr(wide, labelFor(static_cast<int>(state.range(0))));
	std::string text;
	for (auto _ : state) {
		wstrToUtf8(text, wide);
		benchmark::DoNotOptimize(text.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
	state.SetLabel(state.range(0) == 0 ? "ascii" : "mixed");
}
BENCHMARK(BM_Utf8Encode)->Arg(0)->Arg(1);

/// What a label does on each text change: set the text, then ask for the wide copy.
void BM_StringSetTextAndWideCopy(benchmark::State &state) {
	const String source(labelFor(static_cast<int>(state.range(0))));
	String text;
	for (auto _ : state) {
		text = source;
		benchmark::DoNotOptimize(text.getWDataWithEncoding(String::ENCODING_UTF8));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
	state.SetLabel(state.range(0) == 0 ? "ascii" : "mixed");
}
BENCHMARK(BM_StringSetTextAndWideCopy)->Arg(0)->Arg(1);

} // namespace
