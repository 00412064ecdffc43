// The bunnymark's floor: the same sprites and motion as kes-bunnymark, drawn with no engine at
// all. SDL2 window and OpenGL 2.1 context, one texture, alpha blending, and every sprite in one
// client-array glDrawArrays(GL_QUADS) per frame. Run by hand under a display:
//
//   rawgl-bunnymark SPRITES SIZE [FRAMES]
//
// Each timed frame runs from the event pump through the motion and the draw to the end of the
// buffer swap. Prints one line, as kes-bunnymark does, named rawgl.

#include "PeerBench.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <malloc.h>
#include <cstdio>
#include <vector>

namespace {

/// False once the window was asked to close.
bool pumpEvents() {
	bool open = true;
	SDL_Event event;
	while (SDL_PollEvent(&event)) {
		if (event.type == SDL_QUIT)
			open = false;
	}
	return open;
}

} // namespace

int main(int argc, char **argv) {
	int spriteCount = 0;
	int size = 0;
	int frames = 0;
	if (!PeerBench::parseBunnyArgs(argc, argv, spriteCount, size, frames))
		return 2;
	// The same heap settings as the engine's host: the software driver's per-frame scratch
	// memory stays with the process instead of being faulted in again every frame. Without
	// them this floor would pay a cost the engine does not.
	mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);

	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		fprintf(stderr, "rawgl-bunnymark: SDL_Init failed: %s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_Window *window = SDL_CreateWindow("rawgl-bunnymark", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
		PeerBench::kWidth, PeerBench::kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
	SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
	if (!context) {
		fprintf(stderr, "rawgl-bunnymark: no window or GL context: %s\n", SDL_GetError());
		if (window)
			SDL_DestroyWindow(window);
		SDL_Quit();
		return 1;
	}
	SDL_GL_SetSwapInterval(0);

	glViewport(0, 0, PeerBench::kWidth, PeerBench::kHeight);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glOrtho(0.0, PeerBench::kWidth, PeerBench::kHeight, 0.0, -1.0, 1.0);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_DEPTH_TEST);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glEnable(GL_TEXTURE_2D);
	glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

	const std::vector<unsigned char> picture = PeerBench::spritePicture(size);
	GLuint texture = 0;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());

	static const float kCorners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
	const float side = static_cast<float>(size);
	const float primer[8] = {0, 0, side, 0, side, side, 0, side};
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, primer);
	glTexCoordPointer(2, GL_FLOAT, 0, kCorners);
	for (int i = 0; i < PeerBench::kPrimingFrames; i++) {
		pumpEvents();
		glClear(GL_COLOR_BUFFER_BIT);
		glDrawArrays(GL_QUADS, 0, 4);
		SDL_GL_SwapWindow(window);
	}
	const long rssBefore = PeerBench::residentKb();

	const double maxX = PeerBench::kWidth - size;
	const double maxY = PeerBench::kHeight - size;
	PeerBench::Random random(PeerBench::kSeed);
	std::vector<PeerBench::Bunny> bunnies(spriteCount);
	for (PeerBench::Bunny &bunny : bunnies)
		PeerBench::spawn(bunny, random, maxX);
	// Four corners per sprite, clockwise from the top left (window pixels, y down); texture
	// rows go in from the top, so v = 0 is the top of the picture.
	std::vector<float> positions(static_cast<size_t>(spriteCount) * 8);
	std::vector<float> texCoords(static_cast<size_t>(spriteCount) * 8);
	for (int i = 0; i < spriteCount; i++)
		std::copy(kCorners, kCorners + 8, texCoords.begin() + static_cast<size_t>(i) * 8);
	glVertexPointer(2, GL_FLOAT, 0, positions.data());
	glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());

	std::vector<double> frameMs;
	frameMs.reserve(frames);
	bool open = true;
	for (int frame = 0; open && frame < PeerBench::kWarmUpFrames + frames; frame++) {
		const auto start = std::chrono::steady_clock::now();
		open = pumpEvents();
		float *p = positions.data();
		for (PeerBench::Bunny &bunny : bunnies) {
			PeerBench::step(bunny, random, maxX, maxY);
			const float x = static_cast<float>(bunny.x);
			const float y = static_cast<float>(bunny.y);
			p[0] = x;
			p[1] = y;
			p[2] = x + side;
			p[3] = y;
			p[4] = x + side;
			p[5] = y + side;
			p[6] = x;
			p[7] = y + side;
			p += 8;
		}
		glClear(GL_COLOR_BUFFER_BIT);
		glDrawArrays(GL_QUADS, 0, spriteCount * 4);
		SDL_GL_SwapWindow(window);
		const auto end = std::chrono::steady_clock::now();
		if (frame >= PeerBench::kWarmUpFrames)
			frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
	}
	const long rssAfter = PeerBench::residentKb();
	PeerBench::printBunnyLine("rawgl", spriteCount, size, frameMs, rssBefore, rssAfter);

	glDeleteTextures(1, &texture);
	SDL_GL_DeleteContext(context);
	SDL_DestroyWindow(window);
	SDL_Quit();
	return static_cast<int>(frameMs.size()) == frames ? 0 : 1;
}
