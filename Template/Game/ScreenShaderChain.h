#pragma once

#include "KesScreen.h"

#include <vector>

namespace Kestrune {
class ShaderBinding;
}

/// The bindings of a layer's screen-shader chain, one per pass of its material (empty when the
/// layer has no screen shader). The engine keeps them for its subclasses; the game binds its
/// shader parameters to them.
inline std::vector<Kestrune::ShaderBinding *> &screenShaderBindings(Kestrune::Screen *layer) {
	struct Access : Kestrune::Screen {
		static std::vector<Kestrune::ShaderBinding *> Kestrune::Screen::*member() { return &Access::filterBindings; }
	};
	return layer->*Access::member();
}
