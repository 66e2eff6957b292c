#include "editor/hover_texts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velto
{
namespace
{

constexpr std::array<std::string_view, 2> kOffOn = {"Off", "On"};

struct HoverText
{
    int32_t tag;
    std::string_view name; // empty: the plug-in names the parameter
    bool menu;
    // A switch's or a ring's positions, from value 0 up; empty ones do not count.
    std::array<std::string_view, 5> positions = {};
};

constexpr HoverText offOn(int32_t tag, std::string_view name = {})
{
    return {tag, name, false, {kOffOn[0], kOffOn[1]}};
}

constexpr HoverText lfoChoice(int32_t tag, std::string_view name)
{
    return {tag, name, false, {"LFO 1", "LFO 2", "LFO 3"}};
}

constexpr HoverText menu(int32_t tag, std::string_view name)
{
    return {tag, name, true};
}

// The positions read as the switches' and rings' pictures show them.
constexpr HoverText kHoverTexts[] = {
    {125, {}, false, {"LP1", "LP2", "BP1", "BP2", "HP"}}, // the filter type ring around the cutoff
    offOn(129), // the envelope syncs and loops that the plug-in names but gives no value text
    offOn(131),
    offOn(132),
    menu(191, "Pitch Bend Destination -"),
    menu(192, "Pitch Bend Destination +"),
    menu(193, "Velocity Destination1"),
    menu(194, "Velocity Destination2"),
    menu(195, "Expression Destination1"),
    menu(196, "Expression Destination2"),
    menu(197, "Wheel Destination1"),
    menu(198, "Wheel Destination2"),
    lfoChoice(199, "Tremolo LFO"),
    lfoChoice(200, "AutoWha LFO"),
    lfoChoice(201, "Vibrato LFO"),
    lfoChoice(202, "Pwm1 LFO"),
    lfoChoice(203, "Pwm2 LFO"),
    menu(204, "EQ Filter"),
    {205, "Filter Order", false, {"EQ > VCF", "VCF > EQ"}},
    offOn(206, "Filter Mute"),
    menu(207, "Modulation 1 Source"),
    menu(208, "Modulation 1 Destination"),
    menu(209, "Modulation 2 Source"),
    menu(210, "Modulation 2 Destination"),
    menu(211, "Modulation 3 Source"),
    menu(212, "Modulation 3 Destination"),
    menu(213, "Modulation 4 Source"),
    menu(214, "Modulation 4 Destination"),
    menu(215, "Modulation 5 Source"),
    menu(216, "Modulation 5 Destination"),
    menu(217, "Modulation 6 Source"),
    menu(218, "Modulation 6 Destination"),
    menu(219, "Play Mode"),
    menu(220, "Unison"),
    menu(221, "Voices"),
    {227, "LeMasque Bars", false, {"1 Bar", "2 Bars", "3 Bars", "4 Bars"}},
    offOn(228, "LeMasque Snap Level"),
    offOn(229, "LeMasque Snap Grid"),
    {230, "LeMasque Grid Value", false, {"1/4", "1/8", "1/16", "1/32"}},
    offOn(232, "LeMasque Midi Sync"),
    {233, "LeMasque Start Mode", false, {"Notes", "Host Transport", "Manual Start/Stop"}},
    offOn(234, "LeMasque Lock Locators"),
    offOn(235, "LeMasque Trig Adsr2"),
    offOn(236, "LeMasque Trig Adsr3"),
    {341, "LeMasque Zoom", false, {"x1", "x4", "x8"}},
    offOn(343, "Select All Locators"),
    offOn(344, "Select Odd Locators"),
    offOn(345, "Select Even Locators"),
};

const HoverText* find(int32_t tag)
{
    const auto* found = std::find_if(std::begin(kHoverTexts), std::end(kHoverTexts),
                                     [tag](const HoverText& t) { return t.tag == tag; });
    return found == std::end(kHoverTexts) ? nullptr : found;
}

} // namespace

std::string_view hoverName(int32_t tag)
{
    const HoverText* text = find(tag);
    return text ? text->name : std::string_view();
}

bool isHoverMenu(int32_t tag)
{
    const HoverText* text = find(tag);
    return text && text->menu;
}

std::string_view switchPositionText(int32_t tag, float value)
{
    const HoverText* text = find(tag);
    if (!text || text->menu)
        return {};
    const auto count = static_cast<int32_t>(std::count_if(text->positions.begin(), text->positions.end(),
                                                          [](std::string_view p) { return !p.empty(); }));
    // A switch of n positions sends the middle of each n-th, a ring any value of it; anything outside 0 to 1
    // takes the nearer end. In double, as the ring picks its frame.
    const double scaled = std::isfinite(value) ? std::floor(double{value} * count) : 0.0;
    const double position = std::clamp(scaled, 0.0, static_cast<double>(count - 1));
    return text->positions[static_cast<std::size_t>(position)];
}

} // namespace velto
