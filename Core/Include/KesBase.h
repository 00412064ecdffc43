#pragma once

/// The empty root class most engine classes derive from. It declares nothing, so every
/// polymorphic class declares its own virtual destructor.
class KesBase {};
