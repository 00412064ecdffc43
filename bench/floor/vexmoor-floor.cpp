// vexmoor's floor: the least work that puts the game's picture on the screen. It draws the
// frames vexmoor-bench recorded from the real game (FloorCapture.h) with no engine at all, SDL2
// and OpenGL only: the same textures and sampling, the frames' exact geometry, no depth test,
// draws of one texture merged into one call wherever no other draw between them overlaps
// them, opaque draws without blending, and the game's two noise passes with its own GLSL
// (data/shaders) over colour-only, nearest-sampled pictures of the layers. Run by hand under a
// display, usually through `vexmoor-bench floor`:
//
//   vexmoor-floor CAPTURE RUN_FOLDER [FRAMES]
//
// The recorded frames are drawn in turn, 60 untimed frames and then FRAMES timed ones (600 by
// default), each from the event pump to the end of the buffer swap. The first pass over the
// frames reads each one back and compares it with the game's frame. Prints:
//
//   floor frames=N median_ms=M p99_ms=P draws=D binds=B targets=T quads=Q covered=C differing=X
//
// draws, binds, targets (render targets bound), quads (full-screen passes) and covered (the
// pixels filled, in screens' worth) are per frame, averaged over the recorded frames;
// differing counts the pixels of the first recorded frame that are not the game's.

#include "FloorCapture.h"
#include "peers/PeerBench.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using FloorCapture::Capture;
using FloorCapture::Draw;

bool pumpEvents() {
	bool open = true;
	SDL_Event event;
	while (SDL_PollEvent(&event)) {
		if (event.type == SDL_QUIT)
			open = false;
	}
	return open;
}

std::string readText(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

GLuint compile(GLenum type, const std::string &source, const std::string &name) {
	GLuint shader = glCreateShader(type);
	const char *text = source.c_str();
	glShaderSource(shader, 1, &text, nullptr);
	glCompileShader(shader);
	GLint ok = GL_FALSE;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	if (!ok) {
		char log[2048] = {};
		glGetShaderInfoLog(shader, sizeof log, nullptr, log);
		fprintf(stderr, "vexmoor-floor: %s: %s\n", name.c_str(), log);
		return 0;
	}
	return shader;
}

/// Draws of one segment after merging: consecutive indices of one state.
struct Group {
	int picture = -1;
	int blendMode = 0;
	bool blended = true;
	bool alphaTest = false;
	const double *projection = nullptr;
	std::vector<float> vertices;
	std::vector<uint16_t> indices;
	double box[4] = {1e30, 1e30, -1e30, -1e30}; ///< Clip-space bounds of every draw in it.
};

/// The engine's blending modes as GL factors.
void setBlendMode(int mode) {
	switch (mode) {
	case 1:
		glBlendFunc(GL_SRC_ALPHA, GL_ONE);
		break;
	case 2:
		glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
		break;
	case 3:
		glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
		break;
	case 4:
		glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
		break;
	default:
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		break;
	}
}

bool sameProjection(const double *a, const double *b) {
	for (int i = 0; i < 16; i++) {
		if (a[i] != b[i])
			return false;
	}
	return true;
}

void clipBox(const Draw &draw, double box[4]) {
	box[0] = box[1] = 1e30;
	box[2] = box[3] = -1e30;
	const double *m = draw.projection;
	for (size_t i = 0; i + 8 < draw.vertices.size(); i += 9) {
		const float *v = &draw.vertices[i];
		const double w = m[3] * v[0] + m[7] * v[1] + m[11] * v[2] + m[15];
		const double x = (m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12]) / w;
		const double y = (m[1] * v[0] + m[5] * v[1] + m[9] * v[2] + m[13]) / w;
		box[0] = std::min(box[0], x);
		box[1] = std::min(box[1], y);
		box[2] = std::max(box[2], x);
		box[3] = std::max(box[3], y);
	}
}

bool overlaps(const double a[4], const double b[4]) {
	return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

/// The segment's draws as few groups as the picture allows: a draw joins the latest group of
/// its state unless a group after that one overlaps it (moving it past that group could change
/// which one is on top).
std::vector<Group> mergeDraws(const std::vector<Draw> &draws, const std::vector<bool> &opaquePictures) {
	std::vector<Group> groups;
	for (const Draw &draw : draws) {
		bool fullAlpha = true;
		for (size_t i = 8; i < draw.vertices.size(); i += 9)
			fullAlpha = fullAlpha && draw.vertices[i] >= 1.0f;
		const bool opaque = (draw.blendMode == 0 || draw.blendMode == 3) && fullAlpha &&
			(draw.picture < 0 || opaquePictures[draw.picture]);
		const bool blended = draw.blended && !opaque;
		double box[4];
		clipBox(draw, box);
		Group *target = nullptr;
		for (size_t g = groups.size(); g-- > 0;) {
			Group &group = groups[g];
			if (group.picture == draw.picture && group.blended == blended && group.alphaTest == draw.alphaTest &&
				group.blendMode == draw.blendMode &&
				sameProjection(group.projection, draw.projection)) {
				target = &group;
				break;
			}
			if (overlaps(group.box, box))
				break;
		}
		if (!target || target->vertices.size() / 9 + draw.vertices.size() / 9 > 65535) {
			groups.emplace_back();
			target = &groups.back();
			target->picture = draw.picture;
			target->blended = blended;
			target->alphaTest = draw.alphaTest;
			target->blendMode = draw.blendMode;
			target->projection = draw.projection;
		}
		const uint16_t base = static_cast<uint16_t>(target->vertices.size() / 9);
		target->vertices.insert(target->vertices.end(), draw.vertices.begin(), draw.vertices.end());
		for (uint16_t index : draw.indices)
			target->indices.push_back(static_cast<uint16_t>(base + index));
		target->box[0] = std::min(target->box[0], box[0]);
		target->box[1] = std::min(target->box[1], box[1]);
		target->box[2] = std::max(target->box[2], box[2]);
		target->box[3] = std::max(target->box[3], box[3]);
	}
	return groups;
}

struct Prepared {
	float seed = 0.0f;
	struct Part {
		int kind = 0;
		float amount = 0.0f;
		std::vector<Group> groups;
	};
	std::vector<Part> parts;
};

} // namespace

int main(int argc, char **argv) {
	if (argc < 3) {
		fprintf(stderr, "usage: vexmoor-floor CAPTURE RUN_FOLDER [FRAMES]\n");
		return 2;
	}
	const int frames = argc > 3 ? std::atoi(argv[3]) : 600;
	Capture capture;
	if (!FloorCapture::read(argv[1], capture) || capture.frames.empty() || frames < 1) {
		fprintf(stderr, "vexmoor-floor: cannot read the recorded frames in %s\n", argv[1]);
		return 1;
	}
	const std::string shaders = std::string(argv[2]) + "/data/shaders/";
	const std::string vertexSource = readText(shaders + "filterquad.vert");
	const std::string noiseSource = readText(shaders + "noise.frag");
	// The engine's host keeps the driver's scratch memory the same way.
	mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);

	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		fprintf(stderr, "vexmoor-floor: SDL_Init failed: %s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	// A depth buffer the floor never tests or clears: Mesa's software rasteriser interpolates
	// texture coordinates slightly differently without one (texel ties on sprites placed at
	// pixel centres come out the other way), and the game draws with one.
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	const int width = capture.width;
	const int height = capture.height;
	SDL_Window *window = SDL_CreateWindow("vexmoor-floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
		height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
	SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
	if (!context) {
		fprintf(stderr, "vexmoor-floor: no window or GL context: %s\n", SDL_GetError());
		SDL_Quit();
		return 1;
	}
	SDL_GL_SetSwapInterval(0);

	const GLuint vertexShader = compile(GL_VERTEX_SHADER, vertexSource, "filterquad.vert");
	const GLuint noiseShader = compile(GL_FRAGMENT_SHADER, noiseSource, "noise.frag");
	if (!vertexShader || !noiseShader)
		return 1;
	const GLuint noise = glCreateProgram();
	glAttachShader(noise, vertexShader);
	glAttachShader(noise, noiseShader);
	glLinkProgram(noise);
	const GLint seedUniform = glGetUniformLocation(noise, "seed");
	const GLint amountUniform = glGetUniformLocation(noise, "amount");
	const GLint bufferUniform = glGetUniformLocation(noise, "screenColorBuffer");

	// The layer picture: colour only, sampled at texel centres.
	GLuint layerTexture = 0;
	GLuint layerBuffer = 0;
	glGenTextures(1, &layerTexture);
	glBindTexture(GL_TEXTURE_2D, layerTexture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	glGenFramebuffersEXT(1, &layerBuffer);
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, layerBuffer);
	glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, layerTexture, 0);
	glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

	std::vector<GLuint> textures(capture.pictures.size());
	std::vector<bool> opaque(capture.pictures.size());
	glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	for (size_t i = 0; i < textures.size(); i++) {
		const FloorCapture::Picture &p = capture.pictures[i];
		glBindTexture(GL_TEXTURE_2D, textures[i]);
		const GLint wrap = p.clamp ? GL_CLAMP : GL_REPEAT;
		const GLint filter = p.nearest ? GL_NEAREST : GL_LINEAR;
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
		bool allOpaque = p.nearest || !p.clamp;
		for (size_t a = 3; allOpaque && a < p.rgba.size(); a += 4)
			allOpaque = p.rgba[a] == 255;
		opaque[i] = allOpaque;
	}

	std::vector<Prepared> prepared(capture.frames.size());
	double draws = 0, binds = 0, targets = 0, quads = 0, covered = 0;
	for (size_t f = 0; f < capture.frames.size(); f++) {
		prepared[f].seed = capture.frames[f].seed;
		for (const FloorCapture::Segment &segment : capture.frames[f].segments) {
			Prepared::Part part;
			part.kind = segment.kind;
			part.amount = segment.amount;
			part.groups = mergeDraws(segment.draws, opaque);
			for (const FloorCapture::Draw &d : segment.draws)
				covered += FloorCapture::coveredPixels(d, width, height);
			int lastPicture = -2;
			for (const Group &g : part.groups) {
				draws++;
				if (g.picture >= 0 && g.picture != lastPicture)
					binds++;
				lastPicture = g.picture;
			}
			if (part.kind == 1) {
				targets++;
				quads++;
				covered += static_cast<double>(width) * height;
			}
			prepared[f].parts.push_back(std::move(part));
		}
	}
	const double frameCount = static_cast<double>(capture.frames.size());

	glViewport(0, 0, width, height);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_DEPTH_TEST);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glAlphaFunc(GL_GREATER, 0.01f);
	glClearColor(capture.clear[0], capture.clear[1], capture.clear[2], capture.clear[3]);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnableClientState(GL_COLOR_ARRAY);

	auto drawGroups = [&](const std::vector<Group> &groups) {
		for (const Group &g : groups) {
			glMatrixMode(GL_PROJECTION);
			glLoadMatrixd(g.projection);
			glMatrixMode(GL_MODELVIEW);
			if (g.picture >= 0) {
				glEnable(GL_TEXTURE_2D);
				glBindTexture(GL_TEXTURE_2D, textures[g.picture]);
			} else {
				glDisable(GL_TEXTURE_2D);
			}
			if (g.blended) {
				glEnable(GL_BLEND);
				setBlendMode(g.blendMode);
			} else {
				glDisable(GL_BLEND);
			}
			if (g.alphaTest)
				glEnable(GL_ALPHA_TEST);
			else
				glDisable(GL_ALPHA_TEST);
			const GLsizei stride = 9 * sizeof(float);
			glVertexPointer(3, GL_FLOAT, stride, g.vertices.data());
			glTexCoordPointer(2, GL_FLOAT, stride, g.vertices.data() + 3);
			glColorPointer(4, GL_FLOAT, stride, g.vertices.data() + 5);
			glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.indices.size()), GL_UNSIGNED_SHORT, g.indices.data());
		}
	};
	auto drawFrame = [&](const Prepared &frame) {
		glClear(GL_COLOR_BUFFER_BIT);
		for (const Prepared::Part &part : frame.parts) {
			if (part.kind == 0) {
				drawGroups(part.groups);
				continue;
			}
			glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, layerBuffer);
			glClear(GL_COLOR_BUFFER_BIT);
			drawGroups(part.groups);
			glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
			glUseProgram(noise);
			glUniform1f(seedUniform, frame.seed);
			glUniform1f(amountUniform, part.amount);
			glUniform1i(bufferUniform, 0);
			glEnable(GL_TEXTURE_2D);
			glBindTexture(GL_TEXTURE_2D, layerTexture);
			glEnable(GL_BLEND);
			setBlendMode(0);
			glDisable(GL_ALPHA_TEST);
			glBegin(GL_QUADS);
			glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
			glTexCoord2f(0.0f, 1.0f);
			glVertex2f(-1.0f, 1.0f);
			glTexCoord2f(0.0f, 0.0f);
			glVertex2f(-1.0f, -1.0f);
			glTexCoord2f(1.0f, 0.0f);
			glVertex2f(1.0f, -1.0f);
			glTexCoord2f(1.0f, 1.0f);
			glVertex2f(1.0f, 1.0f);
			glEnd();
			glUseProgram(0);
		}
	};

	// The first recorded frame beside the game's.
	long differing = -1;
	drawFrame(prepared[0]);
	if (capture.frames[0].gamePixels.size() == static_cast<size_t>(width) * height * 4) {
		std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
		glReadBuffer(GL_BACK);
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		differing = 0;
		if (const char *dump = getenv("VEXMOOR_FLOOR_DUMP")) {
			// Both frames as binary PPM files, for a look at where they differ.
			const std::vector<unsigned char> *both[2] = {&pixels, &capture.frames[0].gamePixels};
			const char *names[2] = {"/floor.ppm", "/game.ppm"};
			for (int k = 0; k < 2; k++) {
				std::ofstream out(std::string(dump) + names[k], std::ios::binary);
				out << "P6\n" << width << " " << height << "\n255\n";
				for (int y = height - 1; y >= 0; y--) {
					for (int x = 0; x < width; x++)
						out.write(reinterpret_cast<const char *>(&(*both[k])[(static_cast<size_t>(y) * width + x) * 4]), 3);
				}
			}
		}
		for (size_t i = 0; i < pixels.size(); i += 4) {
			// The frame's alpha is not shown; only colour is compared.
			const unsigned char *a = &pixels[i];
			const unsigned char *b = &capture.frames[0].gamePixels[i];
			if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
				differing++;
		}
	}
	SDL_GL_SwapWindow(window);

	std::vector<double> frameMs;
	bool open = true;
	for (int i = 0; open && i < PeerBench::kWarmUpFrames + frames; i++) {
		const auto start = std::chrono::steady_clock::now();
		open = pumpEvents();
		drawFrame(prepared[static_cast<size_t>(i) % prepared.size()]);
		SDL_GL_SwapWindow(window);
		const auto end = std::chrono::steady_clock::now();
		if (i >= PeerBench::kWarmUpFrames)
			frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
	}
	const PeerBench::TimeStats stats = PeerBench::timeStats(frameMs);
	printf("floor frames=%zu median_ms=%.3f p99_ms=%.3f draws=%.1f binds=%.1f targets=%.1f quads=%.1f covered=%.2f "
		   "differing=%ld\n",
		frameMs.size(), stats.median, stats.p99, draws / frameCount, binds / frameCount, targets / frameCount,
		quads / frameCount, covered / frameCount / (static_cast<double>(width) * height), differing);

	SDL_GL_DeleteContext(context);
	SDL_DestroyWindow(window);
	SDL_Quit();
	return 0;
}
