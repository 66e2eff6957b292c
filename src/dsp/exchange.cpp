// stEchangeAudio and stEntree helpers.
#include "dsp/exchange.h"

namespace velto
{

// Every field is overwritten, so a reused record keeps nothing from before. A sync record must
// point reserve1 at its mark buffer after this call, because it is nulled here.
void initEchange(stEchangeAudio& record, int32_t typeSortie, int32_t cadence, int32_t format,
                 float* signal) noexcept
{
    record.typeSortie = typeSortie;
    record.cadence = cadence;
    record.format = format;
    record.signal = signal;
    record.reserve1 = nullptr;
    record.reserve2 = 1.0f;
    record.reserve3 = 1.0f;
    record.reserve4 = -1;
}

// Both amounts start at 0, so the new entry reads as 0 x signal until its owner sets amount.
stEntree makeEntree(int32_t id, stEchangeAudio* source, int32_t bipolaire, int32_t additif) noexcept
{
    stEntree entry;
    entry.idSource = id;
    entry.source = source;
    entry.amount = 0.0f;
    entry.amountLisse = 0.0f;
    entry.bipolaire = bipolaire;
    entry.additif = additif;
    return entry;
}

} // namespace velto
