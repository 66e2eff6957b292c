// Draws every control of the library's never-built kinds in a few states onto one picture, for people to
// look at: build/…/extra_controls_contact_sheet.png. The pictures are drawn here, not read from files.
#include "extra-controls/bar_meter.h"
#include "extra-controls/compressor_display.h"
#include "extra-controls/extra_builders.h"
#include "extra-controls/led.h"
#include "extra-controls/multi_meter.h"
#include "extra-controls/needle_meter.h"
#include "extra-controls/older_keyboard.h"
#include "extra-controls/pin_matrix.h"
#include "extra-controls/pin_matrix_grid.h"
#include "extra-controls/scrolling_animation.h"
#include "extra-controls/frequency_display.h"
#include "extra-controls/step_curve_display.h"
#include "extra-controls/step_sequencer_display.h"
#include "extra-controls/text_button.h"

#include "extra_controls_fixture.h"

#include "platform/gui/draw_context.h"
#include "support/build_paths.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>

namespace velto::test
{
namespace
{

// Used for full circles (0 to 2π) and for needle and scale angles.
constexpr double kPi = 3.14159265358979323846;

/// A picture of width x height drawn by paint.
SharedPointer<CBitmap> art(int width, int height, const std::function<void(cairo_t*)>& paint)
{
    // The bitmap owns the surface cairo draws into; the returned SharedPointer keeps it alive.
    auto bitmap = makeOwned<CBitmap>(width, height);
    cairo_t* cr = cairo_create(bitmap->getPlatformBitmap()->surface());
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    paint(cr);
    cairo_destroy(cr);
    // Pushes cairo's pending drawing to the surface before the bitmap is used by a control.
    cairo_surface_flush(bitmap->getPlatformBitmap()->surface());
    return bitmap;
}

// Sets the cairo source from a 0xRRGGBB value, with each byte scaled to 0..1, so 0xff4030 gives
// (1.0, 0.251, 0.188). alpha defaults to opaque.
void source(cairo_t* cr, uint32_t c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0,
                          alpha);
}

// Fills a w by h panel, then strokes a one-pixel grey border. The 0.5 offset centres the line on
// the edge pixels, so it covers one pixel instead of blending over two.
void panel(cairo_t* cr, double w, double h, uint32_t fill)
{
    source(cr, fill);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    source(cr, 0x5a5f66);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_stroke(cr);
}

/// The sheet's backdrop: a plain colour with a title over every control.
class Backdrop : public CView
{
public:
    // The font is not owned; the test keeps it alive until the sheet is drawn.
    Backdrop(const CRect& size, CFontDesc* font) : CView(size), font_(font) {}
    void draw(CDrawContext* context) override
    {
        // Fills the whole view, then draws each label at its point.
        context->setFillColor(CColor{38, 41, 46, 255});
        context->drawRect(getViewSize(), kDrawFilled);
        context->setFont(font_);
        context->setFontColor(CColor{220, 224, 230, 255});
        for (const auto& [where, text] : labels)
            context->drawString(text, where);
        setDirty(false);
    }
    // Filled by the test's label lambda before the sheet is drawn.
    std::vector<std::pair<CPoint, std::string>> labels;

private:
    CFontDesc* font_;
};

class ContactSheet : public ExtraControlsTest
{
protected:
    // The sheet is its own 980 by 900 headless frame with its own skin set. proxy and sheetSkins
    // are pointed at each other, so controls built with &proxy talk to this sheet's skins.
    ContactSheet() : sheet(CRect(0, 0, 980, 900), &log), sheetSkins(sheet.frame())
    {
        proxy.setInterfaceComposantGraphique(&sheetSkins);
        sheetSkins.setInterfaceEffetVst(&proxy);
    }

    gui::HeadlessFrame sheet;
    ExtraSkins sheetSkins;
    // Holds every drawn picture, so the raw pointers handed to controls stay valid for the whole
    // test.
    std::vector<SharedPointer<CBitmap>> keep;

    // Stores the picture in keep and returns a raw pointer to it.
    CBitmap* hold(SharedPointer<CBitmap> bitmap)
    {
        keep.push_back(bitmap);
        return bitmap.get();
    }
};

// Each section draws its pictures with art, builds controls with &proxy and the sheet's frame,
// sets a few states and adds them to the frame, with a title on the backdrop. The sheet is drawn
// by two idle() calls, written as a PNG, and checked once for not being blank.
TEST_F(ContactSheet, DrawsEveryControlInAFewStates)
{
    CFrame* frame = sheet.frame();
    auto font = makeOwned<CFontDesc>("Arial", 11);
    auto backdrop = makeOwned<Backdrop>(CRect(0, 0, 980, 900), font.get());
    // An extra reference is taken before addView, as for every control below, so the frame's copy
    // does not depend on the local SharedPointer.
    backdrop->remember();
    frame->addView(backdrop.get());
    // Adds a title at (x, y) to the backdrop.
    auto label = [&](double x, double y, const std::string& text)
    { backdrop->labels.emplace_back(CPoint(x, y), text); };

    // LEDs: off, lit, and an inverted one.
    CBitmap* ledStrip = hold(art(18, 36,
                                 [](cairo_t* cr)
                                 {
                                     // Two 18 by 18 frames stacked vertically: k = 0 dark red for
                                     // off and k = 1 bright red for lit. Each has a white
                                     // highlight, brighter on the lit frame.
                                     for (int k = 0; k < 2; ++k)
                                     {
                                         source(cr, k ? 0xff4030 : 0x4a1410);
                                         cairo_arc(cr, 9, 9 + 18 * k, 7, 0, 2 * kPi);
                                         cairo_fill(cr);
                                         source(cr, 0xffffff, k ? 0.6 : 0.15);
                                         cairo_arc(cr, 7, 7 + 18 * k, 2.5, 0, 2 * kPi);
                                         cairo_fill(cr);
                                     }
                                 }));
    label(20, 24, "LED: off, lit, inverted");
    for (int k = 0; k < 3; ++k)
    {
        // Three 18 by 18 LEDs, 30 pixels apart. The argument that is 1 only for k = 2 makes the
        // third one the inverted LED in the label.
        SharedPointer<CLed> led =
            makeOwned<CLed>(CRect(20 + 30 * k, 34, 38 + 30 * k, 52), nullptr, 1, 2, 18, k == 2 ? 1 : 0,
                            ledStrip, nullptr, CPoint(1, 0), &proxy, frame);
        led->setLedParametre(0);
        // The second LED gets 1 and the others 0, so the third shows an inverted 0.
        led->MiseAJourComposant(1, k == 1 ? 1.0f : 0.0f);
        led->remember();
        frame->addView(led.get());
    }

    // Text buttons: three values, blank at zero, grey mode.
    label(150, 24, "Text button: 50.0, 12.3, 100, blank at 0, grey");
    // Going by the label, 0.5, 0.12345 and 1.0 show as 50.0, 12.3 and 100. The fourth value, 0,
    // goes to the button built with 1 as its last argument, and the fifth button is set to grey
    // mode.
    const float textValues[] = {0.5f, 0.12345f, 1.0f, 0.0f, 0.7f};
    for (int k = 0; k < 5; ++k)
    {
        SharedPointer<CBoutonText> button = makeOwned<CBoutonText>(
            CRect(150 + 56 * k, 34, 200 + 56 * k, 52), nullptr, 2, nullptr, nullptr, &proxy, frame, 18, 50,
            4.0f, CRect(150 + 56 * k, 34, 200 + 56 * k, 52), k == 3 ? 1 : 0);
        button->setFont(font.get());
        button->MiseAJourComposant(2, textValues[k]);
        button->setModeGris(k == 4 ? 1 : 0);
        button->remember();
        frame->addView(button.get());
    }

    // Bar meters: 14 segments at four levels, then continuous bars.
    const uint32_t segmentColours[] = {0x1d2b1f, 0x2f7a3b, 0x49b85a, 0x7cf08c};
    // Segment pictures in the order unlit, one third, two thirds, full, the order the bar test
    // checks against CVuMetre::Lit. Each is 14 by 6 with its bottom row left empty, which puts one
    // pixel between stacked segments.
    std::array<CBitmap*, 4> segments{};
    std::array<CBitmap*, 4> clips{};
    for (int s = 0; s < 4; ++s)
    {
        segments[static_cast<std::size_t>(s)] = hold(art(14, 6,
                                                         [&](cairo_t* cr)
                                                         {
                                                             source(cr, segmentColours[s]);
                                                             cairo_rectangle(cr, 0, 0, 14, 5);
                                                             cairo_fill(cr);
                                                         }));
        // Clip pictures: dark at opacity 0.35 for unlit, then the same red at 0.55, 0.75 and 0.95
        // for s = 1 to 3.
        clips[static_cast<std::size_t>(s)] =
            hold(art(14, 6,
                     [&](cairo_t* cr)
                     {
                         source(cr, s == 0 ? 0x3a1a1a : 0xd04030, 0.35 + 0.2 * s);
                         cairo_rectangle(cr, 0, 0, 14, 5);
                         cairo_fill(cr);
                     }));
    }
    CBitmap* meterBack = hold(art(24, 96, [](cairo_t* cr) { panel(cr, 24, 96, 0x15181c); }));
    label(20, 90, "Bar meter: 14 segments at -30, -6, -1 dB and clip; continuous at -6 and +6 dB");
    // 20·log10 of 0.0316, 0.5, 0.9 and 2.0 is about -30, -6.0, -0.9 and +6.0 dB.
    const float levels[] = {0.0316f, 0.5f, 0.9f, 2.0f};
    for (int k = 0; k < 4; ++k)
    {
        // Four 24 by 96 meters, 34 pixels apart, each the size of meterBack.
        SharedPointer<CVuMetre> meter =
            makeOwned<CVuMetre>(CRect(20 + 34 * k, 100, 44 + 34 * k, 196), nullptr, 3, &proxy, frame, 0, 14,
                                6, 5, 6, 0, 0, meterBack, segments[0], segments[1], segments[2], segments[3]);
        // The top two segments use the clip pictures.
        meter->ClipBitmapVuMetre(clips[0], clips[1], clips[2], clips[3], 2);
        meter->MiseAJourComposant(3, levels[k]);
        meter->remember();
        frame->addView(meter.get());
    }
    CBitmap* barBack = hold(art(26, 102, [](cairo_t* cr) { panel(cr, 26, 102, 0x101317); }));
    CBitmap* barBackH = hold(art(150, 22, [](cairo_t* cr) { panel(cr, 150, 22, 0x101317); }));
    // Continuous bars, with a segment count of 0 and no segment pictures, each 26 by 102 like
    // barBack. In the bar test, table 0 puts 0.5 at 0.6 of the height and 2.0 at the top, with red
    // above 0.8.
    for (int k = 0; k < 2; ++k)
    {
        SharedPointer<CVuMetre> bar =
            makeOwned<CVuMetre>(CRect(170 + 36 * k, 100, 196 + 36 * k, 202), nullptr, 3, &proxy, frame, 0, 0,
                                0, 0, 0, 0, 0, barBack, nullptr, nullptr, nullptr, nullptr);
        bar->MiseAJourComposant(3, k ? 2.0f : 0.5f);
        bar->remember();
        frame->addView(bar.get());
    }
    // A 150 by 22 bar on its own backdrop picture, drawn with table 1.
    SharedPointer<CVuMetre> horizontal =
        makeOwned<CVuMetre>(CRect(250, 100, 400, 122), nullptr, 3, &proxy, frame, 0, 0, 0, 0, 0, 0, 0,
                            barBackH, nullptr, nullptr, nullptr, nullptr);
    horizontal->SetDessinTabledB(1);
    horizontal->MiseAJourComposant(3, 0.35f);
    horizontal->remember();
    frame->addView(horizontal.get());

    // Multi meter: four channels.
    CBitmap* multiBack = hold(art(26, 64, [](cairo_t* cr) { panel(cr, 26, 64, 0x15181c); }));
    // Makes 6 by 4 segment pictures with a 5 by 3 fill, offset half a pixel to the right.
    auto segmentArt = [&](uint32_t c)
    {
        return hold(art(6, 4,
                        [c](cairo_t* cr)
                        {
                            source(cr, c);
                            cairo_rectangle(cr, 0.5, 0, 5, 3);
                            cairo_fill(cr);
                        }));
    };
    label(420, 90, "Multi meter");
    // The four-channel meter, with green, yellow and red segment pictures. Its levels come from
    // plugin.row as set at 892.
    SharedPointer<CVuMetreMulti> multi =
        makeOwned<CVuMetreMulti>(CRect(430, 100, 456, 164), nullptr, 4, &proxy, 4, 14, multiBack, nullptr,
                                 segmentArt(0x49b85a), segmentArt(0xe0c040), segmentArt(0xe04030));
    multi->remember();
    frame->addView(multi.get());

    // Needle meters (case 5, 12 images) at -20, -6 and +3 dB.
    constexpr int kNeedleFrames = 12;
    CBitmap* needleBack = hold(art(90, 56,
                                   [](cairo_t* cr)
                                   {
                                       // Draws the scale arc from 1.2π to 1.8π around a centre
                                       // below the picture. With cairo's y axis pointing down,
                                       // that is the upper part of the circle.
                                       panel(cr, 90, 56, 0xe8dfc4);
                                       source(cr, 0x303030);
                                       cairo_set_line_width(cr, 1);
                                       cairo_arc(cr, 45, 60, 44, kPi * 1.2, kPi * 1.8);
                                       cairo_stroke(cr);
                                   }));
    CBitmap* needleStrip =
        hold(art(90, 56 * kNeedleFrames,
                 [](cairo_t* cr)
                 {
                     for (int k = 0; k < kNeedleFrames; ++k)
                     {
                         // Frame k points at 1.22π + 0.56π·k/11 from a pivot at (45, 54), so k = 0
                         // leans left at 1.22π and k = 11 right at 1.78π. Frames 10 and 11 are
                         // drawn red.
                         const double angle = kPi * (1.22 + 0.56 * k / (kNeedleFrames - 1));
                         source(cr, k >= 10 ? 0xc02020 : 0x202020);
                         cairo_set_line_width(cr, 1.5);
                         cairo_move_to(cr, 45, 56 * k + 54);
                         cairo_line_to(cr, 45 + 46 * std::cos(angle), 56 * k + 54 + 46 * std::sin(angle));
                         cairo_stroke(cr);
                     }
                 }));
    label(500, 90, "Needle meter: -20, -6, +3 dB");
    // Linear levels for -20, -6 and +3 dB.
    const float needleLevels[] = {0.1f, 0.5012f, 1.4126f};
    for (int k = 0; k < 3; ++k)
    {
        // 90 by 56, the size of one needle frame, 96 pixels apart.
        SharedPointer<CVuMetreAiguille> needle =
            makeOwned<CVuMetreAiguille>(CRect(500 + 96 * k, 100, 590 + 96 * k, 156), nullptr, 5, &proxy,
                                        kNeedleFrames, 5, needleBack, needleStrip);
        needle->MiseAJourComposant(5, needleLevels[k]);
        needle->remember();
        frame->addView(needle.get());
    }

    // Compressor level display: two channels with curves and trails.
    CBitmap* compBack = hold(art(200, 100,
                                 [](cairo_t* cr)
                                 {
                                     // A 200 by 100 background with a light grid line every 50
                                     // pixels across and every 25 down.
                                     panel(cr, 200, 100, 0xd8dde3);
                                     source(cr, 0xaab2bb);
                                     for (int k = 1; k < 4; ++k)
                                     {
                                         cairo_move_to(cr, 50 * k, 0);
                                         cairo_line_to(cr, 50 * k, 100);
                                         cairo_move_to(cr, 0, 25 * k);
                                         cairo_line_to(cr, 200, 25 * k);
                                     }
                                     cairo_stroke(cr);
                                 }));
    label(20, 232, "Compressor levels: two channels");
    // Two channels, each with a three-point curve. It runs from (0, 0) through a knee at (0.5,
    // 0.5) or (0.65, 0.65) to (1, 0.6) or (1, 0.8).
    SharedPointer<CAffichageNivComp> comp =
        makeOwned<CAffichageNivComp>(CRect(20, 242, 220, 342), nullptr, 6, &proxy, 2, compBack);
    for (int c = 0; c < 2; ++c)
    {
        comp->SetNbThrehold(c, 3);
        comp->SetThreshold(c, 0, 0.0f, 0.0f);
        comp->SetThreshold(c, 1, 0.5f + 0.15f * c, 0.5f + 0.15f * c);
        comp->SetThreshold(c, 2, 1.0f, 0.6f + 0.2f * c);
    }
    // Pairs alternate between the channels, since they share one write position. x rises 0.045 a
    // pair, from 0.05 to 0.905. y rises 0.04 a pair on channel 1 and 0.028 on channel 0.
    for (int k = 0; k < 20; ++k)
        comp->SetValueComp(k % 2, 0.05f + 0.045f * k, 0.05f + 0.04f * k * (k % 2 ? 1.0f : 0.7f));
    comp->remember();
    frame->addView(comp.get());

    // Older pin matrix: 4 x 6 with amounts of both signs and a lit row and column.
    std::array<CBitmap*, 4> positive{};
    std::array<CBitmap*, 4> negative{};
    for (int k = 0; k < 4; ++k)
    {
        // Four dot sizes per sign, radius 6 - 1.2k: 6, 4.8, 3.6 and 2.4 pixels. Green is for
        // positive amounts, red for negative.
        const double r = 6.0 - 1.2 * k;
        positive[static_cast<std::size_t>(k)] = hold(art(14, 14,
                                                         [r](cairo_t* cr)
                                                         {
                                                             source(cr, 0x40c060);
                                                             cairo_arc(cr, 7, 7, r, 0, 2 * kPi);
                                                             cairo_fill(cr);
                                                         }));
        negative[static_cast<std::size_t>(k)] = hold(art(14, 14,
                                                         [r](cairo_t* cr)
                                                         {
                                                             source(cr, 0xd05050);
                                                             cairo_arc(cr, 7, 7, r, 0, 2 * kPi);
                                                             cairo_fill(cr);
                                                         }));
    }
    // A 130 by 90 background with a faint dot at (15 + 20j, 15 + 20i) for each of the 4 rows and 6
    // columns.
    CBitmap* matBack = hold(art(130, 90,
                                [](cairo_t* cr)
                                {
                                    panel(cr, 130, 90, 0x22262b);
                                    source(cr, 0x3a4048);
                                    for (int i = 0; i < 4; ++i)
                                        for (int j = 0; j < 6; ++j)
                                        {
                                            cairo_arc(cr, 15 + 20 * j, 15 + 20 * i, 2, 0, 2 * kPi);
                                            cairo_fill(cr);
                                        }
                                }));
    // Translucent white bars at 12% opacity: 124 wide for a row, 84 high for a column.
    CBitmap* rowBar = hold(art(124, 18,
                               [](cairo_t* cr)
                               {
                                   source(cr, 0xffffff, 0.12);
                                   cairo_rectangle(cr, 0, 0, 124, 18);
                                   cairo_fill(cr);
                               }));
    CBitmap* columnBar = hold(art(18, 84,
                                  [](cairo_t* cr)
                                  {
                                      source(cr, 0xffffff, 0.12);
                                      cairo_rectangle(cr, 0, 0, 18, 84);
                                      cairo_fill(cr);
                                  }));
    label(250, 232, "Pin matrix: +/- amounts, lit");
    // One amount per pin of the 4 by 6 grid, 24 in all, of both signs. plugin.row is assigned
    // again for the newer matrix and for the multi meter.
    plugin.row = {1.0f, 0.0f, -0.6f, 0.0f, 0.3f, 0.0f,  0.0f, 0.8f, 0.0f, 0.0f, -1.0f, 0.0f,
                  0.1f, 0.0f, 0.0f,  0.6f, 0.0f, -0.2f, 0.0f, 0.0f, 0.9f, 0.0f, 0.0f,  0.4f};
    stMatriceLayout matLayout{4, 6, 15, 15, 15, 15, 0, 15, 15, 15, 20, 20, 16, 16};
    stMatriceBitmaps matBitmaps;
    matBitmaps.positive = positive;
    matBitmaps.negative = negative;
    matBitmaps.background = matBack;
    matBitmaps.rowBar = rowBar;
    matBitmaps.columnBar = columnBar;
    SharedPointer<CMatriceSwitch> matrix =
        makeOwned<CMatriceSwitch>(CRect(250, 242, 380, 332), nullptr, 7, &proxy, matLayout, matBitmaps);
    matrix->SetLigneColonneEclairee(1, 3, 1);
    matrix->remember();
    frame->addView(matrix.get());

    // Newer pin matrix: strip mode with levels, and single-image mode, with lighting.
    constexpr int kGridFrames = 5;
    // A grid of 6 by 4 cells, each 20 pixels square. The lines sit at 5.5 + 20j and 5.5 + 20i, so
    // each one-pixel line falls on whole pixels.
    CBitmap* gridBack = hold(art(130, 90,
                                 [](cairo_t* cr)
                                 {
                                     panel(cr, 130, 90, 0x1b1f24);
                                     source(cr, 0x353b43);
                                     cairo_set_line_width(cr, 1);
                                     for (int j = 0; j <= 6; ++j)
                                     {
                                         cairo_move_to(cr, 5.5 + 20 * j, 5);
                                         cairo_line_to(cr, 5.5 + 20 * j, 85);
                                     }
                                     for (int i = 0; i <= 4; ++i)
                                     {
                                         cairo_move_to(cr, 5, 5.5 + 20 * i);
                                         cairo_line_to(cr, 125, 5.5 + 20 * i);
                                     }
                                     cairo_stroke(cr);
                                 }));
    // Single-image pin: a 10 by 10 blue square centred in 14 by 14.
    CBitmap* gridPin = hold(art(14, 14,
                                [](cairo_t* cr)
                                {
                                    source(cr, 0x50a0f0);
                                    cairo_rectangle(cr, 2, 2, 10, 10);
                                    cairo_fill(cr);
                                }));
    // Five frames stacked vertically: 0 and 1 red, 2 grey, 3 and 4 green. The half-size is s = 3 +
    // 2|k - 2|, so frame 2 is a 6-pixel square and frames 0 and 4 fill all 14 pixels.
    CBitmap* gridStrip = hold(art(14, 14 * kGridFrames,
                                  [](cairo_t* cr)
                                  {
                                      for (int k = 0; k < kGridFrames; ++k)
                                      {
                                          source(cr, k < 2 ? 0xd05050 : (k == 2 ? 0x808080 : 0x50c070));
                                          const double s = 3 + 2.0 * std::abs(k - 2);
                                          cairo_rectangle(cr, 7 - s, 14 * k + 7 - s, 2 * s, 2 * s);
                                          cairo_fill(cr);
                                      }
                                  }));
    label(410, 232, "Newer pin matrix: strip levels and single image, lit");
    // New amounts for the newer matrices, again 24 values.
    plugin.row = {1.0f, -1.0f, 0.5f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.3f, 0.0f,
                  0.0f, 0.0f,  0.0f, 1.0f, 0.0f, 0.0f,  0.7f, 0.0f, 0.0f, 0.0f, 0.0f, -0.8f};
    stMatriceGridLayout gridLayout{4, 6, 5, 5, 7, 7, 20, 20, 0, 0};
    SharedPointer<CMatriceSwitchNouvelle> strip = makeOwned<CMatriceSwitchNouvelle>(
        CRect(410, 242, 540, 332), nullptr, 8, &proxy, gridLayout, gridPin, gridStrip, kGridFrames, gridBack);
    strip->SetLigneColonneEclairee(2, 4, 1);
    strip->remember();
    frame->addView(strip.get());
    // Built without a strip and with a frame count of 1.
    SharedPointer<CMatriceSwitchNouvelle> single = makeOwned<CMatriceSwitchNouvelle>(
        CRect(560, 242, 690, 332), nullptr, 8, &proxy, gridLayout, gridPin, nullptr, 1, gridBack);
    single->SetLigneColonneEclairee(1, -1, 1);
    single->remember();
    frame->addView(single.get());

    // Step-sequencer display: two lines, active, highlighted and ticked cells, a zoomed copy.
    CBitmap* seqBack = hold(art(320, 60, [](cairo_t* cr) { panel(cr, 320, 60, 0x2a2d32); }));
    label(20, 372,
          "Step sequencer: active, highlighted, ticks; second line in 3 + 5 + 4 + 2 steps; zoomed x2");
    // Two identical 320 by 60 sequencers, 340 pixels apart; the second one is zoomed.
    for (int z = 0; z < 2; ++z)
    {
        SharedPointer<CAffichageStepSeq> seq = makeOwned<CAffichageStepSeq>(
            CRect(20 + 340 * z, 382, 340 + 340 * z, 442), nullptr, 9, &proxy, seqBack, 2, 16, 0);
        if (z)
            seq->setZoom(2.0f, 0.25f);
        seq->SetNbrStepBeat(3, 0, 1);
        seq->SetNbrStepBeat(5, 1, 1);
        seq->SetNbrStepBeat(2, 3, 1);
        seq->SetNbrBeat(4);
        // Calls SetActifStep(1, j, 0) for j = 0, 3, 6, 9, 12 and 15; step 5 gets 1 further down.
        for (int j = 0; j < 16; j += 3)
            seq->SetActifStep(1, j, 0);
        seq->SetHighlightStep(4, 0, 1);
        seq->SetHighlightStep(6, 0, 1);
        seq->SetDivisionStep(0, 1, 0);
        seq->SetDivisionStep(3, 2, 1);
        seq->SetActifStep(1, 5, 1);
        seq->remember();
        frame->addView(seq.get());
    }

    // Scrolling animation: three tiles at an offset of 70.
    label(20, 472, "Scrolling animation: three tiles shifted left by 70");
    // 500 wide, two and a half 200-pixel tiles.
    SharedPointer<CAnimationHorizontale> animation =
        makeOwned<CAnimationHorizontale>(CRect(20, 482, 520, 542), 200, &proxy, frame);
    const uint32_t tileColours[] = {0x3060a0, 0x30a070, 0xa07030};
    for (int k = 0; k < 3; ++k)
    {
        CBitmap* tileArt =
            hold(art(200, 60,
                     [&](cairo_t* cr)
                     {
                         // A horizontal fade from the tile's colour on the left to near black on
                         // the right.
                         cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 200, 0);
                         const uint32_t c = tileColours[k];
                         cairo_pattern_add_color_stop_rgb(ramp, 0, ((c >> 16) & 0xff) / 255.0,
                                                          ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0);
                         cairo_pattern_add_color_stop_rgb(ramp, 1, 0.1, 0.1, 0.12);
                         cairo_set_source(cr, ramp);
                         cairo_paint(cr);
                         cairo_pattern_destroy(ramp);
                         source(cr, 0xffffff, 0.8);
                         cairo_set_line_width(cr, 2);
                         cairo_move_to(cr, 0, 30);
                         // The 200k term adds whole periods of the 200-pixel sine. Every tile's
                         // wave is therefore the same, and its end at x = 200 meets the next
                         // tile's start at x = 0.
                         for (int x = 0; x <= 200; x += 4)
                             cairo_line_to(cr, x, 30 - 20 * std::sin((x + 200 * k) * 2 * kPi / 200));
                         cairo_stroke(cr);
                     }));
        animation->SetNewBitmapOffscreen(tileArt, k);
    }
    // Shifts the tiles 70 pixels, to the left per the label.
    animation->SetNewOffset(CPoint(70, 0));
    animation->remember();
    frame->addView(animation.get());

    // Older keyboard: two octaves, three keys sounding, a narrowed playable range.
    CBitmap* keysBack = hold(art(300, 70,
                                 [](cairo_t* cr)
                                 {
                                     // 14 dividing lines, 20 pixels apart, mark 15 white keys
                                     // across 300 pixels.
                                     panel(cr, 300, 70, 0xf2f2ee);
                                     source(cr, 0x404040);
                                     cairo_set_line_width(cr, 1);
                                     for (int k = 1; k < 15; ++k)
                                     {
                                         cairo_move_to(cr, 20 * k + 0.5, 0);
                                         cairo_line_to(cr, 20 * k + 0.5, 70);
                                     }
                                     cairo_stroke(cr);
                                     // Draws black keys over 24 semitones. white counts the white
                                     // keys passed so far, and each black key (n = 1, 3, 6, 8 or
                                     // 10) is 12 wide, centred on the line after the last white
                                     // key. s = 1 follows one white key, so its key spans x = 14
                                     // to 26.
                                     int white = 0;
                                     for (int s = 0; s < 24; ++s)
                                     {
                                         const int n = s % 12;
                                         if (n == 1 || n == 3 || n == 6 || n == 8 || n == 10)
                                         {
                                             source(cr, 0x181818);
                                             cairo_rectangle(cr, 20 * white - 6, 0, 12, 44);
                                             cairo_fill(cr);
                                         }
                                         else
                                         {
                                             ++white;
                                         }
                                     }
                                 }));
    // A pressed-key picture, w by h, filled from x = 1, which leaves its first column unpainted.
    auto pressedKey = [&](int w, int h, uint32_t colour)
    {
        return hold(art(w, h,
                        [=](cairo_t* cr)
                        {
                            source(cr, colour);
                            cairo_rectangle(cr, 1, 0, w - 1, h);
                            cairo_fill(cr);
                        }));
    };
    // Every white key type shares one 20 by 70 pressed picture. The black key is 12 by 44, the
    // size of the black keys on the background, and lastKey has its own colour.
    std::array<stToucheClavier, kOldKeyboardWhiteTypes> whites{};
    for (auto& white : whites)
        white = {pressedKey(20, 70, 0x8fc4e7), 70, 20.0f, 0, 0};
    const stToucheClavier blackKey{pressedKey(12, 44, 0x3070b0), 44, 12.0f, 0, 0};
    const stToucheClavier lastKey{pressedKey(20, 70, 0xe7c48f), 70, 20.0f, 0, 0};
    // Static storage; CElementClavier receives its address at 819.
    static const CTypeClavier keysSkin(keysBack, blackKey, 6.0f, whites, lastKey, 0, 0, 4, 6, 0, 0, false);
    label(20, 572, "Older keyboard: C4, E4 and F#4 sounding, range D4 to A5");
    SharedPointer<CElementClavier> keys = makeOwned<CElementClavier>(CRect(20, 582, 320, 652), nullptr, 10,
                                                                     &proxy, 4, 6, 0, 0, &keysSkin, keysBack);
    // 48, 52 and 54 are the label's C4, E4 and F#4; 72 is sent as well.
    for (int note : {48, 52, 54, 72})
        keys->MiseAJourClavier(10, note, 1);
    // Range 50 to 69, the label's D4 to A5.
    keys->MiseAJourLimiteClavier(10, 50, 69);
    keys->remember();
    frame->addView(keys.get());

    // Spectrum display: a trace and a line curve with the parameter box.
    CBitmap* spectrumBack = hold(art(300, 100, [](cairo_t* cr) { panel(cr, 300, 100, 0x101418); }));
    // A 2 by 2 point picture in one colour.
    CBitmap* pointArt = hold(art(2, 2,
                                 [](cairo_t* cr)
                                 {
                                     source(cr, 0x4c8aa6);
                                     cairo_paint(cr);
                                 }));
    label(360, 572, "Spectrum display: trace, lines, grid and parameter box");
    SharedPointer<CAffichageDisplay> spectrum = makeOwned<CAffichageDisplay>(
        CRect(360, 582, 660, 682), nullptr, 11, &proxy, spectrumBack, nullptr, 2, 0);
    // Two curves of 256 points at 44100 Hz.
    spectrum->setNbrCourbe(2, 256, 44100.0f);
    spectrum->setImagePoint(pointArt, 1, 0);
    spectrum->setImagePoint(nullptr, 1, 1);
    std::vector<float> peaks(256);
    std::vector<float> slope(256);
    for (int i = 0; i < 256; ++i)
    {
        // Bin i is at f = i × 44100 / 512, about 86.1 Hz a bin, so bin 255 is near 21.96 kHz.
        // peaks adds bumps centred on 440 Hz and 3 kHz, on a log-frequency scale, to a 0.02 floor.
        // The 1e-9 keeps log off zero at bin 0, where f = 0.
        const double f = i * 44100.0 / 512.0;
        peaks[static_cast<std::size_t>(i)] =
            static_cast<float>(0.02 + 0.6 * std::exp(-std::pow(std::log(f / 440.0 + 1e-9), 2) * 8) +
                               0.2 * std::exp(-std::pow(std::log(f / 3000.0 + 1e-9), 2) * 20));
        // Falls as 0.3 / (1 + f / 2000), giving 0.15 at 2 kHz.
        slope[static_cast<std::size_t>(i)] = static_cast<float>(0.3 / (1.0 + f / 2000.0));
    }
    // peaks and slope stay in scope until the sheet is drawn at 893.
    spectrum->setPointeurZone(peaks.data(), 0);
    spectrum->setPointeurZone(slope.data(), 1);
    spectrum->setNbrOtherGrad(1);
    // One extra grid line at 2000 Hz, where slope has halved.
    spectrum->setOtherGrad(0, 2000.0f);
    spectrum->SetPopupPosition(-1, 2, 280, 14);
    spectrum->SetIndexParametre(1, 1);
    spectrum->AddPopup();
    spectrum->remember();
    frame->addView(spectrum.get());
    // The same peaks in a second display, whose last constructor argument is 1 instead of 0.
    SharedPointer<CAffichageDisplay> lines = makeOwned<CAffichageDisplay>(
        CRect(680, 582, 980, 682), nullptr, 11, &proxy, spectrumBack, nullptr, 2, 1);
    lines->setNbrCourbe(1, 256, 44100.0f);
    lines->setImagePoint(nullptr, 1, 0);
    lines->setPointeurZone(peaks.data(), 0);
    lines->remember();
    frame->addView(lines.get());

    // Multi-curve step display: notes, a tie, two shown curves and the play marker.
    CBitmap* curveBack = hold(art(300, 120, [](cairo_t* cr) { panel(cr, 300, 120, 0x4a4f57); }));
    label(20, 712, "Multi-curve step display: notes, a tie, two curves, play position");
    SharedPointer<CAffichageCourbe> curves = makeOwned<CAffichageCourbe>(
        CRect(20, 722, 320, 842), nullptr, 12, &proxy, 128, 16, 8, 27, 23, 24, 2, 30, 17, 4, curveBack);
    std::vector<float> trig(16, 0.0f);
    std::vector<float> pitch(16, 0.0f);
    std::vector<float> other(16, 0.0f);
    for (int i = 0; i < 16; ++i)
    {
        // trig is 1 on every third step from step 0, 0.5 on steps 10 and 13, and 0 elsewhere.
        // pitch rises from 0.3 to 0.9 over the 16 steps, and other falls from 0.8 to 0.35.
        trig[static_cast<std::size_t>(i)] = i % 3 == 0 ? 1.0f : (i % 3 == 1 && i > 8 ? 0.5f : 0.0f);
        pitch[static_cast<std::size_t>(i)] = 0.3f + 0.04f * i;
        other[static_cast<std::size_t>(i)] = 0.8f - 0.03f * i;
    }
    curves->MiseAJourTrigg(0, trig.data(), 16);
    curves->MiseAJourTrigg(1, trig.data(), 16);
    curves->MiseAJourCourbe(0, pitch.data(), 16);
    curves->MiseAJourCourbe(2, other.data(), 16);
    curves->SetTemps(0, 0.6f);
    curves->SelectCourbe(1, 1);
    curves->MiseAJourTimeSlotCourant(6);
    curves->remember();
    frame->addView(curves.get());

    plugin.row = {0.05f, 0.4f, 0.8f, 1.2f}; // what the multi meter reads at every drawing
    sheet.idle();
    sheet.idle(); // controls that ask for a second drawing
    // Written to the build's binary directory.
    const std::string path = std::string(velto::build::kBinaryDir) + "/extra_controls_contact_sheet.png";
    // Stops the test if the PNG cannot be written. The check after it compares the centre of the
    // lit LED, (59, 43), with that of the off LED, (29, 43).
    ASSERT_TRUE(sheet.writePng(path)) << path;
    // The sheet is not blank: a lit LED and a full segment show their colours.
    EXPECT_NE(sheet.pixel(59, 43), sheet.pixel(29, 43));
}

} // namespace
} // namespace velto::test
