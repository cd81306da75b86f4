#pragma once
// The analysis is widget-free and lives in the recognition core, where the command line uses it
// too; the video window includes it from here.
#include "core/subtitleareasteps.h"
