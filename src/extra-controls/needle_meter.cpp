/*
 * Needle meter that picks one image from a vertical strip for the last pushed value. The
 * constructor builds the case's ascending threshold scale and converts its decibels to amplitudes,
 * except in case 1, whose values are used as given. Case 2 has no scale and scales the value by
 * the image count instead. imageIndex dispatches on the case and clamps the result into the strip,
 * and draw copies that image over the background.
 */
#include "extra-controls/needle_meter.h"

#include "controls/control_helpers.h"
#include "extra-controls/level_tables.h"
#include "platform/gui/draw_context.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

void appendSteps(std::vector<float>& into, float from, float to, float step)
{
    // Rounding the step count keeps both ends: -20 to -6 by 1 adds 15 values, and float drift
    // cannot drop the last one.
    const auto count = static_cast<int32_t>(std::lround((to - from) / step));
    for (int32_t i = 0; i <= count; ++i)
        into.push_back(from + step * static_cast<float>(i));
}

/// The case's threshold scale: decibels for cases 0 and 3 to 6, plain values for case 1.
std::vector<float> caseScale(int32_t scaleCase)
{
    std::vector<float> s;
    // Scale sizes are 64 thresholds for case 0, 27 for case 1, 65 for case 3, 64 for case 6, 13
    // for case 4 and 12 for case 5. Any other case, including 2, gets none.
    switch (scaleCase)
    {
    case 0:
        s = {-100, -80, -60, -55, -50, -45, -40, -35, -30, -25, -21};
        appendSteps(s, -20.0f, -6.0f, 1.0f);
        appendSteps(s, -5.5f, -3.0f, 0.5f);
        appendSteps(s, -2.5f, 2.5f, 0.25f);
        // Intended: the scale jumps from 2.5 dB to 3 dB.
        appendSteps(s, 3.0f, 5.0f, 0.25f);
        s.push_back(5.5f);
        s.push_back(6.0f);
        break;
    case 1:
        appendSteps(s, 0.0f, 10.0f, 0.5f);
        // Intended: the last six images are never shown; the strip's end repeats full scale.
        s.insert(s.end(), 6, 10.0f);
        break;
    case 3:
    case 6:
        s = {-100, -50, -45, -40, -30};
        // Case 3 runs to -0.5 dB and case 6 stops at -1 dB, before both add 0 and 1 dB.
        appendSteps(s, -29.0f, scaleCase == 3 ? -0.5f : -1.0f, 0.5f);
        s.push_back(0.0f);
        s.push_back(1.0f);
        break;
    case 4:
        s = {-100, -70, -50, -40, -30, -20, -15, -12, -9, -6, -3, 0, 3};
        break;
    case 5:
        s = {-100, -50, -40, -30, -20, -15, -12, -9, -6, -3, 0, 3};
        break;
    default:
        break;
    }
    return s;
}

} // namespace

CVuMetreAiguille::CVuMetreAiguille(const CRect& size, IControlListener* listener, int32_t tag,
                                   CInterfaceEffetVst*, int32_t imageCount, int32_t scaleCase,
                                   CBitmap* background, CBitmap* needle)
    : CControl(size, listener, tag, background), ownRect_(size),
      imageHeight_(needle && imageCount > 0 ? static_cast<int32_t>(needle->getHeight()) / imageCount : 0),
      needle_(needle), imageCount_(imageCount), case_(scaleCase)
{
    const std::vector<float> scale = caseScale(scaleCase);
    if (scaleCase == 1)
    {
        amplitudes_ = scale;
    }
    else
    {
        decibels_ = scale;
        amplitudes_.resize(scale.size());
        std::transform(scale.begin(), scale.end(), amplitudes_.begin(), extra_controls::decibelsToAmplitude);
    }
}

CView* CVuMetreAiguille::newCopy() const
{
    return controls::copyView(*this);
}

CMouseEventResult CVuMetreAiguille::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

void CVuMetreAiguille::MiseAJourComposant(int32_t, float value)
{
    if (value == level_)
        return;
    level_ = value;
    invalid();
}

int32_t CVuMetreAiguille::search(float value) const
{
    if (amplitudes_.empty() || !(value >= amplitudes_.front()))
        return 0;
    // upper_bound needs the thresholds in ascending order. Repeated tail values, such as case 1's
    // six 10s, all fall before the returned element, so 10 and above give the last index. In case
    // 4 with a value of 1.0, the first threshold above is 3 dB at index 12, so the result is 11.
    const auto above = std::upper_bound(amplitudes_.begin(), amplitudes_.end(), value);
    return static_cast<int32_t>(above - amplitudes_.begin()) - 1;
}

int32_t CVuMetreAiguille::RechercheCas64Marvik(float value) const
{
    return search(value);
}

int32_t CVuMetreAiguille::RechercheCas27Dorn3(float value) const
{
    return search(value);
}

int32_t CVuMetreAiguille::RechercheCas65LussarReduction(float value) const
{
    // The position is kept inside the strip: 1 and above show the last image, below 0 the first.
    const float scaled = value * static_cast<float>(imageCount_);
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<int32_t>(std::min(scaled, static_cast<float>(imageCount_ - 1)));
}

int32_t CVuMetreAiguille::RechercheCas65LussarInOut(float value) const
{
    return search(value);
}

int32_t CVuMetreAiguille::RechercheCas12Femtar88(float value) const
{
    return search(value);
}

int32_t CVuMetreAiguille::RechercheCas11Welka(float value) const
{
    return search(value);
}

int32_t CVuMetreAiguille::imageIndex() const
{
    int32_t index = 0;
    switch (case_)
    {
    case 0:
    case 6:
        index = RechercheCas64Marvik(level_);
        break;
    case 1:
        index = RechercheCas27Dorn3(level_);
        break;
    case 2:
        index = RechercheCas65LussarReduction(level_);
        break;
    case 3:
        index = RechercheCas65LussarInOut(level_);
        break;
    case 4:
        index = RechercheCas12Femtar88(level_);
        break;
    case 5:
        index = RechercheCas11Welka(level_);
        break;
    default:
        break;
    }
    // A strip shorter than its case's scale shows its last image rather than reading past its end.
    return std::clamp(index, 0, std::max(imageCount_ - 1, 0));
}

void CVuMetreAiguille::draw(CDrawContext* context)
{
    if (CBitmap* background = getDrawBackground())
        context->drawBitmap(background, ownRect_, CPoint(0, 0), 1.0f);
    if (needle_)
        context->drawBitmap(needle_, ownRect_, CPoint(0, imageIndex() * imageHeight_), 1.0f);
    setDirty(false);
}

} // namespace velto
