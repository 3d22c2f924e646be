#pragma once

namespace platform {

// Lets the event loop deliver pending events (timers, paints, input) in the
// middle of a long loop, so the window keeps answering.
void yieldToEventLoop();

} // namespace platform
