// The hover pop-up's texts for the switches, rings and menus whose parameters the plug-in gives no name or no
// value text: the name the pop-up gives each and, for a switch or a ring, the text of each position as its
// picture shows it. A menu shows its own choice.
#pragma once

#include <cstdint>
#include <string_view>

namespace velto
{

/// The name the pop-up gives a switch or menu whose parameter the plug-in leaves unnamed; empty for the
/// others.
std::string_view hoverName(int32_t tag);
/// Whether the tag is one of the menus the pop-up describes.
bool isHoverMenu(int32_t tag);
/// The text of the position a switch or ring shows for value (0 to 1, in as many equal steps as it has
/// positions), for those whose parameter has no display text; empty for the others.
std::string_view switchPositionText(int32_t tag, float value);

} // namespace velto
