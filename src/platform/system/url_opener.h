// URL opener — shows a web page in the user's browser through the desktop's xdg-open.
#pragma once

#include <string_view>

namespace velto::platform
{

/// True for an http:// or https:// address with something after the scheme and no control
/// characters; nothing else may be handed to the opener. [any]
bool isWebAddress(std::string_view address) noexcept;

/// Starts xdg-open with the address as its single argument (no shell) and does not wait for it;
/// the started process is left to the system, so no zombie stays behind. False when the address
/// is refused or xdg-open cannot be started. [control]
bool openUrl(std::string_view address);

} // namespace velto::platform
