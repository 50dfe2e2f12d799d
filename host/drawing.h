// The drawing face (ISeGraphicsComposited) of a GUI-side module, for a host
// that places it, asks its size and has it paint.
#pragma once

#include "gui_host.h"

namespace vxhost {

// Empty when the module does not draw. Drop it before the module goes, so
// that the module is destroyed with its last reference.
inline Ref<ISeGraphicsComposited> drawingFace(const GuiModule& module)
{
    return query<ISeGraphicsComposited>(module.object(), SE_IID_GRAPHICS_COMPOSITED);
}

} // namespace vxhost
