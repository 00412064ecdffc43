#pragma once

// Kestrune: one include for every public engine header.
#include "KesBase.h"
#include "KesLogger.h"
