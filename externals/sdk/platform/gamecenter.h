// STAND-IN(phone-platform): the game centre.
#pragma once

struct ZPEvent;
// A scenario event of the verb "gamecenter", from the simulator.
void ZPGameCenterEvent(const ZPEvent& event);
// Forgets what the run reported (the last external stopped).
void ZPGameCenterReset();
