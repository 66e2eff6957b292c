// Driven-timer requests — the private vendor-specific requests through which a host of our own drives the
// plug-in's periodic timer, so that an offline render never depends on the wall clock.
//
//   effVendorSpecific, index 'Velt', value 'Tick': the attached timer switches to driven mode (its own thread
//       no longer fires) and runs one tick now, on the calling thread, under the control lock. Answer 1, or 0
//       when the plug-in has no timer attached.
//   effVendorSpecific, index 'Velt', value 'Driv': the same switch to driven mode without a tick. Answer 1 or
//       0.
//   audioMasterVendorSpecific, index 'Velt', value 'Driv' (plug-in to host, with a null descriptor, when the
//       plug-in attaches its timer): a host that answers 1 drives the timer itself, so the timer never fires
//       on its own thread — not even once between the entry call and the host's first request.
//
// Hosts that do not know these requests answer 0 and the timer runs on its own thread as usual.
#pragma once

#include "platform/vst2/abi.h"

namespace velto::vst2
{

inline constexpr int32_t kTimerRequestVendor = fourCC("Velt");
inline constexpr int32_t kTimerRequestTick = fourCC("Tick");
inline constexpr int32_t kTimerRequestDriven = fourCC("Driv");

} // namespace velto::vst2
