#pragma once

// Kestrune's 2D physics module: the engine's headers plus the Box2D-backed physics screen.
#include "Kestrune.h"

#include "KesPhysicsJoint.h"
#include "KesPhysicsScreen.h"
#include "KesPhysicsScreenEntity.h"
#include "KesPhysicsScreenEvent.h"
