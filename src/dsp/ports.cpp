// Input-list routines and output user counting.
#include "dsp/ports.h"

#include "dsp/constants.h"

#include <cassert>
#include <cmath>

namespace velto
{

int32_t Connection(const stEntree& entry, stEntree* list, int32_t* count, int32_t capacity) noexcept
{
    assert(*count >= 0 && *count < capacity);
    // Intended: a full list keeps N-1 live entries; the N-th connection overwrites the last slot uncounted.
    list[*count] = entry;
    if (++*count == capacity)
    {
        *count = capacity - 1;
        return 1;
    }
    return 0;
}

void Deconnection(stEntree* list, int32_t* count, int32_t capacity, int32_t id) noexcept
{
    int32_t i = 0;
    while (i < *count)
    {
        if (list[i].idSource != id)
        {
            ++i;
            continue;
        }
        // Intended: the last physical slot keeps its old content.
        for (int32_t j = i + 1; j < capacity; ++j)
        {
            list[j - 1] = list[j];
        }
        --*count;
    }
}

void InitAmount(float amount, stEntree* list, int32_t capacity, int32_t id) noexcept
{
    for (int32_t i = 0; i < capacity; ++i)
    {
        if (list[i].idSource == id)
        {
            list[i].amount = amount;
        }
    }
}

void clearPort(stEntree* list, int32_t* count, int32_t capacity, stEchangeAudio* neutral) noexcept
{
    for (int32_t i = 0; i < capacity; ++i)
    {
        list[i] = makeEntree(-1, neutral, 0, 0);
    }
    *count = 0;
}

void smoothAmounts(stEntree* list, int32_t count, float k) noexcept
{
    for (int32_t i = 0; i < count; ++i)
    {
        stEntree& e = list[i];
        if (std::fabs(static_cast<double>(e.amountLisse) - static_cast<double>(e.amount)) >
            kAmountSnapThreshold)
        {
            e.amountLisse += k * (e.amount - e.amountLisse);
        }
        else
        {
            e.amountLisse = e.amount;
        }
    }
}

void snapAmounts(stEntree* list, int32_t count) noexcept
{
    for (int32_t i = 0; i < count; ++i)
    {
        list[i].amountLisse = list[i].amount;
    }
}

void OutputUsers::take() noexcept
{
    inUse = 1;
    everUsed = 1;
    ++users;
}

void OutputUsers::release() noexcept
{
    --users;
    if (users <= 0)
    {
        users = 0;
        inUse = 0;
    }
}

void OutputUsers::reset() noexcept
{
    inUse = 0;
    everUsed = 0;
    users = 0;
}

} // namespace velto
