/*
 * Reads single values from the engine's parts for tests: each function passes withParts a lambda
 * that copies one value into a local, returned once withParts is done.
 */
#include "plugin/engine_probe.h"

#include "engine/engine_parts.h"

namespace velto::test
{

float delayBaseTimeMs(CAlgoVarn& engine, int32_t side)
{
    float ms = 0.0f;
    engine.withParts([&](EngineParts& p) { ms = p.delai.baseTime(side); });
    return ms;
}

int32_t chordSequenceLength(CAlgoVarn& engine)
{
    // Stays -1 if withParts never runs the lambda.
    int32_t length = -1;
    engine.withParts([&](EngineParts& p) { length = p.claviers.keyboard().chordSequenceLength(); });
    return length;
}

int32_t keyboardNote(CAlgoVarn& engine, int32_t voice)
{
    int32_t note = -1;
    engine.withParts([&](EngineParts& p) { note = p.claviers.keyboard().noteOf(voice); });
    return note;
}

} // namespace velto::test
