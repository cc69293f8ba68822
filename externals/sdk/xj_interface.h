// The interface operations of the phone form: the engine's main view and root view controller,
// the view scale, and presenting and dismissing view controllers over the engine's interface.
// The desktop and Windows forms carry only the view-scale query.
#pragma once

#include "externals/sdk/xj.h"

// The engine's view scale (script coordinates per point); 1.0 when the host gives none.
[[nodiscard]] XJError XJInterfaceQueryViewScale(double* r_scale);

#if !XJ_WINDOWS_FORM
#include "externals/sdk/platform/views.h"

// The engine's main view; the simulated platform's own when the host has none (36).
[[nodiscard]] XJError XJInterfaceQueryView(ZPView** r_view);
// The engine's main view, or none when the host refuses it.
ZPView* XJInterfaceMainView();
// The rectangle in points of "left,top,right,bottom" in script coordinates, or of the target's
// "rect" when the text is empty; false, with the zero rectangle, when it is not four numbers.
[[nodiscard]] bool XJInterfaceRectFromTargetOrString(const char* text, ZPRect& r_rect);
// Returns without waiting for the presentation to end.
[[nodiscard]] XJError XJInterfacePresentModalViewController(ZPViewController* controller,
                                                            bool animated);
// Returns once the controller has left the screen, the engine waiting (without dispatching
// posted work) meanwhile.
[[nodiscard]] XJError XJInterfaceDismissModalViewController(ZPViewController* controller,
                                                            bool animated);
#endif
