// What the plug-in tests read of the engine's parts. Kept in a file of its own: the engine's keyboard header
// and the program record both name a chord-text size, so no file includes both.
#pragma once

#include "engine/engine.h"

#include <cstdint>

namespace velto::test
{

/// The delay line's time of a side (0 left, 1 right) in milliseconds, before modulation.
float delayBaseTimeMs(CAlgoVarn& engine, int32_t side);
/// Characters of the chord sequence the keyboard plays.
int32_t chordSequenceLength(CAlgoVarn& engine);
/// The note the keyboard gave to the voice.
int32_t keyboardNote(CAlgoVarn& engine, int32_t voice);

} // namespace velto::test
