// STAND-IN(phone-platform): the media library.
#pragma once

// Forgets the library read from the scenario (the last external stopped).
void ZPMediaLibraryReset();
