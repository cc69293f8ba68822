// STAND-IN(phone-platform): peer sessions.
#pragma once

struct ZPEvent;
// A scenario event of the verb "peer" or "session", from the simulator.
void ZPPeerSessionEvent(const ZPEvent& event);
