/*
 * CAffichageDisplay plots up to kDisplayCurves spectrum curves over a background bitmap. setMarges
 * stores the plot margins and frequency range, which setNbrCourbe and setOtherGrad then turn into
 * bin positions and grid columns, so setMarges must come first. setPointeurZone copies each
 * curve's bin amplitudes. draw maps every bin to a column and a pseudo-dB row and passes them to
 * AfficheSpectreInterp. That method spline-fills a shared per-column buffer, low-pass filters it
 * and reduces it to pixels. Each pixel is drawn either as a joined line or as anti-aliased point
 * bitmaps. The pen, point image and dB table live in member fields that draw sets for each curve
 * before the helpers read them.
 */
#include "extra-controls/frequency_display.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "extra-controls/level_tables.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace velto
{

// Linear amplitudes 5 dB apart: -60 to 0 dB, and -40 to +20 dB.
const float sTablePseudodB1[kDisplayTableSize] = {0.001f,   0.0017783f, 0.003162f, 0.005623f, 0.01f,
                                                  0.01778f, 0.0316f,    0.05623f,  0.1f,      0.17783f,
                                                  0.31622f, 0.56234f,   1.0f};
// Each entry is ten times the entry at the same index in sTablePseudodB1. draw picks this table
// for any curve whose scale is not 1.
const float sTablePseudodB2[kDisplayTableSize] = {0.01f,    0.01778f, 0.0316f,  0.05623f, 0.1f,
                                                  0.17783f, 0.31622f, 0.56234f, 1.0f,     1.7783f,
                                                  3.16227f, 5.6234f,  10.0f};

namespace
{

// As a normalised angle this is w = 2π/32 ≈ 0.196 radians per column.
constexpr double kCutoff = 1.0 / 32.0; // of the column rate
// About 1/√2, the Butterworth value, so the filter is maximally flat with no peak.
constexpr double kQ = 0.707;
constexpr float kSilentFilter = 0.0001f; // filtered rows below it are 0
constexpr float kRemanenceFade = 0.9f;   // per redraw
// The level is multiplied by 0.9 on each redraw. 0.9^65 ≈ 0.00106 stays above this value and
// 0.9^66 ≈ 0.00096 falls below it, so the 67th redraw after a reset to 1 draws at level 0.
constexpr float kRemanenceEnd = 0.001f;
constexpr float kFaintest = 0.001f; // point opacities below it are not drawn
// draw puts a vertical kColorFreq line at the column of each of these frequencies, recomputed by
// setNbrCourbe.
constexpr std::array<float, 5> kGridFrequencies = {100.0f, 500.0f, 1000.0f, 5000.0f, 10000.0f};
// PseudoLog approximates log(1000·|x| + 1) by one straight chord between each pair of neighbouring
// ends, so three chords span 0 to 1.
constexpr std::array<double, 4> kChordEnds = {0.0, 0.05, 0.25, 1.0};

// Truncates toward zero. NaN and infinities become 0, so an empty range or a zero-sized bitmap
// gives a column of 0 instead of a meaningless cast.
int32_t truncated(double v)
{
    return std::isfinite(v) ? static_cast<int32_t>(v) : 0;
}

} // namespace

// Width and height come from the background bitmap, or 0 without one. columnsPerPixel is raised to
// at least 1, so later divisions and strides by it are safe.
CAffichageDisplay::CAffichageDisplay(const CRect& size, IControlListener* listener, int32_t tag,
                                     CInterfaceEffetVst* proxy, CBitmap* background, CBitmap* second,
                                     int32_t columnsPerPixel, int32_t lineMode)
    : CControl(size, listener, tag, background), proxy_(proxy),
      width_(background ? truncated(background->getWidth()) : 0),
      height_(background ? truncated(background->getHeight()) : 0), background_(background), second_(second),
      lineMode_(lineMode), ownRect_(size), columnsPerPixel_(std::max(columnsPerPixel, 1))
{
    // Both column buffers get their size once, here, from totalColumns(). Nothing below resizes
    // them or changes width_ or columnsPerPixel_.
    columnBuffer_.assign(static_cast<std::size_t>(totalColumns()), 0.0f);
    filtered_.assign(static_cast<std::size_t>(totalColumns()), 0.0f);
    colours_.fill(kColorSpectre0);
    // Curve 0 gets kColorSpectre1 and every other curve kColorSpectre0.
    colours_[0] = kColorSpectre1;
    // A second-order low-pass at 1/32 of the column rate, bilinear transform without prewarping.
    const double w = 2.0 * std::numbers::pi * kCutoff;
    // With w ≈ 0.196, a0 ≈ 103.75 + 14.41 + 1 ≈ 119.16, giving b ≈ {0.0084, 0.0168, 0.0084}, a1 ≈
    // −1.725 and a2 ≈ 0.758. Since 1 + a1 + a2 = 4/a0 = b0 + b1 + b2 exactly, the DC gain is 1 and
    // a flat row passes through unchanged.
    const double a0 = 4.0 / (w * w) + 2.0 / (kQ * w) + 1.0;
    filter_ = {static_cast<float>(1.0 / a0), static_cast<float>(2.0 / a0), static_cast<float>(1.0 / a0),
               static_cast<float>((2.0 - 8.0 / (w * w)) / a0),
               static_cast<float>((4.0 / (w * w) - 2.0 / (kQ * w) + 1.0) / a0)};
    // Each chord matches log(1000x + 1) at both of its ends. For [0, 0.05] the slope is (ln 51 −
    // ln 1)/0.05 ≈ 78.6 and the offset is 0, so PseudoLog(0.05) ≈ 3.93.
    for (std::size_t k = 0; k < chordSlope_.size(); ++k)
    {
        const double a = kChordEnds[k];
        const double b = kChordEnds[k + 1];
        const double slope = (std::log(1000.0 * b + 1.0) - std::log(1000.0 * a + 1.0)) / (b - a);
        chordSlope_[k] = static_cast<float>(slope);
        chordOffset_[k] = static_cast<float>(std::log(1000.0 * a + 1.0) - slope * a);
    }
}

CView* CAffichageDisplay::newCopy() const
{
    return controls::copyView(*this);
}

// Gives the offset from the plot's left edge, without leftMargin_ and in pixels rather than
// sub-columns. With a range of 20 to 20000 Hz and a 400-pixel plot, 1000 Hz gives (3 − 1.301)/3 ·
// 400 ≈ 226.
int32_t CAffichageDisplay::frequencyColumn(float frequency) const
{
    const double plot = width_ - leftMargin_ - rightMargin_;
    const double low = std::log10(static_cast<double>(lowest_));
    const double high = std::log10(static_cast<double>(highest_));
    // A non-positive or NaN frequency, or a range whose high end is not above its low end, maps to
    // column 0.
    if (!(frequency > 0.0f) || !(high > low))
        return 0;
    return truncated((std::log10(static_cast<double>(frequency)) - low) / (high - low) * plot);
}

// Stores the values and recomputes nothing. Bin positions and grid columns change only at the next
// setNbrCourbe or setOtherGrad.
void CAffichageDisplay::setMarges(int32_t left, int32_t right, float lowest, float highest)
{
    leftMargin_ = left;
    rightMargin_ = right;
    lowest_ = lowest;
    highest_ = highest;
}

void CAffichageDisplay::setNbrCourbe(int32_t curves, int32_t points, float sampleRate)
{
    // Intended: asking for more than six curves gives five.
    if (curves > kDisplayCurves)
        curves = kDisplayCurves - 1;
    curves = std::max(curves, 0);
    points = std::max(points, 0);
    // Buffers are reallocated only when the point count changes, and then only for the curves
    // below the new count. Other curves keep buffers of the old size, which draw and
    // setPointeurZone skip because the sizes differ.
    if (points != points_)
    {
        const auto n = static_cast<std::size_t>(points);
        positions_.assign(n, -1.0f);
        pointColumns_.assign(n, 0);
        pointRows_.assign(n, 0.0f);
        for (int32_t c = 0; c < curves; ++c)
        {
            values_[static_cast<std::size_t>(c)].assign(n, 0.0f);
            valid_[static_cast<std::size_t>(c)] = 0;
        }
        points_ = points;
    }
    // The plot is measured in sub-columns, columnsPerPixel_ per pixel, because positions index the
    // column buffer and not pixels.
    const double plot = static_cast<double>(width_ - leftMargin_ - rightMargin_) * columnsPerPixel_;
    const double low = std::log10(static_cast<double>(lowest_));
    const double high = std::log10(static_cast<double>(highest_));
    for (int32_t i = 1; i < points_; ++i)
    {
        // Bin i sits at i · sampleRate / (2 · points). With 512 points at 44100 Hz, bin 10 is
        // about 430.7 Hz. Bins outside the range get −1.
        const double frequency = i * static_cast<double>(sampleRate) / (2.0 * points_);
        const double li = frequency > 0.0 ? std::log10(frequency) : low - 1.0;
        positions_[static_cast<std::size_t>(i)] = li >= low && li <= high && high > low
                                                      ? static_cast<float>((li - low) / (high - low) * plot)
                                                      : -1.0f;
    }
    // Bin 0 is 0 Hz, which has no place on a log axis.
    if (points_ > 0)
        positions_[0] = -1.0f;
    // The grid follows the current margins and range, so setMarges must precede this call for the
    // grid to match.
    for (std::size_t k = 0; k < gridColumns_.size(); ++k)
        gridColumns_[k] = frequencyColumn(kGridFrequencies[k]);
    curves_ = curves;
}

float CAffichageDisplay::binPosition(int32_t bin) const
{
    return bin >= 0 && bin < points_ ? positions_[static_cast<std::size_t>(bin)] : -1.0f;
}

float CAffichageDisplay::value(int32_t curve, int32_t point) const
{
    if (curve < 0 || curve >= kDisplayCurves)
        return 0.0f;
    const auto& v = values_[static_cast<std::size_t>(curve)];
    return point >= 0 && point < static_cast<int32_t>(v.size()) ? v[static_cast<std::size_t>(point)] : 0.0f;
}

// A null pointer marks the curve invalid, and draw then skips it. Otherwise the caller's array
// must hold points_ floats.
void CAffichageDisplay::setPointeurZone(const float* values, int32_t curve)
{
    if (curve < 0 || curve >= curves_ || curve >= kDisplayCurves)
        return;
    const auto c = static_cast<std::size_t>(curve);
    if (!values)
    {
        valid_[c] = 0;
        return;
    }
    valid_[c] = 1;
    // While remanence is on, new values are ignored and the stored ones are redrawn at a fading
    // level. The copy is also skipped when the buffer's size does not match points_.
    if (!remanence_[c] && values_[c].size() == static_cast<std::size_t>(points_))
        std::copy(values, values + points_, values_[c].begin());
    setDirty(true);
    invalid();
}

// A non-zero flag makes draw place bins at their log positions. Zero spreads them evenly across
// the plot.
void CAffichageDisplay::setEchelLog(int32_t flag, int32_t curve)
{
    if (curve >= 0 && curve < kDisplayCurves)
        logarithmic_[static_cast<std::size_t>(curve)] = flag;
}

// The image is the point bitmap for the anti-aliased mode. Scale 1 selects the −60 to 0 dB table
// in draw, and any other scale the second table.
void CAffichageDisplay::setImagePoint(CBitmap* image, int32_t scale, int32_t curve)
{
    if (curve < 0 || curve >= kDisplayCurves)
        return;
    images_[static_cast<std::size_t>(curve)] = image;
    scales_[static_cast<std::size_t>(curve)] = scale;
}

void CAffichageDisplay::StartRemanence(int32_t on, int32_t curve)
{
    if (curve < 0 || curve >= kDisplayCurves)
        return;
    remanence_[static_cast<std::size_t>(curve)] = on;
    // Switching remanence off resets the level to 1, so the next fade starts from full strength.
    if (!on)
        remanenceLevels_[static_cast<std::size_t>(curve)] = 1.0f;
}

void CAffichageDisplay::setNbrOtherGrad(int32_t count)
{
    if (count >= 0 && count <= kDisplayGrades)
        gradCount_ = count;
}

void CAffichageDisplay::setOtherGrad(int32_t index, float frequency)
{
    // An index equal to gradCount_ is also accepted if it is below kDisplayGrades, but draw shows
    // only the first gradCount_ columns.
    if (index >= 0 && index <= gradCount_ && index < kDisplayGrades)
        gradColumns_[static_cast<std::size_t>(index)] = frequencyColumn(frequency);
}

void CAffichageDisplay::SetPopupPosition(int32_t x, int32_t y, int32_t width, int32_t height)
{
    boxWidth_ = width;
    boxHeight_ = height;
    // A negative x centres the box: a width_ of 400 and a box width of 100 give 150. A negative y
    // puts the box against the bottom edge.
    boxX_ = x < 0 ? width_ / 2 - width / 2 : x;
    boxY_ = y < 0 ? height_ - height : y;
}

void CAffichageDisplay::SetIndexParametre(int32_t index, int32_t withName)
{
    // An index of −1 leaves the current text unchanged.
    if (index == -1)
        return;
    // The plug-in answers every text request in one shared text: each answer is copied before the next
    // request.
    auto copied = [](const char* s) { return std::string(s ? s : ""); };
    const std::string name = withName ? copied(proxy_->ParamName(index, 0)) : std::string();
    const std::string value = copied(proxy_->ParamToValue(index));
    const std::string unit = copied(proxy_->ParamToUnit(index));
    // snprintf cuts the text to fit kDisplayTextSize. This method neither shows the text nor marks
    // the view dirty.
    char text[kDisplayTextSize];
    if (withName)
        std::snprintf(text, sizeof text, "%s : %s %s", name.c_str(), value.c_str(), unit.c_str());
    else
        std::snprintf(text, sizeof text, "%s %s", value.c_str(), unit.c_str());
    text_ = text;
}

void CAffichageDisplay::setZoom(float factor, float position)
{
    // A factor below 1, or one that is not finite, becomes 1, i.e. no zoom.
    zoomFactor_ = factor < 1.0f || !std::isfinite(factor) ? 1.0f : factor;
    const auto w = static_cast<float>(width_);
    // Position runs from 0 to 1 across the zoomed overflow. With a width of 400, factor 2 and
    // position 0.5, the offset is −0.5 · 400 = −200.
    zoomOffset_ = std::isfinite(position) ? -position * (w * zoomFactor_ - w) : 0.0f;
    setDirty(true);
}

// Maps an unzoomed x to a zoomed one, rounded and clamped to 0..width. With factor 2 and offset
// −200, x = 300 gives 400.5 → 400.
int32_t CAffichageDisplay::TraiteZoomInH(int32_t x) const
{
    return std::clamp(truncated(static_cast<float>(x) * zoomFactor_ + zoomOffset_ + 0.5f), 0,
                      std::max(width_, 0));
}

// The inverse of TraiteZoomInH with the same rounding and clamp. With factor 2 and offset −200,
// 400 gives 300.5 → 300.
int32_t CAffichageDisplay::TraiteZoomOutH(int32_t x) const
{
    return std::clamp(truncated((static_cast<float>(x) - zoomOffset_) / zoomFactor_ + 0.5f), 0,
                      std::max(width_, 0));
}

// Maps a value to a 0..1 position by linear interpolation within an ascending table. In
// sTablePseudodB1 (13 entries), 0.0316 sits at index 6 and gives 6/12 = 0.5, and 0.1 gives 8/12 ≈
// 0.667.
float CAffichageDisplay::TableVersParam(float v, const float* table, int32_t count)
{
    if (count < 2 || !(v >= table[0]))
        return 0.0f; // below the first entry, or not a number
    if (v >= table[count - 1])
        return 1.0f;
    int32_t k = 1;
    // k stops at the first entry above v, so v lies between table[k − 1] and table[k].
    while (k < count - 1 && !(v < table[k]))
        ++k;
    const int32_t i = k - 1;
    const float step = table[k] - table[i];
    // A zero-width step, where two entries are equal, counts as lying at its lower entry instead
    // of dividing by zero.
    const float inside = step > 0.0f ? (v - table[i]) / step : 0.0f;
    return (static_cast<float>(i) + inside) / static_cast<float>(count - 1);
}

float CAffichageDisplay::ParamVersTable(float position, const float* table, int32_t count)
{
    return extra_controls::positionToTable(position, table, count);
}

// Reads table_, which draw sets for each curve, so the result depends on the curve last drawn.
float CAffichageDisplay::PseudodB(float amplitude) const
{
    return TableVersParam(amplitude, table_, kDisplayTableSize);
}

float CAffichageDisplay::PseudoLog(float x) const
{
    const float a = std::fabs(x);
    float y = 0.0f;
    if (a < static_cast<float>(kChordEnds[1]))
        y = chordSlope_[0] * a + chordOffset_[0];
    else if (a < static_cast<float>(kChordEnds[2]))
        y = chordSlope_[1] * a + chordOffset_[1];
    else
        y = chordSlope_[2] * a + chordOffset_[2];
    // Odd-symmetric: a negative input gives the negated chord value of its magnitude. Inputs past
    // 1 extend the third chord.
    return x < 0.0f ? -y : y;
}

// Draws the background and the grid lines, then every valid curve, then the optional text box, and
// finally clears the dirty flag.
void CAffichageDisplay::draw(CDrawContext* context)
{
    if (!background_)
        return;
    const CPoint origin(ownRect_.left, ownRect_.top);
    context->drawBitmap(background_, ownRect_, CPoint(0, 0), 1.0f);
    const auto h = static_cast<CCoord>(height_);
    context->setLineWidth(1);
    context->setFrameColor(kColorFreq);
    for (int32_t column : gridColumns_)
        context->drawLine(CPoint(column, 0) + origin, CPoint(column, h) + origin);
    if (gradCount_ > 0)
    {
        context->setFrameColor(kColorGrad);
        for (int32_t k = 0; k < gradCount_; ++k)
        {
            const int32_t column = gradColumns_[static_cast<std::size_t>(k)];
            context->drawLine(CPoint(column, 0) + origin, CPoint(column, h) + origin);
        }
    }
    const int32_t plot = width_ - leftMargin_ - rightMargin_;
    for (int32_t c = 0; c < curves_ && points_ > 0; ++c)
    {
        const auto cu = static_cast<std::size_t>(c);
        // The pen is reset for each curve, so the first DrawLineTo of a curve only moves the pen
        // and never joins it to the previous curve.
        penColumn_ = -1;
        if (values_[cu].size() != static_cast<std::size_t>(points_) || !valid_[cu])
            continue;
        float level = 1.0f;
        if (remanence_[cu])
        {
            // The level read here is the one before this redraw's fade, so the first redraw after
            // a reset draws at full strength.
            level = remanenceLevels_[cu];
            remanenceLevels_[cu] *= kRemanenceFade;
            if (remanenceLevels_[cu] < kRemanenceEnd)
                remanenceLevels_[cu] = 0.0f;
        }
        image_ = images_[cu];
        imageHeight_ = image_ ? truncated(image_->getHeight()) : 0;
        imageWidth_ = image_ ? truncated(image_->getWidth()) : 0;
        table_ = scales_[cu] == 1 ? sTablePseudodB1 : sTablePseudodB2;
        const bool logarithmic = logarithmic_[cu] != 0;
        const auto& v = values_[cu];
        const float fh = static_cast<float>(height_);
        // Row = height · (1 − pseudo-dB position). With a height of 100 and table 1, 0.0316 lands
        // on row 50. Amplitudes of 1 or more give row 0, and amplitudes under 0.001 give the
        // bottom row.
        pointRows_[0] = fh * (1.0f - PseudodB(v[0]));
        pointColumns_[0] = logarithmic ? truncated(leftMargin_ + positions_[0]) : leftMargin_;
        // Sub-columns per bin in linear mode. A 400-pixel plot with 2 columns per pixel and 512
        // points gives 1.5625.
        const double step = static_cast<double>(plot) * columnsPerPixel_ / points_;
        double runSum = 0.0;
        int32_t runCount = 0;
        for (int32_t i = 1; i < points_; ++i)
        {
            const auto iu = static_cast<std::size_t>(i);
            const int32_t column =
                logarithmic ? truncated(leftMargin_ + positions_[iu]) : truncated(leftMargin_ + i * step);
            float value = v[iu];
            // Bins that fall on the column of the previous bin take the running mean of that run.
            // Values 0.2, 0.4 and 0.6 in one column give 0.2, 0.3 and 0.4. Bin 1 never joins bin
            // 0.
            if (i > 1 && column == pointColumns_[iu - 1])
            {
                runSum += v[iu];
                ++runCount;
                value = static_cast<float>(runSum / runCount);
            }
            else
            {
                runSum = v[iu];
                runCount = 1;
            }
            pointColumns_[iu] = column;
            pointRows_[iu] = fh * (1.0f - PseudodB(value));
        }
        CColor colour = colours_[cu];
        // The frame colour is made opaque. In point mode the fade is carried by the bitmap alpha
        // instead.
        colour.alpha = 255;
        context->setFrameColor(colour);
        AfficheSpectreInterp(0, level, context, origin);
    }
    if (textShown_)
    {
        context->setFontColor(kWhiteCColor);
        context->setFont(kNormalFont);
        context->drawString(text_, textBox().offset(origin), kCenterText, true);
    }
    setDirty(false);
}

void CAffichageDisplay::AfficheSpectreInterp(int32_t offset, float level, CDrawContext* context,
                                             const CPoint& origin)
{
    const int32_t total = totalColumns();
    if (total <= 0 || points_ <= 0)
        return;
    // Returns null for columns outside the buffer. The dereferences below happen only after x has
    // been checked to lie inside it.
    auto entry = [&](int32_t x) -> float*
    { return x >= 0 && x < total ? &columnBuffer_[static_cast<std::size_t>(x)] : nullptr; };
    const float off = static_cast<float>(offset);
    // Every column up to the first point's column takes that point's row.
    for (int32_t x = 0; x <= std::min(pointColumns_[0], total - 1); ++x)
        *entry(x) = pointRows_[0] + off;
    bool columnSet = false;
    int32_t rightmost = std::min(pointColumns_[0], total - 1);
    for (int32_t i = 1; i < points_; ++i)
    {
        const auto iu = static_cast<std::size_t>(i);
        const int32_t x = pointColumns_[iu];
        if (x < 0 || x >= total)
            continue;
        rightmost = std::max(rightmost, x);
        const int32_t previous = pointColumns_[iu - 1];
        const int32_t d = x - previous;
        if (d > 0)
            columnSet = false;
        // Points in the same column as the previous one, or the next column, or a column to its
        // left, are set directly instead of interpolated. Within a column, points above the bottom
        // keep the smallest row.
        if (d < 2)
        {
            float& e = *entry(x);
            const int32_t r = truncated(pointRows_[iu] + off);
            if (!columnSet)
            {
                e = static_cast<float>(r);
                columnSet = true;
            }
            else if (pointRows_[iu] < static_cast<float>(height_))
            {
                if (r <= truncated(e))
                    e = static_cast<float>(r); // the highest point of a column wins
            }
            else if (r >= truncated(e))
            {
                e = static_cast<float>(r);
            }
            continue;
        }
        const float p0 = pointRows_[i >= 2 ? iu - 2 : iu - 1];
        const float p1 = pointRows_[iu - 1];
        const float p2 = pointRows_[iu];
        // A quadratic B-spline runs from the midpoint of p0 and p1 to the midpoint of p1 and p2.
        // With p0 = 10, p1 = 20, p2 = 40 and d = 4, column k = 2 (t = 0.5) gets 1.25 + 15 + 5 =
        // 21.25.
        for (int32_t k = 1; k <= d; ++k)
        {
            const float t = 1.0f - static_cast<float>(k) / static_cast<float>(d);
            if (float* e = entry(previous + k))
                *e = p0 * t * t / 2.0f + p1 * ((1.0f + t) * (1.0f + t) / 2.0f - 1.5f * t * t) +
                     p2 * (1.0f - t) * (1.0f - t) / 2.0f + off;
        }
    }
    // Columns right of the last point carry its row: the buffer is shared by the curves, and what an
    // earlier curve (or nothing) left there is not this curve.
    if (rightmost >= 0)
        std::fill(columnBuffer_.begin() + rightmost + 1, columnBuffer_.end(),
                  columnBuffer_[static_cast<std::size_t>(rightmost)]);
    // Low-pass across the first half of the columns, in double precision.
    const auto& in = columnBuffer_;
    auto& out = filtered_;
    // The first two outputs copy the input, and the filter state is seeded from them, so the
    // filter starts settled on the curve's left edge instead of at 0.
    out[0] = in[0];
    if (total > 1)
        out[1] = in[1];
    double x1 = in[0];
    double y1 = in[0];
    double x2 = total > 1 ? in[1] : in[0];
    double y2 = x2;
    const int32_t half = total / 2;
    for (int32_t j = 2; j < half; ++j)
    {
        const double xj = in[static_cast<std::size_t>(j)];
        double y = filter_[0] * xj + filter_[1] * x1 + filter_[2] * x2 - filter_[3] * y1 - filter_[4] * y2;
        // Any result below the threshold, negative ones included, becomes row 0.
        if (y < kSilentFilter)
            y = 0.0;
        x2 = x1;
        x1 = xj;
        y2 = y1;
        y1 = y;
        out[static_cast<std::size_t>(j)] = static_cast<float>(y);
    }
    // Columns from the middle onward are copied unfiltered.
    for (int32_t j = std::max(half, 2); j < total; ++j)
        out[static_cast<std::size_t>(j)] = in[static_cast<std::size_t>(j)];
    penRow_ = truncated(out[0]);
    tracePenRow_ = out[0];
    lastRows_.assign(static_cast<std::size_t>(width_), 0.0f);
    for (int32_t p = 0; p < width_; ++p)
    {
        // Each pixel takes the smallest row of its columnsPerPixel_ columns, i.e. the highest
        // point on screen.
        float v = out[static_cast<std::size_t>(p * columnsPerPixel_)];
        for (int32_t k = 1; k < columnsPerPixel_; ++k)
            v = std::min(v, out[static_cast<std::size_t>(p * columnsPerPixel_ + k)]);
        lastRows_[static_cast<std::size_t>(p)] = v;
        if (lineMode_)
            DrawLineTo(p, truncated(v), context, origin);
        else
            DrawLineVertAntiAlias(p, v, context, level, origin);
    }
}

// Draws a segment from the previous pen position once one exists, then moves the pen here.
void CAffichageDisplay::DrawLineTo(int32_t column, int32_t row, CDrawContext* context, const CPoint& origin)
{
    if (column < 0)
        return;
    if (penColumn_ >= 0)
        context->drawLine(CPoint(penColumn_, penRow_) + origin, CPoint(column, row) + origin);
    penColumn_ = column;
    penRow_ = row;
}

// A row within one pixel of the previous row is drawn as one point. A larger jump draws a point at
// each whole step toward it: from 10.0 to 13.4, points go at 11, 12 and 13.
void CAffichageDisplay::DrawLineVertAntiAlias(int32_t column, float row, CDrawContext* context, float level,
                                              const CPoint& origin)
{
    if (column < 0)
        return;
    const float d = row - tracePenRow_;
    if (std::fabs(d) <= 1.0f)
    {
        AffichePointAA(column, row, context, level, origin);
    }
    else
    {
        // A run never needs to reach past the control's height.
        const int32_t run = std::min(truncated(std::fabs(d)), std::max(height_, 1) * 2);
        for (int32_t k = 1; k <= run; ++k)
            AffichePointAA(column, tracePenRow_ + static_cast<float>(d < 0.0f ? -k : k), context, level,
                           origin);
    }
    tracePenRow_ = row;
}

void CAffichageDisplay::AffichePointAA(int32_t column, float row, CDrawContext* context, float level,
                                       const CPoint& origin)
{
    if (!image_)
        return;
    // The point and the neighbouring row share its intensity by its fractional position.
    const float below = std::floor(row);
    const float fraction = row - below;
    const int32_t rounded = truncated(row + 0.5f);
    const bool roundedDown = rounded == truncated(below);
    const int32_t neighbour = roundedDown ? rounded + 1 : rounded - 1;
    float main = (roundedDown ? 1.0f - fraction : fraction) * level;
    float other = (roundedDown ? fraction : 1.0f - fraction) * level;
    if (main < kFaintest)
        main = 0.0f;
    if (other < kFaintest)
        other = 0.0f;
    auto put = [&](int32_t r, float alpha)
    {
        if (alpha > 0.0f)
            context->drawBitmap(image_,
                                CRect(column, r, column + imageWidth_, r + imageHeight_).offset(origin),
                                CPoint(0, 0), alpha);
    };
    put(rounded, main);
    put(neighbour, other);
}

// Mouse events are consumed so that they do nothing and reach no other view.
CMouseEventResult CAffichageDisplay::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventHandled;
}

CMouseEventResult CAffichageDisplay::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventHandled;
}

CMouseEventResult CAffichageDisplay::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventHandled;
}

// Both arguments are ignored. Any parameter update just schedules a redraw.
void CAffichageDisplay::MiseAJourComposant(int32_t, float)
{
    setDirty(true);
    invalid();
}

int32_t CAffichageDisplay::GetTagVST()
{
    return getTag();
}

int32_t CAffichageDisplay::GetIndexVST(int32_t x, int32_t y)
{
    // The hit test uses the rectangle given at construction together with this control's tag.
    return controls::tagInside(ownRect_, x, y, getTag());
}

} // namespace velto
